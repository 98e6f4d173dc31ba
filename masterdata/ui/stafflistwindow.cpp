#include "masterdata/ui/stafflistwindow.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/ui/windowids.h"
#include "core/globals.h"
#include "core/pinyin.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "masterdata/ui/masterutil.h"
#include "masterdata/ui/studentwidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <memory>

namespace {
const int kHiddenId = Staff::CellStaffId - Staff::kVisibleColumns;
}   // namespace

StaffListWindow::StaffListWindow(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::StaffList, QStringLiteral("员工目录"), 430, 500);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel2"));
    top->setFixedHeight(50);
    auto* topLayout = new QHBoxLayout(top);
    SpBtAdd = FlatButton(top, "SpBtAdd", QStringLiteral("新增"));
    SpBtEdit = FlatButton(top, "SpBtEdit", QStringLiteral("修改"));
    SpBtDelete = FlatButton(top, "SpBtDelete", QStringLiteral("删除"));
    SpBtClose = FlatButton(top, "SpBtClose", QStringLiteral("退出"));
    for (QPushButton* b : {SpBtAdd, SpBtEdit, SpBtDelete})
        topLayout->addWidget(b);
    topLayout->addStretch(1);
    topLayout->addWidget(SpBtClose);
    layout->addWidget(top);

    ListView1 = NewListView(this, ReportList::None);
    const QStringList captions = Staff::ColumnCaptions();
    ListView1->setColumns({{captions.at(0), 160}, {captions.at(1), 200}, {captions.at(2), 100}, {captions.at(3), 200}});
    layout->addWidget(ListView1, 1);
    StatusBar1 = NewListStatusBar(this, ListView1, 2);
    layout->addWidget(StatusBar1);

    PopupMenu1 = NewListPopup(this, ListView1, "PopupMenu1", "N6", &N6);
    PopupMenu1->addSeparator();
    N8 = NamedAction(PopupMenu1, "N8", QStringLiteral("导出Excel"));

    OnEscape(this, [this] { CloseWindowOf(this); });
    connect(SpBtClose, &QPushButton::clicked, this, [this] { CloseWindowOf(this); });
    connect(SpBtAdd, &QPushButton::clicked, this, &StaffListWindow::SpBtAddClick);
    connect(SpBtEdit, &QPushButton::clicked, this, &StaffListWindow::SpBtEditClick);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { SpBtEditClick(); });
    connect(SpBtDelete, &QPushButton::clicked, this, &StaffListWindow::SpBtDeleteClick);
    connect(N6, &QAction::triggered, this, &StaffListWindow::RefreshList);
    connect(N8, &QAction::triggered, this, &StaffListWindow::N8Click);
}

void StaffListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    RefreshList();
}

void StaffListWindow::RefreshList()
{
    StudentWidgets::Reload(ListView1, [](QList<QStringList>* rows) { return Staff::LoadRows(*ShareDM1, rows); });
}

bool StaffListWindow::allowed()
{
    if (IsAdministrator(CurrentOperatorType))
        return true;
    MsgInfo(this, Staff::NotAllowedText());
    return false;
}

void StaffListWindow::openEditor(int mode)
{
    auto dlg = std::make_unique<StaffDialog>(this);
    dlg->EditMode = mode;
    dlg->OwnerList = ListView1;
    dlg->exec();
}

void StaffListWindow::SpBtAddClick()
{
    if (allowed())
        openEditor(0);
}

void StaffListWindow::SpBtEditClick()
{
    if (ListView1->selectedRow() < 0)
        return;
    if (allowed())
        openEditor(1);
}

void StaffListWindow::N8Click()
{
    if (allowed())
        ExportToExcel(ListView1);
}

void StaffListWindow::SpBtDeleteClick()
{
    const int row = ListView1->selectedRow();
    if (row < 0 || !ShareDM1 || !allowed())
        return;
    const int staffId = ListView1->hiddenInt(row, kHiddenId);
    QString refusal;
    try {
        refusal = Staff::DeleteRefusal(*ShareDM1, staffId, ListView1->text(row, Staff::CellType));
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgInfo(this, QStringLiteral("删除失败！"));
        return;
    }
    if (!refusal.isEmpty()) {
        MsgInfo(this, refusal);
        return;
    }
    if (!MsgAsk(this, QStringLiteral("是否确定删除数据？")))
        return;
    const QPersistentModelIndex at = ListView1->persistentRow(row);
    if (!Staff::Delete(*ShareDM1, staffId)) {
        MsgInfo(this, QStringLiteral("删除失败！"));
        return;
    }
    if (at.isValid())
        ListView1->removeRow(at.row(), true);
    ListView1->updateStatus();
}

// ---------------------------------------------------------------- the dialog

StaffDialog::StaffDialog(QWidget* parent) : RecordDialog(parent)
{
    setObjectName(WindowId::Staff);
    setWindowTitle(QStringLiteral("员工资料"));
    auto* form = new QFormLayout(Panel1);
    auto line = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    Edit1 = line("Edit1", 50);
    Edit1->setToolTip(QStringLiteral("编号为空，系统默认编号"));
    Edit5 = line("Edit5", 100);
    Edit2 = line("Edit2", 100);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->lineEdit()->setMaxLength(50);
    ComboBox1->addItems({QStringLiteral("管理员"), QStringLiteral("主管"), QStringLiteral("会计"), QStringLiteral("收款人")});
    CheckBox1 = new QCheckBox(QStringLiteral("登陆标志"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    form->addRow(QStringLiteral("编号："), Edit1);
    form->addRow(QStringLiteral("姓名："), Edit5);
    form->addRow(QStringLiteral("助记码："), Edit2);
    form->addRow(QStringLiteral("类型："), ComboBox1);
    form->addRow(QString(), CheckBox1);
    setEnterChain({Edit1, Edit5, Edit2, ComboBox1});
    Edit5->installEventFilter(this);
    Edit2->installEventFilter(this);
    resize(347 + 130, 260);
}

Staff::Member StaffDialog::shown() const
{
    Staff::Member m;
    m.code = Edit1->text();
    m.name = Edit5->text();
    m.nameCode = Edit2->text();
    m.type = ComboBox1->currentText();
    m.login = CheckBox1->isChecked();
    return m;
}

void StaffDialog::showValues(const Staff::Member& m)
{
    Edit1->setText(m.code);
    Edit5->setText(m.name);
    Edit2->setText(m.nameCode);
    ComboBox1->setEditText(m.type);
    CheckBox1->setChecked(m.login);
}

void StaffDialog::LoadEditFields(int mode)
{
    setCurrentItem(ownerSelected());
    if (mode == 0) {
        Loaded = Staff::Member();
        showValues(Loaded);
    } else if (currentItemRow() >= 0) {
        const QStringList cells = OwnerList->rows()->cells(currentItemRow());
        RecordId = cells.value(Staff::CellStaffId).toInt();
        Loaded = Staff::FromRow(cells);
        if (mode == 1)
            showValues(Loaded);
    }
    focusEnd(Edit1);
}

bool StaffDialog::IsChanged() const { return Staff::Differs(Loaded, shown()); }

bool StaffDialog::SaveEditRecord(int mode)
{
    if (!ShareDM1)
        return false;
    const Staff::Member now = shown();
    if (mode == 1 && currentItemRow() >= 0)
        RecordId = OwnerList->rows()->cells(currentItemRow()).value(Staff::CellStaffId).toInt();
    const Staff::SaveResult r = Staff::Save(*ShareDM1, mode, Loaded, now, RecordId);
    if (!r.ok) {
        if (mode == 0)
            RecordId = r.staffId;
        MsgInfo(this, r.message);
        switch (r.focus) {
        case Staff::FieldCode: focusEnd(Edit1); break;
        case Staff::FieldName: focusEnd(Edit5); break;
        case Staff::FieldType: ComboBox1->setFocus(); break;
        case Staff::FieldNone: break;
        }
        return false;
    }
    if (!r.written)
        return true;
    Staff::Member saved = now;
    saved.code = r.code;
    RecordId = r.staffId;
    if (mode == 1) {
        OwnerList->rows()->setRowCells(currentItemRow(), Staff::ToRow(saved, RecordId));
        LoadEditFields(2);
    } else {
        appendToOwner(Staff::ToRow(saved, RecordId));
        LoadEditFields(0);
        EditMode = 0;
    }
    return true;
}

bool StaffDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (isFieldExit(event) && (watched == Edit5 || watched == Edit2)) {
        if (Edit2->text().isEmpty() && !Edit5->text().isEmpty())
            Edit2->setText(MakeNameCode(Edit5->text()));
    }
    return RecordDialog::eventFilter(watched, event);
}
