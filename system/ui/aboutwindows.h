#pragma once
// 关于... (the about box with the version label) and 升级日志 (the release
// history as a tab, its addresses clickable). Texts in system/about.h.
#include <QDialog>
#include <QWidget>

class QLabel;
class QTextBrowser;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    QLabel* Image1 = nullptr;      // the banner
    QLabel* Label1 = nullptr;      // publisher
    QLabel* Label2 = nullptr;      // 版本：
    QLabel* Label3 = nullptr;      // 联系电话：
    QLabel* Label4 = nullptr;      // Email：
    QLabel* Label5 = nullptr;      // 官方网站：
};

class VersionHistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit VersionHistoryWindow(QWidget* parent = nullptr);
    QTextBrowser* RichEdit1 = nullptr;
};
