/*
 * Builds the student list's two batch-update dialogs on one shared frame: a fixed-size window with
 * a label and a field in a panel, and 确定 and 取消 below it. StudentValueDialog offers an empty first
 * choice, then either the class names read from the database or 男 and 女. NextPaymentDateDialog
 * takes a date through a BlankDateEdit and refuses one that DateCarriesOn rejects. Neither dialog
 * writes anything: 确定 sets Confirmed and accepts, 取消 rejects and leaves Confirmed false, and the
 * caller reads value() or NewDate afterwards. In both dialogs, Enter in the field only moves focus
 * to 确定.
 */
#include "masterdata/ui/studentbatchdialogs.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/services.h"
#include "core/ui/windowids.h"
#include "core/ui/blankdateedit.h"
#include "core/ui/smallui.h"
#include "masterdata/students.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The frame both dialogs share: a panel with the label and the field, 确定 and 取消.
QHBoxLayout* buildFrame(QDialog* d, QLabel** label, QPushButton** ok, QPushButton** cancel)
{
    // The window keeps only a title and a close button, and setFixedSize stops it from being
    // resized.
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    d->setFixedSize(347, 165);
    auto* layout = new QVBoxLayout(d);
    auto* panel = new QFrame(d);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(panel);
    *label = new QLabel(panel);
    (*label)->setObjectName(QStringLiteral("Label4"));
    row->addWidget(*label);
    layout->addWidget(panel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    *ok = PlainButton(d, "BitBtn2", QStringLiteral("确定(&O)"));
    *cancel = PlainButton(d, "BitBtn3", QStringLiteral("取消(&C)"));
    buttons->addWidget(*ok);
    buttons->addWidget(*cancel);
    layout->addLayout(buttons);
    // Only 取消 is connected here. Each dialog connects 确定 itself, because the date dialog must
    // check its value before it accepts.
    QObject::connect(*cancel, &QPushButton::clicked, d, &QDialog::reject);
    // The row is handed back so that each dialog can add its own field beside the label with a
    // stretch of 1.
    return row;
}
}   // namespace

StudentValueDialog::StudentValueDialog(Kind kind, QWidget* parent) : QDialog(parent), UpdateKind(kind)
{
    setObjectName(WindowId::StudentBatchValue);
    QHBoxLayout* row = buildFrame(this, &promptLabel, &okButton, &cancelButton);
    valueBox = new QComboBox(this);
    valueBox->setObjectName(QStringLiteral("BoxGoodsFlag"));
    valueBox->setMaxVisibleItems(20);
    row->addWidget(valueBox, 1);
    connect(okButton, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        accept();
    });

    // The empty first item lets the user choose no value. value() then returns an empty string,
    // which the list window passes on as it is.
    valueBox->addItem(QString());
    if (UpdateKind == Kind::Class) {
        // Without a database, the box holds only the empty choice.
        if (AppDb)
            valueBox->addItems(Students::ClassNames(*AppDb));
        promptLabel->setText(QStringLiteral("更新学员班级为："));
        setWindowTitle(QStringLiteral("更新学员班级"));
    } else {
        valueBox->addItems({QStringLiteral("男"), QStringLiteral("女")});
        promptLabel->setText(QStringLiteral("更新学员性别为："));
        setWindowTitle(QStringLiteral("更新学员性别"));
    }
    valueBox->setCurrentIndex(0);
    valueBox->setFocus();
    valueBox->installEventFilter(this);
}

QString StudentValueDialog::value() const { return valueBox->currentText(); }

bool StudentValueDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the box is consumed and only moves focus to 确定, so the dialog does not close while
    // the user is still choosing.
    if (watched == valueBox && IsEnterKey(event)) {
        okButton->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

NextPaymentDateDialog::NextPaymentDateDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::StudentBatchDate);
    setWindowTitle(QStringLiteral("更新下次交费"));
    QHBoxLayout* row = buildFrame(this, &promptLabel, &okButton, &cancelButton);
    promptLabel->setText(QStringLiteral("更新下次交费为："));
    dateEdit = new BlankDateEdit(this, StudentStore::Columns().caption(StudentColumn::NextDate));
    dateEdit->setObjectName(QStringLiteral("D_Date1"));
    row->addWidget(dateEdit, 1);
    // NewDate follows every edit, but 确定 sets it again from the field once the checks pass.
    connect(dateEdit, &BlankDateEdit::edited, this, [this] { NewDate = dateEdit->storedText(); });
    connect(okButton, &QPushButton::clicked, this, [this] {
        // If FinishTypingIn returns false, the dialog stays open and Confirmed stays false.
        if (!DateField::FinishTypingIn(this))
            return;
        // The next payment date is where the next cycle starts from.
        if (const QDate d = ParseDateText(dateEdit->storedText()); d.isValid() && !DateCarriesOn(d)) {
            MsgInfo(this, DateTooLateMessage(StudentStore::Columns().caption(StudentColumn::NextDate)));
            dateEdit->setFocus();
            return;
        }
        Confirmed = true;
        NewDate = dateEdit->storedText();
        accept();
    });
    dateEdit->setFocus();
    dateEdit->installEventFilter(this);
}

bool NextPaymentDateDialog::eventFilter(QObject* watched, QEvent* event)
{
    // As in StudentValueDialog, Enter in the date field is consumed and moves focus to 确定.
    if (watched == dateEdit && IsEnterKey(event)) {
        okButton->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
