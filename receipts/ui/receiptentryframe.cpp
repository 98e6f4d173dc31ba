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

ReceiptEntryFrame::ReceiptEntryFrame(ReceiptEntry::Layout layout, QWidget* parent)
    : QFrame(parent), m_model(*ShareDM1, layout, CurrentAccountSettings(), CurrentOperatorName)
{
    HeaderPanel = new QWidget(this);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("Title"));
    DateTimePicker1 = new QDateEdit(HeaderPanel);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setCalendarPopup(true);
    Edit1 = makeEdit(HeaderPanel, "Edit1");
    EditOP = makeEdit(HeaderPanel, "EditOP");
    EditOP->setReadOnly(true);
    BoxStudent = makeCombo(HeaderPanel, "BoxCompany", true);
    BoxStudent->lineEdit()->setPlaceholderText(QStringLiteral("可输入学员编号/姓名/助记码进行快速查找"));
    static_cast<LookupCombo*>(BoxStudent)->onDropDown = [this] { BoxStudentDropDown(); };
    BoxXB = makeCombo(HeaderPanel, "BoxXB");
    BoxXB->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    BoxXYBJ = makeCombo(HeaderPanel, "BoxXYBJ");
    Edit7 = makeEdit(HeaderPanel, "Edit7", 50);
    Edit8 = makeEdit(HeaderPanel, "Edit8", 100);
    Edit2 = makeEdit(HeaderPanel, "Edit2", 100);
    BoxZG = makeCombo(HeaderPanel, "BoxZG");
    BoxKJ = makeCombo(HeaderPanel, "BoxKJ");
    BoxSKR = makeCombo(HeaderPanel, "BoxSKR");
    BoxSKFS = makeCombo(HeaderPanel, "BoxSKFS");
    Edit9 = makeCombo(HeaderPanel, "Edit9");

    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    LabelPrintStyle = new QLabel(QStringLiteral("打印样式："), ButtonPanel);
    BoxPrintStyle = new QComboBox(ButtonPanel);
    BoxPrintStyle->setObjectName(QStringLiteral("BoxPrintStyle"));
    SpeedButton1 = new QToolButton(ButtonPanel);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("刷新"));
    SpeedButton1->setToolTip(QStringLiteral("刷新加载项"));
    CheckBox1 = new QCheckBox(QStringLiteral("保存单据后直接打印预览"), ButtonPanel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("请在工具->我的设置中默认设置"));
    BitBtn4 = PlainButton(ButtonPanel, "BitBtn4", QStringLiteral("新单(&N)"));
    BitBtn1 = PlainButton(ButtonPanel, "BitBtn1", QStringLiteral("保存新增(&S)"));
    BitBtn2 = PlainButton(ButtonPanel, "BitBtn2", QStringLiteral("打印预览(&O)"));
    BitBtn3 = PlainButton(ButtonPanel, "BitBtn3", QStringLiteral("取消(&C)"));
    BitBtn3->hide();
    auto* bl = new QHBoxLayout(ButtonPanel);
    bl->addWidget(LabelPrintStyle);
    bl->addWidget(BoxPrintStyle, 1);
    bl->addWidget(SpeedButton1);
    bl->addWidget(CheckBox1);
    bl->addStretch(1);
    bl->addWidget(BitBtn4);
    bl->addWidget(BitBtn1);
    bl->addWidget(BitBtn2);
    bl->addWidget(BitBtn3);

    StudentDB = addLookup("CompanyDB", BoxStudent,
                          {{QStringLiteral("学号"), 65}, {QStringLiteral("姓名"), 70}, {QStringLiteral("助记码"), 50},
                           {QStringLiteral("性别"), 40}, {QStringLiteral("班级"), 80}},
                          kStudentFields, [this] { pickStudent(); });

    connect(BitBtn1, &QPushButton::clicked, this, &ReceiptEntryFrame::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &ReceiptEntryFrame::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &ReceiptEntryFrame::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &ReceiptEntryFrame::BitBtn4Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &ReceiptEntryFrame::SpeedButton1Click);
    connect(BoxStudent->lineEdit(), &QLineEdit::textEdited, this, &ReceiptEntryFrame::BoxStudentChange);

    for (QWidget* w : std::initializer_list<QWidget*>{DateTimePicker1, Edit1, EditOP, BoxStudent, BoxXB, BoxXYBJ,
                                                      Edit7, Edit8, Edit2, BoxZG, BoxKJ, BoxSKR, BoxSKFS, Edit9}) {
        w->installEventFilter(this);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->lineEdit()->installEventFilter(this);
    }
    qApp->installEventFilter(this);
    LimitToColumns(this, QStringLiteral("ss_sale"), {{QStringLiteral("BoxXB"), QStringLiteral("sex")}});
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
    return BitBtn1->isEnabled() ? static_cast<QWidget*>(BitBtn1) : static_cast<QWidget*>(BitBtn2);
}

void ReceiptEntryFrame::showPickLists()
{
    setComboItems(BoxXYBJ, m_model.lists.classes);
    setComboItems(BoxZG, m_model.lists.zg);
    setComboItems(BoxKJ, m_model.lists.kj);
    setComboItems(BoxSKR, m_model.lists.skr);
    setComboItems(BoxSKFS, m_model.lists.skfs);
    setComboItems(Edit9, m_model.lists.remarks);
    BoxPrintStyle->clear();
    for (const auto& s : m_model.lists.styles)
        BoxPrintStyle->addItem(s.first, s.second);
    if (BoxPrintStyle->count() > 0)
        BoxPrintStyle->setCurrentIndex(0);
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
    DateTimePicker1->setDate(h.receiptDate.isValid() ? h.receiptDate : Clock::today());
    Edit1->setText(h.receiptNumber);
    EditOP->setText(h.opName);
    setComboText(BoxStudent, h.studentName);
    setComboText(BoxXB, h.sex);
    setComboText(BoxXYBJ, h.className);
    Edit7->setText(h.linkman);
    Edit8->setText(h.phone);
    Edit2->setText(h.adr);
    setComboText(BoxZG, h.zg);
    setComboText(BoxKJ, h.kj);
    setComboText(BoxSKR, h.skr);
    setComboText(BoxSKFS, h.skfs);
    setComboText(Edit9, h.remark);
    m_syncing = false;
}

void ReceiptEntryFrame::readHeader()
{
    ReceiptHeader& h = m_model.header;
    h.receiptDate = DateTimePicker1->date();
    h.receiptNumber = Edit1->text();
    h.opName = EditOP->text();
    h.studentName = BoxStudent->currentText();
    h.sex = BoxXB->currentText();
    h.className = BoxXYBJ->currentText();
    h.linkman = Edit7->text();
    h.phone = Edit8->text();
    h.adr = Edit2->text();
    h.zg = BoxZG->currentText();
    h.kj = BoxKJ->currentText();
    h.skr = BoxSKR->currentText();
    h.skfs = BoxSKFS->currentText();
    h.remark = Edit9->currentText();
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
    const bool edit = m_model.EditMode != 0;
    LabelPrintStyle->setVisible(!edit);
    BoxPrintStyle->setVisible(!edit);
    SpeedButton1->setVisible(!edit);
    CheckBox1->setVisible(!edit);
    BitBtn4->setVisible(!edit);
    BitBtn2->setVisible(!edit);
    BitBtn3->setVisible(edit);
    BitBtn1->setText(edit ? QStringLiteral("保存修改(&S)") : QStringLiteral("保存新增(&S)"));
    BitBtn1->setEnabled(m_model.SaveEnabled);
    if (!edit)
        CheckBox1->setChecked(m_model.DefaultPrint);
    Edit1->setReadOnly(!ReceiptNumberEditable);
    if (LabelReceiptNumber)
        LabelReceiptNumber->setStyleSheet(ReceiptNumberEditable ? QString() : QStringLiteral("color: rgb(128,128,128);"));
    applyEditLook(edit);
    return ok;
}

void ReceiptEntryFrame::CopyReceipt(int receiptId)
{
    RunReported(this, [&] { m_model.CopyReceipt(receiptId); });
    showHeader();
    showLayoutPart();
    BitBtn1->setEnabled(m_model.SaveEnabled);
    FocusStudent();
}

void ReceiptEntryFrame::FocusStudent()
{
    BoxStudent->setFocus();
    BoxStudent->lineEdit()->end(false);
}

void ReceiptEntryFrame::ApplyStudentPick(const QSqlRecord& student)
{
    StudentDB->hide();
    if (student.isEmpty()) {
        enterField(BoxXB);
        return;
    }
    readHeader();
    RunReported(this, [&] { m_model.ApplyStudentPick(student); });
    showHeader();
    showLayoutPart();
    if (QWidget* next = afterStudentPick())
        enterField(next);
}

void ReceiptEntryFrame::placeStudentLookup()
{
    const int w = BoxStudent->width() > 333 ? BoxStudent->width() + 1 : 333;
    const QPoint p = BoxStudent->mapTo(this, QPoint(0, BoxStudent->height() - 1));
    StudentDB->setGeometry(p.x(), p.y(), w, 120);
    StudentDB->raise();
}

void ReceiptEntryFrame::runStudentLookup()
{
    const QString text = BoxStudent->currentText();
    fillLookup(StudentDB, [this, text](int limit, int offset) { return m_model.LookupStudents(text, limit, offset); });
}

void ReceiptEntryFrame::BoxStudentChange(const QString&)
{
    if (m_syncing)
        return;
    placeStudentLookup();
    StudentDB->show();
    runStudentLookup();
}

void ReceiptEntryFrame::BoxStudentDropDown()
{
    if (StudentDB->isVisible()) {
        StudentDB->hide();
    } else {
        placeStudentLookup();
        runStudentLookup();
        StudentDB->show();
    }
    BoxStudent->lineEdit()->end(false);
}

void ReceiptEntryFrame::pickStudent()
{
    ApplyStudentPick(rowsOf(StudentDB)->record(StudentDB->currentIndex().row()));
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

void ReceiptEntryFrame::fillFeeItemLookup(const QString& text)
{
    fillLookup(FeeItemDB, [this, text](int limit, int offset) { return m_model.LookupFeeItem(text, limit, offset); });
}

void ReceiptEntryFrame::fillLookup(QTableView* lookup, std::function<QList<QSqlRecord>(int, int)> read)
{
    // A page that cannot be read is reported and ends the list there.
    rowsOf(lookup)->restart([this, read = std::move(read)](int limit, int offset) {
        QList<QSqlRecord> rows;
        if (!RunReported(this, [&] { rows = read(limit, offset); }))
            rows.clear();
        return rows;
    });
    if (lookup->model()->rowCount() > 0)
        lookup->selectRow(0);
}

QTableView* ReceiptEntryFrame::addLookup(const char* name, QWidget* box, const QList<QPair<QString, int>>& columns,
                                         const QStringList& fields, std::function<void()> pick)
{
    QTableView* t = makeLookup(this, name, columns, fields);
    // A click on the lookup (a row, its scroll bar) keeps the keyboard in the
    // box typed in: without this the click would hand the focus to the nearest
    // focusable window around the frame and count as leaving the box.
    t->setFocusPolicy(Qt::ClickFocus);
    t->setFocusProxy(box);
    connect(t, &QAbstractItemView::clicked, this, [t, pick = std::move(pick)](const QModelIndex& index) {
        t->selectRow(index.row());
        pick();
    });
    return t;
}

QSqlRecord ReceiptEntryFrame::currentFeeItem() const
{
    return rowsOf(FeeItemDB)->record(FeeItemDB->currentIndex().row());
}

bool ReceiptEntryFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_ready)
        return false;
    // Alt and a button's letter press that button while the focus is on this receipt, even where a menu
    // of the main window carries the same letter (系统(&S) and 保存新增(&S)): the shortcut is taken
    // over before the menu bar sees it, and the key press that follows clicks the button.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (key->modifiers() == Qt::AltModifier && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z && w
            && isInside(w, this)) {
            const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
            for (QPushButton* b : {BitBtn4, BitBtn1, BitBtn2, BitBtn3}) {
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
        if (StudentDB->isVisible() && !isInside(watched, StudentDB)
            && !(isInside(watched, BoxStudent) && BoxStudent->hasFocus()))
            StudentDB->hide();
        if (FeeItemDB && BoxFeeItem && FeeItemDB->isVisible() && !isInside(watched, FeeItemDB)
            && !(isInside(watched, BoxFeeItem) && BoxFeeItem->hasFocus()))
            FeeItemDB->hide();
        return false;
    }
    // Keys typed into an editable combo box reach its line edit or the box itself.
    watched = comboOf(watched);
    if (watched == BoxStudent && event->type() == QEvent::KeyPress)
        return lookupKey(event, StudentDB, [this] { pickStudent(); }, [this] { enterField(BoxXB); });
    if (isEnter(event)) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The chain ends on a button: Enter there presses it, as a click does.
        if (auto* b = qobject_cast<QPushButton*>(w); b && isInside(b, ButtonPanel)) {
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                b->click();
            return true;
        }
        if (w && m_chain.contains(w)) {
            QWidget* next = m_chain.value(w);
            if (next == BitBtn1 && !BitBtn1->isEnabled())
                next = BitBtn2;
            if (next)
                enterField(next);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ReceiptEntryFrame::BitBtn1Click()
{
    readHeader();
    const ValidationIssue issue = ValidateReceipt(m_model);
    if (!issue.ok()) {
        MsgInfo(this, issue.message);
        switch (issue.focus) {
        case ValidationIssue::ReceiptNumber: enterField(Edit1); break;
        case ValidationIssue::Student: BoxStudent->setFocus(); break;
        default: focusIssue(issue.focus, issue.col, issue.row); break;
        }
        return;
    }
    const SaveResult r = SaveReceipt(m_model, CurrentSmsSettings());
    if (!r.ok) {
        MsgInfo(this, r.message);
        if (m_model.EditMode != 0 && r.message == ReceiptEntry::MissingReceiptMessage())
            window()->close();
        return;
    }
    if (m_model.EditMode != 0) {
        window()->close();
        return;
    }
    showHeader();
    showLayoutPart();
    BitBtn1->setEnabled(false);
    if (CheckBox1->isChecked() && BoxPrintStyle->count() > 0)
        BitBtn2Click();
}

void ReceiptEntryFrame::BitBtn2Click()
{
    if (m_model.ReceiptId == 0) {
        MsgInfo(this, QStringLiteral("请先保存新增后再打印预览！"));
        return;
    }
    if (BoxPrintStyle->count() > 0) {
        RunReported(this, [&] {
            PrintReceipt(false, m_model.ReceiptId, m_model.SavedReceiptNumber, BoxPrintStyle->currentData().toInt(), 1, this);
        });
    }
    if (SmsSendType == 2 && ShareDM1)
        QueueReceiptSms(*ShareDM1, CurrentSmsSettings(), m_model.ReceiptId, m_model.SavedReceiptNumber);
}

void ReceiptEntryFrame::BitBtn4Click()
{
    ResetOrLoadReceipt();
    FocusStudent();
}

void ReceiptEntryFrame::BitBtn3Click() { window()->close(); }

void ReceiptEntryFrame::SpeedButton1Click()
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
    : ReceiptEntryFrame(ReceiptEntry::GridLayout, parent)
{
    setObjectName(QStringLiteral("GridFrame"));
    setMinimumSize(835, 500);
    Title->setText(QStringLiteral("单据录入"));
    QFont tf = Title->font();
    tf.setPointSize(16);
    tf.setBold(true);
    Title->setFont(tf);

    auto* g = new QGridLayout(HeaderPanel);
    g->setContentsMargins(4, 4, 4, 4);
    auto put = [&](int row, int col, const QString& cap, QWidget* w, bool red = false) {
        QLabel* l = label(HeaderPanel, cap, red);
        g->addWidget(l, row, col * 2);
        g->addWidget(w, row, col * 2 + 1);
        return l;
    };
    g->addWidget(Title, 0, 0, 1, 2);
    put(0, 1, QStringLiteral("开单日期"), DateTimePicker1);
    LabelReceiptNumber = put(0, 2, QStringLiteral("单据编号"), Edit1);
    put(0, 3, QStringLiteral("开单人"), EditOP);
    put(1, 0, QStringLiteral("学员姓名"), BoxStudent, true);
    put(1, 1, QStringLiteral("性别"), BoxXB);
    put(1, 2, QStringLiteral("学员班级"), BoxXYBJ);
    put(1, 3, QStringLiteral("联系人"), Edit7);
    put(2, 0, QStringLiteral("联系电话"), Edit8);
    put(2, 1, QStringLiteral("地址"), Edit2);
    put(2, 2, QStringLiteral("主管"), BoxZG);
    put(2, 3, QStringLiteral("会计"), BoxKJ);
    put(3, 0, QStringLiteral("收款人"), BoxSKR);
    put(3, 1, QStringLiteral("收款方式"), BoxSKFS);
    put(3, 2, QStringLiteral("备注"), Edit9);
    for (int c = 1; c < 8; c += 2)
        g->setColumnStretch(c, 1);

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setToolTip(QStringLiteral("单击右键可删除当前行数据"));
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(22);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* n4 = NamedAction(menu, "N4", QStringLiteral("清空当前行数据"));
    connect(n4, &QAction::triggered, this, &ReceiptGridFrame::N4Click);
    SetContextMenu(StringGrid1, menu);
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (!m_syncing && row >= 0 && col >= 0)
            selectCell(col, row + 1);
    });
    connect(StringGrid1, &QTableWidget::cellChanged, this, &ReceiptGridFrame::StringGrid1ItemChanged);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_cellEditors = new CellEditorDelegate(StringGrid1);
    StringGrid1->setItemDelegate(m_cellEditors);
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
    connect(StringGrid1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                const QVariant row = editor ? editor->property(kCellRow) : QVariant();
                if (row.isValid()) {
                    const int r = row.toInt(), c = editor->property(kCellCol).toInt();
                    const QTableWidgetItem* it = StringGrid1->item(r - 1, c);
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
    StringGrid1->installEventFilter(this);

    BoxFeeItem = makeCombo(StringGrid1->viewport(), "BoxGoods", true);
    BoxFeeItem->setToolTip(QStringLiteral("提示：可以直接输入编号、名称、助记码等进行模糊查询"));
    BoxFeeItem->hide();
    static_cast<LookupCombo*>(BoxFeeItem)->onDropDown = [this] {
        if (FeeItemDB->isVisible()) {
            FeeItemDB->hide();
        } else {
            fillFeeItemLookup(BoxFeeItem->currentText());
            FeeItemDB->show();
            FeeItemDB->raise();
        }
    };
    BoxFeeItem->lineEdit()->installEventFilter(this);
    connect(BoxFeeItem->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model.grid.setCellBy(kCode, m_model.CurrentRow, t);
        showRow(m_model.CurrentRow);
        fillFeeItemLookup(t);
        FeeItemDB->show();
        FeeItemDB->raise();
    });
    BoxUnit = makeCombo(StringGrid1->viewport(), "BoxUnit");
    BoxUnit->hide();
    BoxRemark = makeCombo(StringGrid1->viewport(), "BoxRemark");
    BoxRemark->hide();
    for (QComboBox* box : {BoxUnit, BoxRemark}) {
        const QString cap = box == BoxUnit ? kUnit : kRemark;
        connect(box, &QComboBox::currentTextChanged, this, [this, cap](const QString& t) {
            if (m_syncing)
                return;
            m_model.grid.setCellBy(cap, m_model.CurrentRow, t);
            showRow(m_model.CurrentRow);
        });
        box->lineEdit()->installEventFilter(this);
    }

    FeeItemDB = addLookup("GoodsDB", BoxFeeItem,
                        {{QStringLiteral("编号"), 80}, {QStringLiteral("名称"), 100}, {QStringLiteral("规格"), 80},
                         {QStringLiteral("单位"), 40}, {QStringLiteral("单价"), 60}},
                        kFeeItemFields, [this] { pickFeeItem(); });

    auto* bottom = new QWidget(this);
    auto* bg = new QHBoxLayout(bottom);
    Edit6 = makeEdit(bottom, "Edit6");
    Edit3 = makeEdit(bottom, "Edit3");
    Edit3->setReadOnly(true);
    Edit3->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Edit5 = makeEdit(bottom, "Edit5");
    Edit5->setReadOnly(true);
    Edit5->setStyleSheet(QStringLiteral("font-family: '楷体'; font-weight: bold;"));
    bg->addWidget(label(bottom, QStringLiteral("项目条码")));
    bg->addWidget(Edit6, 1);
    bg->addWidget(label(bottom, QStringLiteral("总金额"), true));
    bg->addWidget(Edit3, 1);
    bg->addWidget(label(bottom, QStringLiteral("大写金额")));
    bg->addWidget(Edit5, 2);
    Edit6->installEventFilter(this);
    Edit3->installEventFilter(this);
    Edit5->installEventFilter(this);

    auto* v = new QVBoxLayout(this);
    v->addWidget(HeaderPanel);
    v->addWidget(StringGrid1, 1);
    v->addWidget(bottom);
    v->addWidget(ButtonPanel);

    chain({DateTimePicker1, Edit1, EditOP, BoxStudent});
    chain({BoxXB, BoxXYBJ, Edit7, Edit8, Edit2, BoxZG, BoxKJ, BoxSKR, BoxSKFS, Edit9});
    chain({Edit3, Edit5, BitBtn1});
    m_ready = true;
}

QWidget* ReceiptGridFrame::afterStudentPick() { return BoxZG; }

void ReceiptGridFrame::readLayoutPart()
{
    // A cell editor still open holds text the grid has not taken yet (保存 from
    // the keyboard leaves the focus in it): the cell takes it now.
    if (QWidget* editor = m_cellEditors->openEditorAt(StringGrid1->currentIndex()))
        emit m_cellEditors->commitData(editor);
}

void ReceiptGridFrame::applyEditLook(bool edit)
{
    Title->setText(edit ? QStringLiteral("修改单据") : QStringLiteral("单据录入"));
    setComboItems(BoxUnit, m_model.lists.units);
    setComboItems(BoxRemark, m_model.lists.remarks);
}

void ReceiptGridFrame::showGrid()
{
    m_syncing = true;
    const EntryGrid& g = m_model.grid;
    StringGrid1->clear();
    StringGrid1->setColumnCount(EntryGrid::ColCount);
    StringGrid1->setRowCount(g.rowCount() - 1);
    QStringList heads;
    for (int c = 0; c < EntryGrid::ColCount; ++c)
        heads << g.caption(c);
    StringGrid1->setHorizontalHeaderLabels(heads);
    for (int c = 0; c < EntryGrid::ColCount; ++c) {
        StringGrid1->setColumnHidden(c, !g.columnVisible(c));
        if (g.columnVisible(c))
            StringGrid1->setColumnWidth(c, g.width(c));
    }
    m_syncing = false;
    for (int r = 1; r < g.rowCount(); ++r)
        showRow(r);
    showTotals();
}

void ReceiptGridFrame::showRow(int row, int skipCol)
{
    if (row < 1 || row > StringGrid1->rowCount())
        return;
    const bool was = m_syncing;
    m_syncing = true;
    const EntryGrid& g = m_model.grid;
    const int codeCol = g.columnByCaption(kCode), unitCol = g.columnByCaption(kUnit), remCol = g.columnByCaption(kRemark);
    for (int c = 0; c < EntryGrid::ColCount; ++c) {
        QTableWidgetItem* it = StringGrid1->item(row - 1, c);
        if (!it) {
            it = new QTableWidgetItem;
            StringGrid1->setItem(row - 1, c, it);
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
    Edit3->setText(m_model.header.total);
    Edit5->setText(m_model.header.capital);
}

void ReceiptGridFrame::showLayoutPart()
{
    Edit6->clear();
    showGrid();
    if (StringGrid1->rowCount() > 0) {
        m_syncing = true;
        StringGrid1->setCurrentCell(m_model.CurrentRow - 1, m_model.CurrentCol);
        m_syncing = false;
        placeEditors();
    }
}

void ReceiptGridFrame::placeEditors()
{
    const EntryGrid& g = m_model.grid;
    const int col = m_model.CurrentCol, row = m_model.CurrentRow;
    const QRect rect = StringGrid1->visualRect(StringGrid1->model()->index(row - 1, col));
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
            StringGrid1->setFocus();
        box->hide();
        return false;
    };
    if (place(BoxFeeItem, kCode)) {
        const QPoint cellTop = StringGrid1->viewport()->mapTo(this, rect.topLeft());
        const int below = StringGrid1->viewport()->height() - rect.y();
        const int y = below <= 120 ? cellTop.y() - 120 : cellTop.y() + 22;
        FeeItemDB->setGeometry(cellTop.x(), y, 385, 120);
    }
    place(BoxUnit, kUnit);
    place(BoxRemark, kRemark);
}

void ReceiptGridFrame::leaveFeeItemEditor()
{
    FeeItemDB->hide();   // the lookup belongs to the editor being left
    m_model.LeaveFeeItemEditor();
    showRow(m_model.CurrentRow);
    showTotals();
}

void ReceiptGridFrame::selectCell(int col, int row)
{
    const bool moved = col != m_model.CurrentCol || row != m_model.CurrentRow;
    // Moving away from the item editor leaves it on its own row: a code typed
    // without a pick becomes a line with price 0 there.
    if (BoxFeeItem->isVisible() && moved)
        leaveFeeItemEditor();
    m_model.CurrentCol = col;
    m_model.CurrentRow = row;
    placeEditors();
    for (QComboBox* box : {BoxFeeItem, BoxUnit, BoxRemark}) {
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
    StringGrid1->setCurrentCell(row - 1, col);
    selectCell(col, row);
    if (!BoxFeeItem->isVisible() && !BoxUnit->isVisible() && !BoxRemark->isVisible()) {
        QTableWidgetItem* item = StringGrid1->item(row - 1, col);
        // Making the cell current may already have opened its editor (the grid
        // edits on every current change). Then the focus goes into that editor:
        // focusing the grid would leave the editor open but out of reach, and a
        // second editor cannot open on the same cell.
        QWidget* editor = item ? m_cellEditors->openEditorAt(StringGrid1->indexFromItem(item)) : nullptr;
        if (editor) {
            editor->setFocus();
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->selectAll();
            return;
        }
        StringGrid1->setFocus();
        StringGrid1->editItem(item);
    }
}

void ReceiptGridFrame::StringGrid1ItemChanged(int tableRow, int col)
{
    if (m_syncing)
        return;
    const int row = tableRow + 1;
    QTableWidgetItem* it = StringGrid1->item(tableRow, col);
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
        BoxUnit->setFocus();
    else if (m_model.CurrentCol == g.columnByCaption(kRemark))
        BoxRemark->setFocus();
}

void ReceiptGridFrame::pickFeeItem()
{
    RunReported(this, [&] { m_model.ApplyFeeItemPick(currentFeeItem()); });
    showRow(m_model.CurrentRow);
    showTotals();
    FeeItemDB->hide();
    NextCell();
}

void ReceiptGridFrame::Edit6Enter()
{
    QString message;
    bool ok = true;
    try {
        ok = m_model.ApplyBarcode(Edit6->text(), &message);
    } catch (const std::exception& e) {
        ReportFailure(this, e);
        return;
    }
    if (!ok) {
        MsgInfo(this, message);
    } else {
        showGrid();
        StringGrid1->setCurrentCell(m_model.CurrentRow - 1, 1);
        placeEditors();
    }
    Edit6->clear();
    Edit6->setFocus();
}

void ReceiptGridFrame::N4Click()
{
    BoxFeeItem->setEditText(QString());
    BoxUnit->setEditText(QString());
    BoxRemark->setEditText(QString());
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
    if (box == BoxFeeItem && event->type() == QEvent::KeyPress
        && lookupKey(event, FeeItemDB, [this] { pickFeeItem(); }, [this] {
               m_model.LeaveFeeItemEditor();
               showRow(m_model.CurrentRow);
               showTotals();
               NextCell();
           }))
        return true;
    if (box == BoxFeeItem && event->type() == QEvent::FocusOut) {
        // Leaving the item editor for a field outside the grid (a move to another
        // cell is handled by the cell selection, which hides the editor first).
        // A message box or another window taking the focus leaves nothing.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (BoxFeeItem->isVisible() && why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
            leaveFeeItemEditor();
        return false;
    }
    if ((box == BoxUnit || box == BoxRemark) && isEnter(event)) {
        NextCell();
        return true;
    }
    if (watched == StringGrid1 && isEnter(event)) {
        // Enter in a cell's own editor reaches the grid after the editor has
        // asked to commit and close; the close moves on (closeEditor), so the
        // grid must not move a second time here.
        QWidget* fw = QApplication::focusWidget();
        if (fw && fw != StringGrid1 && isInside(fw, StringGrid1->viewport()) && !isInside(fw, BoxFeeItem)
            && !isInside(fw, BoxUnit) && !isInside(fw, BoxRemark))
            return true;
        if (FeeItemDB->isVisible())
            pickFeeItem();
        else
            NextCell();
        return true;
    }
    if (watched == Edit6 && isEnter(event)) {
        Edit6Enter();
        return true;
    }
    if (comboOf(watched) == Edit9 && isEnter(event)) {
        ClickCell(1, m_model.CurrentRow);
        return true;
    }
    return ReceiptEntryFrame::eventFilter(watched, event);
}

void ReceiptGridFrame::resizeEvent(QResizeEvent* event)
{
    ReceiptEntryFrame::resizeEvent(event);
    if (StringGrid1->rowCount() > 0)
        placeEditors();
}

// ------------------------------------------------------------ one-item layout

OneItemReceiptFrame::OneItemReceiptFrame(QWidget* parent)
    : ReceiptEntryFrame(ReceiptEntry::OneItemLayout, parent)
{
    setObjectName(QStringLiteral("OneItemFrame"));
    setFixedSize(852, 532);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("TFrame_SS_Sale_HideDetail1 { background: white; }"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Title->setText(QStringLiteral("收款收据"));
    QFont tf(QStringLiteral("楷体"));
    tf.setPixelSize(35);
    tf.setBold(true);
    Title->setFont(tf);
    Title->setAlignment(Qt::AlignCenter);

    BoxFeeItem = makeCombo(HeaderPanel, "BoxGoods", true);
    BoxFeeItem->lineEdit()->setPlaceholderText(QStringLiteral("可输入项目编号/名称/助记码进行快速查找"));
    BoxFeeItem->setStyleSheet(QStringLiteral("color: red;"));
    static_cast<LookupCombo*>(BoxFeeItem)->onDropDown = [this] {
        if (FeeItemDB->isVisible()) {
            FeeItemDB->hide();
        } else {
            placeFeeItemLookup();
            fillFeeItemLookup(BoxFeeItem->currentText());
            FeeItemDB->show();
        }
        BoxFeeItem->lineEdit()->end(false);
    };
    connect(BoxFeeItem->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model.feeItemName = t;   // a name typed without a pick is the receipt's item
        placeFeeItemLookup();
        FeeItemDB->show();
        fillFeeItemLookup(t);
    });
    BoxFeeItem->lineEdit()->installEventFilter(this);
    Edit4 = makeEdit(HeaderPanel, "Edit4");
    Edit4->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    connect(Edit4, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_syncing)
            return;
        m_model.SetOneItemTotal(t);
        Edit10->setText(m_model.header.capital);
    });
    Edit4->installEventFilter(this);
    Edit10 = makeEdit(HeaderPanel, "Edit10");
    Edit10->setReadOnly(true);
    QFont cf(QStringLiteral("楷体"));
    cf.setPixelSize(15);
    cf.setBold(true);
    Edit10->setFont(cf);
    Edit10->installEventFilter(this);

    FeeItemDB = addLookup("GoodsDB", BoxFeeItem,
                        {{QStringLiteral("编号"), 100}, {QStringLiteral("名称"), 380}, {QStringLiteral("规格"), 100},
                         {QStringLiteral("单位"), 40}, {QStringLiteral("单价"), 100}},
                        kFeeItemFields, [this] { pickFeeItem(); });

    auto* g = new QGridLayout(HeaderPanel);
    auto put = [&](int row, int col, const QString& cap, QWidget* w, int span = 1, bool red = false) {
        QLabel* l = label(HeaderPanel, cap, red);
        g->addWidget(l, row, col * 2);
        g->addWidget(w, row, col * 2 + 1, 1, span);
        return l;
    };
    put(0, 2, QStringLiteral("开单日期"), DateTimePicker1);
    LabelReceiptNumber = put(0, 3, QStringLiteral("单据编号"), Edit1);
    put(1, 0, QStringLiteral("学员姓名"), BoxStudent, 1, true);
    put(1, 1, QStringLiteral("性别"), BoxXB);
    put(1, 2, QStringLiteral("学员班级"), BoxXYBJ);
    put(1, 3, QStringLiteral("联系人"), Edit7);
    put(2, 0, QStringLiteral("联系电话"), Edit8);
    put(2, 1, QStringLiteral("地址"), Edit2);
    put(2, 2, QStringLiteral("收款方式"), BoxSKFS);
    put(2, 3, QStringLiteral("备注"), Edit9);
    put(3, 0, QStringLiteral("收费项目"), BoxFeeItem, 7, true);
    put(4, 0, QStringLiteral("总金额"), Edit4, 1, true);
    put(4, 1, QStringLiteral("大写金额"), Edit10, 5);
    put(5, 0, QStringLiteral("开单人"), EditOP);
    put(5, 1, QStringLiteral("主管"), BoxZG);
    put(5, 2, QStringLiteral("会计"), BoxKJ);
    put(5, 3, QStringLiteral("收款人"), BoxSKR);
    for (int c = 1; c < 8; c += 2)
        g->setColumnStretch(c, 1);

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
    v->addWidget(Title);
    v->addWidget(HeaderPanel);
    v->addStretch(1);
    h->addLayout(v, 1);
    h->addWidget(copies);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(h, 1);
    outer->addWidget(ButtonPanel);

    chain({DateTimePicker1, Edit1, BoxStudent});
    chain({BoxXB, BoxXYBJ, Edit7, Edit8, Edit2, BoxSKFS, Edit9});
    chain({EditOP, BoxZG, BoxKJ, BoxSKR, BitBtn1});
    chain({Edit4, Edit10, BoxZG});
    m_ready = true;
}

QWidget* OneItemReceiptFrame::afterStudentPick() { return BoxSKFS; }

void OneItemReceiptFrame::applyEditLook(bool) {}

void OneItemReceiptFrame::showLayoutPart()
{
    m_syncing = true;
    BoxFeeItem->setEditText(m_model.feeItemName);
    Edit4->setText(m_model.header.total);
    Edit10->setText(m_model.header.capital);
    m_syncing = false;
}

void OneItemReceiptFrame::readLayoutPart()
{
    m_model.feeItemName = BoxFeeItem->currentText();
    m_model.header.total = Edit4->text();
    m_model.header.capital = Edit10->text();
}

void OneItemReceiptFrame::placeFeeItemLookup()
{
    const QPoint p = BoxFeeItem->mapTo(this, QPoint(0, BoxFeeItem->height() - 1));
    FeeItemDB->setGeometry(p.x(), p.y(), BoxFeeItem->width() + 1, 140);
    FeeItemDB->raise();
}

void OneItemReceiptFrame::pickFeeItem()
{
    RunReported(this, [&] { m_model.ApplyFeeItemPick(currentFeeItem()); });
    showLayoutPart();
    FeeItemDB->hide();
    enterField(Edit4);
}

void OneItemReceiptFrame::focusIssue(int focus, int, int)
{
    if (focus == ValidationIssue::FeeItems)
        BoxFeeItem->setFocus();
}

bool OneItemReceiptFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_ready)
        return false;
    if (comboOf(watched) == BoxFeeItem && event->type() == QEvent::KeyPress
        && lookupKey(event, FeeItemDB, [this] { pickFeeItem(); }, [this] { enterField(Edit4); }))
        return true;
    if (watched == Edit4 && event->type() == QEvent::FocusOut) {
        m_model.header.total = Edit4->text();
        m_model.LeaveOneItemTotal();
        showLayoutPart();
    }
    return ReceiptEntryFrame::eventFilter(watched, event);
}
