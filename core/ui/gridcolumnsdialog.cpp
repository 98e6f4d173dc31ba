/*
 * Edits the grid column settings kept through ShareDM1. Nine rows each hold a fixed default
 * caption and editable text for the custom caption, width and order. The first show loads the rows
 * from the database. Save hands every row that has a default caption to SaveGridColumns and closes
 * only when it returns no problem text. Restore resets the defaults in the database and reloads
 * the grid. Without ShareDM1, loading, saving and restoring do nothing.
 */
#include "core/ui/gridcolumnsdialog.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/services.h"
#include "core/ui/celleditors.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

GridColumnsDialog::GridColumnsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(WindowId::GridColumns));
    setWindowTitle(QStringLiteral("表格列配置(提示：如不显示某些字段可将宽度设置为-1)"));
    setFixedSize(438, 444);
    auto* layout = new QVBoxLayout(this);
    // The nine rows are the most the grid shows, and load() writes at most nine.
    StringGrid1 = new QTableWidget(9, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("默认列名"), QStringLiteral("自定义列名"), QStringLiteral("自定义列宽"), QStringLiteral("自定义顺序")});
    const int widths[4] = {65, 100, 70, 70};
    for (int i = 0; i < 4; ++i)
        StringGrid1->setColumnWidth(i, widths[i]);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(22);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Any click or keystroke on a cell opens its editor.
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setItemDelegate(new CellEditorDelegate(StringGrid1));
    StringGrid1->setTabKeyNavigation(true);
    layout->addWidget(StringGrid1, 1);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = PlainButton(this, "BitBtn1", QStringLiteral("保存"));
    BitBtn2 = PlainButton(this, "BitBtn2", QStringLiteral("恢复默认"));
    BitBtn3 = PlainButton(this, "BitBtn3", QStringLiteral("退出"));
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &GridColumnsDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &GridColumnsDialog::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void GridColumnsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loads only on the first show, so showing the dialog again keeps the clerk's edits.
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
}

void GridColumnsDialog::load()
{
    if (!ShareDM1)
        return;
    QList<GridColumnSetting> rows;
    try {
        rows = LoadGridColumns(*ShareDM1);
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, e.message());
        return;
    }
    // Empties the cells but keeps nine rows, so rows beyond the list loaded stay blank.
    StringGrid1->clearContents();
    StringGrid1->setRowCount(9);
    for (int r = 0; r < rows.size() && r < 9; ++r) {
        const GridColumnSetting& c = rows.at(r);
        auto* fixed = new QTableWidgetItem(c.defaultCaption);
        // Enabled only, so the default caption can be neither edited nor selected, and the button
        // colour marks it as fixed.
        fixed->setFlags(Qt::ItemIsEnabled);
        fixed->setTextAlignment(Qt::AlignCenter);
        fixed->setBackground(palette().color(QPalette::Button));
        StringGrid1->setItem(r, 0, fixed);
        StringGrid1->setItem(r, 1, new QTableWidgetItem(c.caption));
        StringGrid1->setItem(r, 2, new QTableWidgetItem(c.width));
        StringGrid1->setItem(r, 3, new QTableWidgetItem(c.order));
    }
}

// Reads every row of the grid, where a missing item counts as empty text. Rows with no default
// caption, such as the blank rows after a short list, are left out.
QList<GridColumnSetting> GridColumnsDialog::gridRows() const
{
    QList<GridColumnSetting> rows;
    auto text = [this](int r, int c) {
        const QTableWidgetItem* i = StringGrid1->item(r, c);
        return i ? i->text() : QString();
    };
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        if (text(r, 0).isEmpty())
            continue;
        rows.append({text(r, 0), text(r, 1), text(r, 2), text(r, 3)});
    }
    return rows;
}

void GridColumnsDialog::BitBtn1Click()
{
    if (!ShareDM1)
        return;
    // An open editor hands its text over first.
    BitBtn1->setFocus();
    const QString problem = SaveGridColumns(*ShareDM1, gridRows());
    // A non-empty problem text is shown as information, and the dialog stays open with the clerk's
    // edits.
    if (!problem.isEmpty()) {
        MsgInfo(this, problem);
        return;
    }
    accept();
}

void GridColumnsDialog::BitBtn2Click()
{
    if (!ShareDM1)
        return;
    try {
        // If the reset fails, the error is logged and shown, and the grid is left untouched.
        RestoreGridDefaults(*ShareDM1);
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, e.message());
        return;
    }
    load();
    MsgInfo(this, QStringLiteral("恢复成功！"));
}
