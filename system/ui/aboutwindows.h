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
    QLabel* bannerImage = nullptr;      // Image1: the banner
    QLabel* publisherLabel = nullptr;   // Label1: publisher
    QLabel* versionLabel = nullptr;     // Label2: 版本：
    QLabel* phoneLabel = nullptr;       // Label3: 联系电话：
    QLabel* emailLabel = nullptr;       // Label4: Email：
    QLabel* websiteLabel = nullptr;     // Label5: 官方网站：
};

class VersionHistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit VersionHistoryWindow(QWidget* parent = nullptr);
    QTextBrowser* historyText = nullptr;   // RichEdit1
};
