#include "masterdata/ui/feeitemdialog.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/numtext.h"
#include "core/pinyin.h"
#include "core/services.h"
#include "core/ui/reportlist.h"
#include "core/ui/windowids.h"
#include "masterdata/feeitems.h"
#include "masterdata/simplemaster.h"
#include "masterdata/ui/categorytreeview.h"
#include "masterdata/ui/categorytreewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FeeItemDialog::FeeItemDialog(QWidget* parent) : RecordDialog(parent)
{
    setObjectName(WindowId::FeeItem);
    setWindowTitle(QStringLiteral("项目资料"));
    auto* col = new QVBoxLayout(Panel1);
    col->setSpacing(2);
    auto addField = [&](const QString& label, QWidget* w) {
        col->addWidget(new QLabel(label, Panel1));
        col->addWidget(w);
    };
    auto line = [&](const char* name, int maxLength) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    CheckBox1 = new QCheckBox(QStringLiteral("固定项目"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("编号："), Panel1));
    first->addStretch(1);
    first->addWidget(CheckBox1);
    col->addLayout(first);
    Edit1 = line("Edit1", 50);
    Edit1->setToolTip(QStringLiteral("编号为空，系统默认编号"));
    col->addWidget(Edit1);
    Edit5 = line("Edit5", 100);
    addField(QStringLiteral("名称："), Edit5);
    Edit2 = line("Edit2", 100);
    addField(QStringLiteral("助记码："), Edit2);
    auto* typeRow = new QWidget(Panel1);
    auto* typeLayout = new QHBoxLayout(typeRow);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->setSpacing(0);
    BoxType = new QLineEdit(typeRow);
    BoxType->setObjectName(QStringLiteral("BoxType"));
    BoxTypeButton = new QToolButton(typeRow);
    BoxTypeButton->setObjectName(QStringLiteral("BoxTypeButton"));
    BoxTypeButton->setArrowType(Qt::DownArrow);
    BoxTypeButton->setFocusPolicy(Qt::NoFocus);
    typeLayout->addWidget(BoxType, 1);
    typeLayout->addWidget(BoxTypeButton);
    addField(QStringLiteral("类别："), typeRow);
    Edit4 = line("Edit4", 100);
    addField(QStringLiteral("规格："), Edit4);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->lineEdit()->setMaxLength(50);
    addField(QStringLiteral("单位："), ComboBox1);
    Edit3 = line("Edit3", 50);
    Edit3->setText(QStringLiteral("0"));
    addField(QStringLiteral("单价："), Edit3);
    Edit6 = line("Edit6", 50);
    addField(QStringLiteral("条码："), Edit6);
    col->addStretch(1);

    Form_AA_Tree_Select11 = new CategoryPickerFrame(Panel1);
    Form_AA_Tree_Select11->setObjectName(QStringLiteral("Form_AA_Tree_Select11"));
    Form_AA_Tree_Select11->hide();

    setEnterChain({Edit1, Edit5, Edit2, BoxType, Edit4, ComboBox1, Edit3, Edit6});
    // One application-wide filter serves the field exits and the drop-down's
    // rule that any mouse button elsewhere closes it.
    qApp->installEventFilter(this);

    connect(BoxTypeButton, &QToolButton::clicked, this, &FeeItemDialog::toggleTypeList);
    connect(BoxType, &QLineEdit::textEdited, this, [this] {
        placeTypeList();
        Form_AA_Tree_Select11->show();
        Form_AA_Tree_Select11->raise();
        TypeId = 0;
    });
    connect(Form_AA_Tree_Select11->TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { ApplyTypePick(); });
    resize(347, 478);
}

void FeeItemDialog::FormShow()
{
    FillTreeFrame(Form_AA_Tree_Select11, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
    Form_AA_Tree_Select11->hide();
    ComboBox1->clear();
    if (ShareDM1)
        ComboBox1->addItems(SimpleMaster::Names(*ShareDM1, SimpleKind::Unit));
    ComboBox1->setEditText(QString());
    RecordDialog::FormShow();
}

void FeeItemDialog::LoadEditFields(int mode)
{
    setCurrentItem(ownerSelected());
    const int row = currentItemRow();
    auto hidden = [&](int k) { return OwnerList->hiddenText(row, k); };
    auto cell = [&](int c) { return OwnerList->text(row, c); };
    if (mode == 0 || row < 0) {
        if (mode == 0) {
            LoadedCode.clear();
            LoadedName.clear();
            LoadedNameCode.clear();
            LoadedModal.clear();
            LoadedUnit.clear();
            LoadedBarcode.clear();
            LoadedPrice = 0;
            LoadedFixFlag = 0;
            for (QLineEdit* e : {Edit1, Edit5, Edit2, Edit4, Edit6})
                e->clear();
            ComboBox1->setEditText(QString());
            Edit3->setText(QStringLiteral("0"));
            TypeId = DefaultTypeId;
            LoadedTypeId = DefaultTypeId;
            BoxType->setText(DefaultTypeName);
            CheckBox1->setChecked(false);
        }
        focusEnd(Edit1);
        return;
    }
    if (mode == 1) {
        Edit1->setText(cell(0));
        Edit5->setText(cell(1));
        Edit2->setText(cell(2));
        BoxType->setText(cell(3));
        Edit4->setText(cell(4));
        ComboBox1->setEditText(cell(5));
        Edit3->setText(cell(6));
        Edit6->setText(cell(7));
        CheckBox1->setChecked(hidden(FeeItems::HiddenFixFlag).toInt() != 0);
    }
    RecordId = hidden(FeeItems::HiddenFeeItemId).toInt();
    LoadedCode = cell(0);
    LoadedName = cell(1);
    LoadedNameCode = cell(2);
    LoadedModal = cell(4);
    LoadedUnit = cell(5);
    LoadedBarcode = cell(7);
    LoadedPrice = ParseNumber(FeeItems::PriceText(cell(6)));
    TypeId = hidden(FeeItems::HiddenTypeId).toInt();
    LoadedTypeId = TypeId;
    LoadedFixFlag = hidden(FeeItems::HiddenFixFlag).toInt() != 0 ? -1 : 0;
    focusEnd(Edit1);
}

bool FeeItemDialog::IsChanged() const
{
    return Edit1->text() != LoadedCode || Edit5->text() != LoadedName || Edit2->text() != LoadedNameCode
        || Edit4->text() != LoadedModal || ComboBox1->currentText() != LoadedUnit || Edit6->text() != LoadedBarcode
        || TypeId != LoadedTypeId || ParseNumber(FeeItems::PriceText(Edit3->text())) != LoadedPrice
        || CheckBox1->isChecked() != (LoadedFixFlag != 0);
}

bool FeeItemDialog::fail(const QString& message, QWidget* focus)
{
    MsgInfo(this, message);
    if (auto* e = qobject_cast<QLineEdit*>(focus))
        focusEnd(e);
    else if (focus)
        focus->setFocus();
    return false;
}

QStringList FeeItemDialog::rowCells(const QString& code) const
{
    return {code,
            Edit5->text(),
            Edit2->text(),
            BoxType->text(),
            Edit4->text(),
            ComboBox1->currentText(),
            FeeItems::PriceText(Edit3->text()),
            Edit6->text(),
            QString::number(RecordId),
            code,
            QString::number(TypeId),
            CheckBox1->isChecked() ? QStringLiteral("-1") : QStringLiteral("0")};
}

bool FeeItemDialog::SaveEditRecord(int mode)
{
    if (!ShareDM1)
        return false;
    Database& db = *ShareDM1;
    const QString code = Edit1->text().trimmed();
    if (mode == 1 && code.isEmpty())
        return fail(QStringLiteral("编号不能为空！"), Edit1);
    if (Edit5->text().isEmpty())
        return fail(QStringLiteral("名称不能为空！"), Edit5);
    if (FeeItems::PriceInvalid(Edit3->text()))
        Edit3->setText(QStringLiteral("0"));

    FeeItems::Item now;
    now.code = code;
    now.name = Edit5->text();
    now.nameCode = Edit2->text();
    now.typeId = TypeId;
    now.modal = Edit4->text();
    now.unit = ComboBox1->currentText();
    now.price = Edit3->text();
    now.barcode = Edit6->text();
    now.fixed = CheckBox1->isChecked();
    try {
        if (mode == 1) {
            const int row = currentItemRow();
            if (row < 0)
                return fail(QStringLiteral("保存失败！"), Edit1);
            RecordId = OwnerList->hiddenInt(row, FeeItems::HiddenFeeItemId);
            FeeItems::Item loaded;
            loaded.code = LoadedCode;
            loaded.name = LoadedName;
            loaded.nameCode = LoadedNameCode;
            loaded.typeId = LoadedTypeId;
            loaded.modal = LoadedModal;
            loaded.unit = LoadedUnit;
            loaded.price = FormatNumber(LoadedPrice);
            loaded.barcode = LoadedBarcode;
            loaded.fixed = LoadedFixFlag != 0;
            if (!FeeItems::Changed(loaded, now))
                return true;   // nothing changed, nothing written
            if (code != LoadedCode && FeeItems::CountCode(db, code) > 0)
                return fail(QStringLiteral("编号重复！"), Edit1);
            QString cause;
            if (!FeeItems::Update(db, RecordId, loaded, now, &cause))
                return fail(WithDbFailureCause(QStringLiteral("保存失败！"), cause), Edit1);
            OwnerList->rows()->setRowCells(row, rowCells(code));
            LoadEditFields(2);
            return true;
        }
        if (FeeItems::CountCode(db, code) >= 1)
            return fail(QStringLiteral("编号重复！"), Edit1);
        QString written;
        QString cause;
        RecordId = FeeItems::Insert(db, now, &written, &cause);
        if (RecordId == 0)
            return fail(WithDbFailureCause(QStringLiteral("保存失败！"), cause), Edit1);
        appendToOwner(rowCells(written));
        LoadEditFields(0);
        EditMode = 0;
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return fail(WithDbFailureCause(QStringLiteral("保存失败！"), e), Edit1);
    }
}

void FeeItemDialog::ApplyTypePick()
{
    const QList<QTreeWidgetItem*> sel = Form_AA_Tree_Select11->TreeView1->selectedItems();
    if (!sel.isEmpty()) {
        const NODEDATA d = NodeData(sel.first());
        TypeId = d.id < 0 ? 0 : d.id;
        BoxType->setText(TypeId == 0 ? QString() : d.name);
    }
    Form_AA_Tree_Select11->hide();
    Edit4->setFocus();
}

void FeeItemDialog::placeTypeList()
{
    QWidget* anchor = BoxType->parentWidget();
    const QPoint p = anchor->mapTo(Panel1, QPoint(0, anchor->height() - 1));
    Form_AA_Tree_Select11->setGeometry(p.x(), p.y(), 211, 120);
}

void FeeItemDialog::toggleTypeList()
{
    if (Form_AA_Tree_Select11->isVisible()) {
        Form_AA_Tree_Select11->hide();
    } else {
        placeTypeList();
        Form_AA_Tree_Select11->show();
        Form_AA_Tree_Select11->raise();
    }
    BoxType->end(false);
}

void FeeItemDialog::resizeEvent(QResizeEvent* event)
{
    RecordDialog::resizeEvent(event);
    if (Form_AA_Tree_Select11) {
        placeTypeList();
        Form_AA_Tree_Select11->hide();
    }
}

void FeeItemDialog::Edit5Exit()
{
    if (Edit2->text().isEmpty())
        Edit2->setText(MakeNameCode(Edit5->text()));
}

void FeeItemDialog::Edit2Exit()
{
    if (Edit2->text().isEmpty() && !Edit5->text().isEmpty())
        Edit2->setText(MakeNameCode(Edit5->text()));
}

void FeeItemDialog::Edit3Exit()
{
    if (FeeItems::PriceInvalid(Edit3->text()))
        Edit3->setText(QStringLiteral("0"));
}

void FeeItemDialog::BoxTypeExit()
{
    if (TypeId == 0)
        BoxType->clear();
}

bool FeeItemDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (isFieldExit(event)) {
        if (watched == Edit5)
            Edit5Exit();
        else if (watched == Edit2)
            Edit2Exit();
        else if (watched == Edit3)
            Edit3Exit();
        else if (watched == BoxType)
            BoxTypeExit();
    }
    if (Form_AA_Tree_Select11 && Form_AA_Tree_Select11->isVisible()) {
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick
            || t == QEvent::NonClientAreaMouseButtonPress) {
            auto* w = qobject_cast<QWidget*>(watched);
            QTreeWidget* tree = Form_AA_Tree_Select11->TreeView1;
            const bool inTree = w && (w == tree || tree->isAncestorOf(w));
            const bool onBox = w && (w == BoxType || w == BoxTypeButton) && (BoxType->hasFocus() || w == BoxTypeButton);
            if (w && w->window() == this && !inTree && !onBox)
                Form_AA_Tree_Select11->hide();
        } else if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
            Form_AA_Tree_Select11->hide();
        }
    }
    return RecordDialog::eventFilter(watched, event);
}
