#include "receipts/ui/receiptentryframe.h"

#include "core/feeitemstore.h"
#include "core/studentstore.h"
#include "core/ui/failure.h"
#include "core/ui/smallui.h"
#include "receipts/ui/entrywidgets.h"
#include "receipts/ui/pagedrecordmodel.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

using namespace entryui;

namespace {

// Closes a box's lookup list as a drop-down list closes: Esc closes it without
// picking and goes no further (the window around would close on it), and the
// keyboard leaving the box for another field closes it too. A message box or
// another window taking the keyboard for a while leaves it open.
class LookupCloser : public QObject {
public:
    LookupCloser(QComboBox* box, QTableView* list) : QObject(box), m_list(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !m_list->isVisible())
                return false;
            // The key is the list's: taken before any shortcut, then closing the list.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                m_list->hide();
            return true;
        case QEvent::FocusOut: {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
                m_list->hide();
            return false;
        }
        default: return false;
        }
    }

private:
    QTableView* m_list;
};

// A hidden lookup list over a paged model: one column per field, captioned
// and sized as given.
QTableView* makeLookup(QWidget* parent, const char* name, const QList<QPair<QString, int>>& cols, const QStringList& fields)
{
    auto* t = new QTableView(parent);
    t->setObjectName(QLatin1String(name));
    QStringList heads;
    for (const auto& c : cols)
        heads << c.first;
    t->setModel(new PagedRecordModel(heads, fields, ReceiptEntry::kLookupPage, t));
    for (int i = 0; i < cols.size(); ++i)
        t->setColumnWidth(i, cols[i].second);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setAlternatingRowColors(true);
    t->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: palette(tooltip-base); }"
                                    "QTableView::item:selected { background: #00ffff; color: palette(window-text); }"));
    t->setFocusPolicy(Qt::NoFocus);
    t->hide();
    return t;
}

PagedRecordModel* rowsOf(QTableView* t) { return static_cast<PagedRecordModel*>(t->model()); }

const QStringList kStudentFields{QStringLiteral("tablecode"), QStringLiteral("name"), QStringLiteral("namecode"),
                                 QStringLiteral("sex"), QStringLiteral("stuclass_name")};
const QStringList kFeeItemFields{QStringLiteral("tablecode"), QStringLiteral("name"), QStringLiteral("goodsmodal"),
                               QStringLiteral("unit_name"), QStringLiteral("price")};

}   // namespace

ReceiptEntryFrame::LookupSpec ReceiptEntryFrame::studentLookupSpec()
{
    LookupSpec student;
    student.boxParent = headerPanel;
    student.boxName = "BoxCompany";
    student.listName = "CompanyDB";
    using S = StudentColumn;
    const auto& fields = StudentStore::Columns();
    student.columns = {{fields.caption(S::Code), 65}, {fields.caption(S::Name), 70}, {fields.caption(S::NameCode), 50},
                       {fields.caption(S::Sex), 40}, {fields.caption(S::Class), 80}};
    student.fields = kStudentFields;
    student.read = [this](const QString& text, int limit, int offset) { return m_model.LookupStudents(text, limit, offset); };
    student.pick = [this] { pickStudent(); };
    return student;
}

ReceiptEntryFrame::LookupSpec ReceiptEntryFrame::feeItemLookupSpec(QWidget* boxParent, const QList<int>& widths)
{
    LookupSpec spec;
    spec.boxParent = boxParent;
    spec.boxName = "BoxGoods";
    spec.listName = "GoodsDB";
    using F = FeeItemColumn;
    const auto& item = FeeItemStore::Columns();
    const QStringList captions{item.caption(F::Code), item.caption(F::Name), item.caption(F::Model), item.caption(F::Unit),
                               item.caption(F::Price)};
    for (int i = 0; i < captions.size(); ++i)
        spec.columns.append({captions[i], widths.value(i, 60)});
    spec.fields = kFeeItemFields;
    spec.read = [this](const QString& text, int limit, int offset) { return m_model.LookupFeeItem(text, limit, offset); };
    spec.pick = [this] { pickFeeItem(); };
    return spec;
}

void ReceiptEntryFrame::addLookup(const LookupSpec& spec, QComboBox*& boxOut, QTableView*& listOut)
{
    auto* box = static_cast<LookupCombo*>(makeCombo(spec.boxParent, spec.boxName, true));
    QTableView* list = makeLookup(this, spec.listName, spec.columns, spec.fields);
    boxOut = box;
    listOut = list;
    // A click on the lookup (a row, its scroll bar) keeps the keyboard in the
    // box typed in: without this the click would hand the focus to the nearest
    // focusable window around the frame and count as leaving the box.
    list->setFocusPolicy(Qt::ClickFocus);
    list->setFocusProxy(box);
    connect(list, &QAbstractItemView::clicked, this, [list, pick = spec.pick](const QModelIndex& index) {
        list->selectRow(index.row());
        pick();
    });
    auto open = [this, box, list, read = spec.read](const QString& text) {
        placeLookup(list, box);
        fillLookup(list, [read, text](int limit, int offset) { return read(text, limit, offset); });
        list->show();
        list->raise();
    };
    box->onDropDown = [box, list, open] {
        if (list->isVisible())
            list->hide();
        else
            open(box->currentText());
        box->lineEdit()->end(false);
    };
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, open, typed = spec.typed](const QString& text) {
        if (m_syncing)
            return;
        if (typed)
            typed(text);
        open(text);
    });
    box->lineEdit()->installEventFilter(this);
    // On the box, which has the keyboard (its line edit is handed the keys it takes).
    box->installEventFilter(new LookupCloser(box, list));
}

void ReceiptEntryFrame::fillLookup(QTableView* lookup, const std::function<QList<QSqlRecord>(int, int)>& read)
{
    // A page that cannot be read is reported and ends the list there.
    rowsOf(lookup)->restart([this, read](int limit, int offset) {
        QList<QSqlRecord> rows;
        if (!RunReported(this, QStringLiteral("读取列表失败！"), [&] { rows = read(limit, offset); }))
            rows.clear();
        return rows;
    });
    if (lookup->model()->rowCount() > 0)
        lookup->selectRow(0);
}

void ReceiptEntryFrame::moveLookup(QTableView* grid, int delta)
{
    const int rows = grid->model()->rowCount();
    const int r = qBound(0, grid->currentIndex().row() + delta, rows - 1);
    if (rows > 0)
        grid->selectRow(r);
}

bool ReceiptEntryFrame::lookupKey(QEvent* event, QTableView* grid, const std::function<void()>& pick,
                                  const std::function<void()>& otherwise)
{
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (grid->isVisible() && (k == Qt::Key_Down || k == Qt::Key_Up)) {
        moveLookup(grid, k == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (isEnter(event)) {
        if (grid->isVisible())
            pick();
        else
            otherwise();
        return true;
    }
    return false;
}

void ReceiptEntryFrame::placeLookup(QTableView* list, QWidget* box)
{
    const QRect field(box->mapTo(this, QPoint(0, 0)), box->size());
    list->setGeometry(LookupListPlace(LookupListSize(list), field, rect()));
}

void ReceiptEntryFrame::pickStudent()
{
    ApplyStudentPick(rowsOf(studentLookup)->record(studentLookup->currentIndex().row()));
}

QSqlRecord ReceiptEntryFrame::currentFeeItem() const
{
    return rowsOf(feeItemLookup)->record(feeItemLookup->currentIndex().row());
}
