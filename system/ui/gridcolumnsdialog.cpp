/*
 * Edits the grid column settings in a nine-row, four-column table. Column 0 holds the fixed
 * default caption, and columns 1 to 3 hold the editable caption, width and order. load fills the
 * table on the first showing and again after restoring defaults. Saving collects the non-empty
 * rows through gridRows and hands them to SaveGridColumns. When a value is refused,
 * focusRefusedCell finds the refused row by its default caption and opens that cell's editor.
 */
#include "system/ui/gridcolumnsdialog.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"
#include "core/ui/celleditors.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

GridColumnsDialog::GridColumnsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(WindowId::GridColumns));
    setWindowTitle(QStringLiteral("表格列配置(提示：如不显示某些字段可将宽度设置为-1)"));
    setFixedSize(438, 444);
    auto* layout = new QVBoxLayout(this);
    // The row count is fixed at nine, and load never fills more than nine stored settings.
    columnGrid = new QTableWidget(9, 4, this);
    columnGrid->setObjectName(QStringLiteral("StringGrid1"));
    columnGrid->setHorizontalHeaderLabels(
        {GridSettingColumns().caption(GridSettingColumn::DefaultCaption), GridSettingColumns().caption(GridSettingColumn::Caption),
         GridSettingColumns().caption(GridSettingColumn::Width), GridSettingColumns().caption(GridSettingColumn::Order)});
    const int widths[4] = {65, 100, 70, 70};
    for (int i = 0; i < 4; ++i)
        columnGrid->setColumnWidth(i, widths[i]);
    columnGrid->verticalHeader()->hide();
    columnGrid->verticalHeader()->setDefaultSectionSize(22);
    columnGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Any key or click on a cell starts editing it.
    columnGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The delegate is kept in a member so focusRefusedCell can reach the editor it opens.
    m_cellEditors = new CellEditorDelegate(columnGrid);
    columnGrid->setItemDelegate(m_cellEditors);
    columnGrid->setTabKeyNavigation(true);
    layout->addWidget(columnGrid, 1);
    auto* buttons = new QHBoxLayout;
    saveButton = PlainButton(this, "BitBtn1", QStringLiteral("保存"));
    restoreDefaultsButton = PlainButton(this, "BitBtn2", QStringLiteral("恢复默认"));
    closeButton = PlainButton(this, "BitBtn3", QStringLiteral("退出"));
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(restoreDefaultsButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, &GridColumnsDialog::onSaveClicked);
    connect(restoreDefaultsButton, &QPushButton::clicked, this, &GridColumnsDialog::onRestoreDefaultsClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void GridColumnsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
}

void GridColumnsDialog::load()
{
    if (!AppDb)
        return;
    QList<GridColumnSetting> rows;
    try {
        rows = LoadGridColumns(*AppDb);
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, ClerkFailureText(QStringLiteral("读取表格列配置失败！"), e));
        return;
    }
    // Clearing and resetting to nine rows drops old items, so rows past the stored count stay
    // empty and gridRows skips them.
    columnGrid->clearContents();
    columnGrid->setRowCount(9);
    for (int r = 0; r < rows.size() && r < 9; ++r) {
        const GridColumnSetting& c = rows.at(r);
        auto* fixed = new QTableWidgetItem(c.defaultCaption);
        // Only ItemIsEnabled is set, so the default caption cannot be selected or edited. It is
        // the key used to find the row again after a refusal.
        fixed->setFlags(Qt::ItemIsEnabled);
        fixed->setTextAlignment(Qt::AlignCenter);
        fixed->setBackground(palette().color(QPalette::Button));
        columnGrid->setItem(r, 0, fixed);
        columnGrid->setItem(r, 1, new QTableWidgetItem(c.caption));
        columnGrid->setItem(r, 2, new QTableWidgetItem(c.width));
        columnGrid->setItem(r, 3, new QTableWidgetItem(c.order));
    }
}

// Rows whose default-caption cell is empty or missing are skipped, and missing cells read as empty
// text. List indexes can therefore differ from table rows: if table row 2 were empty, list index 2
// would be table row 3.
QList<GridColumnSetting> GridColumnsDialog::gridRows() const
{
    QList<GridColumnSetting> rows;
    auto text = [this](int r, int c) {
        const QTableWidgetItem* i = columnGrid->item(r, c);
        return i ? i->text() : QString();
    };
    for (int r = 0; r < columnGrid->rowCount(); ++r) {
        if (text(r, 0).isEmpty())
            continue;
        rows.append({text(r, 0), text(r, 1), text(r, 2), text(r, 3)});
    }
    return rows;
}

void GridColumnsDialog::onSaveClicked()
{
    if (!AppDb)
        return;
    // An open editor hands its text over first.
    saveButton->setFocus();
    const QList<GridColumnSetting> rows = gridRows();
    GridColumnRefusal refused;
    // An empty text means the rows were written. Otherwise refused names an index into rows and
    // the field to correct.
    const QString problem = SaveGridColumns(*AppDb, rows, &refused);
    if (!problem.isEmpty()) {
        MsgInfo(this, problem);
        // A negative row leaves the focus where it is after the message.
        if (refused.row >= 0)
            focusRefusedCell(rows.at(refused.row).defaultCaption, refused.field);
        return;
    }
    accept();
}

// The refused value's cell is entered as Tab enters it: its editor open with
// the keyboard in it and the value selected, so what is typed next replaces it.
void GridColumnsDialog::focusRefusedCell(const QString& defaultCaption, GridColumnField field)
{
    // Caption maps to column 1, Width to 2, and any other field to 3.
    const int column = field == GridColumnField::Caption ? 1 : field == GridColumnField::Width ? 2 : 3;
    for (int r = 0; r < columnGrid->rowCount(); ++r) {
        const QTableWidgetItem* fixed = columnGrid->item(r, 0);
        if (!fixed || fixed->text() != defaultCaption)
            continue;
        columnGrid->setFocus(Qt::OtherFocusReason);
        columnGrid->setCurrentCell(r, column);
        const QModelIndex at = columnGrid->model()->index(r, column);
        // If no editor is open for the cell yet, edit() opens one. The delegate is then asked
        // again for the editor it now has.
        if (!m_cellEditors->openEditorAt(at))
            columnGrid->edit(at);
        // Only a line-edit editor gets the focus and the selection. Any other editor is left as it
        // is.
        if (auto* line = qobject_cast<QLineEdit*>(m_cellEditors->openEditorAt(at))) {
            line->setFocus(Qt::OtherFocusReason);
            m_cellEditors->entering()->arm(line);
            line->selectAll();
        }
        // The search stops at the first row whose default caption matches. If none matches,
        // nothing changes.
        return;
    }
}

// The defaults are written without a confirmation. The reload that follows throws away any unsaved
// edits in the table.
void GridColumnsDialog::onRestoreDefaultsClicked()
{
    if (!AppDb)
        return;
    try {
        RestoreGridDefaults(*AppDb);
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, ClerkFailureText(QStringLiteral("恢复失败！"), e));
        return;
    }
    load();
    MsgInfo(this, QStringLiteral("恢复成功！"));
}
