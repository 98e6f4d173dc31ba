#include "receipts/ui/receiptentryframe.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/services.h"
#include "core/ui/celleditors.h"
#include "core/ui/columnlimits.h"
#include "core/ui/failure.h"
#include "core/ui/smallui.h"
#include "receipts/printreceipt.h"
#include "receipts/ui/pagedrecordmodel.h"
#include "receipts/ui/receiptprinting.h"
#include "receipts/receiptsave.h"
#include "sms/smsqueue.h"
#include "sms/smssettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {
const QString kCode = QStringLiteral("编号");
const QString kUnit = QStringLiteral("单位");
const QString kRemark = QStringLiteral("备注");
const QString kAmt = QStringLiteral("金额");
// Properties of a cell editor: the cell it edits.
constexpr const char* kCellRow = "entryCellRow";
constexpr const char* kCellCol = "entryCellCol";

// A combo box whose drop-down button opens the frame's lookup grid instead of its own list.
class LookupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        else
            QComboBox::showPopup();
    }
};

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

QComboBox* makeCombo(QWidget* parent, const char* name, bool lookup = false)
{
    QComboBox* c = lookup ? new LookupCombo(parent) : new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLen = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLen > 0)
        e->setMaxLength(maxLen);
    return e;
}

QLabel* label(QWidget* parent, const QString& text, bool red = false)
{
    auto* l = new QLabel(text + QStringLiteral("："), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (red)
        l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

// The header panel's grid: captions in the even columns, each field beside
// its caption; the field columns share the width.
QGridLayout* headerGrid(QWidget* panel)
{
    auto* g = new QGridLayout(panel);
    for (int c = 1; c < 8; c += 2)
        g->setColumnStretch(c, 1);
    return g;
}

// A caption in column 2*col of the header grid, its field beside it over span columns.
QLabel* putField(QGridLayout* g, int row, int col, const QString& caption, QWidget* field, int span = 1, bool red = false)
{
    QLabel* l = label(g->parentWidget(), caption, red);
    g->addWidget(l, row, col * 2);
    g->addWidget(field, row, col * 2 + 1, 1, span);
    return l;
}

void setComboItems(QComboBox* box, const QStringList& items)
{
    const QString keep = box->currentText();
    box->blockSignals(true);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(keep);
    box->blockSignals(false);
}

void setComboText(QComboBox* box, const QString& text)
{
    box->blockSignals(true);
    const int i = box->findText(text, Qt::MatchExactly);
    box->setCurrentIndex(i);
    box->setEditText(text);
    box->blockSignals(false);
}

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

bool isEnter(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

// The combo box whose line edit received an event, else the receiver itself.
QObject* comboOf(QObject* o)
{
    if (auto* le = qobject_cast<QLineEdit*>(o))
        if (auto* box = qobject_cast<QComboBox*>(le->parentWidget()); box && box->lineEdit() == le)
            return box;
    return o;
}

bool isInside(QObject* o, QWidget* w)
{
    for (auto* p = qobject_cast<QWidget*>(o); p; p = p->parentWidget())
        if (p == w)
            return true;
    return false;
}

// Moving on to a field from the keyboard (Enter, a pick, a message about the
// field) enters it as Tab does: with its text selected, so typing replaces it.
void enterField(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
}

}   // namespace

// ------------------------------------------------------------ shared frame

ReceiptEntryFrame::ReceiptEntryFrame(EntryLayout layout, QWidget* parent)
    : QFrame(parent), m_model(*AppDb, layout, &CurrentAccountSettings)
{
    headerPanel = new QWidget(this);
    headerPanel->setObjectName(QStringLiteral("HeaderPanel"));
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("Title"));
    receiptDateEdit = new QDateEdit(headerPanel);
    receiptDateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    receiptDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    receiptDateEdit->setCalendarPopup(true);
    receiptNumberEdit = makeEdit(headerPanel, "Edit1");
    operatorEdit = makeEdit(headerPanel, "EditOP");
    operatorEdit->setReadOnly(true);
    LookupSpec student;
    student.boxParent = headerPanel;
    student.boxName = "BoxCompany";
    student.listName = "CompanyDB";
    student.columns = {{QStringLiteral("学号"), 65}, {QStringLiteral("姓名"), 70}, {QStringLiteral("助记码"), 50},
                       {QStringLiteral("性别"), 40}, {QStringLiteral("班级"), 80}};
    student.fields = kStudentFields;
    student.read = [this](const QString& text, int limit, int offset) { return m_model.LookupStudents(text, limit, offset); };
    student.place = [this] {
        const int w = studentBox->width() > 333 ? studentBox->width() + 1 : 333;
        const QPoint p = studentBox->mapTo(this, QPoint(0, studentBox->height() - 1));
        studentLookup->setGeometry(p.x(), p.y(), w, 120);
    };
    student.pick = [this] { pickStudent(); };
    addLookup(student, studentBox, studentLookup);
    studentBox->lineEdit()->setPlaceholderText(QStringLiteral("可输入学员编号/姓名/助记码进行快速查找"));
    sexBox = makeCombo(headerPanel, "BoxXB");
    sexBox->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    classBox = makeCombo(headerPanel, "BoxXYBJ");
    linkmanEdit = makeEdit(headerPanel, "Edit7", 50);
    phoneEdit = makeEdit(headerPanel, "Edit8", 100);
    addressEdit = makeEdit(headerPanel, "Edit2", 100);
    supervisorBox = makeCombo(headerPanel, "BoxZG");
    accountantBox = makeCombo(headerPanel, "BoxKJ");
    payeeBox = makeCombo(headerPanel, "BoxSKR");
    paymentMethodBox = makeCombo(headerPanel, "BoxSKFS");
    remarkBox = makeCombo(headerPanel, "Edit9");

    buttonPanel = new QWidget(this);
    buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    printStyleLabel = new QLabel(QStringLiteral("打印样式："), buttonPanel);
    printStyleBox = new QComboBox(buttonPanel);
    printStyleBox->setObjectName(QStringLiteral("BoxPrintStyle"));
    refreshListsButton = new QToolButton(buttonPanel);
    refreshListsButton->setObjectName(QStringLiteral("SpeedButton1"));
    refreshListsButton->setText(QStringLiteral("刷新"));
    refreshListsButton->setToolTip(QStringLiteral("刷新加载项"));
    previewAfterSaveCheck = new QCheckBox(QStringLiteral("保存单据后直接打印预览"), buttonPanel);
    previewAfterSaveCheck->setObjectName(QStringLiteral("CheckBox1"));
    previewAfterSaveCheck->setToolTip(QStringLiteral("请在工具->我的设置中默认设置"));
    newReceiptButton = PlainButton(buttonPanel, "BitBtn4", QStringLiteral("新单(&N)"));
    saveButton = PlainButton(buttonPanel, "BitBtn1", QStringLiteral("保存新增(&S)"));
    previewButton = PlainButton(buttonPanel, "BitBtn2", QStringLiteral("打印预览(&O)"));
    cancelButton = PlainButton(buttonPanel, "BitBtn3", QStringLiteral("取消(&C)"));
    cancelButton->hide();
    auto* bl = new QHBoxLayout(buttonPanel);
    bl->addWidget(printStyleLabel);
    bl->addWidget(printStyleBox, 1);
    bl->addWidget(refreshListsButton);
    bl->addWidget(previewAfterSaveCheck);
    bl->addStretch(1);
    bl->addWidget(newReceiptButton);
    bl->addWidget(saveButton);
    bl->addWidget(previewButton);
    bl->addWidget(cancelButton);

    connect(saveButton, &QPushButton::clicked, this, &ReceiptEntryFrame::onSaveClicked);
    connect(previewButton, &QPushButton::clicked, this, &ReceiptEntryFrame::onPreviewClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ReceiptEntryFrame::onCancelClicked);
    connect(newReceiptButton, &QPushButton::clicked, this, &ReceiptEntryFrame::onNewReceiptClicked);
    connect(refreshListsButton, &QToolButton::clicked, this, &ReceiptEntryFrame::onRefreshListsClicked);

    for (QWidget* w : std::initializer_list<QWidget*>{receiptDateEdit, receiptNumberEdit, operatorEdit, studentBox, sexBox, classBox,
                                                      linkmanEdit, phoneEdit, addressEdit, supervisorBox, accountantBox, payeeBox, paymentMethodBox, remarkBox}) {
        w->installEventFilter(this);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->lineEdit()->installEventFilter(this);
    }
    qApp->installEventFilter(this);
    LimitToColumns(this, QStringLiteral("ss_sale"), {{QStringLiteral("BoxXB"), QStringLiteral("sex")}});
}

void ReceiptEntryFrame::placeStudentFields(QGridLayout* g)
{
    putField(g, 1, 0, QStringLiteral("学员姓名"), studentBox, 1, true);
    putField(g, 1, 1, QStringLiteral("性别"), sexBox);
    putField(g, 1, 2, QStringLiteral("学员班级"), classBox);
    putField(g, 1, 3, QStringLiteral("联系人"), linkmanEdit);
    putField(g, 2, 0, QStringLiteral("联系电话"), phoneEdit);
    putField(g, 2, 1, QStringLiteral("地址"), addressEdit);
}

ReceiptEntryFrame::~ReceiptEntryFrame()
{
    qApp->removeEventFilter(this);
}

void ReceiptEntryFrame::chain(std::initializer_list<QWidget*> path)
{
    for (auto it = path.begin(); it + 1 != path.end(); ++it)
        m_chain.insert(*it, *(it + 1));
}

QWidget* ReceiptEntryFrame::saveOrPreview() const
{
    return saveButton->isEnabled() ? static_cast<QWidget*>(saveButton) : static_cast<QWidget*>(previewButton);
}

void ReceiptEntryFrame::showPickLists()
{
    setComboItems(classBox, m_model.lists.classes);
    setComboItems(supervisorBox, m_model.lists.supervisor);
    setComboItems(accountantBox, m_model.lists.accountant);
    setComboItems(payeeBox, m_model.lists.payee);
    setComboItems(paymentMethodBox, m_model.lists.paymentMethod);
    setComboItems(remarkBox, m_model.lists.remarks);
    printStyleBox->clear();
    for (const auto& s : m_model.lists.styles)
        printStyleBox->addItem(s.first, s.second);
    if (printStyleBox->count() > 0)
        printStyleBox->setCurrentIndex(0);
}

void ReceiptEntryFrame::showCurrentOperator()
{
    const QString currentOperator = m_model.operatorName();
    if (m_model.editMode == EditMode::Change || m_model.ReceiptId != 0 || m_model.header.opName == currentOperator)
        return;
    m_model.header.opName = currentOperator;
    operatorEdit->setText(currentOperator);
}

void ReceiptEntryFrame::FillCombos()
{
    m_model.FillCombos();
    showPickLists();
}

void ReceiptEntryFrame::showHeader()
{
    m_syncing = true;
    const ReceiptHeader& h = m_model.header;
    receiptDateEdit->setDate(h.receiptDate.isValid() ? h.receiptDate : Clock::today());
    receiptNumberEdit->setText(h.receiptNumber);
    operatorEdit->setText(h.opName);
    setComboText(studentBox, h.studentName);
    setComboText(sexBox, h.sex);
    setComboText(classBox, h.className);
    linkmanEdit->setText(h.linkman);
    phoneEdit->setText(h.phone);
    addressEdit->setText(h.adr);
    setComboText(supervisorBox, h.supervisor);
    setComboText(accountantBox, h.accountant);
    setComboText(payeeBox, h.payee);
    setComboText(paymentMethodBox, h.paymentMethod);
    setComboText(remarkBox, h.remark);
    m_syncing = false;
}

void ReceiptEntryFrame::readHeader()
{
    ReceiptHeader& h = m_model.header;
    h.receiptDate = receiptDateEdit->date();
    h.receiptNumber = receiptNumberEdit->text();
    h.opName = operatorEdit->text();
    h.studentName = studentBox->currentText();
    h.sex = sexBox->currentText();
    h.className = classBox->currentText();
    h.linkman = linkmanEdit->text();
    h.phone = phoneEdit->text();
    h.adr = addressEdit->text();
    h.supervisor = supervisorBox->currentText();
    h.accountant = accountantBox->currentText();
    h.payee = payeeBox->currentText();
    h.paymentMethod = paymentMethodBox->currentText();
    h.remark = remarkBox->currentText();
    readLayoutPart();
}

bool ReceiptEntryFrame::ResetOrLoadReceipt()
{
    bool ok = true;
    try {
        ok = m_model.ResetOrLoadReceipt();
    } catch (const std::exception& e) {
        ReportFailure(this, e);
        ok = false;
    }
    showHeader();
    showLayoutPart();
    const bool edit = m_model.editMode == EditMode::Change;
    printStyleLabel->setVisible(!edit);
    printStyleBox->setVisible(!edit);
    refreshListsButton->setVisible(!edit);
    previewAfterSaveCheck->setVisible(!edit);
    newReceiptButton->setVisible(!edit);
    previewButton->setVisible(!edit);
    cancelButton->setVisible(edit);
    saveButton->setText(edit ? QStringLiteral("保存修改(&S)") : QStringLiteral("保存新增(&S)"));
    saveButton->setEnabled(m_model.SaveEnabled);
    if (!edit)
        previewAfterSaveCheck->setChecked(m_model.DefaultPrint);
    const bool numberEditable = m_model.settings().receiptNumberEditable;
    receiptNumberEdit->setReadOnly(!numberEditable);
    if (receiptNumberLabel)
        receiptNumberLabel->setStyleSheet(numberEditable ? QString() : QStringLiteral("color: rgb(128,128,128);"));
    applyEditLook(edit);
    return ok;
}

void ReceiptEntryFrame::CopyReceipt(int receiptId)
{
    RunReported(this, [&] { m_model.CopyReceipt(receiptId); });
    showHeader();
    showLayoutPart();
    saveButton->setEnabled(m_model.SaveEnabled);
    FocusStudent();
}

void ReceiptEntryFrame::FocusStudent()
{
    studentBox->setFocus();
    studentBox->lineEdit()->end(false);
}

void ReceiptEntryFrame::ApplyStudentPick(const QSqlRecord& student)
{
    studentLookup->hide();
    if (student.isEmpty()) {
        enterField(sexBox);
        return;
    }
    readHeader();
    RunReported(this, [&] { m_model.ApplyStudentPick(student); });
    showHeader();
    showLayoutPart();
    if (QWidget* next = afterStudentPick())
        enterField(next);
}

void ReceiptEntryFrame::pickStudent()
{
    ApplyStudentPick(rowsOf(studentLookup)->record(studentLookup->currentIndex().row()));
}

void ReceiptEntryFrame::moveLookup(QTableView* grid, int delta)
{
    const int rows = grid->model()->rowCount();
    const int r = qBound(0, grid->currentIndex().row() + delta, rows - 1);
    if (rows > 0)
        grid->selectRow(r);
}

template <typename Pick, typename Otherwise>
bool ReceiptEntryFrame::lookupKey(QEvent* event, QTableView* grid, Pick pick, Otherwise otherwise)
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

void ReceiptEntryFrame::fillLookup(QTableView* lookup, const std::function<QList<QSqlRecord>(int, int)>& read)
{
    // A page that cannot be read is reported and ends the list there.
    rowsOf(lookup)->restart([this, read](int limit, int offset) {
        QList<QSqlRecord> rows;
        if (!RunReported(this, [&] { rows = read(limit, offset); }))
            rows.clear();
        return rows;
    });
    if (lookup->model()->rowCount() > 0)
        lookup->selectRow(0);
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
    auto open = [this, list, read = spec.read, place = spec.place](const QString& text) {
        if (place)
            place();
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

ReceiptEntryFrame::LookupSpec ReceiptEntryFrame::feeItemLookupSpec(QWidget* boxParent, const QList<int>& widths)
{
    LookupSpec spec;
    spec.boxParent = boxParent;
    spec.boxName = "BoxGoods";
    spec.listName = "GoodsDB";
    const QStringList captions{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                               QStringLiteral("单价")};
    for (int i = 0; i < captions.size(); ++i)
        spec.columns.append({captions[i], widths.value(i, 60)});
    spec.fields = kFeeItemFields;
    spec.read = [this](const QString& text, int limit, int offset) { return m_model.LookupFeeItem(text, limit, offset); };
    spec.pick = [this] { pickFeeItem(); };
    return spec;
}

QSqlRecord ReceiptEntryFrame::currentFeeItem() const
{
    return rowsOf(feeItemLookup)->record(feeItemLookup->currentIndex().row());
}

bool ReceiptEntryFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_ready)
        return false;
    if (event->type() == QEvent::WindowActivate && watched == window())
        showCurrentOperator();
    // Alt and a button's letter press that button while the focus is on this receipt, even where a menu
    // of the main window carries the same letter (系统(&S) and 保存新增(&S)): the shortcut is taken
    // over before the menu bar sees it, and the key press that follows clicks the button.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (key->modifiers() == Qt::AltModifier && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z && w
            && isInside(w, this)) {
            const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
            for (QPushButton* b : {newReceiptButton, saveButton, previewButton, cancelButton}) {
                if (b && b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == pressed) {
                    if (event->type() == QEvent::ShortcutOverride)
                        event->accept();
                    else if (!key->isAutoRepeat())
                        b->click();
                    return true;
                }
            }
        }
    }
    // A mouse click outside a lookup grid closes it without picking. The window
    // system hands a click to the top-level window first, which passes it on to
    // the widget under the mouse: only that second delivery says where it lands.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
         || event->type() == QEvent::NonClientAreaMouseButtonPress)
        && watched->isWidgetType()) {
        if (studentLookup->isVisible() && !isInside(watched, studentLookup)
            && !(isInside(watched, studentBox) && studentBox->hasFocus()))
            studentLookup->hide();
        if (feeItemLookup && feeItemBox && feeItemLookup->isVisible() && !isInside(watched, feeItemLookup)
            && !(isInside(watched, feeItemBox) && feeItemBox->hasFocus()))
            feeItemLookup->hide();
        return false;
    }
    // Keys typed into an editable combo box reach its line edit or the box itself.
    watched = comboOf(watched);
    if (watched == studentBox && event->type() == QEvent::KeyPress)
        return lookupKey(event, studentLookup, [this] { pickStudent(); }, [this] { enterField(sexBox); });
    if (isEnter(event)) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The chain ends on a button: Enter there presses it, as a click does.
        if (auto* b = qobject_cast<QPushButton*>(w); b && isInside(b, buttonPanel)) {
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                b->click();
            return true;
        }
        if (w && m_chain.contains(w)) {
            QWidget* next = m_chain.value(w);
            if (next == saveButton && !saveButton->isEnabled())
                next = previewButton;
            if (next)
                enterField(next);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ReceiptEntryFrame::onSaveClicked()
{
    readHeader();
    // A new receipt is saved by whoever is logged in now (开单人 shows it);
    // a changed one keeps the operator who made it.
    if (m_model.editMode == EditMode::New)
        m_model.header.opName = m_model.operatorName();
    const ValidationIssue issue = ValidateReceipt(m_model);
    if (!issue.ok()) {
        MsgInfo(this, issue.message);
        switch (issue.focus) {
        case ValidationIssue::ReceiptNumber: enterField(receiptNumberEdit); break;
        case ValidationIssue::Student: studentBox->setFocus(); break;
        default: focusIssue(issue.focus, issue.col, issue.row); break;
        }
        return;
    }
    const SaveResult r = SaveReceipt(m_model, CurrentSmsSettings());
    if (!r.ok) {
        MsgInfo(this, r.message);
        if (m_model.editMode == EditMode::Change && r.message == ReceiptEntry::MissingReceiptMessage())
            window()->close();
        return;
    }
    if (m_model.editMode == EditMode::Change) {
        window()->close();
        return;
    }
    showHeader();
    showLayoutPart();
    saveButton->setEnabled(false);
    if (previewAfterSaveCheck->isChecked() && printStyleBox->count() > 0)
        onPreviewClicked();
}

void ReceiptEntryFrame::onPreviewClicked()
{
    if (m_model.ReceiptId == 0) {
        MsgInfo(this, QStringLiteral("请先保存新增后再打印预览！"));
        return;
    }
    bool printed = true;   // without a print style nothing is printed, and the notice still goes
    if (printStyleBox->count() > 0) {
        RunReported(this, [&] {
            printed = PrintReceipt(ReceiptPrintAction::Print, m_model.ReceiptId, m_model.SavedReceiptNumber,
                                   printStyleBox->currentData().toInt(), 1, this);
        });
    }
    const SmsSettings sms = CurrentSmsSettings();
    if (printed && sms.sendType == 2 && AppDb)
        QueueReceiptSms(*AppDb, sms, m_model.ReceiptId, m_model.SavedReceiptNumber);
}

void ReceiptEntryFrame::onNewReceiptClicked()
{
    ResetOrLoadReceipt();
    FocusStudent();
}

void ReceiptEntryFrame::onCancelClicked() { window()->close(); }

void ReceiptEntryFrame::onRefreshListsClicked()
{
    readHeader();
    FillCombos();
    showHeader();
}

// ------------------------------------------------------------ grid layout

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
    titleLabel->setText(QStringLiteral("单据录入"));
    QFont tf = titleLabel->font();
    tf.setPointSize(16);
    tf.setBold(true);
    titleLabel->setFont(tf);

    QGridLayout* g = headerGrid(headerPanel);
    g->setContentsMargins(4, 4, 4, 4);
    auto put = [g](auto&&... args) { return putField(g, args...); };
    g->addWidget(titleLabel, 0, 0, 1, 2);
    put(0, 1, QStringLiteral("开单日期"), receiptDateEdit);
    receiptNumberLabel = put(0, 2, QStringLiteral("单据编号"), receiptNumberEdit);
    put(0, 3, QStringLiteral("开单人"), operatorEdit);
    placeStudentFields(g);
    put(2, 2, QStringLiteral("主管"), supervisorBox);
    put(2, 3, QStringLiteral("会计"), accountantBox);
    put(3, 0, QStringLiteral("收款人"), payeeBox);
    put(3, 1, QStringLiteral("收款方式"), paymentMethodBox);
    put(3, 2, QStringLiteral("备注"), remarkBox);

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
    // The row's amount and the totals follow each keystroke in a cell editor.
    // The cell being typed in is left alone: setting its text would move the
    // caret. Closed without taking the text (Esc), the cell's old value is
    // the line's again.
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
    lineGrid->installEventFilter(this);

    LookupSpec feeItem = feeItemLookupSpec(lineGrid->viewport(), {80, 100, 80, 40, 60});
    feeItem.typed = [this](const QString& text) {
        m_model.grid.setCellBy(kCode, m_model.CurrentRow, text);
        showRow(m_model.CurrentRow);
    };
    addLookup(feeItem, feeItemBox, feeItemLookup);   // placed with the cell editors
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
    bg->addWidget(label(bottom, QStringLiteral("总金额"), true));
    bg->addWidget(totalAmountEdit, 1);
    bg->addWidget(label(bottom, QStringLiteral("大写金额")));
    bg->addWidget(capitalAmountEdit, 2);
    barcodeEdit->installEventFilter(this);
    totalAmountEdit->installEventFilter(this);
    capitalAmountEdit->installEventFilter(this);

    auto* v = new QVBoxLayout(this);
    v->addWidget(headerPanel);
    v->addWidget(lineGrid, 1);
    v->addWidget(bottom);
    v->addWidget(buttonPanel);

    chain({receiptDateEdit, receiptNumberEdit, operatorEdit, studentBox});
    chain({sexBox, classBox, linkmanEdit, phoneEdit, addressEdit, supervisorBox, accountantBox, payeeBox, paymentMethodBox, remarkBox});
    chain({totalAmountEdit, capitalAmountEdit, saveButton});
    m_ready = true;
}

QWidget* ReceiptGridFrame::afterStudentPick() { return supervisorBox; }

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

void ReceiptGridFrame::showGrid()
{
    m_syncing = true;
    const EntryGrid& g = m_model.grid;
    lineGrid->clear();
    lineGrid->setColumnCount(EntryGrid::ColCount);
    lineGrid->setRowCount(g.rowCount() - 1);
    QStringList heads;
    for (int c = 0; c < EntryGrid::ColCount; ++c)
        heads << g.caption(c);
    lineGrid->setHorizontalHeaderLabels(heads);
    for (int c = 0; c < EntryGrid::ColCount; ++c) {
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
    const int codeCol = g.columnByCaption(kCode), unitCol = g.columnByCaption(kUnit), remCol = g.columnByCaption(kRemark);
    for (int c = 0; c < EntryGrid::ColCount; ++c) {
        QTableWidgetItem* it = lineGrid->item(row - 1, c);
        if (!it) {
            it = new QTableWidgetItem;
            lineGrid->setItem(row - 1, c, it);
        }
        if (c != skipCol)
            it->setText(c == 0 ? QString::number(row) : g.cell(c, row));
        if (c == 0 || c == codeCol || c == unitCol || c == remCol) {
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            if (c == 0) {
                // The row numbers are fixed: Tab and clicks pass them by, and
                // they keep the plain text colour of an enabled cell.
                it->setFlags(Qt::NoItemFlags);
                it->setTextAlignment(Qt::AlignCenter);
                it->setBackground(palette().button());
                it->setForeground(palette().windowText());
            }
        }
    }
    m_syncing = was;
}

void ReceiptGridFrame::showTotals()
{
    m_model.header.total = m_model.grid.totalText();
    m_model.header.capital = m_model.grid.capitalText();
    totalAmountEdit->setText(m_model.header.total);
    capitalAmountEdit->setText(m_model.header.capital);
}

void ReceiptGridFrame::showLayoutPart()
{
    barcodeEdit->clear();
    showGrid();
    if (lineGrid->rowCount() > 0) {
        m_syncing = true;
        lineGrid->setCurrentCell(m_model.CurrentRow - 1, m_model.CurrentCol);
        m_syncing = false;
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
    if (place(feeItemBox, kCode)) {
        const QPoint cellTop = lineGrid->viewport()->mapTo(this, rect.topLeft());
        const int below = lineGrid->viewport()->height() - rect.y();
        const int y = below <= 120 ? cellTop.y() - 120 : cellTop.y() + 22;
        feeItemLookup->setGeometry(cellTop.x(), y, 385, 120);
    }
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
    RunReported(this, [&] { m_model.ApplyFeeItemPick(currentFeeItem()); });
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
        ReportFailure(this, e);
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

void ReceiptGridFrame::focusIssue(int focus, int col, int row)
{
    if (focus == ValidationIssue::Cell)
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
        ClickCell(1, m_model.CurrentRow);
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

// ------------------------------------------------------------ one-item layout

OneItemReceiptFrame::OneItemReceiptFrame(QWidget* parent)
    : ReceiptEntryFrame(EntryLayout::OneItem, parent)
{
    setObjectName(QStringLiteral("OneItemFrame"));
    setFixedSize(852, 532);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("TFrame_SS_Sale_HideDetail1 { background: white; }"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    titleLabel->setText(QStringLiteral("收款收据"));
    QFont tf(QStringLiteral("楷体"));
    tf.setPixelSize(35);
    tf.setBold(true);
    titleLabel->setFont(tf);
    titleLabel->setAlignment(Qt::AlignCenter);

    LookupSpec feeItem = feeItemLookupSpec(headerPanel, {100, 380, 100, 40, 100});
    feeItem.place = [this] {
        const QPoint p = feeItemBox->mapTo(this, QPoint(0, feeItemBox->height() - 1));
        feeItemLookup->setGeometry(p.x(), p.y(), feeItemBox->width() + 1, 140);
    };
    feeItem.typed = [this](const QString& text) { m_model.feeItemName = text; };   // a name typed without a pick is the receipt's item
    addLookup(feeItem, feeItemBox, feeItemLookup);
    feeItemBox->lineEdit()->setPlaceholderText(QStringLiteral("可输入项目编号/名称/助记码进行快速查找"));
    feeItemBox->setStyleSheet(QStringLiteral("color: red;"));
    totalAmountEdit = makeEdit(headerPanel, "Edit4");
    totalAmountEdit->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    connect(totalAmountEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_syncing)
            return;
        m_model.SetOneItemTotal(t);
        capitalAmountEdit->setText(m_model.header.capital);
    });
    totalAmountEdit->installEventFilter(this);
    capitalAmountEdit = makeEdit(headerPanel, "Edit10");
    capitalAmountEdit->setReadOnly(true);
    QFont cf(QStringLiteral("楷体"));
    cf.setPixelSize(15);
    cf.setBold(true);
    capitalAmountEdit->setFont(cf);
    capitalAmountEdit->installEventFilter(this);

    QGridLayout* g = headerGrid(headerPanel);
    auto put = [g](auto&&... args) { return putField(g, args...); };
    put(0, 2, QStringLiteral("开单日期"), receiptDateEdit);
    receiptNumberLabel = put(0, 3, QStringLiteral("单据编号"), receiptNumberEdit);
    placeStudentFields(g);
    put(2, 2, QStringLiteral("收款方式"), paymentMethodBox);
    put(2, 3, QStringLiteral("备注"), remarkBox);
    put(3, 0, QStringLiteral("收费项目"), feeItemBox, 7, true);
    put(4, 0, QStringLiteral("总金额"), totalAmountEdit, 1, true);
    put(4, 1, QStringLiteral("大写金额"), capitalAmountEdit, 5);
    put(5, 0, QStringLiteral("开单人"), operatorEdit);
    put(5, 1, QStringLiteral("主管"), supervisorBox);
    put(5, 2, QStringLiteral("会计"), accountantBox);
    put(5, 3, QStringLiteral("收款人"), payeeBox);

    auto* copies = new QLabel(this);
    copies->setObjectName(QStringLiteral("CopiesLabel"));
    QFont sf(QStringLiteral("宋体"));
    sf.setPixelSize(13);
    copies->setFont(sf);
    copies->setStyleSheet(QStringLiteral("color: grey;"));
    QStringList chars;
    for (const QString& part : {QStringLiteral("①存根︵白︶"), QStringLiteral("②客户︵红︶"), QStringLiteral("③财务︵黄︶")}) {
        if (!chars.isEmpty())
            chars << QString();
        for (QChar c : part)
            chars << QString(c);
    }
    copies->setText(chars.join(QLatin1Char('\n')));

    auto* h = new QHBoxLayout;
    auto* v = new QVBoxLayout;
    v->addWidget(titleLabel);
    v->addWidget(headerPanel);
    v->addStretch(1);
    h->addLayout(v, 1);
    h->addWidget(copies);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(h, 1);
    outer->addWidget(buttonPanel);

    chain({receiptDateEdit, receiptNumberEdit, studentBox});
    chain({sexBox, classBox, linkmanEdit, phoneEdit, addressEdit, paymentMethodBox, remarkBox});
    chain({operatorEdit, supervisorBox, accountantBox, payeeBox, saveButton});
    chain({totalAmountEdit, capitalAmountEdit, supervisorBox});
    m_ready = true;
}

QWidget* OneItemReceiptFrame::afterStudentPick() { return paymentMethodBox; }

void OneItemReceiptFrame::applyEditLook(bool) {}

void OneItemReceiptFrame::showLayoutPart()
{
    m_syncing = true;
    feeItemBox->setEditText(m_model.feeItemName);
    totalAmountEdit->setText(m_model.header.total);
    capitalAmountEdit->setText(m_model.header.capital);
    m_syncing = false;
}

void OneItemReceiptFrame::readLayoutPart()
{
    m_model.feeItemName = feeItemBox->currentText();
    m_model.header.total = totalAmountEdit->text();
    m_model.header.capital = capitalAmountEdit->text();
}

void OneItemReceiptFrame::pickFeeItem()
{
    RunReported(this, [&] { m_model.ApplyFeeItemPick(currentFeeItem()); });
    showLayoutPart();
    feeItemLookup->hide();
    enterField(totalAmountEdit);
}

void OneItemReceiptFrame::focusIssue(int focus, int, int)
{
    if (focus == ValidationIssue::FeeItems)
        feeItemBox->setFocus();
}

bool OneItemReceiptFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_ready)
        return false;
    if (comboOf(watched) == feeItemBox && event->type() == QEvent::KeyPress
        && lookupKey(event, feeItemLookup, [this] { pickFeeItem(); }, [this] { enterField(totalAmountEdit); }))
        return true;
    if (watched == totalAmountEdit && event->type() == QEvent::FocusOut) {
        m_model.header.total = totalAmountEdit->text();
        m_model.LeaveOneItemTotal();
        showLayoutPart();
    }
    return ReceiptEntryFrame::eventFilter(watched, event);
}
