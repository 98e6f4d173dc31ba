#include "receipts/receiptsave.h"

#include "core/amount.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/numbering.h"
#include "core/numtext.h"
#include "core/oplog.h"
#include "core/paycycle.h"
#include "core/pinyin.h"
#include "core/textutil.h"
#include "receipts/receiptmodel.h"
#include "sms/smsqueue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <cmath>

namespace {

const QString kCode = QStringLiteral("编号");
const QString kName = QStringLiteral("名称");
const QString kSpec = QStringLiteral("规格");
const QString kUnit = QStringLiteral("单位");
const QString kQty = QStringLiteral("数量");
const QString kPrice = QStringLiteral("单价");
const QString kAmt = QStringLiteral("金额");
const QString kRemark = QStringLiteral("备注");

// A failure inside the save whose message is shown as it is.
struct SaveAbort {
    QString message;
};

struct Line {
    QString code, name, spec, unit, remark;
    double qty = 0, price = 0, amt = 0;
};

// Text for a comparison: never NULL, so that an empty field matches ifnull(col,'').
QString nn(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

QVariantList digitsOf(double amount)
{
    QVariantList out;
    for (int place = 0; place < 10; ++place)
        out << nn(AmountDigit(place, amount));   // above the leading digit: an empty text, never NULL
    return out;
}

const QString kDigitColumns = QStringLiteral("f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1");

QString placeholders(int n)
{
    QStringList q;
    for (int i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return q.join(QLatin1Char(','));
}

int countOf(Database& db, const QString& sql, const QVariantList& binds)
{
    return db.scalar(sql, binds).toInt();
}

// Finds or creates a row of one of the three-column name tables.
void ensureNamed(Database& db, const QString& table, const QString& keyColumn, const QString& name)
{
    if (countOf(db, QStringLiteral("select count(%1) as iCnt from %2 where name=?").arg(keyColumn, table), {name}) > 0)
        return;
    const int key = db.NextTableKey(table);
    db.exec(QStringLiteral("insert into %1(name,namecode,%2)values(?,?,?)").arg(table, keyColumn),
            {name, MakeNameCode(name), key});
}

void ensureStudent(Database& db, const ReceiptHeader& h)
{
    if (countOf(db, QStringLiteral("select count(companyid) as iCnt from aa_company where name=? and ifnull(sex,'')=? "
                                   "and ifnull(stuclass_name,'')=? and useflag=0"),
                {nn(h.studentName), nn(h.sex), nn(h.className)}) > 0)
        return;
    const int key = db.NextTableKey(QStringLiteral("aa_company"));
    const QString number = NextNumber(db, NumberingRule::Students);
    db.exec(QStringLiteral("insert into aa_company(tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,companyid)"
                           "values(?,?,?,?,?,?,?,?,?)"),
            {number, nn(h.studentName), MakeNameCode(h.studentName), nn(h.sex), nn(h.className), nn(h.linkman), nn(h.phone),
             nn(h.adr), key});
}

bool receiptNumberTaken(Database& db, const QString& code, int exceptReceiptId)
{
    return countOf(db, QStringLiteral("select count(saleid) as iCnt from ss_sale where billcode=? and saleid<>?"),
                   {code, exceptReceiptId}) > 0;
}

QList<Line> gridLines(const EntryGrid& g)
{
    QList<Line> out;
    for (int r = 1; r < g.rowCount(); ++r) {
        if (!g.isLine(r))
            continue;
        Line l;
        l.code = g.cellBy(kCode, r);
        l.name = g.cellBy(kName, r);
        l.spec = g.cellBy(kSpec, r);
        l.unit = g.cellBy(kUnit, r);
        l.remark = g.cellBy(kRemark, r);
        l.qty = ParseNumber(g.cellBy(kQty, r));
        l.price = ParseNumber(g.cellBy(kPrice, r));
        l.amt = ParseNumber(g.cellBy(kAmt, r));
        out << l;
    }
    return out;
}

void insertLine(Database& db, int receiptId, const Line& l)
{
    const int key = db.NextTableKey(QStringLiteral("ss_saledetail"));
    // Empty texts are written as empty texts, never NULL, as the lines have always been stored.
    QVariantList v{receiptId, key, nn(l.code), nn(l.name), nn(l.spec), nn(l.unit), l.qty, l.price, l.amt, nn(l.remark)};
    v << digitsOf(l.amt);
    db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,qty,price,amt,remark,")
                + kDigitColumns + QStringLiteral(")values(") + placeholders(v.size()) + QStringLiteral(")"),
            v);
}

// The fee item of the one-item layout, found by name or created with a new code.
QString oneItemFeeItemCode(Database& db, const QString& name, double total)
{
    const QVariant found = db.scalar(QStringLiteral("select tablecode from aa_goods where name=? order by goodsid limit 1"), {name});
    if (found.isValid())
        return found.toString();
    const int key = db.NextTableKey(QStringLiteral("aa_goods"));
    const QString code = NextNumber(db, NumberingRule::FeeItems);
    db.exec(QStringLiteral("insert into aa_goods(tablecode,name,namecode,price,goodsid)values(?,?,?,?,?)"),
            {code, name, MakeNameCode(name), total, key});
    return code;
}

void writeGridLines(Database& db, int receiptId, const QList<Line>& lines)
{
    for (const Line& l : lines)
        insertLine(db, receiptId, l);
    // Master rows the lines refer to: each test sees the rows created before it.
    for (const Line& l : lines) {
        if (countOf(db, QStringLiteral("select count(goodsid) as iCnt from aa_goods where tablecode=?"), {l.code}) == 0) {
            const int key = db.NextTableKey(QStringLiteral("aa_goods"));
            db.exec(QStringLiteral("insert into aa_goods(tablecode,name,namecode,goodsmodal,unit_name,price,goodsid)"
                                   "values(?,?,?,?,?,?,?)"),
                    {nn(l.code), nn(l.name), MakeNameCode(l.name), nn(l.spec), nn(l.unit), l.price, key});
        }
        if (!l.unit.isEmpty())
            ensureNamed(db, QStringLiteral("aa_unit"), QStringLiteral("unitid"), l.unit);
        if (!l.remark.isEmpty())
            ensureNamed(db, QStringLiteral("aa_remark"), QStringLiteral("remarkid"), l.remark);
    }
}

QString storedText(const QSqlRecord& r, const char* field)
{
    const int i = r.indexOf(QLatin1String(field));
    return i < 0 || r.isNull(i) ? QString() : r.value(i).toString();
}

QString numberIssue(const EntryGrid& g, const QString& defaultCaption, int row, bool allowNegative, int* col)
{
    *col = g.columnByCaption(defaultCaption);
    const QString t = g.cellBy(defaultCaption, row);
    bool ok = false;
    const double v = ParseNumber(t, &ok);
    if (!ok)
        return QStringLiteral("应为数字！");
    if (v < 0 && !allowNegative)
        return QStringLiteral("不能为负！");
    return QString();
}

}   // namespace

ValidationIssue ValidateReceipt(const ReceiptEntry& e)
{
    ValidationIssue issue;
    const ReceiptHeader& h = e.header;
    if (e.editMode == EditMode::Change && h.receiptNumber.isEmpty()) {
        issue.message = QStringLiteral("单据编号不能为空！");
        issue.focus = ValidationIssue::ReceiptNumber;
        return issue;
    }
    if (h.studentName.isEmpty()) {
        issue.message = e.layout() == EntryLayout::Grid ? QStringLiteral("学员姓名不能为空！")
                                                               : QStringLiteral("交款单位不能为空！");
        issue.focus = ValidationIssue::Student;
        return issue;
    }
    // No stored text may hold a control character: it would look like
    // another text on screen, and no search would find it again.
    const bool grid = e.layout() == EntryLayout::Grid;
    const QList<QPair<QString, QString>> texts{
        {QStringLiteral("单据编号"), h.receiptNumber}, {grid ? QStringLiteral("学员姓名") : QStringLiteral("交款单位"), h.studentName},
        {QStringLiteral("性别"), h.sex},               {QStringLiteral("学员班级"), h.className},
        {QStringLiteral("联系人"), h.linkman},         {QStringLiteral("联系电话"), h.phone},
        {QStringLiteral("地址"), h.adr},               {QStringLiteral("开单人"), h.opName},
        {QStringLiteral("主管"), h.supervisor},        {QStringLiteral("会计"), h.accountant},
        {QStringLiteral("收款人"), h.payee},           {QStringLiteral("收款方式"), h.paymentMethod},
        {QStringLiteral("备注"), h.remark},            {QStringLiteral("收费项目"), grid ? QString() : e.feeItemName}};
    for (const auto& t : texts) {
        if (HasControlCharacter(t.second)) {
            issue.message = ControlCharacterRefusal(t.first);
            return issue;
        }
    }
    if (e.layout() == EntryLayout::OneItem) {
        if (e.feeItemName.isEmpty()) {
            issue.message = QStringLiteral("收费项目不能为空！");
            issue.focus = ValidationIssue::FeeItems;
        }
        return issue;
    }
    const EntryGrid& g = e.grid;
    const bool allowNegative = e.settings().allowNegative;
    bool anyLine = false;
    for (int r = 1; r < g.rowCount(); ++r) {
        if (!g.isLine(r))
            continue;
        anyLine = true;
        auto fail = [&](int col, const QString& ending) {
            issue.message = QStringLiteral("第") + QString::number(r) + QStringLiteral("行，") + g.caption(col) + ending;
            issue.focus = ValidationIssue::Cell;
            issue.col = col;
            issue.row = r;
            return issue;
        };
        for (const QString& c : {kQty, kPrice, kAmt})
            if (g.cellBy(c, r).isEmpty())
                return fail(g.columnByCaption(c), QStringLiteral("不能为空！"));
        for (const QString& c : {kCode, kName, kSpec, kUnit, kRemark})
            if (HasControlCharacter(g.cellBy(c, r)))
                return fail(g.columnByCaption(c), ControlCharacterRefusal(QString()));   // the caption comes first
        for (const QString& c : {kQty, kPrice, kAmt}) {
            int col = -1;
            const QString ending = numberIssue(g, c, r, allowNegative, &col);
            if (!ending.isEmpty())
                return fail(col, ending);
        }
    }
    if (!anyLine)
        issue.message = QStringLiteral("收费项目不能为空！");
    return issue;
}

bool UpdatePayDates(Database& db, const QString& name, const QString& sex, const QString& className, const QDate& receiptDate)
{
    const QVariantList q = db.firstRow(QStringLiteral("select companyid,cycledays,chargetype,nextdate,newdate from aa_company "
                                                      "where name=? and ifnull(sex,'')=? and ifnull(stuclass_name,'')=? and useflag=0 "
                                                      "order by companyid limit 1"),
                                       {nn(name), nn(sex), nn(className)});
    if (q.isEmpty())
        return false;
    const int studentId = q.value(0).toInt();
    const int cycleDays = static_cast<int>(std::nearbyint(q.value(1).toDouble()));
    const int chargeType = static_cast<int>(std::nearbyint(q.value(2).toDouble()));
    auto readDate = [&](int i) {
        const QString t = q.value(i).toString();
        if (t.isEmpty())
            return receiptDate;
        const QDate d = ParseDateText(t);
        if (!d.isValid())
            throw DbError(QStringLiteral("日期无法识别：%1").arg(t));
        return d;
    };
    const QDate nextStored = readDate(3);
    const QDate newStored = readDate(4);
    const QDate base = receiptDate > newStored ? nextStored : receiptDate;

    // A receipt of the same student dated later keeps both dates. (Compared as
    // ">= the next day" so that a stored time of day cannot count the same day.)
    const int later = countOf(db, QStringLiteral("select count(1) as iCnt from ss_sale where companyname=? and ifnull(sex,'')=? "
                                                 "and ifnull(stuclassname,'')=? and billdate>=?"),
                              {nn(name), nn(sex), nn(className), DateText(receiptDate.addDays(1))});
    if (later != 0)
        return true;

    if (cycleDays < 1) {
        db.exec(QStringLiteral("update aa_company set newdate=? where companyid=?"), {DateText(receiptDate), studentId});
        return true;
    }
    QDate next;
    if (chargeType != 0) {
        const QString t = NextPayDate(chargeType, cycleDays, base);
        next = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
        if (!next.isValid())
            throw DbError(QStringLiteral("下次交费日期无法计算"));
    } else {
        next = base.addDays(cycleDays);
    }
    db.exec(QStringLiteral("update aa_company set newdate=?,nextdate=? where companyid=?"),
            {DateText(receiptDate), DateText(next), studentId});
    return true;
}

namespace {

// What the checks hand the writing steps: the lines of a grid receipt and the
// total as a canonical number with its digit places.
struct ReceiptAmounts {
    QList<Line> lines;
    double total = 0;
    QVariantList digits;
};

// The save's first step: the entry's checks, then the total (the sum of the
// grid's lines, or the typed total of the one-item layout) as a canonical
// number. A grid receipt's total and capital words are set on its header.
// False with *message when the receipt may not be saved.
bool checkForSave(ReceiptEntry& e, const QString& failText, ReceiptAmounts* amounts, QString* message)
{
    const ValidationIssue issue = ValidateReceipt(e);
    if (!issue.ok()) {
        *message = issue.message;
        return false;
    }
    ReceiptHeader& h = e.header;
    if (e.layout() == EntryLayout::Grid) {
        amounts->lines = gridLines(e.grid);
        double total = 0;
        for (const Line& l : amounts->lines)
            total += l.amt;
        amounts->total = ParseNumber(FormatNumber(total));
        h.total = FormatNumber(amounts->total);
        h.capital = AmountToChinese(amounts->total);
    } else {
        bool ok = false;
        const double total = ParseNumber(h.total, &ok);
        if (!ok) {
            if (e.editMode == EditMode::New)
                e.ReceiptId = 0;
            *message = failText;
            return false;
        }
        amounts->total = ParseNumber(FormatNumber(total));   // at most 15 significant digits, as every computed number
    }
    amounts->digits = digitsOf(amounts->total);
    return true;
}

// The number a new receipt is stored under: the one on screen, or one drawn
// when it is empty. A number drawn for the screen and taken meanwhile is drawn
// again; one typed by the operator is refused.
QString numberForNewReceipt(Database& db, const ReceiptEntry& e, const QString& failText)
{
    QString number = e.header.receiptNumber;
    if (number.isEmpty())
        return NextNumber(db, NumberingRule::Receipts);
    if (!receiptNumberTaken(db, number, 0))
        return number;
    if (e.settings().receiptNumberEditable && number != e.drawnReceiptNumber)
        throw SaveAbort{failText};
    number = NextNumber(db, NumberingRule::Receipts);
    if (receiptNumberTaken(db, number, 0))
        throw SaveAbort{failText};
    return number;
}

// Writes a new receipt's header row (and its log row, student, class,
// payment method and remark as needed) under receiptId and number.
void insertHeader(Database& db, ReceiptEntry& e, int receiptId, const QString& number, const ReceiptAmounts& a)
{
    const ReceiptHeader& h = e.header;
    const QString operatorName = e.operatorName();
    WriteOpLog(db, operatorName, QStringLiteral("【新增】单据"), number, receiptId, 1);

    QStringList cols{QStringLiteral("saleid"), QStringLiteral("billtype"), QStringLiteral("billdate"),
                     QStringLiteral("billcode"), QStringLiteral("opname")};
    QVariantList vals{receiptId, e.layout() == EntryLayout::Grid ? 0 : 1, DateText(h.receiptDate), number,
                      operatorName};
    auto add = [&](const char* col, const QString& v) {
        cols << QLatin1String(col);
        vals << v;
    };
    ensureStudent(db, h);
    add("companyname", h.studentName);
    if (!h.sex.isEmpty())
        add("sex", h.sex);
    if (!h.className.isEmpty()) {
        ensureNamed(db, QStringLiteral("aa_stuclass"), QStringLiteral("stuclassid"), h.className);
        add("stuclassname", h.className);
    }
    if (!h.linkman.isEmpty())
        add("linkman", h.linkman);
    if (!h.phone.isEmpty())
        add("phone", h.phone);
    if (!h.adr.isEmpty())
        add("adr", h.adr);
    if (!h.supervisor.isEmpty())
        add("zgname", h.supervisor);
    if (!h.accountant.isEmpty())
        add("kjname", h.accountant);
    if (!h.payee.isEmpty())
        add("skrname", h.payee);
    if (!h.paymentMethod.isEmpty()) {
        ensureNamed(db, QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"), h.paymentMethod);
        add("skfsname", h.paymentMethod);
    }
    if (!h.remark.isEmpty()) {
        ensureNamed(db, QStringLiteral("aa_remark"), QStringLiteral("remarkid"), h.remark);
        add("remark", h.remark);
    }
    cols << QStringLiteral("totalamt") << QStringLiteral("cnamt") << kDigitColumns;
    vals << a.total << h.capital << a.digits;
    db.exec(QStringLiteral("insert into ss_sale(") + cols.join(QLatin1Char(',')) + QStringLiteral(")values(")
                + placeholders(vals.size()) + QStringLiteral(")"),
            vals);
}

// Writes an edited receipt's header: the fields that differ from the stored
// row, and always the total, its capital words and digit places. A receipt
// deleted meanwhile, or a number another receipt has, is refused.
void updateHeader(Database& db, ReceiptEntry& e, int receiptId, const ReceiptAmounts& a, const QString& failText)
{
    const ReceiptHeader& h = e.header;
    if (countOf(db, QStringLiteral("select count(saleid) from ss_sale where saleid=?"), {receiptId}) == 0)
        throw SaveAbort{ReceiptEntry::MissingReceiptMessage()};
    if (receiptNumberTaken(db, h.receiptNumber, receiptId))
        throw SaveAbort{failText};
    WriteOpLog(db, e.operatorName(), QStringLiteral("【修改】单据"), h.receiptNumber, receiptId, 1);

    const QSqlRecord& m = e.master;
    QStringList sets;
    QVariantList vals;
    auto change = [&](const char* col, const QString& screen) {
        if (storedText(m, col) == screen)
            return false;
        sets << QLatin1String(col) + QStringLiteral("=?");
        vals << screen;
        return true;
    };
    const QString date = DateText(h.receiptDate);
    if (DateText(ParseDateText(storedText(m, "billdate"))) != date) {
        sets << QStringLiteral("billdate=?");
        vals << date;
    }
    change("billcode", h.receiptNumber);
    if (storedText(m, "companyname") != h.studentName) {
        ensureStudent(db, h);
        change("companyname", h.studentName);
    }
    change("sex", h.sex);
    if (storedText(m, "stuclassname") != h.className) {
        if (!h.className.isEmpty())
            ensureNamed(db, QStringLiteral("aa_stuclass"), QStringLiteral("stuclassid"), h.className);
        change("stuclassname", h.className);
    }
    change("linkman", h.linkman);
    change("phone", h.phone);
    change("adr", h.adr);
    change("zgname", h.supervisor);
    change("kjname", h.accountant);
    change("skrname", h.payee);
    if (storedText(m, "skfsname") != h.paymentMethod) {
        if (!h.paymentMethod.isEmpty())
            ensureNamed(db, QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"), h.paymentMethod);
        change("skfsname", h.paymentMethod);
    }
    if (storedText(m, "remark") != h.remark) {
        if (!h.remark.isEmpty())
            ensureNamed(db, QStringLiteral("aa_remark"), QStringLiteral("remarkid"), h.remark);
        change("remark", h.remark);
    }
    sets << QStringLiteral("totalamt=?") << QStringLiteral("cnamt=?");
    vals << a.total << h.capital;
    for (const QString& c : kDigitColumns.split(QLatin1Char(',')))
        sets << c + QStringLiteral("=?");
    vals << a.digits;
    vals << receiptId;
    db.exec(QStringLiteral("update ss_sale set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where saleid=?"), vals);
}

// Writes the receipt's lines. A grid receipt's lines replace the stored ones.
// The one-item layout writes one line of the total; an edited receipt of
// several lines (an import can write them) keeps all of them, and only a
// changed fee item replaces the first line's item.
void writeLines(Database& db, const ReceiptEntry& e, int receiptId, bool newMode, const ReceiptAmounts& a)
{
    if (e.layout() == EntryLayout::Grid) {
        if (!newMode)
            db.exec(QStringLiteral("delete from ss_saledetail where saleid=?"), {receiptId});
        writeGridLines(db, receiptId, a.lines);
        return;
    }
    const int stored =
        newMode ? 0 : countOf(db, QStringLiteral("select count(*) from ss_saledetail where saleid=?"), {receiptId});
    if (stored > 1) {
        QSqlQuery fq = db.select(QStringLiteral("select saledetailid,name from ss_saledetail where saleid=? "
                                                "order by saledetailid asc limit 1"),
                                 {receiptId});
        fq.next();
        const int firstId = fq.value(0).toInt();
        const QString firstName = fq.value(1).toString();
        fq.finish();
        if (firstName != e.feeItemName) {
            const QString code = oneItemFeeItemCode(db, e.feeItemName, a.total);
            db.exec(QStringLiteral("update ss_saledetail set tablecode=?,name=? where saledetailid=?"),
                    {code, e.feeItemName, firstId});
        }
        return;
    }
    if (!newMode)
        db.exec(QStringLiteral("delete from ss_saledetail where saleid=?"), {receiptId});
    Line l;
    l.code = oneItemFeeItemCode(db, e.feeItemName, a.total);
    l.name = e.feeItemName;
    l.qty = 1;
    l.price = a.total;
    l.amt = a.total;
    insertLine(db, receiptId, l);
}

}   // namespace

SaveResult SaveReceipt(ReceiptEntry& e, const SmsSettings& sms)
{
    SaveResult result;
    Database& db = e.db();
    const bool newMode = e.editMode == EditMode::New;
    const QString failText = newMode ? QStringLiteral("保存新增失败！") : QStringLiteral("保存失败！");
    ReceiptHeader& h = e.header;

    ReceiptAmounts amounts;
    if (!checkForSave(e, failText, &amounts, &result.message))
        return result;

    QString savedCode;
    int receiptId = newMode ? 0 : e.ReceiptId;
    try {
        Transaction t(db);
        if (newMode) {
            savedCode = numberForNewReceipt(db, e, failText);
            receiptId = db.NextTableKey(QStringLiteral("ss_sale"));
            insertHeader(db, e, receiptId, savedCode, amounts);
        } else {
            updateHeader(db, e, receiptId, amounts, failText);
        }
        writeLines(db, e, receiptId, newMode, amounts);
        UpdatePayDates(db, h.studentName, h.sex, h.className, h.receiptDate);
        t.commit();
    } catch (const SaveAbort& a) {
        db.rollback();
        result.message = a.message;
    } catch (const DbError& ex) {
        LogCaughtError(ex);
        db.rollback();
        // A cause the operator can act on is named beside the failure.
        result.message = WithDbFailureCause(failText, ex);
    } catch (const std::exception& ex) {
        LogCaughtError(ex);
        db.rollback();
        result.message = failText;
    }
    if (db.inTransaction())
        db.rollback();

    if (!result.message.isEmpty()) {
        if (newMode)
            e.ReceiptId = 0;
        return result;
    }
    result.ok = true;
    if (newMode) {
        e.ReceiptId = receiptId;
        e.SavedReceiptNumber = savedCode;
        if (!h.receiptNumber.isEmpty())
            h.receiptNumber = savedCode;   // a number drawn again shows on screen
        e.SaveEnabled = false;
        if (sms.sendType == 1)
            QueueReceiptSms(db, sms, receiptId, savedCode);
    } else {
        e.ChangeSaved = true;
    }
    return result;
}
