/*
 * Builds the failed-records dialog: a heading whose middle word is bold red, a read-only memo
 * listing the failures, and a close button that rejects the dialog. The window has a fixed size,
 * and its close button takes the focus each time it is shown. ShowFailedRecords creates one on the
 * stack for each call, fills it with addText and runs it modally.
 */
#include "core/ui/failedrecordswindow.h"

#include "core/ui/windowids.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

FailedRecordsWindow::FailedRecordsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::FailedRecords);
    setWindowTitle(QStringLiteral("提示"));
    // The title bar keeps only its title and close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    // Zero spacing makes the three labels read as one sentence.
    heading->setSpacing(0);
    introLabel = new QLabel(QStringLiteral("以下为"), this);
    failedWordLabel = new QLabel(QStringLiteral("失败"), this);
    recordsLabel = new QLabel(QStringLiteral("的记录："), this);
    introLabel->setObjectName(QStringLiteral("Label1"));
    failedWordLabel->setObjectName(QStringLiteral("Label2"));
    recordsLabel->setObjectName(QStringLiteral("Label3"));
    QFont bold = failedWordLabel->font();
    bold.setBold(true);
    failedWordLabel->setFont(bold);
    QPalette red = failedWordLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    failedWordLabel->setPalette(red);
    heading->addWidget(introLabel);
    heading->addWidget(failedWordLabel);
    heading->addWidget(recordsLabel);
    heading->addStretch(1);
    layout->addLayout(heading);
    failuresText = new QPlainTextEdit(this);
    failuresText->setObjectName(QStringLiteral("Memo1"));
    failuresText->setReadOnly(true);
    failuresText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(failuresText, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    closeButton = new QPushButton(QStringLiteral("退出(&C)"), this);
    closeButton->setObjectName(QStringLiteral("BitBtn3"));
    // Not an auto-default button, so it does not become the dialog's default button when focused.
    closeButton->setAutoDefault(false);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(444, 288);
}

void FailedRecordsWindow::addText(const QString& text)
{
    QString t = text;
    // CR LF becomes LF first, and then one trailing newline is dropped so the memo does not end in
    // an empty line. For example, "A：删除失败！\r\nB：删除失败！\r\n" gives exactly two lines.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    // An empty memo takes the text as it is, and a memo that already has text gets it as a new
    // paragraph below.
    if (failuresText->document()->isEmpty())
        failuresText->setPlainText(t);
    else
        failuresText->appendPlainText(t);
}

QString FailedRecordsWindow::text() const { return failuresText->toPlainText(); }

void FailedRecordsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base show, so the keyboard starts on the close button every time the window
    // appears.
    closeButton->setFocus();
}

void ShowFailedRecords(QWidget* owner, const QString& failureText, const QString& caption)
{
    // An empty text creates no window at all.
    if (failureText.isEmpty())
        return;
    FailedRecordsWindow dlg(owner);
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.addText(failureText);
    dlg.exec();
}
