/*
 * Edits the account settings and the numbering rules in two tabbed grids that show copies loaded
 * at the first showing. The grids' delegates take the typed text. The cellChanged and
 * cellDoubleClicked handlers write it, corrected, into m_settings or m_rules, and showSetting or
 * showRule then redraws that row. Those redraw methods set m_filling, so their own setItem calls
 * do not come back into the handlers. 保存 checks every text first, puts the cursor on the first
 * refused cell, and writes only when nothing is refused.
 */
#include "system/ui/systemsettingsdialog.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/ui/failure.h"
#include "core/errorlog.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/ui/administrator.h"
#include "core/ui/columnlimits.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The order of SettingColumn matches the three headers of settingsGrid.
enum SettingColumn { SName, SValue, SRemark };
// The texts from 单据代号 to 起始编号 stand in the order of NumberingRuleText.
enum RuleColumn { RType, RMark, RCodeType, RSeparator, RStartNo, RRestart, RDateSeparator, RExample };

// The icon is drawn afresh for each editor: the ellipsis character centred on a transparent 16×16
// pixmap.
QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("…"));
    return QIcon(pm);
}

// The value cell's editor: typed text, or the input box behind its ellipsis.
class ValueDelegate : public QStyledItemDelegate {
public:
    // The dialog pointer is kept so the ellipsis button can call askSettingValue.
    explicit ValueDelegate(SystemSettingsDialog* dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        // Only a line edit gets the ellipsis; when the default editor is anything else, the cell
        // gets no editor at all.
        if (!edit)
            return nullptr;
        QAction* more = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
        more->setObjectName(QStringLiteral("EllipsisButton"));
        const int row = index.row();
        connect(more, &QAction::triggered, edit, [this, edit, row] {
            // The editor goes away with the answer written.
            auto* self = const_cast<ValueDelegate*>(this);
            // closeEditor is a signal, and createEditor is const, hence the const_cast. The editor
            // closes with RevertModelCache and no commit, so half-typed text is dropped before
            // askSettingValue writes the answer from the input box.
            emit self->closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
            m_dialog->askSettingValue(row);
        });
        return edit;
    }

private:
    SystemSettingsDialog* m_dialog;
};

// A pick list that also takes typed text.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    // maxLength is passed to LimitToLength for the combo box's text.
    ChoiceDelegate(const QStringList& choices, QObject* parent, int maxLength = 0)
        : QStyledItemDelegate(parent), m_choices(choices), m_maxLength(maxLength)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(m_choices);
        LimitToLength(box, m_maxLength);
        return box;
    }
    // setEditText shows the stored value even when it is not one of the choices.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }
    // currentText takes typed text as well as a picked item.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList m_choices;
    int m_maxLength;
};

// Only the editable flag is removed for read-only cells; selection still works on them.
QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Read-only cells in the button face; every second record tinted.
void tintRow(QTableWidget* grid, int row, const QList<int>& readOnly)
{
    // Items are tinted after they are set, since missing cells are skipped. The read-only colour
    // wins over the stripe, and the stripe falls on the zero-based odd rows, so the 2nd, 4th and
    // so on records.
    const QPalette pal = grid->palette();
    for (int c = 0; c < grid->columnCount(); ++c) {
        QTableWidgetItem* item = grid->item(row, c);
        if (!item)
            continue;
        if (readOnly.contains(c))
            item->setBackground(pal.color(QPalette::Button));
        else if (row % 2 == 1)
            item->setBackground(pal.color(QPalette::ToolTipBase));
    }
}

QTableWidget* makeGrid(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths)
{
    auto* g = new QTableWidget(0, headers.size(), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    // A width of 0 keeps the default width, as for the numbering grid's 2nd and 6th columns.
    for (int i = 0; i < widths.size(); ++i)
        if (widths.at(i) > 0)
            g->setColumnWidth(i, widths.at(i));
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click is not an edit trigger, so the double-click handlers can toggle switch values
    // and date flags without an editor opening.
    g->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::SelectedClicked);
    g->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: aqua; color: black; }"));
    return g;
}
}

SystemSettingsDialog::SystemSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(WindowId::Settings));
    setWindowTitle(QStringLiteral("系统设置"));
    setFixedSize(829, 468);
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    settingsGrid = makeGrid(this, "DBGrid1", {QStringLiteral("功能名称"), AccountSettingColumns().caption(AccountSettingColumn::Value), QStringLiteral("说明")}, {245, 200, 330});
    // Only the value column has a delegate, so only it shows the ellipsis button.
    settingsGrid->setItemDelegateForColumn(SValue, new ValueDelegate(this));
    using R = NumberingRuleColumn;
    const auto& rule = NumberingRuleColumns();
    // The grid heads the date flags by what they do, not by their fields' captions.
    numberingGrid = makeGrid(this, "DBGrid2",
                       {rule.caption(R::RuleName), rule.caption(R::Mark), rule.caption(R::CodeType), rule.caption(R::Separator),
                        rule.caption(R::StartNo), QStringLiteral("当日日期连续流水"), QStringLiteral("日期包含分隔符"),
                        rule.caption(R::Example)},
                       {100, 0, 120, 60, 100, 0, 100, 125});
    // Typed values are held to their columns' declared lengths.
    auto length = [](NumberingRuleText text) { return NumberingRuleField(text).length; };
    // The date-flag columns get no delegate: their cells are read-only and change only by
    // double-click.
    numberingGrid->setItemDelegateForColumn(RMark, new LengthLimitDelegate(length(NumberingRuleText::Mark), this));
    numberingGrid->setItemDelegateForColumn(
        RCodeType, new ChoiceDelegate(CodeTypeChoices(), this, length(NumberingRuleText::CodeType)));
    numberingGrid->setItemDelegateForColumn(
        RSeparator, new ChoiceDelegate(SeparatorChoices(), this, length(NumberingRuleText::Separator)));
    numberingGrid->setItemDelegateForColumn(RStartNo, new ChoiceDelegate(StartNoChoices(), this, length(NumberingRuleText::StartNo)));
    pages->addTab(settingsGrid, QStringLiteral("功能配置"));
    pages->addTab(numberingGrid, QStringLiteral("编号配置"));
    layout->addWidget(pages, 1);
    auto* buttons = new QHBoxLayout;
    saveButton = PlainButton(this, "BitBtn4", QStringLiteral("保存(&S)"));
    closeButton = PlainButton(this, "BitBtn1", QStringLiteral("退出(&C)"));
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);

    connect(saveButton, &QPushButton::clicked, this, &SystemSettingsDialog::onSaveClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // cellChanged also fires for programmatic setItem calls, which is why the handlers check
    // m_filling.
    connect(settingsGrid, &QTableWidget::cellChanged, this, &SystemSettingsDialog::settingEdited);
    connect(numberingGrid, &QTableWidget::cellChanged, this, &SystemSettingsDialog::ruleEdited);
    connect(settingsGrid, &QTableWidget::cellDoubleClicked, this, &SystemSettingsDialog::settingDoubleClicked);
    connect(numberingGrid, &QTableWidget::cellDoubleClicked, this, &SystemSettingsDialog::ruleDoubleClicked);
}

void SystemSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The load happens once, so hiding and showing the dialog again keeps unsaved edits.
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
}

void SystemSettingsDialog::load()
{
    // Without a database both grids stay empty.
    if (!AppDb)
        return;
    // Both lists load before any grid is touched. A failure shows the error and leaves the grids
    // empty, and because m_loaded is already true the dialog does not retry.
    try {
        m_settings = LoadAccountSettingRows(*AppDb);
        m_rules = LoadNumberingRules(*AppDb);
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, ClerkFailureText(QStringLiteral("读取系统设置失败！"), e));
        return;
    }
    // The flag spans the whole fill, so none of the setItem calls reach settingEdited or
    // ruleEdited.
    m_filling = true;
    settingsGrid->setRowCount(int(m_settings.size()));
    for (int r = 0; r < m_settings.size(); ++r)
        showSetting(r);
    numberingGrid->setRowCount(int(m_rules.size()));
    for (int r = 0; r < m_rules.size(); ++r)
        showRule(r);
    m_filling = false;
}

void SystemSettingsDialog::showSetting(int row)
{
    const AccountSetting& s = m_settings.at(row);
    // The previous flag is restored rather than cleared, so a call from load leaves m_filling true
    // until load itself ends.
    const bool was = m_filling;
    m_filling = true;
    settingsGrid->setItem(row, SName, cell(s.name, false));
    settingsGrid->setItem(row, SValue, cell(s.value, true));
    settingsGrid->setItem(row, SRemark, cell(s.remark, false));
    tintRow(settingsGrid, row, {SName, SRemark});
    m_filling = was;
}

void SystemSettingsDialog::showRule(int row)
{
    const NumberingRuleSettings& r = m_rules.at(row);
    const bool was = m_filling;
    m_filling = true;
    // A set flag shows as a tick and an unset one as an empty cell.
    const QString tick = QStringLiteral("√");
    numberingGrid->setItem(row, RType, cell(r.ruleName, false));
    numberingGrid->setItem(row, RMark, cell(r.mark, true));
    numberingGrid->setItem(row, RCodeType, cell(r.codeType, true));
    numberingGrid->setItem(row, RSeparator, cell(r.separator, true));
    numberingGrid->setItem(row, RStartNo, cell(r.startNo, true));
    numberingGrid->setItem(row, RRestart, cell(r.restartPerPrefix ? tick : QString(), false));
    numberingGrid->setItem(row, RDateSeparator, cell(r.dateSeparator ? tick : QString(), false));
    numberingGrid->setItem(row, RExample, cell(r.example, false));
    tintRow(numberingGrid, row, {RType, RExample});
    m_filling = was;
}

void SystemSettingsDialog::setSettingValue(int row, const QString& value)
{
    // Out-of-range rows are ignored, so an ellipsis action for a stale row does nothing.
    if (row < 0 || row >= m_settings.size())
        return;
    AccountSetting& s = m_settings[row];
    // The corrected value, not the typed text, is stored. showSetting then redraws the cell with
    // it, so the grid shows what will be saved.
    s.value = CorrectedSettingValue(s, value);
    showSetting(row);
}

void SystemSettingsDialog::askSettingValue(int row)
{
    QString value;
    // On cancel nothing changes. An answer that is empty after trimming also leaves the value as
    // it was.
    if (!Ui().inputText(this, QStringLiteral("输入值"), AccountSettingColumns().label(AccountSettingColumn::Value), &value))
        return;
    value = value.trimmed();
    if (!value.isEmpty())
        setSettingValue(row, value);
}

void SystemSettingsDialog::settingEdited(int row, int column)
{
    // Only the value column is handled, and only for edits made by the user.
    if (m_filling || column != SValue)
        return;
    setSettingValue(row, settingsGrid->item(row, column)->text());
}

void SystemSettingsDialog::settingDoubleClicked(int row, int column)
{
    // A double-click flips only a setting whose remark marks it as a switch; on other value cells
    // it does nothing.
    if (column != SValue || row < 0 || row >= m_settings.size() || !IsSwitchRemark(m_settings.at(row).remark))
        return;
    setSettingValue(row, FlippedSwitchValue(m_settings.at(row).value));
}

void SystemSettingsDialog::ruleEdited(int row, int column)
{
    // The column range RMark to RStartNo maps to NumberingRuleText by subtracting RMark; for
    // example, RSeparator (3) minus RMark (1) gives text 2.
    if (m_filling || row < 0 || row >= m_rules.size() || column < RMark || column > RStartNo)
        return;
    // Only the text entered is corrected: the rule's other texts stay as stored.
    EnterNumberingRuleText(m_rules[row], NumberingRuleText(column - RMark), numberingGrid->item(row, column)->text(), Clock::today());
    showRule(row);
}

void SystemSettingsDialog::ruleDoubleClicked(int row, int column)
{
    if (row < 0 || row >= m_rules.size() || (column != RRestart && column != RDateSeparator))
        return;
    NumberingRuleSettings& r = m_rules[row];
    if (column == RRestart)
        r.restartPerPrefix = !r.restartPerPrefix;
    else
        r.dateSeparator = !r.dateSeparator;
    // Toggling a flag recomputes the example from the changed rule and today's date before the row
    // is redrawn.
    r.example = NumberingRuleExample(r, Clock::today());
    showRule(row);
}

void SystemSettingsDialog::onSaveClicked()
{
    if (!AppDb || !RequireAdministrator(this, ReservedAction::SystemSettingsSave))
        return;
    // An editor still open hands its text over first.
    if (QWidget* f = focusWidget(); f && (settingsGrid->isAncestorOf(f) || numberingGrid->isAncestorOf(f)))
        saveButton->setFocus();
    // After focus has moved off the grids the editor has committed, so its text has already been
    // corrected through settingEdited or ruleEdited before the check.
    SettingsTextPlace place;
    QString refusal;
    // A false return means the check failed and was reported under 保存失败！. An empty refusal means
    // every text passed.
    if (!RunReported(this, QStringLiteral("保存失败！"), [&] { refusal = CheckSystemSettingsTexts(*AppDb, m_settings, m_rules, &place); }))
        return;
    if (!refusal.isEmpty()) {
        MsgInfo(this, refusal);
        QTableWidget* grid = place.rule ? numberingGrid : settingsGrid;
        pages->setCurrentWidget(grid);
        // For a rule, field is counted from RMark: a field of 2 selects column 3, the separator.
        grid->setCurrentCell(place.row, place.rule ? RMark + place.field : int(SValue));
        grid->setFocus();
        return;
    }
    try {
        // If the save fails, the dialog stays open with its edits intact; only a successful save
        // reaches accept.
        SaveSystemSettings(*AppDb, m_settings, m_rules);
    } catch (const DbError& e) {
        LogCaughtError(e);
        MsgError(this, ClerkFailureText(QStringLiteral("保存失败！"), e));
        return;
    }
    accept();
}
