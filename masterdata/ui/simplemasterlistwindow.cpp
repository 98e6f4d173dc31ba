/*
 * Builds the list window and the record dialog shared by the four simple master tables, each
 * driven by the SimpleMasterConfig that SimpleKind selects. The list window loads its rows on
 * first show and keeps them in step with the store through FollowRecords. It opens the kind's
 * RecordDialog subclass for add and edit, and deletes straight through SimpleMaster, removing the
 * row itself. The dialog takes the name, code and hidden key of the current row from the owner
 * list. On save it checks for an empty name, for incoming-text refusals and for duplicate names
 * before it updates or inserts.
 */
#include "masterdata/ui/simplemasterlistwindow.h"

#include "core/namedrows.h"
#include "core/ui/columnlimits.h"
#include "core/ui/failure.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"
#include "core/storedtext.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/recordfollower.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "masterdata/recordsave.h"
#include "masterdata/ui/masterutil.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <memory>

namespace {
// The list's column, the dialog's label and its refusals name the name field as its table describes it.
SimpleMasterConfig simpleConfig(SimpleKind kind, const char* listClass, const char* listCaption, const char* dialogClass,
                                const char* dialogCaption)
{
    // The braces fill SimpleMasterConfig by position: the SimpleTable base first, then listClass,
    // listCaption, firstColumn, dialogClass, dialogCaption, nameLabel, emptyName and
    // duplicateName. Reordering the struct's fields would swap these strings without any error.
    const auto& columns = NamedRows::Columns(kind);
    return {SimpleTableOf(kind), listClass, listCaption, columns.caption(NamedRowColumn::Name), dialogClass, dialogCaption,
            columns.label(NamedRowColumn::Name), columns.emptyRefusal(NamedRowColumn::Name),
            columns.duplicateRefusal(NamedRowColumn::Name)};
}
}   // namespace

const SimpleMasterConfig& SimpleConfig(SimpleKind kind)
{
    // Built once on the first call and returned by reference; each window and dialog copies its
    // entry into m_config.
    static const SimpleMasterConfig configs[] = {
        simpleConfig(SimpleKind::Unit, WindowId::UnitList, "项目单位", WindowId::Unit, "单位资料"),
        simpleConfig(SimpleKind::Remark, WindowId::ReceiptRemarkList, "收据备注", WindowId::ReceiptRemark, "备注资料"),
        simpleConfig(SimpleKind::StuClass, WindowId::StudentClassList, "班级目录", WindowId::StudentClass, "班级资料"),
        simpleConfig(SimpleKind::Chargetype, WindowId::PaymentMethodList, "收款方式", WindowId::PaymentMethod, "收款方式"),
    };
    // Entry i serves the kind whose value is i, so these rows must stay in SimpleKind's order, and
    // kind must be one of the four.
    return configs[int(kind)];
}

// ------------------------------------------------------------------ list window

SimpleMasterListWindow::SimpleMasterListWindow(SimpleKind kind, QWidget* parent) : QDialog(parent), m_config(SimpleConfig(kind))
{
    setObjectName(m_config.listClass);
    setWindowTitle(m_config.listCaption);
    setMinimumSize(430, 500);
    resize(430, 500);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The button bar is a fixed 50 px strip. The close button sits in its own 76 px panel after
    // the stretch, so it stays at the right edge whatever the width.
    buttonBar = new QFrame(this);
    buttonBar->setObjectName(QStringLiteral("Panel2"));
    buttonBar->setFixedHeight(50);
    auto* top = new QHBoxLayout(buttonBar);
    addButton = FlatButton(buttonBar, "SpBtAdd", QStringLiteral("新增"), true);
    editButton = FlatButton(buttonBar, "SpBtEdit", QStringLiteral("修改"), true);
    deleteButton = FlatButton(buttonBar, "SpBtDelete", QStringLiteral("删除"), true);
    top->addWidget(addButton);
    top->addWidget(editButton);
    top->addWidget(deleteButton);
    top->addStretch(1);
    closePanel = new QFrame(buttonBar);
    closePanel->setObjectName(QStringLiteral("Panel3"));
    closePanel->setFixedWidth(76);
    auto* right = new QHBoxLayout(closePanel);
    right->setContentsMargins(0, 0, 0, 0);
    closeButton = FlatButton(closePanel, "SpBtClose", QStringLiteral("退出"), true);
    right->addWidget(closeButton);
    top->addWidget(closePanel);
    layout->addWidget(buttonBar);

    list = NewListView(this, ReportList::None);
    list->setColumns({{m_config.firstColumn, 160}, {NamedRows::Columns(kind).caption(NamedRowColumn::NameCode), 160}});
    // The list's query has no condition: a row not read stays as it is.
    FollowRecords(list, {.kind = RecordKindOf(kind),
                         .hiddenKey = 0,
                         .readRow = [kind](qint64 key, QStringList* cells) {
                             // hiddenKey 0 matches the key that the delete and the dialog read
                             // from hidden column 0. With no database or a failed read, the
                             // follower gets Failed.
                             return AppDb && SimpleMaster::ReadRow(*AppDb, SimpleTableOf(kind), int(key), cells) ? RowRead::Found
                                                                                                             : RowRead::Failed;
                         },
                         .queryOrder = {{0, QueryOrderTerm::NoCase}}});   // name asc
    layout->addWidget(list, 1);

    listMenu = new QMenu(this);
    listMenu->setObjectName(QStringLiteral("PopupMenu1"));
    refreshAction = NamedAction(listMenu, "N6", QStringLiteral("刷新"));
    refreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    refreshAction->setShortcutContext(Qt::WindowShortcut);
    // F5 is added to the dialog as well. A menu's actions only fire while the menu is shown, so
    // without this the shortcut would not work from the list.
    addAction(refreshAction);
    deleteAllAction = NamedAction(listMenu, "N4", QStringLiteral("全部删除"));
    listMenu->addSeparator()->setObjectName(QStringLiteral("N5"));
    exportAction = NamedAction(listMenu, "N8", QStringLiteral("导出Excel"));
    SetContextMenu(list, listMenu);

    connect(addButton, &QPushButton::clicked, this, &SimpleMasterListWindow::onAddClicked);
    connect(editButton, &QPushButton::clicked, this, &SimpleMasterListWindow::onEditClicked);
    connect(deleteButton, &QPushButton::clicked, this, &SimpleMasterListWindow::onDeleteClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(refreshAction, &QAction::triggered, this, &SimpleMasterListWindow::RefreshList);
    connect(deleteAllAction, &QAction::triggered, this, &SimpleMasterListWindow::onDeleteAll);
    connect(exportAction, &QAction::triggered, this, &SimpleMasterListWindow::onExport);
    // A double click behaves like the edit button, including doing nothing when no row is
    // selected.
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { onEditClicked(); });
}

void SimpleMasterListWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Rows load on the first show only, not in the constructor. Later shows keep the rows, and F5
    // reloads them.
    if (!m_shown) {
        m_shown = true;
        RefreshList();
    }
}

void SimpleMasterListWindow::RefreshList()
{
    if (!AppDb)
        return;
    QList<QStringList> rows;
    if (!SimpleMaster::LoadRows(*AppDb, m_config, &rows))
        return;   // the list keeps its rows, no message
    list->fillRows(rows);
}

RecordDialog* SimpleMasterListWindow::createEditDialog()
{
    switch (m_config.kind) {
    case SimpleKind::Unit: return new UnitDialog(this);
    case SimpleKind::Remark: return new ReceiptRemarkDialog(this);
    case SimpleKind::StuClass: return new StudentClassDialog(this);
    case SimpleKind::Chargetype: return new PaymentMethodDialog(this);
    }
    return nullptr;
}

void SimpleMasterListWindow::openEditor(EditMode mode)
{
    // The dialog is parented to this window but owned by the unique_ptr, which deletes it when
    // openEditor returns. A deleted QObject leaves its parent's children, so it is not deleted
    // twice.
    std::unique_ptr<RecordDialog> dlg(createEditDialog());
    dlg->editMode = mode;
    dlg->OwnerList = list;
    // Only an edit starts on the selected row; a new record gets no current item here.
    if (mode == EditMode::Change)
        dlg->setCurrentItem(list->selectedRow());
    dlg->exec();
}

void SimpleMasterListWindow::onAddClicked() { openEditor(EditMode::New); }

void SimpleMasterListWindow::onEditClicked()
{
    if (list->selectedRow() < 0)
        return;
    openEditor(EditMode::Change);
}

void SimpleMasterListWindow::onDeleteClicked()
{
    const int row = list->selectedRow();
    if (row < 0 || !AppDb)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除数据？")))
        return;
    // The list follows the deletion the store announces; a row still there goes here.
    const QPersistentModelIndex at = list->persistentRow(row);
    // The key goes to the store as the text of hidden column 0. The persistent index follows the
    // row through the store's announcement. It is invalid if the row is already gone, and
    // otherwise gives the row's current position even after rows above it moved.
    if (SimpleMaster::DeleteOne(*AppDb, m_config, list->hiddenText(row, 0))) {
        if (at.isValid())
            list->removeRow(at.row());
    } else
        MsgInfo(this, QStringLiteral("删除失败！"));
}

void SimpleMasterListWindow::onDeleteAll()
{
    // An empty list or no database ends here, before the question is asked. On a failed delete the
    // rows stay.
    if (list->rowCount() == 0 || !AppDb)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除所有数据？")))
        return;
    if (SimpleMaster::DeleteAll(*AppDb, m_config))
        list->clearRows();
    else
        MsgInfo(this, QStringLiteral("删除失败！"));
}

void SimpleMasterListWindow::onExport() { ExportToExcel(list); }

// ------------------------------------------------------------------ record dialog

SimpleMasterDialog::SimpleMasterDialog(SimpleKind kind, QWidget* parent)
    : RecordDialog(parent), m_config(SimpleConfig(kind))
{
    setObjectName(m_config.dialogClass);
    setWindowTitle(m_config.dialogCaption);
    auto* grid = new QGridLayout(fieldPanel);
    nameLabel = new QLabel(m_config.nameLabel, fieldPanel);
    nameLabel->setObjectName(QStringLiteral("Label4"));
    nameEdit = new QLineEdit(fieldPanel);
    nameEdit->setObjectName(QStringLiteral("Edit1"));
    LimitToLength(nameEdit, 50);
    nameCodeLabel = new QLabel(NamedRows::Columns(kind).label(NamedRowColumn::NameCode), fieldPanel);
    nameCodeLabel->setObjectName(QStringLiteral("Label1"));
    nameCodeEdit = new QLineEdit(fieldPanel);
    nameCodeEdit->setObjectName(QStringLiteral("Edit2"));
    LimitToLength(nameCodeEdit, 50);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(nameCodeLabel, 1, 0);
    grid->addWidget(nameCodeEdit, 1, 1);
    // The empty third row takes the extra height, so the two fields stay at the top.
    grid->setRowStretch(2, 1);
    setTabOrder(nameEdit, nameCodeEdit);
    setTabOrder(nameCodeEdit, saveAndNewButton);
    setTabOrder(saveAndNewButton, saveAndCloseButton);
    setTabOrder(saveAndCloseButton, cancelButton);
    setEnterChain({nameEdit, nameCodeEdit});
    followNameWithCode(nameEdit, nameCodeEdit);
    resize(347, 163);
}

void SimpleMasterDialog::LoadEditFields(FieldLoad load)
{
    // Clear empties both the fields and the loaded values. Show with a current row copies the
    // row's name and code into the fields. Any other mode leaves the fields as typed but still
    // takes the key and the loaded baseline from the row. Outside Clear, with no current row, only
    // the focus changes.
    setCurrentItem(ownerSelected());
    const int row = currentItemRow();
    if (load == FieldLoad::Clear) {
        LoadedName.clear();
        LoadedNameCode.clear();
        nameEdit->clear();
        nameCodeEdit->clear();
    } else {
        if (load == FieldLoad::Show && row >= 0) {
            nameEdit->setText(OwnerList->text(row, 0));
            nameCodeEdit->setText(OwnerList->text(row, 1));
        }
        if (row >= 0) {
            RecordId = OwnerList->hiddenInt(row, 0);
            LoadedName = OwnerList->text(row, 0);
            LoadedNameCode = OwnerList->text(row, 1);
        }
    }
    focusEnd(nameEdit);
}

bool SimpleMasterDialog::IsChanged() const
{
    // The comparison is exact against the loaded values: loaded Box/BX with typed Box/bx counts as
    // changed.
    return nameEdit->text() != LoadedName || nameCodeEdit->text() != LoadedNameCode;
}

bool SimpleMasterDialog::fail(const QString& message)
{
    // Returns false so callers can end with return fail(...). The focus goes back to the name
    // whichever field the message concerns.
    MsgInfo(this, message);
    focusEnd(nameEdit);
    return false;
}

bool SimpleMasterDialog::SaveEditRecord(EditMode mode)
{
    // Without a database the save fails with no message.
    if (!AppDb)
        return false;
    Database& db = *AppDb;
    const QString name = nameEdit->text();
    const QString code = nameCodeEdit->text();
    if (name.isEmpty())
        return fail(m_config.emptyName);
    int which = -1;
    QString refusal;
    // The incoming-text check runs under RunReported, and if it fails the save stops there. The
    // name's entry gets its label with the full-width colon removed, so 单位： becomes 单位 in a
    // refusal. which tells which entry was refused: 0 focuses the name, anything else the code.
    if (!RunReported(this, QStringLiteral("保存失败！"), [&] {
            const auto& columns = NamedRows::Columns(m_config.kind);
            refusal = RefuseIncomingTexts(db,
                                          {{&columns.text(NamedRowColumn::Name), name, QString(m_config.nameLabel).remove(QStringLiteral("："))},
                                           {&columns.text(NamedRowColumn::NameCode), code}},
                                          &which);
        }))
        return false;
    if (!refusal.isEmpty()) {
        MsgInfo(this, refusal);
        focusEnd(which == 0 ? nameEdit : nameCodeEdit);
        return false;
    }
    try {
        if (mode == EditMode::Change) {
            // The key is read again from the current row, not taken from what the load left in
            // RecordId.
            const int row = currentItemRow();
            if (row < 0)
                return fail(QStringLiteral("保存失败！"));
            RecordId = OwnerList->hiddenInt(row, 0);
            const bool nameChanged = name != LoadedName;
            const bool codeChanged = code != LoadedNameCode;
            // With nothing changed, the save succeeds without writing and without rememberSaved.
            if (!nameChanged && !codeChanged)
                return true;   // nothing to write
            if (nameChanged) {
                // The duplicate check runs only for a changed name. It passes RecordId so the
                // edited record is not counted against itself.
                if (const QString refusal = SimpleMaster::DuplicateName(db, m_config, name, m_config.duplicateName, RecordId);
                    !refusal.isEmpty())
                    return fail(refusal);
            }
            QString cause;
            // A null pointer leaves that column out of the update, so only the changed fields are
            // written.
            if (!SimpleMaster::Update(db, m_config, RecordId, nameChanged ? &name : nullptr,
                                      codeChanged ? &code : nullptr, &cause))
                return fail(WithDbFailureCause(QStringLiteral("保存失败！"), cause));
            rememberSaved(mode);   // the list has the row again from the store's announcement
            return true;
        }
        // A new record is checked against every existing name. Insert gives 0 on failure and
        // otherwise the new key, which is kept in RecordId.
        if (const QString refusal = SimpleMaster::DuplicateName(db, m_config, name, m_config.duplicateName); !refusal.isEmpty())
            return fail(refusal);
        QString cause;
        const int key = SimpleMaster::Insert(db, m_config, name, code, &cause);
        if (key == 0)
            return fail(WithDbFailureCause(QStringLiteral("保存失败！"), cause));
        RecordId = key;
        rememberSaved(mode);   // the list appended the new row from the store's announcement
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return fail(WithDbFailureCause(QStringLiteral("保存失败！"), e));
    }
}
