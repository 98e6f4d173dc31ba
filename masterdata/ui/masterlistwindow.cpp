/*
 * Implements what the master lists share: building the top bar and the list pop-up, wiring the
 * commands, the first-show load, the query and show-all paths, and the batch delete and update
 * walks. The subclass supplies the condition builders, the editor and the per-row delete, and this
 * code decides when each is called. Each condition change made here is followed by RefreshList.
 * Both batch walks run through BatchRunner and name each failed row by the hidden code cell given
 * to the constructor.
 */
#include "masterdata/ui/masterlistwindow.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "masterdata/ui/masterutil.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

MasterListWindow::MasterListWindow(QWidget* parent, int hiddenCode) : QWidget(parent), m_hiddenCode(hiddenCode) {}

void MasterListWindow::addTopBar(QVBoxLayout* layout, const QStringList& fields, const char* barName,
                                 const char* buttonPanelName)
{
    auto* top = new QWidget(this);
    // The object names are optional; without barName the bar gets none.
    if (barName)
        top->setObjectName(QString::fromLatin1(barName));
    top->setFixedHeight(50);
    auto* topLayout = new QHBoxLayout(top);
    AddQueryRow(top, topLayout, fields, &fieldBox, &keywordEdit, &queryButton);
    topLayout->addStretch(1);
    // When buttonPanelName is given, the edit buttons sit in their own zero-margin panel at the
    // right; otherwise they go straight into the bar after the stretch.
    if (buttonPanelName) {
        auto* right = new QWidget(top);
        right->setObjectName(QString::fromLatin1(buttonPanelName));
        auto* rightLayout = new QHBoxLayout(right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        AddEditButtons(right, rightLayout, &addButton, &editButton, &deleteButton, &closeButton);
        topLayout->addWidget(right);
    } else {
        AddEditButtons(top, topLayout, &addButton, &editButton, &deleteButton, &closeButton);
    }
    layout->addWidget(top);
}

void MasterListWindow::startListPopup()
{
    // The three check actions are created here and written into this class's members, so
    // subclasses can reach them.
    listMenu = NewListPopup(this, list, "AutoResfreshPop1", "MenuItem1", &refreshAction, {"N2", "N3", "N13"},
                                    {&selectAllAction, &clearAllAction, &invertSelectionAction});
    listMenu->addSeparator();
}

QAction* MasterListWindow::finishListPopup(const char* exportName)
{
    listMenu->addSeparator();
    QAction* excel = NamedAction(listMenu, exportName, QStringLiteral("导出Excel"));
    // The export reads list when triggered, so it exports whatever rows are shown at that moment.
    connect(excel, &QAction::triggered, this, [this] { ExportToExcel(list); });
    return excel;
}

void MasterListWindow::connectCommands()
{
    OnEscape(this, [this] { CloseWindowOf(this); });
    // Every member connected here must already be built by the subclass, which is why
    // connectCommands comes after the widgets.
    connect(tree, &QTreeWidget::itemClicked, this, [this] { onTreeClicked(); });
    connect(queryButton, &QPushButton::clicked, this, [this] { onQueryClicked(); });
    connect(keywordEdit, &QLineEdit::returnPressed, this, [this] { onQueryClicked(); });
    connect(fieldBox, &QComboBox::activated, this, [this] { onFieldChosen(); });
    connect(addButton, &QPushButton::clicked, this, [this] { onAddClicked(); });
    connect(editButton, &QPushButton::clicked, this, [this] { onEditClicked(); });
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { onEditClicked(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { onDeleteClicked(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseWindowOf(this); });
    connect(refreshAction, &QAction::triggered, this, [this] { RefreshList(); });
    fieldBox->installEventFilter(this);   // Enter moves on to the keyword
}

bool MasterListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter is consumed here, so the field box does not handle it as well, and focus moves to the
    // keyword.
    if (watched == fieldBox && IsEnterKey(event)) {
        keywordEdit->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MasterListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show loads. Later shows, such as a restore after minimising, keep both the
    // rows and the condition.
    if (m_shown)
        return;
    m_shown = true;
    setConditionAll();
    RefreshList();
    // The field box is reset to its first choice, so 查询 with a typed keyword searches the first
    // field.
    fieldBox->setCurrentIndex(0);
    keywordEdit->setFocus();
}

void MasterListWindow::onQueryClicked()
{
    if (!setQueryCondition(fieldBox->currentIndex(), keywordEdit->text()))
        return;
    RefreshList();
    keywordEdit->setFocus();
    // The cursor goes to the end without selecting, so further typing adds to the keyword instead
    // of replacing it.
    keywordEdit->end(false);
}

void MasterListWindow::onFieldChosen()
{
    // The match is by caption, so any subclass choice captioned 显示全部 lists everything at once.
    // Choosing any other field only moves focus and waits for 查询.
    if (fieldBox->currentText() == QStringLiteral("显示全部")) {
        setShowAllCondition();
        RefreshList();
    }
    keywordEdit->setFocus();
}

void MasterListWindow::onAddClicked() { openEditor(EditMode::New); }

void MasterListWindow::onEditClicked()
{
    // With no selected row, 修改 and a double click do nothing.
    if (list->selectedRow() < 0)
        return;
    openEditor(EditMode::Change);
}

bool MasterListWindow::hasBatchRows() const { return list->rowCount() > 0 && !list->batchRows().isEmpty(); }

BatchResult MasterListWindow::DeleteRows()
{
    BatchResult r;
    if (!AppDb)
        return r;
    Database& db = *AppDb;
    // Deleting from the last row upward keeps the indexes of rows not yet visited unchanged. For
    // example, with rows 2 and 5 ticked, row 5 goes first and row 2 is still at index 2.
    r = BatchRunner::run(
        list, BatchRunner::LastToFirst,
        [&](int row) {
            // The list follows the deletion the store announces; a row still there goes here.
            const QPersistentModelIndex at = list->persistentRow(row);
            // The index is taken before the delete because the store's announcement may already
            // remove or shift the row. An index that is no longer valid means the row is gone;
            // otherwise its current row number is removed.
            if (!deleteRecord(db, row))
                return false;
            if (at.isValid())
                list->removeRow(at.row());
            return true;
        },
        [this](int row) { return list->hiddenText(row, m_hiddenCode); }, QStringLiteral("：删除失败！"));
    return r;
}

void MasterListWindow::onDeleteClicked()
{
    if (!hasBatchRows())
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    ShowFailedRecords(this, DeleteRows().failureText);
}

BatchResult MasterListWindow::updateBatchRows(const std::function<bool(Database& db, int row)>& update)
{
    // Without a database nothing is walked and an empty result comes back.
    if (!AppDb)
        return {};
    Database& db = *AppDb;
    // Updates remove no rows, so the walk runs top to bottom.
    return BatchRunner::run(
        list, BatchRunner::FirstToLast, [&](int row) { return update(db, row); },
        [this](int row) { return list->hiddenText(row, m_hiddenCode); }, QStringLiteral("：修改失败！"));
}

void MasterListWindow::showUpdateResult(const QString& failureText)
{
    if (!failureText.isEmpty())
        ShowFailedRecords(this, failureText);
    else
        MsgInfo(this, QStringLiteral("修改成功！"));
}
