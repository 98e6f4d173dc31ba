/*
 * Builds the staff directory as a plain widget window, plus the staff record dialog. The list
 * shows four visible columns and carries the staff id in a hidden cell. FollowRecords keeps rows
 * current from the store's announcements, and RefreshList reloads everything on first show or F5.
 * Add, edit, export, delete and save each pass through RequireAdministrator with their own
 * ReservedAction. The dialog turns its fields into a Staff::Member and hands it to Staff::Save
 * with the loaded values. A write that succeeds is passed on to the logged-in operator through
 * TakeSavedStaffRecord.
 */
#include "masterdata/ui/stafflistwindow.h"

#include "core/staffstore.h"
#include "core/ui/columnlimits.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/ui/administrator.h"
#include "core/ui/windowids.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/recordfollower.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/login.h"
#include "core/operator.h"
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
// The staff id's cell index minus the visible column count gives its index among the hidden cells.
// For example, a staff-id cell right after the visible ones gives hidden index 0.
const int kHiddenId = Staff::CellStaffId - Staff::kVisibleColumns;
}   // namespace

StaffListWindow::StaffListWindow(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::StaffList, QStringLiteral("员工目录"), 430, 500);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel2"));
    top->setFixedHeight(50);
    auto* topLayout = new QHBoxLayout(top);
    addButton = FlatButton(top, "SpBtAdd", QStringLiteral("新增"));
    editButton = FlatButton(top, "SpBtEdit", QStringLiteral("修改"));
    deleteButton = FlatButton(top, "SpBtDelete", QStringLiteral("删除"));
    closeButton = FlatButton(top, "SpBtClose", QStringLiteral("退出"));
    for (QPushButton* b : {addButton, editButton, deleteButton})
        topLayout->addWidget(b);
    topLayout->addStretch(1);
    topLayout->addWidget(closeButton);
    layout->addWidget(top);

    list = NewListView(this, ReportList::None);
    const QStringList captions = Staff::ColumnCaptions();
    // The four visible columns take the first four captions at fixed widths; the staff id stays in
    // the hidden cells.
    list->setColumns({{captions.at(0), 160}, {captions.at(1), 200}, {captions.at(2), 100}, {captions.at(3), 200}});
    layout->addWidget(list, 1);
    statusBar = NewListStatusBar(this, list, 2);
    // The list's query has no condition: a member not read stays as he is.
    FollowRecords(list, {.kind = RecordKind::StaffMember,
                         .hiddenKey = kHiddenId,
                         .readRow = [](qint64 key, QStringList* cells) {
                             // With no database or a failed read the follower is told Failed. The
                             // key is the staff id from hidden cell kHiddenId.
                             return AppDb && Staff::ReadRow(*AppDb, int(key), cells) ? RowRead::Found : RowRead::Failed;
                         },
                         .queryOrder = {{0, QueryOrderTerm::NoCase}}});   // tablecode asc
    layout->addWidget(statusBar);

    // NewListPopup hands back the refresh action through the pointer, so the connect to
    // RefreshList below must come after this line.
    listMenu = NewListPopup(this, list, "PopupMenu1", "N6", &refreshAction);
    listMenu->addSeparator();
    exportAction = NamedAction(listMenu, "N8", QStringLiteral("导出Excel"));

    // Escape and the close button both close the window through CloseWindowOf.
    OnEscape(this, [this] { CloseWindowOf(this); });
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseWindowOf(this); });
    connect(addButton, &QPushButton::clicked, this, &StaffListWindow::onAddClicked);
    connect(editButton, &QPushButton::clicked, this, &StaffListWindow::onEditClicked);
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { onEditClicked(); });
    connect(deleteButton, &QPushButton::clicked, this, &StaffListWindow::onDeleteClicked);
    connect(refreshAction, &QAction::triggered, this, &StaffListWindow::RefreshList);
    connect(exportAction, &QAction::triggered, this, &StaffListWindow::onExport);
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
    // The loader returns false when Staff::LoadRows fails, leaving the outcome to Reload.
    // Otherwise it appends each staff row as it came.
    StudentWidgets::Reload(list, [](ListRows* rows) {
        QList<QStringList> staff;
        if (!Staff::LoadRows(*AppDb, &staff))
            return false;
        for (const QStringList& cells : staff)
            rows->append(cells);
        return true;
    });
}


void StaffListWindow::openEditor(EditMode mode)
{
    // The current item is left to the dialog's LoadEditFields, which takes it from the owner
    // list's selection.
    auto dlg = std::make_unique<StaffDialog>(this);
    dlg->editMode = mode;
    dlg->OwnerList = list;
    dlg->exec();
}

void StaffListWindow::onAddClicked()
{
    if (RequireAdministrator(this, ReservedAction::StaffAdd))
        openEditor(EditMode::New);
}

void StaffListWindow::onEditClicked()
{
    // The selection is checked before the administrator prompt, so nothing is asked when no row is
    // selected.
    if (list->selectedRow() < 0)
        return;
    if (RequireAdministrator(this, ReservedAction::StaffEdit))
        openEditor(EditMode::Change);
}

void StaffListWindow::onExport()
{
    if (RequireAdministrator(this, ReservedAction::StaffExport))
        ExportToExcel(list);
}

void StaffListWindow::onDeleteClicked()
{
    const int row = list->selectedRow();
    if (row < 0 || !AppDb)
        return;
    // Row position, id and type are captured before the prompts, which run their own event loops.
    // The persistent index still finds the row, or turns invalid, if announcements change the list
    // meanwhile.
    const QPersistentModelIndex at = list->persistentRow(row);
    const int staffId = list->hiddenInt(row, kHiddenId);
    const QString type = list->text(row, Staff::CellType);
    // The lambda confirms only when the refusal check finds nothing and the operator agrees. A
    // DbError there is logged and shown as a failed delete.
    const bool confirmed = RequireAdministrator(this, ReservedAction::StaffDelete, [&] {
        QString refusal;
        try {
            refusal = Staff::DeleteRefusal(*AppDb, staffId, type);
        } catch (const DbError& e) {
            LogCaughtError(e);
            MsgInfo(this, QStringLiteral("删除失败！"));
            return false;
        }
        if (!refusal.isEmpty()) {
            MsgInfo(this, refusal);
            return false;
        }
        return MsgAsk(this, QStringLiteral("是否确定删除数据？"));
    });
    if (!confirmed)
        return;
    if (!Staff::Delete(*AppDb, staffId)) {
        MsgInfo(this, QStringLiteral("删除失败！"));
        return;
    }
    if (at.isValid())
        list->removeRow(at.row());
    // The operator logged in keeps his values when his own record goes: the
    // next lock lets any operator log in.
}

// ---------------------------------------------------------------- the dialog

StaffDialog::StaffDialog(QWidget* parent) : RecordDialog(parent)
{
    setObjectName(WindowId::Staff);
    setWindowTitle(QStringLiteral("员工资料"));
    auto* form = new QFormLayout(fieldPanel);
    // Each line edit sits in fieldPanel with its object name and a maximum length.
    auto line = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(fieldPanel);
        e->setObjectName(QString::fromLatin1(name));
        LimitToLength(e, maxLength);
        return e;
    };
    codeEdit = line("Edit1", 50);
    codeEdit->setToolTip(QStringLiteral("编号为空，系统默认编号"));
    nameEdit = line("Edit5", 100);
    nameCodeEdit = line("Edit2", 100);
    typeBox = new QComboBox(fieldPanel);
    typeBox->setObjectName(QStringLiteral("ComboBox1"));
    // Editable with NoInsert: the operator may type a type that is not among the four, and the
    // typed text is not added to the items.
    typeBox->setEditable(true);
    typeBox->setInsertPolicy(QComboBox::NoInsert);
    LimitToLength(typeBox->lineEdit(), 50);
    typeBox->addItems({QStringLiteral("管理员"), QStringLiteral("主管"), QStringLiteral("会计"), QStringLiteral("收款人")});
    loginCheck = new QCheckBox(StaffStore::Columns().caption(StaffColumn::Login), fieldPanel);
    loginCheck->setObjectName(QStringLiteral("CheckBox1"));
    form->addRow(StaffStore::Columns().label(StaffColumn::Code), codeEdit);
    form->addRow(StaffStore::Columns().label(StaffColumn::Name), nameEdit);
    form->addRow(StaffStore::Columns().label(StaffColumn::NameCode), nameCodeEdit);
    form->addRow(StaffStore::Columns().label(StaffColumn::Type), typeBox);
    form->addRow(QString(), loginCheck);
    // The login check box is not in the Enter chain.
    setEnterChain({codeEdit, nameEdit, nameCodeEdit, typeBox});
    followNameWithCode(nameEdit, nameCodeEdit);
    resize(347 + 130, 260);
}

Staff::Member StaffDialog::shown() const
{
    Staff::Member m;
    m.code = codeEdit->text();
    m.name = nameEdit->text();
    m.nameCode = nameCodeEdit->text();
    // currentText also gives typed text, since the box is editable.
    m.type = typeBox->currentText();
    m.login = loginCheck->isChecked();
    return m;
}

void StaffDialog::showValues(const Staff::Member& m)
{
    codeEdit->setText(m.code);
    nameEdit->setText(m.name);
    nameCodeEdit->setText(m.nameCode);
    // setEditText shows a stored type even when it is not one of the four items.
    typeBox->setEditText(m.type);
    loginCheck->setChecked(m.login);
}

void StaffDialog::LoadEditFields(FieldLoad load)
{
    // Clear resets the baseline to an empty member and shows it. Otherwise a current row gives
    // RecordId and the baseline from all of the row's cells, hidden ones included, and only Show
    // puts them in the fields.
    setCurrentItem(ownerSelected());
    if (load == FieldLoad::Clear) {
        Loaded = Staff::Member();
        showValues(Loaded);
    } else if (currentItemRow() >= 0) {
        const QStringList cells = OwnerList->rows()->cells(currentItemRow());
        RecordId = cells.value(Staff::CellStaffId).toInt();
        Loaded = Staff::FromRow(cells);
        if (load == FieldLoad::Show)
            showValues(Loaded);
    }
    focusEnd(codeEdit);
}

bool StaffDialog::IsChanged() const { return Staff::Differs(Loaded, shown()); }

bool StaffDialog::SaveEditRecord(EditMode mode)
{
    // Administrator rights are asked for again at save, not only when the buttons open the dialog.
    if (!AppDb || !RequireAdministrator(this, ReservedAction::StaffSave))
        return false;
    const Staff::Member now = shown();
    if (mode == EditMode::Change && currentItemRow() >= 0)
        RecordId = OwnerList->rows()->cells(currentItemRow()).value(Staff::CellStaffId).toInt();
    // Staff::Save gets the loaded and the shown values with the key. It reports ok, written, the
    // staff id, a message and the field to focus.
    const Staff::SaveResult r = Staff::Save(*AppDb, mode, Loaded, now, RecordId);
    if (!r.ok) {
        if (mode == EditMode::New)
            RecordId = r.staffId;
        MsgInfo(this, r.message);
        // The type box only takes focus, unlike the line edits; FieldNone leaves the focus where
        // it is.
        switch (r.focus) {
        case Staff::FieldCode: focusEnd(codeEdit); break;
        case Staff::FieldName: focusEnd(nameEdit); break;
        case Staff::FieldType: typeBox->setFocus(); break;
        case Staff::FieldNameCode: focusEnd(nameCodeEdit); break;
        case Staff::FieldNone: break;
        }
        return false;
    }
    // When nothing was written, the save succeeds without updating the operator or the list.
    if (!r.written)
        return true;
    RecordId = r.staffId;
    // The operator logged in follows his own record as saved: a new name or
    // type holds at once for the status bar, the lock, the log and his rights.
    TakeSavedStaffRecord(RecordId, now.name, now.type, now.login);
    // The list has the saved member's row from the store's announcement.
    rememberSaved(mode);
    return true;
}

