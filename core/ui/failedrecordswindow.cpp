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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(0);
    Label1 = new QLabel(QStringLiteral("以下为"), this);
    Label2 = new QLabel(QStringLiteral("失败"), this);
    Label3 = new QLabel(QStringLiteral("的记录："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label2->setPalette(red);
    heading->addWidget(Label1);
    heading->addWidget(Label2);
    heading->addWidget(Label3);
    heading->addStretch(1);
    layout->addLayout(heading);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    bottom->addWidget(BitBtn3);
    layout->addLayout(bottom);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(444, 288);
}

void FailedRecordsWindow::addText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (Memo1->document()->isEmpty())
        Memo1->setPlainText(t);
    else
        Memo1->appendPlainText(t);
}

QString FailedRecordsWindow::text() const { return Memo1->toPlainText(); }

void FailedRecordsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    BitBtn3->setFocus();
}

void ShowFailedRecords(QWidget* owner, const QString& failureText, const QString& caption)
{
    if (failureText.isEmpty())
        return;
    FailedRecordsWindow dlg(owner);
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.addText(failureText);
    dlg.exec();
}
