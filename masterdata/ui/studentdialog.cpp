#include "masterdata/ui/studentdialog.h"

#include "core/database.h"
#include "core/ui/windowids.h"
#include "core/paycycle.h"
#include "core/pinyin.h"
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
#include <QSqlQuery>

StudentDialog::StudentDialog(QWidget* parent) : RecordDialog(parent)
{
    setObjectName(WindowId::Student);
    setWindowTitle(QStringLiteral("学员资料"));
    auto* grid = new QGridLayout(Panel1);
    grid->setHorizontalSpacing(8);
    auto line = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    auto combo = [this](const char* name, bool editable) {
        auto* c = new QComboBox(Panel1);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        if (editable) {
            c->setInsertPolicy(QComboBox::NoInsert);
            c->lineEdit()->setMaxLength(50);
        }
        return c;
    };
    auto date = [this](const char* name) {
        auto* d = new BlankDateEdit(Panel1);
        d->setObjectName(QString::fromLatin1(name));
        return d;
    };
    Edit6 = line("Edit6", 50);
    Edit6->setToolTip(QStringLiteral("编号为空，系统默认编号"));
    Edit1 = line("Edit1", 100);
    Edit2 = line("Edit2", 100);
    ComboBox2 = combo("ComboBox2", true);
    ComboBox2->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    ComboBox1 = combo("ComboBox1", true);
    Edit3 = line("Edit3", 50);
    Edit4 = line("Edit4", 100);
    Edit5 = line("Edit5", 100);
    D_Date1 = date("D_Date1");
    BoxChargetype = combo("BoxChargetype", false);
    BoxChargetype->setMaxVisibleItems(20);
    Edit10 = line("Edit10", 50);
    Edit10->setToolTip(QStringLiteral("天数"));
    D_Date3 = date("D_Date3");
    D_Date2 = date("D_Date2");
    Edit9 = line("Edit9", 50);
    CheckBox1 = new QCheckBox(QStringLiteral("已结业/退学"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    const QList<QPair<QString, QWidget*>> fields{
        {QStringLiteral("学号："), Edit6},       {QStringLiteral("姓名："), Edit1},
        {QStringLiteral("助记码："), Edit2},     {QStringLiteral("性别："), ComboBox2},
        {QStringLiteral("班级："), ComboBox1},   {QStringLiteral("联系人："), Edit3},
        {QStringLiteral("联系电话："), Edit4},   {QStringLiteral("地址："), Edit5},
        {QStringLiteral("入学日期："), D_Date1}, {QStringLiteral("交费方式："), BoxChargetype},
        {QStringLiteral("天数/日期："), Edit10}, {QStringLiteral("下次交费："), D_Date3},
        {QStringLiteral("结业日期："), D_Date2}, {QStringLiteral("备注："), Edit9}};
    for (int i = 0; i < fields.size(); ++i) {
        auto* label = new QLabel(fields.at(i).first, Panel1);
        if (fields.at(i).second == Edit10)
            label->setStyleSheet(QStringLiteral("color: maroon"));
        const int row = i / 2, col = (i % 2) * 2;
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(fields.at(i).second, row, col + 1);
    }
    grid->addWidget(CheckBox1, int(fields.size() / 2), 1);
    NoteLabel = new QLabel(QStringLiteral("说明：\r\n天数：如30天交费一次，那么直接填写 30\r\n日期：如每月5号交费，那么直接填写 5"), Panel1);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setStyleSheet(QStringLiteral("color: maroon"));
    grid->addWidget(NoteLabel, int(fields.size() / 2) + 1, 0, 1, 4);
    grid->setRowStretch(int(fields.size() / 2) + 2, 1);

    setEnterChain({Edit6, Edit1, Edit2, ComboBox2, ComboBox1, Edit3, Edit4, Edit5, D_Date1, BoxChargetype, Edit10, D_Date3,
                   D_Date2, Edit9});
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
                       static_cast<QWidget*>(Edit10)})
        w->installEventFilter(this);
    resize(690 + 130, 424);
    LimitToColumns(this, QStringLiteral("aa_company"), {{QStringLiteral("ComboBox2"), QStringLiteral("sex")}});
}

void StudentDialog::FormShow()
{
    ComboBox1->clear();
    if (ShareDM1 && ShareDM1->OpenQuery(QStringLiteral("aa_stuclass"), QStringLiteral("name"), QStringLiteral("name asc"), QString())) {
        QSqlQuery& q = ShareDM1->ShareQuery1();
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        q.finish();
        ComboBox1->addItems(names);
    }
    BoxChargetype->clear();
    BoxChargetype->addItems(ChargeCycleNames());
    RecordDialog::FormShow();
}

Students::Student StudentDialog::shown() const
{
    Students::Student s;
    s.code = Edit6->text();
    s.name = Edit1->text();
    s.nameCode = Edit2->text();
    s.sex = ComboBox2->currentText();
    s.className = ComboBox1->currentText();
    s.linkman = Edit3->text();
    s.phone = Edit4->text();
    s.adr = Edit5->text();
    s.inDate = D_Date1->storedText();
    // A cycle outside the list (a damaged row) keeps its stored number.
    s.chargeType = BoxChargetype->currentIndex() < 0 ? Loaded.chargeType : BoxChargetype->currentIndex();
    s.cycleDays = Edit10->text();
    s.nextDate = D_Date3->storedText();
    s.outDate = D_Date2->storedText();
    s.remark = Edit9->text();
    s.left = CheckBox1->isChecked();
    return s;
}

void StudentDialog::showValues(const Students::Student& s)
{
    Edit6->setText(s.code);
    Edit1->setText(s.name);
    Edit2->setText(s.nameCode);
    ComboBox2->setEditText(s.sex);
    ComboBox1->setEditText(s.className);
    Edit3->setText(s.linkman);
    Edit4->setText(s.phone);
    Edit5->setText(s.adr);
    D_Date1->setStoredText(s.inDate);
    BoxChargetype->setCurrentIndex(s.chargeType >= 0 && s.chargeType < BoxChargetype->count() ? s.chargeType : -1);
    Edit10->setText(s.cycleDays);
    D_Date3->setStoredText(s.nextDate);
    D_Date2->setStoredText(s.outDate);
    Edit9->setText(s.remark);
    CheckBox1->setChecked(s.left);
}

void StudentDialog::LoadEditFields(int mode)
{
    setCurrentItem(ownerSelected());
    if (mode == 0) {
        Loaded = Students::Student();
        Loaded.className = DefaultClassName;
        showValues(Loaded);
    } else if (currentItemRow() >= 0) {
        const QStringList cells = OwnerList->rows()->cells(currentItemRow());
        RecordId = cells.value(Students::CellStudentId).toInt();
        Loaded = Students::FromRow(cells);
        if (mode == 1)
            showValues(Loaded);
    }
    focusEnd(Edit6);
}

bool StudentDialog::IsChanged() const { return Students::Differs(Loaded, shown()); }

bool StudentDialog::SaveEditRecord(int mode)
{
    if (!ShareDM1)
        return false;
    const Students::Student now = shown();
    if (mode == 1 && currentItemRow() >= 0)
        RecordId = OwnerList->rows()->cells(currentItemRow()).value(Students::CellStudentId).toInt();
    const Students::SaveResult r = Students::Save(*ShareDM1, mode, Loaded, now, RecordId);
    if (!r.ok) {
        if (mode == 0)
            RecordId = r.studentId;
        MsgInfo(this, r.message);
        switch (r.focus) {
        case Students::FieldCode: focusEnd(Edit6); break;
        case Students::FieldName: focusEnd(Edit1); break;
        case Students::FieldCycleDays: focusEnd(Edit10); break;
        case Students::FieldNone: break;
        }
        return false;
    }
    if (!r.written)
        return true;
    Students::Student saved = now;
    saved.code = r.code;
    saved.cycleDays = Students::CycleDaysOnExit(now.cycleDays);
    RecordId = r.studentId;
    if (mode == 1) {
        const QString newDate = OwnerList->rows()->cells(currentItemRow()).value(Students::CellNewDate);   // 最新交费 stays
        OwnerList->rows()->setRowCells(currentItemRow(), Students::ToRow(saved, RecordId, newDate));
        LoadEditFields(2);
    } else {
        appendToOwner(Students::ToRow(saved, RecordId, QString()));
        LoadEditFields(0);
        EditMode = 0;
    }
    return true;
}

void StudentDialog::Edit1Exit()
{
    QString name = Edit1->text(), linkman = Edit3->text();
    Students::MirrorNameAndContact(&name, &linkman);
    Edit1->setText(name);
    Edit3->setText(linkman);
    if (Edit2->text().isEmpty())
        Edit2->setText(MakeNameCode(Edit1->text()));
}

void StudentDialog::Edit3Exit()
{
    QString name = Edit1->text(), linkman = Edit3->text();
    Students::MirrorNameAndContact(&name, &linkman);
    Edit1->setText(name);
    Edit3->setText(linkman);
}

void StudentDialog::Edit2Exit()
{
    if (Edit2->text().isEmpty() && !Edit1->text().isEmpty())
        Edit2->setText(MakeNameCode(Edit1->text()));
}

void StudentDialog::Edit10Exit() { Edit10->setText(Students::CycleDaysOnExit(Edit10->text())); }

bool StudentDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (isFieldExit(event)) {
        if (watched == Edit1)
            Edit1Exit();
        else if (watched == Edit3)
            Edit3Exit();
        else if (watched == Edit2)
            Edit2Exit();
        else if (watched == Edit10)
            Edit10Exit();
    }
    return RecordDialog::eventFilter(watched, event);
}
