/*
 * Prints blank receipt forms. It offers a combo of print styles read from AppDb, each item
 * carrying its style's recId as data, and a copies box. The copies text passes through
 * NormalizeCopies whenever editing ends, on Enter in the box and again just before printing, so
 * PrintReceipt always receives a count from 1 to 9999. An event filter moves Enter from the style
 * box to the copies box and from there to 打印.
 */
#include "receipts/ui/blankreceiptdialog.h"

#include "core/ui/columnlimits.h"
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
    // Examples: " 12 " gives "12"; "0", "-3", "abc" or an empty box give "1"; "20000" gives
    // "9999"; a number too large for qlonglong fails to parse and also gives "1".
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
    printStyleBox = new QComboBox(this);
    printStyleBox->setObjectName(QStringLiteral("BoxPrintStyle"));
    printStyleBox->setToolTip(QStringLiteral("打印样式"));
    copiesEdit = new QLineEdit(QStringLiteral("1"), this);
    copiesEdit->setObjectName(QStringLiteral("Edit2"));
    LimitToLength(copiesEdit, 50);
    grid->addWidget(new QLabel(QStringLiteral("打印样式："), this), 0, 0);
    grid->addWidget(printStyleBox, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("打印份数："), this), 0, 1);
    grid->addWidget(copiesEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    printButton = PlainButton(this, "BitBtn2", QStringLiteral("打印(&P)"));
    closeButton = PlainButton(this, "BitBtn3", QStringLiteral("退出(&C)"));
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(4);
    grid->setRowMinimumHeight(2, 12);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(printButton, &QPushButton::clicked, this, &BlankReceiptDialog::onPrintClicked);
    connect(closeButton, &QPushButton::clicked, this, &BlankReceiptDialog::onCloseClicked);
    // Covers leaving the box by focus. Enter never reaches the line edit because eventFilter
    // consumes it, so the filter normalizes on its own.
    connect(copiesEdit, &QLineEdit::editingFinished, this, [this] { copiesEdit->setText(NormalizeCopies(copiesEdit->text())); });
    printStyleBox->installEventFilter(this);
    copiesEdit->installEventFilter(this);
    loadStyles();
    copiesEdit->setFocus();
}

void BlankReceiptDialog::loadStyles()
{
    // Cleared first, so calling loadStyles again does not list a style twice; without AppDb the
    // box stays empty.
    printStyleBox->clear();
    if (!AppDb)
        return;
    try {
        for (const StyleRow& r : ListPrintStyles(*AppDb))
            printStyleBox->addItem(r.styleName, r.recId);
    } catch (const DbError& e) {
        LogCaughtError(e);
        // no styles to offer: the box stays empty and printing says so
    }
    if (printStyleBox->count() > 0)
        printStyleBox->setCurrentIndex(0);
}

void BlankReceiptDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Focus is set after the base showEvent, so every showing starts in the copies box.
    copiesEdit->setFocus();
}

bool BlankReceiptDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == printStyleBox)
                copiesEdit->setFocus();
            else if (watched == copiesEdit) {
                copiesEdit->setText(NormalizeCopies(copiesEdit->text()));
                printButton->setFocus();
            }
            // Enter is consumed on both watched boxes, so it goes no further than moving focus.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BlankReceiptDialog::onPrintClicked()
{
    // Without any style there is nothing to print.
    if (printStyleBox->count() == 0 || printStyleBox->currentIndex() < 0)
        return;
    copiesEdit->setText(NormalizeCopies(copiesEdit->text()));
    // The -1 and the empty string go with Print, and the style's recId comes from the item data
    // set in loadStyles. The count is read only after the normalizing above, so "abc" prints one
    // copy.
    PrintReceipt(ReceiptPrintAction::Print, -1, QString(), printStyleBox->currentData().toInt(), copiesEdit->text().toInt(), this);
}
