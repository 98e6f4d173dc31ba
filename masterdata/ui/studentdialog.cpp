/*
 * Builds the 学员资料 record dialog on RecordDialog and maps a Students::Student to and from its
 * fields. LoadEditFields fills Loaded, the snapshot, either blank with the list's class preset or
 * from the owner list's current row, and showValues puts it into the fields. shown() reads the
 * fields back, IsChanged compares the two, and SaveEditRecord hands both to Students::Save, which
 * holds the checks and the statements. FormShow refills the class and charge-type choices before
 * the base show runs. An event filter on 姓名, 联系人 and 天数/日期 applies the Students assists when one
 * of those fields is left.
 */
#include "masterdata/ui/studentdialog.h"

#include "core/database.h"
#include "core/ui/windowids.h"
#include "core/paycycle.h"
#include "core/services.h"
#include "core/ui/blankdateedit.h"
#include "core/ui/columnlimits.h"
#include "core/ui/reportlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

StudentDialog::StudentDialog(QWidget* parent) : RecordDialog(parent)
{
    setObjectName(WindowId::Student);
    setWindowTitle(QStringLiteral("学员资料"));
    auto* grid = new QGridLayout(fieldPanel);
    grid->setHorizontalSpacing(8);
    auto line = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(fieldPanel);
        e->setObjectName(QString::fromLatin1(name));
        LimitToLength(e, maxLength);
        return e;
    };
    auto combo = [this](const char* name, bool editable) {
        auto* c = new QComboBox(fieldPanel);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        // An editable box takes typed text without adding it as an item (NoInsert), so a typed sex
        // or class stays a value of this record only. The length cap goes on the box's line edit.
        if (editable) {
            c->setInsertPolicy(QComboBox::NoInsert);
            LimitToLength(c->lineEdit(), 50);
        }
        return c;
    };
    auto date = [this](const char* name, const QString& caption) {
        auto* d = new BlankDateEdit(fieldPanel, caption);
        d->setObjectName(QString::fromLatin1(name));
        return d;
    };
    numberEdit = line("Edit6", 50);
    numberEdit->setToolTip(QStringLiteral("编号为空，系统默认编号"));
    nameEdit = line("Edit1", 100);
    nameCodeEdit = line("Edit2", 100);
    sexBox = combo("ComboBox2", true);
    sexBox->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    classBox = combo("ComboBox1", true);
    contactEdit = line("Edit3", 50);
    phoneEdit = line("Edit4", 100);
    addressEdit = line("Edit5", 100);
    enrolDateEdit = date("D_Date1", StudentStore::Columns().caption(StudentColumn::InDate));
    // 交费方式 is not editable, because its index maps straight into PayCycles() in shown() and
    // showValues.
    chargeTypeBox = combo("BoxChargetype", false);
    chargeTypeBox->setMaxVisibleItems(20);
    daysOrDateEdit = line("Edit10", 50);
    daysOrDateEdit->setToolTip(QStringLiteral("天数"));
    nextPaymentDateEdit = date("D_Date3", StudentStore::Columns().caption(StudentColumn::NextDate));
    leaveDateEdit = date("D_Date2", StudentStore::Columns().caption(StudentColumn::OutDate));
    remarkEdit = line("Edit9", 50);
    // The box names a student who left early as well, unlike the field's caption (已结业).
    leftCheck = new QCheckBox(QStringLiteral("已结业/退学"), fieldPanel);
    leftCheck->setObjectName(QStringLiteral("CheckBox1"));

    using C = StudentColumn;
    const auto& student = StudentStore::Columns();
    const QList<QPair<QString, QWidget*>> fields{
        {student.label(C::Code), numberEdit},       {student.label(C::Name), nameEdit},
        {student.label(C::NameCode), nameCodeEdit},     {student.label(C::Sex), sexBox},
        {student.label(C::Class), classBox},   {student.label(C::Contact), contactEdit},
        {student.label(C::Phone), phoneEdit},   {student.label(C::Address), addressEdit},
        {student.label(C::InDate), enrolDateEdit}, {student.label(C::ChargeType), chargeTypeBox},
        {student.label(C::CycleDays), daysOrDateEdit}, {student.label(C::NextDate), nextPaymentDateEdit},
        {student.label(C::OutDate), leaveDateEdit}, {student.label(C::Remark), remarkEdit}};
    // Fields go two per row, each as a label then the field. Item i goes to row i/2, with its
    // label in column (i%2)*2. For example, CycleDays at i = 10 lands in row 5, with its label in
    // column 0 and the field in column 1.
    for (int i = 0; i < fields.size(); ++i) {
        auto* label = new QLabel(fields.at(i).first, fieldPanel);
        // The 天数/日期 label is maroon like the note below, which explains the two ways of filling
        // that field.
        if (fields.at(i).second == daysOrDateEdit)
            label->setStyleSheet(QStringLiteral("color: maroon"));
        const int row = i / 2, col = (i % 2) * 2;
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(fields.at(i).second, row, col + 1);
    }
    // The 14 fields fill rows 0 to 6. The check box takes row 7 under the first field column, the
    // note takes row 8 across all four columns, and row 9 stretches to keep everything at the top.
    grid->addWidget(leftCheck, int(fields.size() / 2), 1);
    NoteLabel = new QLabel(QStringLiteral("说明：\r\n天数：如30天交费一次，那么直接填写 30\r\n日期：如每月5号交费，那么直接填写 5"), fieldPanel);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setStyleSheet(QStringLiteral("color: maroon"));
    grid->addWidget(NoteLabel, int(fields.size() / 2) + 1, 0, 1, 4);
    grid->setRowStretch(int(fields.size() / 2) + 2, 1);

    // The chain lists the fields in the same order as the grid.
    setEnterChain({numberEdit, nameEdit, nameCodeEdit, sexBox, classBox, contactEdit, phoneEdit, addressEdit, enrolDateEdit, chargeTypeBox, daysOrDateEdit, nextPaymentDateEdit,
                   leaveDateEdit, remarkEdit});
    // These three fields are watched for a field exit, which eventFilter turns into their assists.
    for (QWidget* w : {static_cast<QWidget*>(nameEdit), static_cast<QWidget*>(contactEdit), static_cast<QWidget*>(daysOrDateEdit)})
        w->installEventFilter(this);
    followNameWithCode(nameEdit, nameCodeEdit);
    resize(690 + 130, 424);
    LimitToField(sexBox, StudentStore::Columns().field(StudentColumn::Sex));
}

void StudentDialog::FormShow()
{
    // Both choice lists are cleared and refilled on each show, before RecordDialog::FormShow runs,
    // so classes added in the meantime appear.
    classBox->clear();
    if (AppDb)
        classBox->addItems(Students::ClassNames(*AppDb));
    chargeTypeBox->clear();
    chargeTypeBox->addItems(PayCycleNames());
    RecordDialog::FormShow();
}

Students::Student StudentDialog::shown() const
{
    Students::Student s;
    s.code = numberEdit->text();
    s.name = nameEdit->text();
    s.nameCode = nameCodeEdit->text();
    s.sex = sexBox->currentText();
    s.className = classBox->currentText();
    s.contact = contactEdit->text();
    s.phone = phoneEdit->text();
    s.address = addressEdit->text();
    s.inDate = enrolDateEdit->storedText();
    // The box lists the cycles in their order; a cycle outside the list (a
    // damaged row) keeps the value it was loaded with.
    s.cycle = chargeTypeBox->currentIndex() < 0 ? Loaded.cycle : PayCycles().value(chargeTypeBox->currentIndex());
    s.cycleDays = daysOrDateEdit->text();
    s.nextDate = nextPaymentDateEdit->storedText();
    s.outDate = leaveDateEdit->storedText();
    s.remark = remarkEdit->text();
    s.left = leftCheck->isChecked();
    return s;
}

void StudentDialog::showValues(const Students::Student& s)
{
    numberEdit->setText(s.code);
    nameEdit->setText(s.name);
    nameCodeEdit->setText(s.nameCode);
    // setEditText writes into the editable box's line edit, so a sex or class that is not among
    // the items still shows.
    sexBox->setEditText(s.sex);
    classBox->setEditText(s.className);
    contactEdit->setText(s.contact);
    phoneEdit->setText(s.phone);
    addressEdit->setText(s.address);
    enrolDateEdit->setStoredText(s.inDate);
    // A cycle that is not in PayCycles() gives index -1, which leaves the box with no choice.
    // shown() then falls back to Loaded.cycle, so such a record does not read as changed.
    chargeTypeBox->setCurrentIndex(int(PayCycles().indexOf(s.cycle)));
    daysOrDateEdit->setText(s.cycleDays);
    nextPaymentDateEdit->setStoredText(s.nextDate);
    leaveDateEdit->setStoredText(s.outDate);
    remarkEdit->setText(s.remark);
    leftCheck->setChecked(s.left);
}

void StudentDialog::LoadEditFields(FieldLoad load)
{
    // The owner list's selected row becomes the current item for every kind of load.
    setCurrentItem(ownerSelected());
    // Clear shows a blank student whose only preset is the class chosen in the list window's tree.
    if (load == FieldLoad::Clear) {
        Loaded = Students::Student();
        Loaded.className = DefaultClassName;
        showValues(Loaded);
    } else if (currentItemRow() >= 0) {
        const QStringList cells = OwnerList->rows()->cells(currentItemRow());
        RecordId = cells.value(Students::CellStudentId).toInt();
        Loaded = Students::FromRow(cells);
        if (load == FieldLoad::Show)
            showValues(Loaded);
    }
    focusEnd(numberEdit);
}

// The dialog counts as changed exactly when Students::Differs finds the snapshot and the current
// field values apart.
bool StudentDialog::IsChanged() const { return Students::Differs(Loaded, shown()); }

bool StudentDialog::SaveEditRecord(EditMode mode)
{
    // Without a database, the save fails at once.
    if (!AppDb)
        return false;
    const Students::Student now = shown();
    // For a change, the id is read again from the current row right before saving.
    if (mode == EditMode::Change && currentItemRow() >= 0)
        RecordId = OwnerList->rows()->cells(currentItemRow()).value(Students::CellStudentId).toInt();
    const Students::SaveResult r = Students::Save(*AppDb, mode, Loaded, now, RecordId);
    // When Save refuses, its message is shown and focus moves to the field it names, so the user
    // can correct that field. The dialog then returns false.
    if (!r.ok) {
        if (mode == EditMode::New)
            RecordId = r.studentId;
        MsgInfo(this, r.message);
        switch (r.focus) {
        case Students::FieldCode: focusEnd(numberEdit); break;
        case Students::FieldName: focusEnd(nameEdit); break;
        case Students::FieldCycleDays: focusEnd(daysOrDateEdit); break;
        case Students::FieldNextDate: nextPaymentDateEdit->setFocus(); break;
        case Students::FieldNameCode: focusEnd(nameCodeEdit); break;
        case Students::FieldSex: sexBox->setFocus(); break;
        case Students::FieldClass: classBox->setFocus(); break;
        case Students::FieldContact: focusEnd(contactEdit); break;
        case Students::FieldPhone: focusEnd(phoneEdit); break;
        case Students::FieldAddress: focusEnd(addressEdit); break;
        case Students::FieldRemark: focusEnd(remarkEdit); break;
        case Students::FieldNone: break;
        }
        return false;
    }
    // When Save succeeds without writing, the dialog returns true and nothing is remembered.
    if (!r.written)
        return true;
    // The list has the saved student's row from the store's announcement: a
    // changed one read again where it stands, a new one appended and selected.
    RecordId = r.studentId;
    // rememberSaved runs only after RecordId holds the saved student's id.
    rememberSaved(mode);
    return true;
}

void StudentDialog::onNameEditExit()
{
    // Both texts go to Students::MirrorNameAndContact, which may change either one, and both are
    // written back. Leaving 联系人 does the same.
    QString name = nameEdit->text(), contact = contactEdit->text();
    Students::MirrorNameAndContact(&name, &contact);
    nameEdit->setText(name);
    contactEdit->setText(contact);
}

void StudentDialog::onContactEditExit()
{
    QString name = nameEdit->text(), contact = contactEdit->text();
    Students::MirrorNameAndContact(&name, &contact);
    nameEdit->setText(name);
    contactEdit->setText(contact);
}

// The field's text is replaced by whatever Students::CycleDaysOnExit returns for it.
void StudentDialog::onDaysOrDateEditExit() { daysOrDateEdit->setText(Students::CycleDaysOnExit(daysOrDateEdit->text())); }

bool StudentDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only a field exit on one of the three watched fields runs an assist. Every event still
    // reaches RecordDialog's filter, and its result is returned.
    if (isFieldExit(event)) {
        if (watched == nameEdit)
            onNameEditExit();
        else if (watched == contactEdit)
            onContactEditExit();
        else if (watched == daysOrDateEdit)
            onDaysOrDateEditExit();
    }
    return RecordDialog::eventFilter(watched, event);
}
