#include "receipts/ui/receiptgridframe.h"

#include "core/receiptwriter.h"
#include "core/services.h"
#include "core/storecolumns.h"
#include "core/ui/celleditors.h"
#include "core/ui/datefield.h"
#include "core/ui/failure.h"
#include "core/ui/smallui.h"
#include "receipts/receiptsave.h"
#include "receipts/ui/entrywidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace entryui;

namespace {
// Line fields' grid columns, found by their default captions: the fields' captions.
const QString kCode = ReceiptWriter::LineColumns().caption(LineColumn::Code);
const QString kUnit = ReceiptWriter::LineColumns().caption(LineColumn::Unit);
const QString kRemark = ReceiptWriter::LineColumns().caption(LineColumn::Remark);
// Properties of a cell editor: the cell it edits.
constexpr const char* kCellRow = "entryCellRow";
constexpr const char* kCellCol = "entryCellCol";
}   // namespace

// The grid's editors close while the frame's widgets are destroyed: by then
// the frame no longer follows them.
ReceiptGridFrame::~ReceiptGridFrame()
{
    m_cellEditors->disconnect(this);
    m_cellEditors->onLineEditorOpened = nullptr;
}

ReceiptGridFrame::ReceiptGridFrame(QWidget* parent)
    : ReceiptEntryFrame(EntryLayout::Grid, parent)
{
    setObjectName(QStringLiteral("GridFrame"));
    setMinimumSize(835, 500);
    buildHeaderLayout();
    buildLineGrid();
    armCellEditors();
    buildFloatingEditors();
    QWidget* bottom = buildTotalsPanel();

    auto* v = new QVBoxLayout(this);
    v->addWidget(headerPanel);
    v->addWidget(lineGrid, 1);
    v->addWidget(bottom);
    v->addWidget(buttonPanel);

    chain({receiptDateEdit, receiptNumberEdit, operatorEdit, studentBox});
    chain({sexBox, classBox, contactEdit, phoneEdit, addressEdit, supervisorBox, accountantBox, payeeBox, paymentMethodBox, remarkBox});
    chain({totalAmountEdit, capitalAmountEdit, saveButton});
    m_ready = true;
}

void ReceiptGridFrame::buildHeaderLayout()
{
    titleLabel->setText(QStringLiteral("单据录入"));
    QFont tf = titleLabel->font();
    tf.setPointSize(16);
    tf.setBold(true);
    titleLabel->setFont(tf);

    QGridLayout* g = headerGrid(headerPanel);
    g->setContentsMargins(4, 4, 4, 4);
    auto put = [g](auto&&... args) { return putField(g, args...); };
    using H = ReceiptColumn;
    const auto& header = ReceiptWriter::HeaderColumns();
    g->addWidget(titleLabel, 0, 0, 1, 2);
    put(0, 1, header.caption(H::Date), receiptDateEdit);
    receiptNumberLabel = put(0, 2, header.caption(H::Number), receiptNumberEdit);
    put(0, 3, header.caption(H::OpName), operatorEdit);
    placeStudentFields(g);
    put(2, 2, header.caption(H::Supervisor), supervisorBox);
    put(2, 3, header.caption(H::Accountant), accountantBox);
    put(3, 0, header.caption(H::Payee), payeeBox);
    put(3, 1, header.caption(H::PaymentMethod), paymentMethodBox);
    put(3, 2, header.caption(H::Remark), remarkBox);
}

void ReceiptGridFrame::buildLineGrid()
{
    lineGrid = new QTableWidget(this);
    lineGrid->setObjectName(QStringLiteral("StringGrid1"));
    lineGrid->setToolTip(QStringLiteral("单击右键可删除当前行数据"));
    lineGrid->verticalHeader()->hide();
    lineGrid->verticalHeader()->setDefaultSectionSize(22);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* clearRowAction = NamedAction(menu, "N4", QStringLiteral("清空当前行数据"));
    connect(clearRowAction, &QAction::triggered, this, &ReceiptGridFrame::onClearRowClicked);
    SetContextMenu(lineGrid, menu);
    connect(lineGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (!m_syncing && row >= 0 && col >= 0)
            selectCell(col, row + 1);
    });
    connect(lineGrid, &QTableWidget::cellChanged, this, &ReceiptGridFrame::onLineCellChanged);
    lineGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_cellEditors = new CellEditorDelegate(lineGrid);
    lineGrid->setItemDelegate(m_cellEditors);
    lineGrid->installEventFilter(this);
}

// The row's amount and the totals follow each keystroke in a cell editor.
// The cell being typed in is left alone: setting its text would move the
// caret. Closed without taking the text (Esc), the cell's old value is the
// line's again.
void ReceiptGridFrame::armCellEditors()
{
    m_cellEditors->onLineEditorOpened = [this](QLineEdit* line, const QModelIndex& index) {
        const int col = index.column(), row = index.row() + 1;
        line->setProperty(kCellRow, row);
        line->setProperty(kCellCol, col);
        connect(line, &QLineEdit::textEdited, this, [this, col, row](const QString& text) {
            m_model.SetGridCell(col, row, text);
            showRow(row, col);
            showTotals();
        });
    };
    // Enter in a cell editor takes the typed text and moves on, as Enter in the grid does.
    connect(lineGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                const QVariant row = editor ? editor->property(kCellRow) : QVariant();
                if (row.isValid()) {
                    const int r = row.toInt(), c = editor->property(kCellCol).toInt();
                    const QTableWidgetItem* it = lineGrid->item(r - 1, c);
                    const QString kept = it ? it->text() : QString();
                    if (m_model.grid.cell(c, r) != kept) {
                        m_model.SetGridCell(c, r, kept);
                        showRow(r);
                        showTotals();
                    }
                }
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QTimer::singleShot(0, this, [this] { NextCell(); });
            });
}

void ReceiptGridFrame::buildFloatingEditors()
{
    LookupSpec feeItem = feeItemLookupSpec(lineGrid->viewport(), {80, 100, 80, 40, 60});
    feeItem.typed = [this](const QString& text) {
        m_model.grid.setCellBy(kCode, m_model.CurrentRow, text);
        showRow(m_model.CurrentRow);
    };
    addLookup(feeItem, feeItemBox, feeItemLookup);
    feeItemBox->setToolTip(QStringLiteral("提示：可以直接输入编号、名称、助记码等进行模糊查询"));
    feeItemBox->hide();
    unitBox = makeCombo(lineGrid->viewport(), "BoxUnit");
    unitBox->hide();
    lineRemarkBox = makeCombo(lineGrid->viewport(), "BoxRemark");
    lineRemarkBox->hide();
    for (QComboBox* box : {unitBox, lineRemarkBox}) {
        const QString cap = box == unitBox ? kUnit : kRemark;
        connect(box, &QComboBox::currentTextChanged, this, [this, cap](const QString& t) {
            if (m_syncing)
                return;
            m_model.grid.setCellBy(cap, m_model.CurrentRow, t);
            showRow(m_model.CurrentRow);
        });
        box->lineEdit()->installEventFilter(this);
    }
}

// 项目条码, 总金额 and 大写金额 under the grid.
QWidget* ReceiptGridFrame::buildTotalsPanel()
{
    auto* bottom = new QWidget(this);
    auto* bg = new QHBoxLayout(bottom);
    barcodeEdit = makeEdit(bottom, "Edit6");
    totalAmountEdit = makeEdit(bottom, "Edit3");
    totalAmountEdit->setReadOnly(true);
    totalAmountEdit->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    capitalAmountEdit = makeEdit(bottom, "Edit5");
    capitalAmountEdit->setReadOnly(true);
    capitalAmountEdit->setStyleSheet(QStringLiteral("font-family: '楷体'; font-weight: bold;"));
    bg->addWidget(label(bottom, QStringLiteral("项目条码")));
    bg->addWidget(barcodeEdit, 1);
    bg->addWidget(label(bottom, ReceiptWriter::HeaderColumns().caption(ReceiptColumn::Total), true));
    bg->addWidget(totalAmountEdit, 1);
    bg->addWidget(label(bottom, ReceiptWriter::HeaderColumns().caption(ReceiptColumn::Capital)));
    bg->addWidget(capitalAmountEdit, 2);
    barcodeEdit->installEventFilter(this);
    totalAmountEdit->installEventFilter(this);
    capitalAmountEdit->installEventFilter(this);
    return bottom;
}

QWidget* ReceiptGridFrame::afterStudentPick() { return supervisorBox; }

void ReceiptGridFrame::enterLines() { ClickCell(1, m_model.CurrentRow); }

void ReceiptGridFrame::showSavedTotal() { showTotals(); }

void ReceiptGridFrame::readLayoutPart()
{
    // A cell editor still open holds text the grid has not taken yet (保存 from
    // the keyboard leaves the focus in it): the cell takes it now.
    if (QWidget* editor = m_cellEditors->openEditorAt(lineGrid->currentIndex()))
        emit m_cellEditors->commitData(editor);
}

void ReceiptGridFrame::applyEditLook(bool edit)
{
    titleLabel->setText(edit ? QStringLiteral("修改单据") : QStringLiteral("单据录入"));
    setComboItems(unitBox, m_model.lists.units);
    setComboItems(lineRemarkBox, m_model.lists.remarks);
}

void ReceiptGridFrame::showGrid(bool rebuild)
{
    m_syncing = true;
    const EntryGrid& g = m_model.grid;
    if (rebuild)
        lineGrid->clear();
    if (lineGrid->columnCount() != EntryGrid::ColCount)
        lineGrid->setColumnCount(EntryGrid::ColCount);
    lineGrid->setRowCount(g.rowCount() - 1);
    for (int c = 0; c < EntryGrid::ColCount; ++c) {
        QTableWidgetItem* head = lineGrid->horizontalHeaderItem(c);
        if (!head) {
            head = new QTableWidgetItem;
            lineGrid->setHorizontalHeaderItem(c, head);
        }
        head->setText(g.caption(c));
        lineGrid->setColumnHidden(c, !g.columnVisible(c));
        if (g.columnVisible(c))
            lineGrid->setColumnWidth(c, g.width(c));
    }
    m_syncing = false;
    for (int r = 1; r < g.rowCount(); ++r)
        showRow(r);
    showTotals();
}

void ReceiptGridFrame::showRow(int row, int skipCol)
{
    if (row < 1 || row > lineGrid->rowCount())
        return;
    const bool was = m_syncing;
    m_syncing = true;
    const EntryGrid& g = m_model.grid;
    static const Qt::ItemFlags cellFlags = QTableWidgetItem().flags();
    const int codeCol = g.columnByCaption(kCode), unitCol = g.columnByCaption(kUnit), remCol = g.columnByCaption(kRemark);
    for (int c = 0; c < EntryGrid::ColCount; ++c) {
        QTableWidgetItem* it = lineGrid->item(row - 1, c);
        if (!it) {
            it = new QTableWidgetItem;
            lineGrid->setItem(row - 1, c, it);
        }
        // A cell's text, flags and looks are set only where they differ: an
        // item told the same flags again would be drawn again.
        if (c != skipCol)
            it->setText(c == 0 ? QString::number(row) : g.cell(c, row));
        const Qt::ItemFlags flags = c == 0                                            ? Qt::NoItemFlags
                                    : c == codeCol || c == unitCol || c == remCol ? cellFlags & ~Qt::ItemIsEditable
                                                                                  : cellFlags;
        if (it->flags() != flags)
            it->setFlags(flags);
        if (c == 0) {
            // The row numbers are fixed: Tab and clicks pass them by, and
            // they keep the plain text colour of an enabled cell.
            it->setTextAlignment(Qt::AlignCenter);
            it->setBackground(palette().button());
            it->setForeground(palette().windowText());
        }
    }
    m_syncing = was;
}

// The item editor, the unit and the remark have floating editors of their
// own; the row number is fixed. The other cells open the grid's cell editor.
bool ReceiptGridFrame::opensEditor(int col) const
{
    const EntryGrid& g = m_model.grid;
    return col != 0 && col != g.columnByCaption(kCode) && col != g.columnByCaption(kUnit) && col != g.columnByCaption(kRemark);
}

void ReceiptGridFrame::showTotals()
{
    m_model.header.total = m_model.grid.totalText();
    m_model.header.capital = m_model.grid.capitalText();
    showText(totalAmountEdit, m_model.header.total);
    showText(capitalAmountEdit, m_model.header.capital);
}

// The grid shown again is rebuilt (its cell editor closed, the current cell
// made current again, which opens the cell's editor) unless that comes back
// to the grid as it is: no cell editor open, the current cell staying where
// it is, on a cell that opens no editor. Then only the cells that differ are
// set, and drawn again: after a new receipt or a student picked, the rows
// that changed, not the whole grid and its header.
void ReceiptGridFrame::showLayoutPart()
{
    barcodeEdit->clear();
    const int row = m_model.CurrentRow - 1, col = m_model.CurrentCol;
    // A cell editor open is the current cell's: moving to another cell closes it.
    const bool inPlace = lineGrid->currentRow() == row && lineGrid->currentColumn() == col && row >= 0
                         && row < m_model.grid.rowCount() - 1 && !opensEditor(col)
                         && !m_cellEditors->openEditorAt(lineGrid->currentIndex());
    showGrid(!inPlace);
    if (lineGrid->rowCount() > 0) {
        m_syncing = true;
        lineGrid->setCurrentCell(row, col);
        m_syncing = false;
        if (inPlace)
            lineGrid->scrollTo(lineGrid->currentIndex());   // as a cell made current again is
        placeEditors();
    }
}

void ReceiptGridFrame::placeEditors()
{
    const EntryGrid& g = m_model.grid;
    const int col = m_model.CurrentCol, row = m_model.CurrentRow;
    const QRect rect = lineGrid->visualRect(lineGrid->model()->index(row - 1, col));
    auto place = [&](QComboBox* box, const QString& cap) {
        if (col == g.columnByCaption(cap) && col >= 0) {
            m_syncing = true;
            box->setGeometry(rect.x(), rect.y(), rect.width() + 1, rect.height());
            // Setting the same text again would drop the selection the entering made.
            if (box->currentText() != g.cell(col, row))
                box->setEditText(g.cell(col, row));
            m_syncing = false;
            box->show();
            box->raise();
            return true;
        }
        // Hiding the editor that has the keyboard would hand it on to the grid as
        // a Tab, moving the grid's current cell away from the one being entered.
        if (box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()))
            lineGrid->setFocus();
        box->hide();
        return false;
    };
    if (place(feeItemBox, kCode))
        placeLookup(feeItemLookup, feeItemBox);
    place(unitBox, kUnit);
    place(lineRemarkBox, kRemark);
}

void ReceiptGridFrame::leaveFeeItemEditor()
{
    feeItemLookup->hide();   // the lookup belongs to the editor being left
    m_model.LeaveFeeItemEditor();
    showRow(m_model.CurrentRow);
    showTotals();
}

void ReceiptGridFrame::selectCell(int col, int row)
{
    const bool moved = col != m_model.CurrentCol || row != m_model.CurrentRow;
    // Moving away from the item editor leaves it on its own row: a code typed
    // without a pick becomes a line with price 0 there.
    if (feeItemBox->isVisible() && moved)
        leaveFeeItemEditor();
    m_model.CurrentCol = col;
    m_model.CurrentRow = row;
    placeEditors();
    for (QComboBox* box : {feeItemBox, unitBox, lineRemarkBox}) {
        if (!box->isVisible())
            continue;
        // A floating editor entering a cell holds the cell's text selected.
        if (moved || !box->hasFocus()) {
            m_cellEditors->entering()->arm(box->lineEdit());
            box->lineEdit()->selectAll();
        }
        box->setFocus();
        break;
    }
    m_model.grid.recalcRowAmount(col, row);
    showRow(row);
    showTotals();
}

void ReceiptGridFrame::ClickCell(int col, int row)
{
    lineGrid->setCurrentCell(row - 1, col);
    selectCell(col, row);
    if (!feeItemBox->isVisible() && !unitBox->isVisible() && !lineRemarkBox->isVisible()) {
        QTableWidgetItem* item = lineGrid->item(row - 1, col);
        // Making the cell current may already have opened its editor (the grid
        // edits on every current change). Then the focus goes into that editor:
        // focusing the grid would leave the editor open but out of reach, and a
        // second editor cannot open on the same cell.
        QWidget* editor = item ? m_cellEditors->openEditorAt(lineGrid->indexFromItem(item)) : nullptr;
        if (editor) {
            editor->setFocus();
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->selectAll();
            return;
        }
        lineGrid->setFocus();
        lineGrid->editItem(item);
    }
}

void ReceiptGridFrame::onLineCellChanged(int tableRow, int col)
{
    if (m_syncing)
        return;
    const int row = tableRow + 1;
    QTableWidgetItem* it = lineGrid->item(tableRow, col);
    m_model.SetGridCell(col, row, it ? it->text() : QString());
    showRow(row);
    showTotals();
}

void ReceiptGridFrame::NextCell()
{
    const EntryGrid& g = m_model.grid;
    const int last = EntryGrid::ColCount - 1, lastRow = g.lastRow();
    const int r = m_model.CurrentRow;
    auto nextRow = [&]() { ClickCell(1, r + 1); };
    if (m_model.CurrentCol == last) {
        if (r < lastRow)
            nextRow();
    } else {
        for (int k = m_model.CurrentCol; k < EntryGrid::ColCount;) {
            if (r < lastRow && k == last) {
                nextRow();
                break;
            }
            ++k;
            if (k < EntryGrid::ColCount && g.width(k) > 0) {
                ClickCell(k, r);
                break;
            }
        }
    }
    if (m_model.CurrentCol == g.columnByCaption(kUnit))
        unitBox->setFocus();
    else if (m_model.CurrentCol == g.columnByCaption(kRemark))
        lineRemarkBox->setFocus();
}

void ReceiptGridFrame::pickFeeItem()
{
    RunReported(this, QStringLiteral("选取收费项目失败！"), [&] { m_model.ApplyFeeItemPick(currentFeeItem()); });
    showRow(m_model.CurrentRow);
    showTotals();
    feeItemLookup->hide();
    NextCell();
}

void ReceiptGridFrame::onBarcodeEntered()
{
    QString message;
    bool ok = true;
    try {
        ok = m_model.ApplyBarcode(barcodeEdit->text(), &message);
    } catch (const std::exception& e) {
        ReportFailure(this, QStringLiteral("条码录入失败！"), e);
        return;
    }
    if (!ok) {
        MsgInfo(this, message);
    } else {
        showGrid();
        lineGrid->setCurrentCell(m_model.CurrentRow - 1, 1);
        placeEditors();
    }
    barcodeEdit->clear();
    barcodeEdit->setFocus();
}

void ReceiptGridFrame::onClearRowClicked()
{
    feeItemBox->setEditText(QString());
    unitBox->setEditText(QString());
    lineRemarkBox->setEditText(QString());
    m_model.ClearCurrentRow();
    showRow(m_model.CurrentRow);
    showTotals();
}

void ReceiptGridFrame::focusLayoutField(ReceiptField field, int col, int row)
{
    if (field == ReceiptField::Cell)
        ClickCell(col, row);
}

bool ReceiptGridFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_ready)
        return false;
    // The keys of an editable combo box reach the box itself (its line edit gets
    // them from the box), so the floating editors are recognised by their box.
    QObject* box = comboOf(watched);
    // Other keys go on to the shared handling (Alt and a button's letter).
    if (box == feeItemBox && event->type() == QEvent::KeyPress
        && lookupKey(event, feeItemLookup, [this] { pickFeeItem(); }, [this] {
               m_model.LeaveFeeItemEditor();
               showRow(m_model.CurrentRow);
               showTotals();
               NextCell();
           }))
        return true;
    if (box == feeItemBox && event->type() == QEvent::FocusOut) {
        // Leaving the item editor for a field outside the grid (a move to another
        // cell is handled by the cell selection, which hides the editor first).
        // A message box or another window taking the focus leaves nothing.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (feeItemBox->isVisible() && why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
            leaveFeeItemEditor();
        return false;
    }
    if ((box == unitBox || box == lineRemarkBox) && isEnter(event)) {
        NextCell();
        return true;
    }
    if (watched == lineGrid && isEnter(event)) {
        // Enter in a cell's own editor reaches the grid after the editor has
        // asked to commit and close; the close moves on (closeEditor), so the
        // grid must not move a second time here.
        QWidget* fw = QApplication::focusWidget();
        if (fw && fw != lineGrid && isInside(fw, lineGrid->viewport()) && !isInside(fw, feeItemBox)
            && !isInside(fw, unitBox) && !isInside(fw, lineRemarkBox))
            return true;
        if (feeItemLookup->isVisible())
            pickFeeItem();
        else
            NextCell();
        return true;
    }
    if (watched == barcodeEdit && isEnter(event)) {
        onBarcodeEntered();
        return true;
    }
    if (comboOf(watched) == remarkBox && isEnter(event)) {
        enterLines();
        return true;
    }
    return ReceiptEntryFrame::eventFilter(watched, event);
}

void ReceiptGridFrame::resizeEvent(QResizeEvent* event)
{
    ReceiptEntryFrame::resizeEvent(event);
    if (lineGrid->rowCount() > 0)
        placeEditors();
}
