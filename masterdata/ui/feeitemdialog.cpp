/*
 * Edits one fee item from an owner list. It shows a row's cells in the fields, keeps the row's
 * values as a loaded baseline, and on save checks texts and price before updating or inserting
 * through FeeItems. The category field has a drop-down CategoryPickerFrame that is refilled on
 * each show, opened by the arrow button or by typing, and placed under the field by
 * placeCategoryList. A pick, Esc, Tab or a mouse press elsewhere in the window closes it.
 * CategoryId holds the chosen category (0 for none) and changes only on loads, picks and typing,
 * so the text in the category field is only a display. One application-wide event filter handles
 * the drop-down's keys, the field exits and the outside clicks.
 */
#include "masterdata/ui/feeitemdialog.h"

#include "core/ui/columnlimits.h"
#include "core/ui/failure.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/feeitemstore.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/storedtext.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "masterdata/feeitems.h"
#include "masterdata/recordsave.h"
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
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

FeeItemDialog::FeeItemDialog(QWidget* parent) : RecordDialog(parent)
{
    setObjectName(WindowId::FeeItem);
    setWindowTitle(QStringLiteral("项目资料"));
    auto* col = new QVBoxLayout(fieldPanel);
    col->setSpacing(2);
    using C = FeeItemColumn;
    const auto& item = FeeItemStore::Columns();
    // Each field is a label stacked above its widget in one column.
    auto addField = [&](const QString& label, QWidget* w) {
        col->addWidget(new QLabel(label, fieldPanel));
        col->addWidget(w);
    };
    auto line = [&](const char* name, int maxLength) {
        auto* e = new QLineEdit(fieldPanel);
        e->setObjectName(QString::fromLatin1(name));
        LimitToLength(e, maxLength);
        return e;
    };
    fixedCheck = new QCheckBox(QStringLiteral("固定项目"), fieldPanel);
    fixedCheck->setObjectName(QStringLiteral("CheckBox1"));
    // The fixed-item check shares the row of the code label.
    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(item.label(C::Code), fieldPanel));
    first->addStretch(1);
    first->addWidget(fixedCheck);
    col->addLayout(first);
    codeEdit = line("Edit1", 50);
    codeEdit->setToolTip(QStringLiteral("编号为空，系统默认编号"));
    col->addWidget(codeEdit);
    nameEdit = line("Edit5", 100);
    addField(item.label(C::Name), nameEdit);
    nameCodeEdit = line("Edit2", 100);
    addField(item.label(C::NameCode), nameCodeEdit);
    auto* typeRow = new QWidget(fieldPanel);
    auto* typeLayout = new QHBoxLayout(typeRow);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->setSpacing(0);
    categoryEdit = new QLineEdit(typeRow);
    categoryEdit->setObjectName(QStringLiteral("BoxType"));
    categoryButton = new QToolButton(typeRow);
    categoryButton->setObjectName(QStringLiteral("BoxTypeButton"));
    categoryButton->setArrowType(Qt::DownArrow);
    categoryButton->setFocusPolicy(Qt::NoFocus);
    typeLayout->addWidget(categoryEdit, 1);
    typeLayout->addWidget(categoryButton);
    addField(item.label(C::Category), typeRow);
    modelEdit = line("Edit4", 100);
    addField(item.label(C::Model), modelEdit);
    unitBox = new QComboBox(fieldPanel);
    unitBox->setObjectName(QStringLiteral("ComboBox1"));
    unitBox->setEditable(true);
    unitBox->setInsertPolicy(QComboBox::NoInsert);
    LimitToLength(unitBox->lineEdit(), 50);
    addField(item.label(C::Unit), unitBox);
    priceEdit = line("Edit3", 50);
    priceEdit->setText(QStringLiteral("0"));
    addField(item.label(C::Price), priceEdit);
    barcodeEdit = line("Edit6", 50);
    addField(item.label(C::Barcode), barcodeEdit);
    col->addStretch(1);

    // The picker is a child of fieldPanel, so it overlays the fields and is placed in fieldPanel
    // coordinates.
    categoryPicker = new CategoryPickerFrame(fieldPanel);
    categoryPicker->setObjectName(QStringLiteral("Form_AA_Tree_Select11"));
    categoryPicker->hide();

    setEnterChain({codeEdit, nameEdit, nameCodeEdit, categoryEdit, modelEdit, unitBox, priceEdit, barcodeEdit});
    followNameWithCode(nameEdit, nameCodeEdit);
    // One application-wide filter serves the field exits and the drop-down's
    // rule that any mouse button elsewhere closes it.
    qApp->installEventFilter(this);

    connect(categoryButton, &QToolButton::clicked, this, &FeeItemDialog::toggleCategoryList);
    // Typing drops the previous category id, so typed text never becomes a category until a node
    // is picked.
    connect(categoryEdit, &QLineEdit::textEdited, this, [this] {
        CategoryId = 0;
        openCategoryList();
    });
    connect(categoryPicker->tree, &QTreeWidget::itemDoubleClicked, this, [this] { applyCategoryPick(); });
    resize(347, 478);
}

// The tree is refilled on every show, so categories added since the last show appear. The units
// are reloaded too, and the base show step runs only after both lists are filled.
void FeeItemDialog::FormShow()
{
    FillTreeFrame(categoryPicker, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
    categoryPicker->hide();
    unitBox->clear();
    if (AppDb)
        unitBox->addItems(SimpleMaster::Names(*AppDb, SimpleKind::Unit));
    unitBox->setEditText(QString());
    RecordDialog::FormShow();
}

void FeeItemDialog::LoadEditFields(FieldLoad load)
{
    // The row comes from the owner list's selection. Cells 0 to 7 hold code, name, name code,
    // category name, model, unit, price and barcode.
    setCurrentItem(ownerSelected());
    const int row = currentItemRow();
    auto hidden = [&](int k) { return OwnerList->hiddenText(row, k); };
    auto cell = [&](int c) { return OwnerList->text(row, c); };
    // Clear resets both the fields and the baseline to empty, with price "0" and the default
    // category. Any other load with no row leaves everything as it is and only moves the focus.
    if (load == FieldLoad::Clear || row < 0) {
        if (load == FieldLoad::Clear) {
            LoadedCode.clear();
            LoadedName.clear();
            LoadedNameCode.clear();
            LoadedModal.clear();
            LoadedUnit.clear();
            LoadedBarcode.clear();
            LoadedPrice = 0;
            LoadedFixFlag = 0;
            for (QLineEdit* e : {codeEdit, nameEdit, nameCodeEdit, modelEdit, barcodeEdit})
                e->clear();
            unitBox->setEditText(QString());
            priceEdit->setText(QStringLiteral("0"));
            CategoryId = DefaultCategoryId;
            LoadedCategoryId = DefaultCategoryId;
            categoryEdit->setText(DefaultCategoryName);
            fixedCheck->setChecked(false);
        }
        focusEnd(codeEdit);
        return;
    }
    // Only Show writes the row into the fields; other loads just take the baseline, RecordId and
    // CategoryId from the row and keep what the fields hold.
    if (load == FieldLoad::Show) {
        codeEdit->setText(cell(0));
        nameEdit->setText(cell(1));
        nameCodeEdit->setText(cell(2));
        categoryEdit->setText(cell(3));
        modelEdit->setText(cell(4));
        unitBox->setEditText(cell(5));
        priceEdit->setText(cell(6));
        barcodeEdit->setText(cell(7));
        fixedCheck->setChecked(hidden(FeeItems::HiddenFixFlag).toInt() != 0);
    }
    RecordId = hidden(FeeItems::HiddenFeeItemId).toInt();
    LoadedCode = cell(0);
    LoadedName = cell(1);
    LoadedNameCode = cell(2);
    LoadedModal = cell(4);
    LoadedUnit = cell(5);
    LoadedBarcode = cell(7);
    // The price baseline is a number, and IsChanged parses the field the same way, so a price text
    // that parses to the same number is not a change.
    LoadedPrice = ParseNumber(FeeItems::PriceText(cell(6)));
    CategoryId = hidden(FeeItems::HiddenTypeId).toInt();
    LoadedCategoryId = CategoryId;
    // The flag is -1 for fixed and 0 otherwise; every comparison only tests it against 0.
    LoadedFixFlag = hidden(FeeItems::HiddenFixFlag).toInt() != 0 ? -1 : 0;
    focusEnd(codeEdit);
}

bool FeeItemDialog::IsChanged() const
{
    return codeEdit->text() != LoadedCode || nameEdit->text() != LoadedName || nameCodeEdit->text() != LoadedNameCode
        || modelEdit->text() != LoadedModal || unitBox->currentText() != LoadedUnit || barcodeEdit->text() != LoadedBarcode
        || CategoryId != LoadedCategoryId || ParseNumber(FeeItems::PriceText(priceEdit->text())) != LoadedPrice
        || fixedCheck->isChecked() != (LoadedFixFlag != 0);
}

// Line edits get focusEnd, other widgets such as unitBox get plain focus, and a null focus is
// skipped; the result is always false.
bool FeeItemDialog::fail(const QString& message, QWidget* focus)
{
    MsgInfo(this, message);
    if (auto* e = qobject_cast<QLineEdit*>(focus))
        focusEnd(e);
    else if (focus)
        focus->setFocus();
    return false;
}

bool FeeItemDialog::textsAccepted(Database& db, EditMode mode, const QString& code)
{
    // An empty code is refused only in Change mode; a new item may leave the code empty, as the
    // code field's tooltip offers.
    if (mode == EditMode::Change && code.isEmpty())
        return fail(FeeItemStore::Columns().emptyRefusal(FeeItemColumn::Code), codeEdit);
    if (nameEdit->text().isEmpty())
        return fail(FeeItemStore::Columns().emptyRefusal(FeeItemColumn::Name), nameEdit);
    // This list follows the order of the pairs below, so which indexes it directly. For example,
    // which 4 focuses unitBox.
    const QList<QWidget*> fields{codeEdit, nameEdit, nameCodeEdit, modelEdit, unitBox, barcodeEdit};
    int which = -1;
    QString refusal;
    if (!RunReported(this, QStringLiteral("保存失败！"), [&] {
            using C = FeeItemColumn;
            const auto& columns = FeeItemStore::Columns();
            refusal = RefuseIncomingTexts(db, {{&columns.text(C::Code), code},
                                               {&columns.text(C::Name), nameEdit->text()},
                                               {&columns.text(C::NameCode), nameCodeEdit->text()},
                                               {&columns.text(C::Model), modelEdit->text()},
                                               {&columns.text(C::Unit), unitBox->currentText()},
                                               {&columns.text(C::Barcode), barcodeEdit->text()}},
                                          &which);
        }))
        return false;
    if (!refusal.isEmpty())
        return fail(refusal, fields.at(which));
    return true;
}

bool FeeItemDialog::priceAccepted()
{
    // A text that PriceInvalid flags becomes "0" first and is then checked like any other. After a
    // refusal the text is selected so that typing replaces it.
    if (FeeItems::PriceInvalid(priceEdit->text()))
        priceEdit->setText(QStringLiteral("0"));
    if (const QString refusal = FeeItems::PriceRefusal(priceEdit->text()); !refusal.isEmpty()) {
        fail(refusal, priceEdit);
        priceEdit->selectAll();
        return false;
    }
    return true;
}

FeeItems::Item FeeItemDialog::shownItem(const QString& code) const
{
    FeeItems::Item now;
    now.code = code;
    now.name = nameEdit->text();
    now.nameCode = nameCodeEdit->text();
    now.typeId = CategoryId;
    now.modal = modelEdit->text();
    now.unit = unitBox->currentText();
    // The price is kept as its text; loadedItem formats the baseline number back to text for the
    // comparison.
    now.price = priceEdit->text();
    now.barcode = barcodeEdit->text();
    now.fixed = fixedCheck->isChecked();
    return now;
}

FeeItems::Item FeeItemDialog::loadedItem() const
{
    FeeItems::Item loaded;
    loaded.code = LoadedCode;
    loaded.name = LoadedName;
    loaded.nameCode = LoadedNameCode;
    loaded.typeId = LoadedCategoryId;
    loaded.modal = LoadedModal;
    loaded.unit = LoadedUnit;
    loaded.price = FormatNumber(LoadedPrice);
    loaded.barcode = LoadedBarcode;
    loaded.fixed = LoadedFixFlag != 0;
    return loaded;
}

bool FeeItemDialog::saveChange(Database& db, const FeeItems::Item& now, bool* written)
{
    *written = false;
    const int row = currentItemRow();
    if (row < 0)
        return fail(QStringLiteral("保存失败！"), codeEdit);
    // RecordId is read again from the current row before the update.
    RecordId = OwnerList->hiddenInt(row, FeeItems::HiddenFeeItemId);
    const FeeItems::Item loaded = loadedItem();
    if (!FeeItems::Changed(loaded, now))
        return true;   // nothing changed, nothing written
    // The duplicate check runs only when the code differs from the loaded one, so keeping an
    // item's own code is never refused.
    if (now.code != LoadedCode) {
        if (const QString refusal = FeeItems::DuplicateCode(db, now.code, RecordId); !refusal.isEmpty())
            return fail(refusal, codeEdit);
    }
    QString cause;
    if (!FeeItems::Update(db, RecordId, loaded, now, &cause))
        return fail(WithDbFailureCause(QStringLiteral("保存失败！"), cause), codeEdit);
    *written = true;
    return true;
}

bool FeeItemDialog::saveNew(Database& db, const FeeItems::Item& now)
{
    if (const QString refusal = FeeItems::DuplicateCode(db, now.code); !refusal.isEmpty())
        return fail(refusal, codeEdit);
    QString written;
    QString cause;
    RecordId = FeeItems::Insert(db, now, &written, &cause);
    // Insert returns 0 as its failure result.
    if (RecordId == 0)
        return fail(WithDbFailureCause(QStringLiteral("保存失败！"), cause), codeEdit);
    return true;
}

bool FeeItemDialog::SaveEditRecord(EditMode mode)
{
    if (!AppDb)
        return false;
    Database& db = *AppDb;
    // The code is trimmed for a new item; in Change mode SavedCode decides it from the loaded and
    // shown codes.
    const QString code = mode == EditMode::Change ? SavedCode(LoadedCode, codeEdit->text()) : codeEdit->text().trimmed();
    if (!textsAccepted(db, mode, code) || !priceAccepted())
        return false;
    const FeeItems::Item now = shownItem(code);
    try {
        // written starts true so that the new-item path, which does not set it, still calls
        // rememberSaved.
        bool written = true;
        if (mode == EditMode::Change ? !saveChange(db, now, &written) : !saveNew(db, now))
            return false;
        // The list has the saved item's row from the store's announcement.
        if (written)
            rememberSaved(mode);
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return fail(WithDbFailureCause(QStringLiteral("保存失败！"), e), codeEdit);
    }
}

void FeeItemDialog::applyCategoryPick()
{
    const QList<QTreeWidgetItem*> sel = categoryPicker->tree->selectedItems();
    if (!sel.isEmpty()) {
        const CategoryNode d = NodeData(sel.first());
        // An id below zero is treated like 0, meaning no category, and it leaves the field empty.
        // The list closes and the focus moves to the model field even when nothing is selected.
        CategoryId = d.id < 0 ? 0 : d.id;
        categoryEdit->setText(CategoryId == 0 ? QString() : d.name);
    }
    categoryPicker->hide();
    modelEdit->setFocus();
}

void FeeItemDialog::placeCategoryList()
{
    // The picker's one-pixel border lines around its tree.
    const QSize wanted = LookupListSize(categoryPicker->tree) + QSize(2, 2);
    // The anchor is the row holding the edit and its arrow button, mapped into fieldPanel;
    // LookupListPlace fits the list to that field within the panel's rect.
    QWidget* anchor = categoryEdit->parentWidget();
    const QRect field(anchor->mapTo(fieldPanel, QPoint(0, 0)), anchor->size());
    categoryPicker->setGeometry(LookupListPlace(wanted, field, fieldPanel->rect()));
}

void FeeItemDialog::openCategoryList()
{
    placeCategoryList();
    QTreeWidget* tree = categoryPicker->tree;
    // The first top-level node is the default. The loop visits every node and the last one with
    // CategoryId wins; with CategoryId 0 the first node stays.
    QTreeWidgetItem* at = tree->topLevelItem(0);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (CategoryId != 0 && NodeData(*it).id == CategoryId)
            at = *it;
    if (at) {
        tree->setCurrentItem(at);
        tree->scrollToItem(at);
    }
    categoryPicker->show();
    categoryPicker->raise();
}

void FeeItemDialog::moveInCategoryList(int delta)
{
    QTreeWidget* tree = categoryPicker->tree;
    QTreeWidgetItem* at = tree->currentItem();
    // With no current node the first top node is taken. itemBelow and itemAbove follow the visible
    // rows, so children of collapsed nodes are skipped, and at either end nothing moves.
    QTreeWidgetItem* next = !at ? tree->topLevelItem(0) : delta > 0 ? tree->itemBelow(at) : tree->itemAbove(at);
    if (next) {
        tree->setCurrentItem(next);
        tree->scrollToItem(next);
    }
}

void FeeItemDialog::toggleCategoryList()
{
    if (categoryPicker->isVisible()) {
        categoryPicker->hide();
    } else {
        openCategoryList();
        // The list takes the keys of 类别 (Down, Up, Enter, Esc): the keyboard
        // goes there from wherever it was, as a click into 类别 puts it.
        categoryEdit->setFocus(Qt::MouseFocusReason);
    }
    // Puts the cursor at the end of the text without selecting anything.
    categoryEdit->end(false);
}

void FeeItemDialog::resizeEvent(QResizeEvent* event)
{
    RecordDialog::resizeEvent(event);
    // The old position no longer fits the new size, so the list is placed again and closed.
    if (categoryPicker) {
        placeCategoryList();
        categoryPicker->hide();
    }
}

void FeeItemDialog::onPriceEditExit()
{
    if (FeeItems::PriceInvalid(priceEdit->text()))
        priceEdit->setText(QStringLiteral("0"));
}

void FeeItemDialog::onCategoryEditExit()
{
    // Text left without a picked category is cleared on leaving the field.
    if (CategoryId == 0)
        categoryEdit->clear();
}

bool FeeItemDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // The open category list takes the keys of 类别 as the other lookup lists
    // do: Down and Up move in it, Enter picks, Esc closes it and goes no
    // further (before the Enter chain and the dialog's Esc).
    if (watched == categoryEdit && categoryPicker && categoryPicker->isVisible()
        && (t == QEvent::KeyPress || t == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Esc is accepted at ShortcutOverride, so it arrives as a KeyPress instead of firing a
        // dialog shortcut; the KeyPress then closes the list. Both events stop here.
        if (key == Qt::Key_Escape) {
            if (t == QEvent::ShortcutOverride)
                event->accept();
            else
                categoryPicker->hide();
            return true;
        }
        if (t == QEvent::KeyPress && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            moveInCategoryList(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
        if (IsEnterKey(event)) {
            applyCategoryPick();
            return true;
        }
    }
    // Field exits are checked for every watched object, whether or not the list is open.
    if (isFieldExit(event)) {
        if (watched == priceEdit)
            onPriceEditExit();
        else if (watched == categoryEdit)
            onCategoryEditExit();
    }
    if (categoryPicker && categoryPicker->isVisible()) {
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick
            || t == QEvent::NonClientAreaMouseButtonPress) {
            auto* w = qobject_cast<QWidget*>(watched);
            QTreeWidget* tree = categoryPicker->tree;
            const bool inTree = w && (w == tree || tree->isAncestorOf(w));
            // A press on the category edit keeps the list only when the edit already has focus;
            // the arrow button always keeps it, since toggleCategoryList handles that press.
            const bool onBox = w && (w == categoryEdit || w == categoryButton) && (categoryEdit->hasFocus() || w == categoryButton);
            // Only presses inside this dialog's window close the list; other windows are left
            // alone.
            if (w && w->window() == this && !inTree && !onBox)
                categoryPicker->hide();
        } else if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
            categoryPicker->hide();
        }
    }
    return RecordDialog::eventFilter(watched, event);
}
