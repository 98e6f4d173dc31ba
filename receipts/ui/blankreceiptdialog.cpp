#include "receipts/ui/blankreceiptdialog.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "receipts/printreceipt.h"
#include "receipts/printstyles.h"
#include "receipts/ui/receiptprinting.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

QString NormalizeCopies(const QString& text)
{
    // No more copies in one job than a page of a template holds (a slip of the
    // finger such as 1000000 would otherwise exhaust the memory).
    constexpr int kMaxCopies = 9999;
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 1)
        return QStringLiteral("1");
    return QString::number(qMin(n, qlonglong(kMaxCopies)));
}

BlankReceiptDialog::BlankReceiptDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::BlankReceipts);
    setWindowTitle(QStringLiteral("打印空白单据"));
    setFixedSize(347, 166);
    auto* grid = new QGridLayout(this);
    BoxPrintStyle = new QComboBox(this);
    BoxPrintStyle->setObjectName(QStringLiteral("BoxPrintStyle"));
    BoxPrintStyle->setToolTip(QStringLiteral("打印样式"));
    Edit2 = new QLineEdit(QStringLiteral("1"), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(50);
    grid->addWidget(new QLabel(QStringLiteral("打印样式："), this), 0, 0);
    grid->addWidget(BoxPrintStyle, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("打印份数："), this), 0, 1);
    grid->addWidget(Edit2, 1, 1);
    auto* buttons = new QHBoxLayout;
    BitBtn2 = PlainButton(this, "BitBtn2", QStringLiteral("打印(&P)"));
    BitBtn3 = PlainButton(this, "BitBtn3", QStringLiteral("退出(&C)"));
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(4);
    grid->setRowMinimumHeight(2, 12);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(BitBtn2, &QPushButton::clicked, this, &BlankReceiptDialog::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &BlankReceiptDialog::BitBtn3Click);
    connect(Edit2, &QLineEdit::editingFinished, this, [this] { Edit2->setText(NormalizeCopies(Edit2->text())); });
    BoxPrintStyle->installEventFilter(this);
    Edit2->installEventFilter(this);
    loadStyles();
    Edit2->setFocus();
}

void BlankReceiptDialog::loadStyles()
{
    BoxPrintStyle->clear();
    if (!ShareDM1)
        return;
    try {
        for (const StyleRow& r : ListPrintStyles(*ShareDM1))
            BoxPrintStyle->addItem(r.styleName, r.recId);
    } catch (const DbError& e) {
        LogCaughtError(e);
        // no styles to offer: the box stays empty and printing says so
    }
    if (BoxPrintStyle->count() > 0)
        BoxPrintStyle->setCurrentIndex(0);
}

void BlankReceiptDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Edit2->setFocus();
}

bool BlankReceiptDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == BoxPrintStyle)
                Edit2->setFocus();
            else if (watched == Edit2) {
                Edit2->setText(NormalizeCopies(Edit2->text()));
                BitBtn2->setFocus();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BlankReceiptDialog::BitBtn2Click()
{
    // Without any style there is nothing to print.
    if (BoxPrintStyle->count() == 0 || BoxPrintStyle->currentIndex() < 0)
        return;
    Edit2->setText(NormalizeCopies(Edit2->text()));
    PrintReceipt(false, -1, QString(), BoxPrintStyle->currentData().toInt(), Edit2->text().toInt(), this);
}
