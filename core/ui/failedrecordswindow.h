#pragma once
// The failed-records window: after a batch operation, one line per record on
// which it failed (the record's code, a reason such as "：删除失败！", CR LF).
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class FailedRecordsWindow : public QDialog {
    Q_OBJECT
public:
    explicit FailedRecordsWindow(QWidget* parent = nullptr);
    QLabel* introLabel = nullptr;             // Label1: 以下为
    QLabel* failedWordLabel = nullptr;        // Label2: 失败 (red, bold)
    QLabel* recordsLabel = nullptr;           // Label3: 的记录：
    QPlainTextEdit* failuresText = nullptr;   // Memo1
    QPushButton* closeButton = nullptr;       // BitBtn3: 退出(&C)

    // Adds the failure text (lines ending in CR LF) to the memo in one step.
    void addText(const QString& text);
    QString text() const;   // the memo's lines, joined by "\n"

protected:
    void showEvent(QShowEvent* event) override;
};

// Opens the failed-records window modally with the text; an empty text opens
// nothing. An empty caption keeps the window's own.
void ShowFailedRecords(QWidget* owner, const QString& failureText, const QString& caption = QString());
