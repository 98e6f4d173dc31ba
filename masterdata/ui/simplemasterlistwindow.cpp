#include "masterdata/ui/simplemasterlistwindow.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/pinyin.h"
#include "core/services.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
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

const SimpleMasterConfig& SimpleConfig(SimpleKind kind)
{
    static const SimpleMasterConfig configs[] = {
        {SimpleTableOf(SimpleKind::Unit), WindowId::UnitList, "项目单位", "单位", WindowId::Unit, "单位资料", "单位：",
         "单位不能为空！", "单位重复！"},
        {SimpleTableOf(SimpleKind::Remark), WindowId::ReceiptRemarkList, "收据备注", "备注", WindowId::ReceiptRemark,
         "备注资料", "备注：", "备注不能为空！", "备注重复！"},
        {SimpleTableOf(SimpleKind::StuClass), WindowId::StudentClassList, "班级目录", "班级", WindowId::StudentClass,
         "班级资料", "班级：", "班级不能为空！", "班级重复！"},
        {SimpleTableOf(SimpleKind::Chargetype), WindowId::PaymentMethodList, "收款方式", "方式", WindowId::PaymentMethod,
         "收款方式", "方式：", "方式不能为空！", "方式重复！"},
    };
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
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(50);
    auto* top = new QHBoxLayout(Panel2);
    SpBtAdd = FlatButton(Panel2, "SpBtAdd", QStringLiteral("新增"), true);
    SpBtEdit = FlatButton(Panel2, "SpBtEdit", QStringLiteral("修改"), true);
    SpBtDelete = FlatButton(Panel2, "SpBtDelete", QStringLiteral("删除"), true);
    top->addWidget(SpBtAdd);
    top->addWidget(SpBtEdit);
    top->addWidget(SpBtDelete);
    top->addStretch(1);
    Panel3 = new QFrame(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(76);
    auto* right = new QHBoxLayout(Panel3);
    right->setContentsMargins(0, 0, 0, 0);
    SpBtClose = FlatButton(Panel3, "SpBtClose", QStringLiteral("退出"), true);
    right->addWidget(SpBtClose);
    top->addWidget(Panel3);
    layout->addWidget(Panel2);

    ListView1 = NewListView(this, ReportList::None);
    ListView1->setColumns({{m_config.firstColumn, 160}, {QStringLiteral("助记码"), 160}});
    layout->addWidget(ListView1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N6 = NamedAction(PopupMenu1, "N6", QStringLiteral("刷新"));
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    N6->setShortcutContext(Qt::WindowShortcut);
    addAction(N6);
    N4 = NamedAction(PopupMenu1, "N4", QStringLiteral("全部删除"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N5"));
    N8 = NamedAction(PopupMenu1, "N8", QStringLiteral("导出Excel"));
    SetContextMenu(ListView1, PopupMenu1);

    connect(SpBtAdd, &QPushButton::clicked, this, &SimpleMasterListWindow::SpBtAddClick);
    connect(SpBtEdit, &QPushButton::clicked, this, &SimpleMasterListWindow::SpBtEditClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &SimpleMasterListWindow::SpBtDeleteClick);
    connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(N6, &QAction::triggered, this, &SimpleMasterListWindow::RefreshList);
    connect(N4, &QAction::triggered, this, &SimpleMasterListWindow::N4Click);
    connect(N8, &QAction::triggered, this, &SimpleMasterListWindow::N8Click);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { SpBtEditClick(); });
}

void SimpleMasterListWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        RefreshList();
    }
}

void SimpleMasterListWindow::RefreshList()
{
    if (!ShareDM1)
        return;
    QList<QStringList> rows;
    if (!SimpleMaster::LoadRows(*ShareDM1, m_config, &rows))
        return;   // the list keeps its rows, no message
    ListView1->fillRows(rows);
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

void SimpleMasterListWindow::openEditor(int mode)
{
    std::unique_ptr<RecordDialog> dlg(createEditDialog());
    dlg->EditMode = mode;
    dlg->OwnerList = ListView1;
    if (mode == 1)
        dlg->setCurrentItem(ListView1->selectedRow());
    dlg->exec();
}

void SimpleMasterListWindow::SpBtAddClick() { openEditor(0); }

void SimpleMasterListWindow::SpBtEditClick()
{
    if (ListView1->selectedRow() < 0)
        return;
    openEditor(1);
}

void SimpleMasterListWindow::SpBtDeleteClick()
{
    const int row = ListView1->selectedRow();
    if (row < 0 || !ShareDM1)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除数据？")))
        return;
    if (SimpleMaster::DeleteOne(*ShareDM1, m_config, ListView1->hiddenText(row, 0)))
        ListView1->removeRow(row, true);
    else
        MsgInfo(this, QStringLiteral("删除失败！"));
}

void SimpleMasterListWindow::N4Click()
{
    if (ListView1->rowCount() == 0 || !ShareDM1)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除所有数据？")))
        return;
    if (SimpleMaster::DeleteAll(*ShareDM1, m_config))
        ListView1->clearRows();
    else
        MsgInfo(this, QStringLiteral("删除失败！"));
}

void SimpleMasterListWindow::N8Click() { ExportListView(ListView1); }

// ------------------------------------------------------------------ record dialog

SimpleMasterDialog::SimpleMasterDialog(SimpleKind kind, QWidget* parent)
    : RecordDialog(parent), m_config(SimpleConfig(kind))
{
    setObjectName(m_config.dialogClass);
    setWindowTitle(m_config.dialogCaption);
    auto* grid = new QGridLayout(Panel1);
    Label4 = new QLabel(m_config.nameLabel, Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Label1 = new QLabel(QStringLiteral("助记码："), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit2 = new QLineEdit(Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(50);
    grid->addWidget(Label4, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->setRowStretch(2, 1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setEnterChain({Edit1, Edit2});
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    resize(347, 163);
}

bool SimpleMasterDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (isFieldExit(event)) {
        if (watched == Edit1)
            Edit1Exit();
        else if (watched == Edit2)
            Edit2Exit();
    }
    return RecordDialog::eventFilter(watched, event);
}

void SimpleMasterDialog::Edit1Exit()
{
    if (Edit2->text().isEmpty())
        Edit2->setText(MakeNameCode(Edit1->text()));
}

void SimpleMasterDialog::Edit2Exit()
{
    if (Edit2->text().isEmpty() && !Edit1->text().isEmpty())
        Edit2->setText(MakeNameCode(Edit1->text()));
}

void SimpleMasterDialog::LoadEditFields(int mode)
{
    setCurrentItem(ownerSelected());
    const int row = currentItemRow();
    if (mode == 0) {
        LoadedName.clear();
        LoadedNameCode.clear();
        Edit1->clear();
        Edit2->clear();
    } else {
        if (mode == 1 && row >= 0) {
            Edit1->setText(OwnerList->text(row, 0));
            Edit2->setText(OwnerList->text(row, 1));
        }
        if (row >= 0) {
            RecordId = OwnerList->hiddenInt(row, 0);
            LoadedName = OwnerList->text(row, 0);
            LoadedNameCode = OwnerList->text(row, 1);
        }
    }
    focusEnd(Edit1);
}

bool SimpleMasterDialog::IsChanged() const
{
    return Edit1->text() != LoadedName || Edit2->text() != LoadedNameCode;
}

bool SimpleMasterDialog::fail(const QString& message)
{
    MsgInfo(this, message);
    focusEnd(Edit1);
    return false;
}

bool SimpleMasterDialog::SaveEditRecord(int mode)
{
    if (!ShareDM1)
        return false;
    Database& db = *ShareDM1;
    const QString name = Edit1->text();
    const QString code = Edit2->text();
    if (name.isEmpty())
        return fail(m_config.emptyName);
    try {
        if (mode == 1) {
            const int row = currentItemRow();
            if (row < 0)
                return fail(QStringLiteral("保存失败！"));
            RecordId = OwnerList->hiddenInt(row, 0);
            const bool nameChanged = name != LoadedName;
            const bool codeChanged = code != LoadedNameCode;
            if (!nameChanged && !codeChanged)
                return true;   // nothing to write
            if (nameChanged && SimpleMaster::CountName(db, m_config, name) > 0)
                return fail(m_config.duplicateName);
            QString cause;
            if (!SimpleMaster::Update(db, m_config, RecordId, nameChanged ? &name : nullptr,
                                      codeChanged ? &code : nullptr, &cause))
                return fail(WithDbFailureCause(QStringLiteral("保存失败！"), cause));
            OwnerList->rows()->setRowCells(row, {name, code, QString::number(RecordId)});
            LoadEditFields(2);
            return true;
        }
        if (SimpleMaster::CountName(db, m_config, name) > 0)
            return fail(m_config.duplicateName);
        QString cause;
        const int key = SimpleMaster::Insert(db, m_config, name, code, &cause);
        if (key == 0)
            return fail(WithDbFailureCause(QStringLiteral("保存失败！"), cause));
        RecordId = key;
        appendToOwner({name, code, QString::number(key)});
        LoadEditFields(0);
        EditMode = 0;
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return fail(WithDbFailureCause(QStringLiteral("保存失败！"), e));
    }
}
