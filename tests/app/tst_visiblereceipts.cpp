// A text an earlier version stored with a character nobody sees (U+200B
// inside, U+FEFF leading, U+2028 trailing, a tab) is the name the clerk sees
// to every receipt search and to the receipt entry: each 单据查询 field, the
// 高级查询 and 单据明细 filters find it by its visible form; the entry's
// student and fee-item lookups list it in both layouts; a name typed without
// picking refers to that one stored record (the receipt takes its text byte
// for byte, no look-alike master row appears, the student's 下次交费 moves
// on); a style name that looks like a stored one is a duplicate. Where two
// stored records look the same, the save is refused naming both.
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/listrows.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/visibletext.h"
#include "receipts/groupcondition.h"
#include "receipts/printstyles.h"
#include "receipts/receiptlines.h"
#include "receipts/receiptmodel.h"
#include "receipts/receiptquery.h"
#include "receipts/receiptsave.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receiptgridframe.h"
#include "sms/smssettings.h"
#include "tests/support/printtemplates.h"
#include "tests/support/statementwatch.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <functional>

namespace {

// The stored forms of a clean text.
QList<std::pair<const char*, std::function<QString(const QString&)>>> forms()
{
    return {
        {"U+200B inside", [](const QString& c) { return c.left(1) + QChar(0x200B) + c.mid(1); }},
        {"U+FEFF leading", [](const QString& c) { return QChar(0xFEFF) + c; }},
        {"U+2028 trailing", [](const QString& c) { return c + QChar(0x2028); }},
        {"tab", [](const QString& c) { return c.left(1) + QLatin1Char('\t') + c.mid(1); }},
    };
}

// The master tables that masterCounts reports on. A save or style change compares their row counts
// before and after, which shows that no look-alike master row was added. pr_printcfg is among
// them, so the style cases are covered too.
const QStringList kMasterTables{QStringLiteral("aa_company"), QStringLiteral("aa_goods"),     QStringLiteral("aa_unit"),
                                QStringLiteral("aa_remark"),  QStringLiteral("aa_stuclass"), QStringLiteral("aa_chargetype"),
                                QStringLiteral("aa_staff"),   QStringLiteral("pr_printcfg")};

// A receipt column the searches look in, with the clean text a receipt holds there.
struct SearchColumnCase {
    // Chooses whether plantReceipt puts the text on the receipt header or on its line, and which
    // field list filterOf searches.
    const char* table;   // ss_sale or ss_saledetail
    const char* column;
    // UTF-8 bytes, converted with QString::fromUtf8 wherever a QString is needed.
    const char* clean;
};
// Fifteen columns: twelve in ss_sale and three in ss_saledetail. No clean text here equals what
// the second planted receipt holds ('ZZ-9', '某人', 'Z9', '杂费'), so a search for any of them should
// list receipt 1 alone.
const SearchColumnCase kColumns[] = {
    {"ss_sale", "billcode", "SK-0001"},    {"ss_sale", "opname", "管理员甲"}, {"ss_sale", "companyname", "王五"},
    {"ss_sale", "stuclassname", "二班"},   {"ss_sale", "linkman", "王父"},    {"ss_sale", "phone", "13800000000"},
    {"ss_sale", "adr", "一号路"},          {"ss_sale", "zgname", "王主管"},   {"ss_sale", "kjname", "李会计"},
    {"ss_sale", "skrname", "赵收款"},      {"ss_sale", "skfsname", "现金"},   {"ss_sale", "remark", "已收"},
    {"ss_saledetail", "tablecode", "G1"},  {"ss_saledetail", "name", "学费"}, {"ss_saledetail", "remark", "书本"},
};

// The 单据查询 field of a column.
int queryField(const SearchColumnCase& c)
{
    // Maps "table.column" to the caption of its 单据查询 field. The position of that caption in
    // ReceiptQuery::FieldNames() is the field number that KeywordCondition takes.
    static const QHash<QString, QString> captions{
        {"ss_sale.billcode", "按单据编号查询"},   {"ss_sale.opname", "按开单人查询"},      {"ss_sale.companyname", "按学员姓名查询"},
        {"ss_sale.stuclassname", "按学员班级查询"}, {"ss_sale.linkman", "按联系人查询"},    {"ss_sale.phone", "按联系电话查询"},
        {"ss_sale.adr", "按地址查询"},            {"ss_sale.zgname", "按主管查询"},        {"ss_sale.kjname", "按会计查询"},
        {"ss_sale.skrname", "按收款人查询"},      {"ss_sale.skfsname", "按收款方式查询"},  {"ss_sale.remark", "按备注查询"},
        {"ss_saledetail.tablecode", "按项目编号查询"}, {"ss_saledetail.name", "按项目名称查询"},
        {"ss_saledetail.remark", "按项目备注查询"}};
    // A column without an entry in the hash looks up an empty caption.
    return ReceiptQuery::FieldNames().indexOf(captions.value(QLatin1String(c.table) + QLatin1Char('.') + QLatin1String(c.column)));
}

// The filter of 高级查询 / 单据明细 over a column, if they have one.
template <class Filters>
TextFilter* filterOf(Filters& f, const SearchColumnCase& c)
{
    // Header columns are matched against kReceiptFieldColumns and line columns against
    // kLineFieldColumns. Each entry pairs a column name with a member pointer to the TextFilter of
    // that column inside Filters.
    if (QLatin1String(c.table) == QLatin1String("ss_sale")) {
        // Only the first entry naming the column is used.
        for (const auto& field : kReceiptFieldColumns)
            if (QLatin1String(field.column) == QLatin1String(c.column))
                return &(f.*field.filter);
    } else {
        for (const auto& field : kLineFieldColumns)
            if (QLatin1String(field.column) == QLatin1String(c.column))
                return &(f.*field.filter);
    }
    // Returning null means the column has no filter. The data function then adds no 高级查询 or 单据明细
    // row for it, so the test body never dereferences this null.
    return nullptr;
}

// Types the text key by key (QTest::keyClicks takes ASCII only).
void typeText(QWidget* w, const QString& text)
{
    // Sends each character as its own key click with the character as the event text, so CJK and
    // control characters such as U+200B reach the widget as if typed.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A master record a receipt names, typed without picking.
enum class Typed { StudentName, StudentSex, StudentClass, PaymentMethod, Remark, OneItemFeeItem, LineUnit, LineRemark, LineCode };

}   // namespace

// init() gives each test function, and each of its data rows, a fresh TestDb and TestServices with
// storeRecords() already applied. cleanup() drops both.
class TstVisibleReceipts : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> tdb;
    // Holds the messages the frames show; twoLookAlikesAreNamed reads them through messages and
    // lastText().
    std::unique_ptr<TestServices> ui;

    Database& db() { return tdb->db(); }
    // Runs a query and returns its single value, filling the ? placeholders from binds in order.
    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }

    // Builds one "table=count" pair per table in kMasterTables order, joined by commas. Two
    // results compare equal only if no master table changed its row count between them.
    QString masterCounts()
    {
        QStringList out;
        for (const QString& t : kMasterTables)
            out << t + QLatin1Char('=') + value(QStringLiteral("select count(*) from ") + t).toString();
        return out.join(QLatin1Char(','));
    }

    // One clean record of each kind: student S1 王五 (男, 二班, every 30 days,
    // next payment 2019-04-01), fee item G1 学费, and the names a receipt takes.
    void storeRecords()
    {
        // Deleting these rows leaves exactly the one record of each kind inserted below, with no
        // receipts.
        Database& d = db();
        for (const char* t : {"aa_chargetype", "aa_unit", "aa_remark", "aa_stuclass", "aa_goods", "aa_company", "ss_sale", "ss_saledetail"})
            d.exec(QStringLiteral("delete from ") + QLatin1String(t));
        // Staff 1 is kept as the logged-in operator and renamed so that it matches the opname
        // clean text "管理员甲".
        d.exec(QStringLiteral("delete from aa_staff where staffid<>1"));
        d.exec(QStringLiteral("update aa_staff set name='管理员甲' where staffid=1"));
        // These names equal the zgname, kjname and skrname clean texts in kColumns.
        d.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values"
                              "(901,'Y901','王主管','WZG','主管',0),(902,'Y902','李会计','LKJ','会计',0),(903,'Y903','赵收款','ZSK','收款人',0)"));
        // Each name here is the clean text of one Typed case: 现金, 学期, 已收, 二班.
        d.exec(QStringLiteral("insert into aa_chargetype(chargetypeid,name,namecode)values(1,'现金','XJ')"));
        d.exec(QStringLiteral("insert into aa_unit(unitid,name,namecode)values(1,'学期','XQ')"));
        d.exec(QStringLiteral("insert into aa_remark(remarkid,name,namecode)values(1,'已收','YS')"));
        d.exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode)values(1,'二班','EB')"));
        // With cycledays 30, the typed-save case expects nextdate to become 2019-05-30, that is
        // the expected newdate 2019-04-30 plus 30 days.
        d.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,remark,"
                              "useflag,chargetype,cycledays,nextdate)values(1,'S1','王五','WW','男','二班','王父','13800000000','一号路','',"
                              "0,0,30,'2019-04-01')"));
        // The barcode 690001 is the text that the barcode case stores in an unseen form.
        d.exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,namecode,goodsmodal,unit_name,price,fixflag,barcode)"
                              "values(1,'G1','学费','XF','标准','学期',100,0,'690001')"));
        // The save and query code read the current operator, so it is pointed at the same staff
        // row 1.
        Operator op = CurrentOperator();
        op.staffId = 1;
        op.name = QStringLiteral("管理员甲");
        SetCurrentOperator(op);
    }

    // A receipt an earlier version stored with every searched column clean
    // but one, which holds `stored`; and a plain one beside it that no
    // keyword of the cases finds.
    void plantReceipt(const SearchColumnCase& c, const QString& stored)
    {
        // Every column starts with its clean text; then the one under test is overwritten with
        // `stored`.
        QHash<QString, QString> sale, line;
        for (const SearchColumnCase& k : kColumns)
            (QLatin1String(k.table) == QLatin1String("ss_sale") ? sale : line)[QLatin1String(k.column)] = QString::fromUtf8(k.clean);
        (QLatin1String(c.table) == QLatin1String("ss_sale") ? sale : line)[QLatin1String(c.column)] = stored;
        // Receipt 1 is dated 2019-04-30, the date the date-range checks and the line search expect
        // to be covered.
        db().exec(QStringLiteral("insert into ss_sale(saleid,billdate,billcode,opname,companyname,sex,stuclassname,linkman,phone,adr,"
                                 "zgname,kjname,skrname,skfsname,remark,totalamt,billtype)values"
                                 "(1,'2019-04-30',?,?,?,'男',?,?,?,?,?,?,?,?,?,100,0)"),
                  {sale["billcode"], sale["opname"], sale["companyname"], sale["stuclassname"], sale["linkman"], sale["phone"],
                   sale["adr"], sale["zgname"], sale["kjname"], sale["skrname"], sale["skfsname"], sale["remark"]});
        db().exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,unit_name,qty,price,amt,remark)values"
                                 "(1,1,?,?,'学期',1,100,100,?)"),
                  {line["tablecode"], line["name"], line["remark"]});
        // Receipt 2 leaves most searched columns null and holds only texts no case searches for. A
        // search that ignored its condition would list it too.
        db().exec(QStringLiteral("insert into ss_sale(saleid,billdate,billcode,opname,companyname,totalamt,billtype)values"
                                 "(2,'2019-04-30','ZZ-9','某人','某人',5,0)"));
        db().exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt)values(2,2,'Z9','杂费',1,5,5)"));
    }

    // Returns the id of each listed row in list order, or {-1} when loading fails, so a comparison
    // against {1} shows the failure instead of passing on an empty list.
    QList<int> receiptsFound(const SqlCondition& c)
    {
        ListRows rows;
        if (!ReceiptQuery::LoadReceipts(db(), c, &rows))
            return {-1};
        QList<int> ids;
        // Column 19 of the receipt list is read as the receipt's id; every comparison against
        // saleids 1 and 2 depends on that position.
        for (int r = 0; r < rows.size(); ++r)
            ids << rows.cell(r, 19).toInt();
        return ids;
    }

    // A new receipt of the layout with every name typed clean (nothing picked).
    std::unique_ptr<ReceiptEntry> typedReceipt(EntryLayout layout)
    {
        // The model is built without a frame. FillCombos and then ResetOrLoadReceipt prepare a
        // blank new receipt, and only after that are the header and lines set.
        auto e = std::make_unique<ReceiptEntry>(db(), layout, CurrentAccountSettings);
        e->editMode = EditMode::New;
        e->FillCombos();
        e->ResetOrLoadReceipt();
        // Each text equals a stored name only in its visible form, and nothing is picked from a
        // list. The save itself has to match the text to the stored record.
        e->header.studentName = QStringLiteral("王五");
        e->header.sex = QStringLiteral("男");
        e->header.className = QStringLiteral("二班");
        e->header.paymentMethod = QStringLiteral("现金");
        e->header.remark = QStringLiteral("已收");
        if (layout == EntryLayout::Grid) {
            EntryGrid& g = e->grid;
            // Row 1 is the grid row filled here. Its cells repeat fee item G1 with unit 学期,
            // quantity 1 and amount 100.
            e->SetGridCell(g.columnByCaption(QStringLiteral("编号")), 1, QStringLiteral("G1"));
            e->SetGridCell(g.columnByCaption(QStringLiteral("名称")), 1, QStringLiteral("学费"));
            e->SetGridCell(g.columnByCaption(QStringLiteral("单位")), 1, QStringLiteral("学期"));
            e->SetGridCell(g.columnByCaption(QStringLiteral("数量")), 1, QStringLiteral("1"));
            e->SetGridCell(g.columnByCaption(QStringLiteral("单价")), 1, QStringLiteral("100"));
            e->SetGridCell(g.columnByCaption(QStringLiteral("金额")), 1, QStringLiteral("100"));
            e->SetGridCell(g.columnByCaption(QStringLiteral("备注")), 1, QStringLiteral("已收"));
        } else {
            // The one-item layout takes only a fee-item name and a total. That is why the unit,
            // line remark and item-code cases exist for the grid alone.
            e->feeItemName = QStringLiteral("学费");
            e->SetOneItemTotal(QStringLiteral("100"));
        }
        return e;
    }

    // The frame is sized and shown because the lookup list and focus checks need visible widgets.
    // It returns null if the window is never exposed, and callers QVERIFY that.
    std::unique_ptr<ReceiptEntryFrame> openFrame(EntryLayout layout)
    {
        std::unique_ptr<ReceiptEntryFrame> frame;
        if (layout == EntryLayout::Grid)
            frame = std::make_unique<ReceiptGridFrame>();
        else
            frame = std::make_unique<OneItemReceiptFrame>();
        frame->resize(1000, 600);
        frame->setEditMode(EditMode::New);
        frame->FillCombos();
        frame->ResetOrLoadReceipt();
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            return nullptr;
        return frame;
    }

private slots:
    // QtTest calls this before each test function and before each data row.
    void init()
    {
        tdb = std::make_unique<TestDb>();
        // Stops the test right away if the database could not be set up, showing its error.
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        ui = std::make_unique<TestServices>();
        LoadAccountSettings(db());
        // These globals hold for every test: five grid rows, two decimals, a fixed receipt number,
        // no printing or preview and no SMS. A save therefore opens no print dialog and sends
        // nothing.
        EntryGridRowCount = 5;
        AmountDecimals = 2;
        ReceiptNumberEditable = false;
        SetOperatorDefaultPrint(false);
        SetOperatorPrintPreview(false);
        SmsEnabled = false;
        // Copies the print templates into the test database's directory for the style and save
        // code.
        CopyPrintTemplates(tdb->dir());
        storeRecords();
    }
    void cleanup()
    {
        // Services are dropped before the database they were created beside.
        ui.reset();
        tdb.reset();
    }

    // ---- the one table
    void foundByVisibleForm_data()
    {
        // kind picks the branch in foundByVisibleForm. which is a kColumns index, a lookup column
        // 0–2 or an int(Typed). layout is 1 for grid and 0 for one-item.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("stored");
        // Every row below is repeated for each of the four unseen-character forms.
        for (const auto& [form, make] : forms()) {
            for (int i = 0; i < int(std::size(kColumns)); ++i) {
                const QString stored = make(QString::fromUtf8(kColumns[i].clean));
                const QString where = QStringLiteral("%1.%2").arg(QLatin1String(kColumns[i].table), QLatin1String(kColumns[i].column));
                // Every column gets a 单据查询 row; the 高级查询 and 单据明细 rows are added only where
                // filterOf finds a filter.
                QTest::addRow("单据查询 %s, %s", qPrintable(where), form) << "query" << i << 0 << stored;
                GroupCondition::Input in;
                // A default Input and Filters are built here only to ask whether a filter exists
                // for the column.
                if (filterOf(in, kColumns[i]))
                    QTest::addRow("高级查询 %s, %s", qPrintable(where), form) << "advanced" << i << 0 << stored;
                ReceiptLines::Filters fl;
                if (filterOf(fl, kColumns[i]))
                    QTest::addRow("单据明细 %s, %s", qPrintable(where), form) << "lines" << i << 0 << stored;
            }
            for (const EntryLayout layout : {EntryLayout::Grid, EntryLayout::OneItem}) {
                const char* l = layout == EntryLayout::Grid ? "grid" : "one-item";
                // li is 1 for grid, matching the `layout ? Grid : OneItem` mapping in the test
                // body.
                const int li = int(layout == EntryLayout::Grid);
                // Column 0, 1 or 2 says whether the code, the name or the 助记码 holds the stored
                // form. The test body uses the same index to pick the aa_company or aa_goods
                // column it updates.
                for (int column = 0; column < 3; ++column) {
                    const char* caption[] = {"学号", "姓名", "助记码"};
                    QTest::addRow("student lookup %s, %s, %s", caption[column], l, form)
                        << "student lookup" << column << li << make(QStringList{"S1", "王五", "WW"}.at(column));
                    const char* itemCaption[] = {"编号", "名称", "助记码"};
                    QTest::addRow("fee-item lookup %s, %s, %s", itemCaption[column], l, form)
                        << "fee-item lookup" << column << li << make(QStringList{"G1", "学费", "XF"}.at(column));
                }
                // The five header names are typed in both layouts; the grid adds three line names,
                // and the one-item layout adds its fee item.
                QList<std::pair<Typed, const char*>> typed{{Typed::StudentName, "学员姓名"},
                                                           {Typed::StudentSex, "性别"},
                                                           {Typed::StudentClass, "学员班级"},
                                                           {Typed::PaymentMethod, "收款方式"},
                                                           {Typed::Remark, "备注"}};
                if (layout == EntryLayout::Grid)
                    typed << std::pair{Typed::LineUnit, "单位"} << std::pair{Typed::LineRemark, "明细备注"}
                          << std::pair{Typed::LineCode, "项目编号"};
                else
                    typed << std::pair{Typed::OneItemFeeItem, "收费项目"};
                for (const auto& [t, caption] : typed) {
                    // Each Typed value maps to the text storeRecords gave that master record, so
                    // make(clean) is exactly what gets planted over it.
                    const QString clean = t == Typed::StudentName      ? QStringLiteral("王五")
                                          : t == Typed::StudentSex     ? QStringLiteral("男")
                                          : t == Typed::StudentClass   ? QStringLiteral("二班")
                                          : t == Typed::PaymentMethod  ? QStringLiteral("现金")
                                          : t == Typed::Remark || t == Typed::LineRemark ? QStringLiteral("已收")
                                          : t == Typed::LineUnit       ? QStringLiteral("学期")
                                          : t == Typed::LineCode       ? QStringLiteral("G1")
                                                                       : QStringLiteral("学费");
                    QTest::addRow("typed %s, %s, %s", caption, l, form) << "typed" << int(t) << li << make(clean);
                }
            }
            // The barcode case runs only on the grid (layout 1), because ApplyBarcode fills a grid
            // row.
            QTest::addRow("barcode, %s", form) << "barcode" << 0 << 1 << make(QStringLiteral("690001"));
            // Both style cases plant an unseen form of 默认收据 and then save the clean name, which
            // must be refused as a duplicate.
            QTest::addRow("新增样式, %s", form) << "style new" << 0 << 0 << make(QStringLiteral("默认收据"));
            QTest::addRow("修改样式, %s", form) << "style change" << 0 << 0 << make(QStringLiteral("默认收据"));
        }
    }
    void foundByVisibleForm()
    {
        QFETCH(QString, kind);
        QFETCH(int, which);
        QFETCH(int, layout);
        QFETCH(QString, stored);
        // Layout 0 maps to OneItem and any other value to Grid.
        const EntryLayout entryLayout = layout ? EntryLayout::Grid : EntryLayout::OneItem;
        // VisibleForm is expected to give back the clean text the row was made from, i.e. the
        // keyword or name the clerk would type.
        const QString clean = VisibleForm(stored);

        if (kind == QLatin1String("query") || kind == QLatin1String("advanced") || kind == QLatin1String("lines")) {
            const SearchColumnCase& c = kColumns[which];
            plantReceipt(c, stored);
            // Each search runs twice, once with what the clerk sees and once with the stored
            // bytes; both must find receipt 1 only.
            for (const QString& keyword : {clean, stored}) {
                if (kind == QLatin1String("query")) {
                    SqlCondition cond;
                    // Both keywords must be taken as a query (Keyword::Query) for the chosen field
                    // and over all receipts.
                    QCOMPARE(ReceiptQuery::KeywordCondition(db(), queryField(c), keyword, ReceiptQuery::AllReceipts, Clock::today(), &cond),
                             ReceiptQuery::Keyword::Query);
                    QCOMPARE(receiptsFound(cond), QList<int>{1});
                } else if (kind == QLatin1String("advanced")) {
                    // Starts from today's defaults and ticks only the filter under test, with the
                    // keyword as its text.
                    GroupCondition::Input in = GroupCondition::Defaults(Clock::today());
                    *filterOf(in, c) = TextFilter{true, keyword};
                    QCOMPARE(receiptsFound(GroupCondition::Build(db(), in)), QList<int>{1});
                } else {
                    ReceiptLines::Filters fl;
                    // The date range runs from 2019-04-01 up to today. It has to include both
                    // receipts' date for receipt 1's line to be listed.
                    fl.dateTicked = true;
                    fl.from = QDate(2019, 4, 1);
                    fl.to = Clock::today();
                    *filterOf(fl, c) = TextFilter{true, keyword};
                    const ReceiptLines::Result r = ReceiptLines::LoadLines(db(), ReceiptLines::BuildCondition(db(), fl));
                    QVERIFY(r.ok);
                    QCOMPARE(r.rows.size(), 1);
                    // Column 0 of the line list is read as the bill code: the stored text when
                    // billcode is the planted column, otherwise the clean SK-0001.
                    QCOMPARE(r.rows.cell(0, 0).toString(), qstrcmp(c.column, "billcode") == 0 ? stored : QStringLiteral("SK-0001"));
                }
            }
            return;
        }

        if (kind == QLatin1String("student lookup")) {
            const char* columns[] = {"tablecode", "name", "namecode"};
            // Only the column under test gets the stored form. Student 2 赵六 is a second active
            // record that the typed text must not match.
            db().exec(QStringLiteral("update aa_company set %1=? where companyid=1").arg(QLatin1String(columns[which])), {stored});
            db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,useflag)values(2,'T2','赵六','ZL',0)"));
            // Typed into the box, key by key, the lookup list offers him.
            auto frame = openFrame(entryLayout);
            QVERIFY(frame);
            auto* box = frame->findChild<QComboBox*>(QStringLiteral("BoxCompany"));
            auto* list = frame->findChild<QTableView*>(QStringLiteral("CompanyDB"));
            QVERIFY(box && list);
            box->setFocus();
            // The visible text is typed key by key, as the clerk would type it, so the lookup is
            // driven by the box's own edit handling.
            typeText(box->lineEdit(), clean);
            QVERIFY(list->isVisible());
            QCOMPARE(list->model()->rowCount(), 1);
            // Exactly one row, whose first column is the code: the stored form when the code was
            // planted, otherwise S1.
            QCOMPARE(list->model()->index(0, 0).data().toString(), which == 0 ? stored : QStringLiteral("S1"));
            return;
        }
        if (kind == QLatin1String("fee-item lookup")) {
            const char* columns[] = {"tablecode", "name", "namecode"};
            db().exec(QStringLiteral("update aa_goods set %1=? where goodsid=1").arg(QLatin1String(columns[which])), {stored});
            // A second fee item that the visible text must not match.
            db().exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,namecode,price)values(2,'Z2','杂费','ZF',5)"));
            ReceiptEntry e(db(), entryLayout, CurrentAccountSettings);
            // The model's lookup is called directly with the visible text and must return only
            // goodsid 1.
            const QList<QSqlRecord> found = e.LookupFeeItem(clean);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first().value(QStringLiteral("goodsid")).toInt(), 1);
            return;
        }
        if (kind == QLatin1String("barcode")) {
            db().exec(QStringLiteral("update aa_goods set barcode=? where goodsid=1"), {stored});
            ReceiptEntry e(db(), EntryLayout::Grid, CurrentAccountSettings);
            e.editMode = EditMode::New;
            e.FillCombos();
            e.ResetOrLoadReceipt();
            // Row 1 is the grid row that the barcode fills.
            e.CurrentRow = 1;
            QString message;
            QVERIFY2(e.ApplyBarcode(clean, &message), qPrintable(message));
            // The matched item's code G1 must land in the 编号 cell of that row.
            QCOMPARE(e.grid.cellBy(QStringLiteral("编号"), 1), QStringLiteral("G1"));
            return;
        }
        if (kind.startsWith(QLatin1String("style"))) {
            // Renames the style with the lowest RecID to the stored form of 默认收据.
            db().exec(QStringLiteral("update pr_printcfg set stylename=? where RecID=(select min(RecID) from pr_printcfg)"), {stored});
            // Counted before the save. The counts are compared only for a new style, where a
            // refused save must add no pr_printcfg row.
            const QString masters = masterCounts();
            StyleResult r;
            if (kind == QLatin1String("style new")) {
                r = SaveNewStyle(db(), clean, QStringLiteral("收据"), false, QString());
            } else {
                const QList<StyleRow> styles = ListPrintStyles(db());
                QVERIFY(styles.size() >= 1);
                // The last listed style is renamed to the clean text. If that is the planted style
                // itself, it would only be renamed to its own look, so a second style is created
                // and renamed instead.
                StyleRow other = styles.last();
                if (other.styleName == stored) {   // only one style: a second one to rename
                    QVERIFY(SaveNewStyle(db(), QStringLiteral("另一样式"), QStringLiteral("收据"), false, QString()).ok);
                    other = ListPrintStyles(db()).last();
                }
                r = ChangeStyle(db(), other, clean, other.title, other.isDefault);
            }
            // The save must be refused with the duplicate message and focusName set.
            QVERIFY(!r.ok);
            QCOMPARE(r.message, QStringLiteral("样式名称重复！已有样式“默认收据”与它看起来相同。"));
            QVERIFY(r.focusName);
            if (kind == QLatin1String("style new"))
                QCOMPARE(masterCounts(), masters);
            return;
        }

        // Typed without picking.
        struct Plant {
            // statements plant the stored form into each master column that holds the name. table
            // and column say where the saved receipt must keep it.
            QStringList statements;
            const char* table;
            const char* column;
        };
        // StudentClass and LineUnit take two updates each. The class name lives both in
        // aa_stuclass and on the student, and the unit lives both in aa_unit and on the fee item.
        const QHash<int, Plant> plants{
            {int(Typed::StudentName), {{"update aa_company set name=?"}, "ss_sale", "companyname"}},
            {int(Typed::StudentSex), {{"update aa_company set sex=?"}, "ss_sale", "sex"}},
            {int(Typed::StudentClass), {{"update aa_company set stuclass_name=?", "update aa_stuclass set name=?"}, "ss_sale", "stuclassname"}},
            {int(Typed::PaymentMethod), {{"update aa_chargetype set name=?"}, "ss_sale", "skfsname"}},
            {int(Typed::Remark), {{"update aa_remark set name=?"}, "ss_sale", "remark"}},
            {int(Typed::OneItemFeeItem), {{"update aa_goods set name=?"}, "ss_saledetail", "name"}},
            {int(Typed::LineUnit), {{"update aa_unit set name=?", "update aa_goods set unit_name=?"}, "ss_saledetail", "unit_name"}},
            {int(Typed::LineRemark), {{"update aa_remark set name=?"}, "ss_saledetail", "remark"}},
            {int(Typed::LineCode), {{"update aa_goods set tablecode=?"}, "ss_saledetail", "tablecode"}},
        };
        // which holds int(Typed) for these rows.
        const Plant p = plants.value(which);
        for (const QString& sql : p.statements)
            db().exec(sql, {stored});
        // Counted after planting, so the comparison covers only what the save does.
        const QString masters = masterCounts();
        auto e = typedReceipt(entryLayout);
        const SaveResult r = SaveReceipt(*e, SmsSettings());
        QVERIFY2(r.ok, qPrintable(r.message));
        // The saved column must hold the stored bytes rather than the typed clean text. limit 1
        // reads the first matching row.
        QCOMPARE(value(QStringLiteral("select %1 from %2 where saleid=? limit 1").arg(QLatin1String(p.column), QLatin1String(p.table)),
                       {e->ReceiptId})
                     .toString(),
                 stored);
        // No look-alike master row was created.
        QCOMPARE(masterCounts(), masters);
        // The stored student was paid for: his next payment moved on a cycle.
        QCOMPARE(value(QStringLiteral("select nextdate from aa_company where companyid=1")).toString(), QStringLiteral("2019-05-30"));
        // newdate is the save's date 2019-04-30; nextdate moved from 2019-04-01 to that date plus
        // the student's 30-day cycle.
        QCOMPARE(value(QStringLiteral("select newdate from aa_company where companyid=1")).toString(), QStringLiteral("2019-04-30"));
    }

    // ---- two stored records that look the same
    void twoLookAlikesAreNamed_data()
    {
        QTest::addColumn<int>("layout");
        // 1 selects the grid layout and 0 the one-item layout.
        QTest::newRow("grid") << 1;
        QTest::newRow("one-item") << 0;
    }
    void twoLookAlikesAreNamed()
    {
        QFETCH(int, layout);
        const EntryLayout entryLayout = layout ? EntryLayout::Grid : EntryLayout::OneItem;
        // Two active students whose visible name is 王五: S1 with U+200B inside and S2 with a
        // leading U+FEFF. Both match what is typed.
        db().exec(QStringLiteral("update aa_company set name=? where companyid=1"), {QStringLiteral("王\u200B五")});
        db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,sex,stuclass_name,useflag,chargetype,cycledays)"
                                 "values(2,'S2',?,'WW','男','二班',0,0,30)"),
                  {QStringLiteral("\uFEFF王五")});
        const QString masters = masterCounts();
        auto frame = openFrame(entryLayout);
        QVERIFY(frame);
        auto* box = frame->findChild<QComboBox*>(QStringLiteral("BoxCompany"));
        auto* list = frame->findChild<QTableView*>(QStringLiteral("CompanyDB"));
        QVERIFY(box && list);
        // Typed, the list closed again without a pick, the rest filled in.
        box->setFocus();
        typeText(box->lineEdit(), QStringLiteral("王五"));
        // Escape closes the list without a pick, leaving the typed text in the box.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        // Both students hold sex 男 and class 二班, so these texts don't tell them apart.
        frame->findChild<QComboBox*>(QStringLiteral("BoxXB"))->setEditText(QStringLiteral("男"));
        frame->findChild<QComboBox*>(QStringLiteral("BoxXYBJ"))->setEditText(QStringLiteral("二班"));
        if (entryLayout == EntryLayout::Grid) {
            // The grid gets G1 picked through the model on row 1; the one-item layout gets the
            // fee-item box text and the total edit.
            ReceiptEntry& m = frame->model();
            m.CurrentRow = 1;
            m.ApplyFeeItemPick(m.LookupFeeItem(QStringLiteral("G1")).value(0));
        } else {
            frame->findChild<QComboBox*>(QStringLiteral("BoxGoods"))->setEditText(QStringLiteral("学费"));
            frame->findChild<QLineEdit*>(QStringLiteral("Edit4"))->setText(QStringLiteral("100"));
        }
        // Cleared so that the first message is the save's.
        ui->messages.clear();
        auto* save = frame->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        QVERIFY(save);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!ui->messages.isEmpty());
        // The message names both codes; no receipt and no master row may be written.
        QCOMPARE(ui->messages.first().text, QStringLiteral("有2个学员看起来都是“王五”（学号 S1、S2），请从列表中选择一个！"));
        QCOMPARE(value(QStringLiteral("select count(*) from ss_sale")).toInt(), 0);
        QCOMPARE(masterCounts(), masters);
        // The focus is back in the box, whose list offers both to pick from.
        QTRY_VERIFY(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(list->isVisible());
        QCOMPARE(list->model()->rowCount(), 2);
        // One picked: saved to him, nothing created.
        QTest::keyClick(box->lineEdit(), Qt::Key_Down);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("\uFEFF王五"));
        ui->messages.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        // A positive ReceiptId means the save went through; otherwise the last message is shown.
        QVERIFY2(frame->model().ReceiptId > 0, qPrintable(ui->lastText()));
        // The receipt keeps the picked student's stored bytes.
        QCOMPARE(value(QStringLiteral("select companyname from ss_sale")).toString(), QStringLiteral("\uFEFF王五"));
        QCOMPARE(masterCounts(), masters);
    }

    // The one-item layout's fee item typed where two stored items look like it.
    void twoLookAlikeFeeItemsAreNamed()
    {
        // Two fee items whose visible name is 学费: G1 with U+200B inside and G2 with a trailing
        // U+2028. typedReceipt types 学费.
        db().exec(QStringLiteral("update aa_goods set name=? where goodsid=1"), {QStringLiteral("学\u200B费")});
        db().exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,namecode,price)values(2,'G2',?,'XF',100)"),
                  {QStringLiteral("学费\u2028")});
        const QString masters = masterCounts();
        auto e = typedReceipt(EntryLayout::OneItem);
        const SaveResult r = SaveReceipt(*e, SmsSettings());
        QVERIFY(!r.ok);
        // The refusal names both codes, puts focus on the fee item and sets offerLookAlikes so
        // that both can be offered for picking.
        QCOMPARE(r.message, QStringLiteral("有2个收费项目看起来都是“学费”（编号 G1、G2），请从列表中选择一个！"));
        QCOMPARE(r.focus, ReceiptField::FeeItem);
        QVERIFY(r.offerLookAlikes);
        QCOMPARE(masterCounts(), masters);
        QCOMPARE(value(QStringLiteral("select count(*) from ss_sale")).toInt(), 0);
    }

    // The query's date conditions read a date an earlier version stored
    // without zero padding as the date it is.
    void unpaddedDatesAreRead()
    {
        // Plants receipt 1 with every column clean, plus receipt 2.
        plantReceipt(kColumns[0], QStringLiteral("SK-0001"));
        // Receipt 1 gets an unpadded month; receipt 2 gets slashes and a different day, 3 April.
        db().exec(QStringLiteral("update ss_sale set billdate='2019-4-30' where saleid=1"));
        db().exec(QStringLiteral("update ss_sale set billdate='2019/04/03' where saleid=2"));
        const QDate today = Clock::today();
        // Only receipt 1 is expected for today, which holds only if Clock::today() is 2019-04-30.
        QCOMPARE(receiptsFound(ReceiptQuery::RangeCondition(db(), ReceiptQuery::Today, today)), QList<int>{1});
        // This month lists both receipts, receipt 2 before receipt 1.
        QCOMPARE(receiptsFound(ReceiptQuery::RangeCondition(db(), ReceiptQuery::ThisMonth, today)), (QList<int>{2, 1}));
        GroupCondition::Input in = GroupCondition::Defaults(today);
        // The range 2 to 29 April includes receipt 2 (3 April) and excludes receipt 1 (30 April).
        in.from = QDate(2019, 4, 2);
        in.to = QDate(2019, 4, 29);
        QCOMPARE(receiptsFound(GroupCondition::Build(db(), in)), QList<int>{2});
        // Only receipt 1 falls on 30 April, so exactly its line is listed.
        QCOMPARE(ReceiptLines::LoadLines(db(), ReceiptLines::DateCondition(db(), QDate(2019, 4, 30), QDate(2019, 4, 30))).rows.size(), 1);
    }

    // The save's lookups of typed names read indexes, also where the tables
    // hold texts with unseen characters.
    void typedNameLookupsReadIndexes_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("grid") << 1;
        QTest::newRow("one-item") << 0;
    }
    void typedNameLookupsReadIndexes()
    {
        QFETCH(int, layout);
        // Every master name that the typed receipt uses gets an unseen character, so each save
        // lookup has to match by visible form.
        for (const char* sql : {"update aa_company set name='王\u200B五'", "update aa_stuclass set name='\uFEFF二班'",
                                "update aa_chargetype set name='现金\u2028'", "update aa_remark set name='已\t收'",
                                "update aa_unit set name='学\u200B期'", "update aa_goods set name='学\u200B费',tablecode='G\u200B1'"})
            db().exec(QString::fromUtf8(sql));
        auto e = typedReceipt(layout ? EntryLayout::Grid : EntryLayout::OneItem);
        // Recording starts after the entry is built, so it holds the save's statements.
        StatementWatch watch(db());
        const SaveResult r = SaveReceipt(*e, SmsSettings());
        QVERIFY2(r.ok, qPrintable(r.message));
        int lookups = 0;
        // Copied first, because QueryPlan's own statements are recorded too and would otherwise
        // change the list being walked.
        const QStringList texts = watch.texts;   // the plans read below are watched too
        for (const QString& sql : texts) {
            // Only statements that call visible( count as typed-name lookups.
            if (!sql.contains(QStringLiteral("visible(")))
                continue;
            ++lookups;
            const QString plan = QueryPlan(db(), sql);
            // Each ';'-separated plan step that begins with SCAN must name an index (USING) or be
            // a CONSTANT ROW. A plain table scan fails and prints the statement with its plan.
            for (const QString& step : plan.split(QLatin1Char(';')))
                QVERIFY2(!step.trimmed().startsWith(QStringLiteral("SCAN")) || step.contains(QStringLiteral("USING"))
                             || step.contains(QStringLiteral("CONSTANT ROW")),
                         qPrintable(sql + QStringLiteral("\n") + plan));
        }
        // At least five such lookups must have run, as many as the typed header names.
        QVERIFY(lookups >= 5);
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(TstVisibleReceipts)
#include "tst_visiblereceipts.moc"
