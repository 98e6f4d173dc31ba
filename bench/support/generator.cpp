/*
 * Fills a database with reproducible benchmark data inside one transaction: classes and three
 * lookup tables, two staff, item categories and items, students, then receipts with their lines,
 * and last the key counters and ANALYZE. One Rng, seeded once, makes every random choice, so the
 * order of the draws fixes every row, and moving or adding a draw changes all the rows after it.
 * Each table is written row by row through an Insert, and setCounter records that table's highest
 * key in xt_tablekey. Items and students are also kept in lists so that receipt lines and headers
 * can copy their texts.
 */
#include "bench/support/generator.h"

#include "core/amount.h"
#include "core/clock.h"
#include "core/database.h"

#include <QSqlQuery>
#include <QStringList>
#include <random>

namespace {

// Takes values from mt19937 by plain modulo rather than a std distribution, because the standard
// fixes mt19937's output but not how a distribution maps it.
class Rng {
public:
    explicit Rng(unsigned seed) : m_gen(seed) {}
    // 0 .. n-1, the same on every platform for one seed.
    int below(int n) { return n <= 1 ? 0 : int(m_gen() % unsigned(n)); }
    // Draws from 0..99, so chance(70) is true for the draws 0..69; a percent of 0 is never true
    // and 100 always is.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937 m_gen;
};

// One character of a name and the letter used for it in a namecode.
struct NamePart {
    const char* text;
    const char* initial;
};

// Twenty entries, matching the below(20) used to pick a surname.
const NamePart kSurnames[] = {{"王", "W"}, {"李", "L"}, {"张", "Z"}, {"刘", "L"}, {"陈", "C"}, {"杨", "Y"}, {"黄", "H"},
                              {"赵", "Z"}, {"吴", "W"}, {"周", "Z"}, {"徐", "X"}, {"孙", "S"}, {"马", "M"}, {"朱", "Z"},
                              {"胡", "H"}, {"郭", "G"}, {"何", "H"}, {"高", "G"}, {"林", "L"}, {"罗", "L"}};
// Twenty-eight entries, matching below(28).
const NamePart kGiven[] = {{"伟", "W"}, {"芳", "F"}, {"娜", "N"}, {"敏", "M"}, {"静", "J"}, {"丽", "L"}, {"强", "Q"},
                           {"磊", "L"}, {"军", "J"}, {"洋", "Y"}, {"勇", "Y"}, {"艳", "Y"}, {"杰", "J"}, {"娟", "J"},
                           {"涛", "T"}, {"明", "M"}, {"超", "C"}, {"秀", "X"}, {"霞", "X"}, {"平", "P"}, {"刚", "G"},
                           {"桂", "G"}, {"英", "Y"}, {"华", "H"}, {"文", "W"}, {"琳", "L"}, {"晨", "C"}, {"宇", "Y"}};
// Six grades, picked by i % 6.
const char* const kGrades[] = {"一年级", "二年级", "三年级", "四年级", "五年级", "六年级"};
// Five entries, matching simpleTable's n of 5 and the below(5) used for an item's unit.
const char* const kUnits[] = {"次", "月", "学期", "本", "套"};
const char* const kPayments[] = {"现金", "微信", "支付宝", "银行卡"};
// simpleTable skips the empty entries, so aa_remark gets two rows, while a receipt draws from all
// five, so about three receipts in five carry an empty remark.
const char* const kRemarks[] = {"", "", "", "预交", "补交"};
// Eight kinds, picked by i % 8 when naming items.
const char* const kItemKinds[] = {"学费", "书本费", "餐费", "住宿费", "校服费", "兴趣班", "校车费", "资料费"};

// One insert statement, compiled once by the connection's statement cache.
struct Insert {
    // A reference, so an Insert must not outlive the database it names.
    Database& db;
    QString sql;
};

// Executes the SQL with the values bound to the placeholders in order.
void run(Insert& q, const QVariantList& values) { q.db.exec(q.sql, values); }

Insert prepared(Database& db, const QString& sql) { return Insert{db, sql}; }

// The digit columns as the save writes them: a digit, or an empty text above
// the leading digit.
QVariantList digitColumns(double amount)
{
    // With amount 123.45 the list is "5","4","3","2","1" followed by five empty texts, written as
    // '' rather than NULL.
    QVariantList d;
    for (const QString& digit : AmountDigits(amount))
        d << (digit.isNull() ? QStringLiteral("") : digit);
    return d;
}

// Every keyed table (one integer primary key) gets its counter row, at the
// highest key it holds, so that whatever draws a key next draws a free one.
void completeCounters(Database& db)
{
    QStringList tables;
    {
        // Takes the tables whose primary key is exactly one column, declared INTEGER, leaving out
        // SQLite's own tables and xt_tablekey itself; the braces end the Rows before the loop
        // below writes.
        Rows q = db.select(QStringLiteral("select m.name from sqlite_master m where m.type='table' and m.name not like 'sqlite%' "
                                               "and m.name<>'xt_tablekey' and (select count(*) from pragma_table_info(m.name) p "
                                               "where p.pk>0)=1 and (select count(*) from pragma_table_info(m.name) p where p.pk=1 "
                                               "and upper(p.type)='INTEGER')=1 order by m.name"));
        while (q.next())
            tables << q.value(0).toString();
    }
    for (const QString& table : tables) {
        const QString key = db.scalar(QStringLiteral("select name from pragma_table_info(?) where pk=1"), {table}).toString();
        // ifnull turns an empty table into 0; the table and key names come from sqlite_master, so
        // they are placed straight into the SQL text.
        const int maxKey = db.scalar(QStringLiteral("select ifnull(max(%1),0) from %2").arg(key, table)).toInt();
        // An invalid QVariant (no counter row) leads to an insert.
        const QVariant counter = db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename=?"), {table});
        // A counter is only added or raised, never lowered: a counter of 2 with a max key of 3
        // becomes 3, while a counter of 5 stays 5.
        if (!counter.isValid())
            db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey) values(?,?)"), {table, maxKey});
        else if (counter.toInt() < maxKey)
            db.exec(QStringLiteral("update xt_tablekey set maxkey=? where tablename=?"), {maxKey, table});
    }
}

// Deleting first means the insert works whether or not a row exists, and the counter is set
// exactly, even below its old value.
void setCounter(Database& db, const QString& table, int maxKey)
{
    db.exec(QStringLiteral("delete from xt_tablekey where tablename=?"), {table});
    db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey) values(?,?)"), {table, maxKey});
}

}  // namespace

// Writes students, items and receipts rows, each receipt with linesPerReceipt lines, and fixes
// every choice through seed and Clock::today(); any count of zero simply leaves its table empty.
void GenerateDatabase(Database& db, int students, int items, int receipts, int linesPerReceipt, unsigned seed)
{
    Rng rng(seed);
    // Taking the date from Clock lets a pinned clock keep the dates reproducible along with the
    // seed.
    const QDate today = Clock::today();
    // Everything up to commit() runs in this one transaction; ANALYZE runs after it.
    Transaction t(db);

    // Classes, units, payment methods, remarks
    const int classCount = qMax(1, (students + 39) / 40);
    // Kept so that each student can be given a class name.
    QStringList classes;
    {
        Insert q = prepared(db, QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode) values(?,?,?)"));
        for (int i = 0; i < classCount; ++i) {
            // The grade comes from i % 6 and the number from i / 6 + 1: for i = 7 this is the
            // second grade with number 2, and its namecode is "NJ2B".
            const QString name = QString::fromUtf8(kGrades[i % 6]) + QString::number(i / 6 + 1) + QStringLiteral("班");
            classes << name;
            run(q, {i + 1, name, QStringLiteral("NJ%1B").arg(i / 6 + 1)});
        }
        setCounter(db, QStringLiteral("aa_stuclass"), classCount);
    }
    // Gives consecutive ids only to non-empty names and sets the counter to the number written.
    auto simpleTable = [&](const QString& table, const QString& key, const char* const* names, int n) {
        Insert q = prepared(db, QStringLiteral("insert into %1(%2,name,namecode) values(?,?,?)").arg(table, key));
        int id = 0;
        for (int i = 0; i < n; ++i) {
            if (!*names[i])
                continue;
            run(q, {++id, QString::fromUtf8(names[i]), QString()});
        }
        setCounter(db, table, id);
    };
    simpleTable(QStringLiteral("aa_unit"), QStringLiteral("unitid"), kUnits, 5);
    simpleTable(QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"), kPayments, 4);
    simpleTable(QStringLiteral("aa_remark"), QStringLiteral("remarkid"), kRemarks, 5);

    // Staff beside the delivered administrator
    const QStringList staff = {QStringLiteral("admin"), QStringLiteral("张会计"), QStringLiteral("李出纳")};
    {
        // New staff ids start after the highest one already there, so the existing rows are kept;
        // with an empty table they start at 1.
        const int first = db.scalar(QStringLiteral("select ifnull(max(staffid),0) from aa_staff")).toInt() + 1;
        Insert q = prepared(db, QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag,loginpwd,idlemin,"
                                                  "printpreview,defaultprint) values(?,?,?,?,?,0,null,0,0,0)"));
        // The tablecode pads the id to three digits, so an id of 2 gives "YG002".
        run(q, {first, QStringLiteral("YG%1").arg(first, 3, 10, QLatin1Char('0')), staff[1], QStringLiteral("ZKJ"), QStringLiteral("会计")});
        run(q, {first + 1, QStringLiteral("YG%1").arg(first + 1, 3, 10, QLatin1Char('0')), staff[2], QStringLiteral("LCN"), QStringLiteral("收款人")});
        setCounter(db, QStringLiteral("aa_staff"), first + 1);
    }

    // Item categories and items
    {
        // The first two rows are roots (parentid -1); the third is a child of row 1 with a
        // four-character code.
        Insert q = prepared(db, QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,name,namecode,tablecode,levelcode) values(?,?,?,?,?,?)"));
        run(q, {1, -1, QStringLiteral("学杂费"), QStringLiteral("XZF"), QStringLiteral("01"), QStringLiteral("01")});
        run(q, {2, -1, QStringLiteral("代收费"), QStringLiteral("DSF"), QStringLiteral("02"), QStringLiteral("02")});
        run(q, {3, 1, QStringLiteral("课程"), QStringLiteral("KC"), QStringLiteral("0101"), QStringLiteral("0101")});
        setCounter(db, QStringLiteral("aa_goodstype"), 3);
    }
    // Kept so that receipt lines can copy an item's code, name, unit and price.
    struct Item {
        QString code, name, unit;
        double price;
    };
    QList<Item> itemList;
    {
        Insert q = prepared(db, QStringLiteral("insert into aa_goods(goodsid,tablecode,name,namecode,goodstypeid,goodsmodal,unit_name,"
                                                  "price,barcode,fixflag) values(?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < items; ++i) {
            Item it;
            it.code = QStringLiteral("XM%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            // The number counts each kind separately: for i = 9 it is the second kind with "02".
            it.name = QString::fromUtf8(kItemKinds[i % 8]) + QStringLiteral("%1").arg(i / 8 + 1, 2, 10, QLatin1Char('0'));
            it.unit = QString::fromUtf8(kUnits[rng.below(5)]);
            // Gives a multiple of 5 from 5 to 2000, plus 0.5 one time in five: a draw of 39 gives
            // 200 or 200.5.
            it.price = (rng.below(400) + 1) * 5 + (rng.chance(20) ? 0.5 : 0.0);
            itemList << it;
            // The category is 1..3, the barcode is "69" followed by an 11-digit id, and every
            // tenth item from goodsid 1 on (1, 11, 21, ...) is fixed.
            run(q, {i + 1, it.code, it.name, QString(), 1 + rng.below(3), QString(), it.unit, it.price,
                    QStringLiteral("69%1").arg(i + 1, 11, 10, QLatin1Char('0')), i % 10 == 0 ? -1 : 0});
        }
        setCounter(db, QStringLiteral("aa_goods"), items);
    }

    // Students
    struct Student {
        // Kept so that receipt headers can copy the student's texts.
        QString name, sex, cls, contact, phone, address;
    };
    QList<Student> studentList;
    {
        Insert q = prepared(db, QStringLiteral(
            "insert into aa_company(companyid,tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,indate,outdate,useflag,"
            "cycledays,nextdate,newdate,chargetype,jf_smsqty,remark) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,'')"));
        for (int i = 0; i < students; ++i) {
            const NamePart& s = kSurnames[rng.below(20)];
            const NamePart& g1 = kGiven[rng.below(28)];
            const bool two = rng.chance(70);
            // The second given name is drawn even when it is not used, so every student takes the
            // same draws in the same order.
            const NamePart& g2 = kGiven[rng.below(28)];
            Student st;
            st.name = QString::fromUtf8(s.text) + QString::fromUtf8(g1.text) + (two ? QString::fromUtf8(g2.text) : QString());
            // The initials follow the name, e.g. "ZWL" for a three-character name.
            const QString code = QString::fromUtf8(s.initial) + QString::fromUtf8(g1.initial) + (two ? QString::fromUtf8(g2.initial) : QString());
            st.sex = rng.chance(50) ? QStringLiteral("男") : QStringLiteral("女");
            // Students go round the classes in turn: 2000 students make 50 classes of 40.
            st.cls = classes.at(i % classCount);
            st.contact = QString::fromUtf8(s.text) + (rng.chance(50) ? QStringLiteral("先生") : QStringLiteral("女士"));
            // Adds 100000000..999999999 to "13", which always gives 11 digits.
            st.phone = QStringLiteral("13%1").arg(100000000 + rng.below(900000000));
            st.address = QStringLiteral("幸福路%1号").arg(rng.below(300) + 1);
            studentList << st;
            // About one student in ten gets an outdate within the last 30 days and useflag -1; the
            // rest get a NULL outdate and 0.
            const bool left = rng.chance(10);
            const int chargetype = rng.below(4);
            // The entry date lies 30 to 1029 days before today.
            const QDate in = today.addDays(-rng.below(1000) - 30);
            // The cycle is 30 days for charge type 0 and 1..28 otherwise; the next date lies from
            // 20 days back to 39 days ahead, and the new date within the last 60 days.
            run(q, {i + 1, QStringLiteral("XY%1").arg(i + 1, 5, 10, QLatin1Char('0')), st.name, code, st.sex, st.cls, st.contact,
                    st.phone, st.address, DateText(in), left ? QVariant(DateText(today.addDays(-rng.below(30)))) : QVariant(),
                    left ? -1 : 0, chargetype == 0 ? 30 : 1 + rng.below(28), DateText(today.addDays(rng.below(60) - 20)),
                    DateText(today.addDays(-rng.below(60))), chargetype});
        }
        setCounter(db, QStringLiteral("aa_company"), students);
    }

    // Receipts and their lines
    {
        Insert receipt = prepared(db, QStringLiteral(
            "insert into ss_sale(saleid,billtype,billdate,billcode,opname,companyname,sex,stuclassname,linkman,phone,adr,zgname,kjname,"
            "skrname,skfsname,remark,totalamt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,printqty,smsqty,content) "
            "values(?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,'')"));
        Insert line = prepared(db, QStringLiteral(
            "insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,qty,price,amt,remark,"
            "f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1) values(?,?,?,?,'',?,?,?,?,'',?,?,?,?,?,?,?,?,?,?)"));
        // Two years of dates, ending today.
        const int days = 730;
        int lineId = 0;
        QDate lastDate;
        int serial = 0;
        for (int r = 0; r < receipts; ++r) {
            // Spreads the receipts evenly and oldest first: with 100000 receipts, r = 0 falls on
            // today - 729 and r = 99999 on today, since 99999 * 730 / 100000 rounds down to 729;
            // qint64 keeps the product from overflowing.
            const QDate date = today.addDays(-(days - 1) + qint64(r) * days / qMax(1, receipts));
            // The dates never go down, so the serial restarts at 1 on each new day and otherwise
            // counts up.
            serial = date == lastDate ? serial + 1 : 1;
            lastDate = date;
            // Gives codes such as "SK-20190430-0001".
            const QString code = QStringLiteral("SK-%1-%2").arg(date.toString(QStringLiteral("yyyyMMdd"))).arg(serial, 4, 10, QLatin1Char('0'));
            // With no students a receipt gets a default Student, whose texts are empty.
            const Student& st = studentList.isEmpty() ? Student() : studentList.at(rng.below(int(studentList.size())));
            double total = 0;
            // With no items a receipt gets no lines and a total of 0.
            for (int l = 0; l < linesPerReceipt && !itemList.isEmpty(); ++l) {
                const Item& it = itemList.at(rng.below(int(itemList.size())));
                const double qty = 1 + rng.below(3);
                const double amt = RoundTwoDecimals(qty * it.price);
                total += amt;
                // lineId runs across all receipts, so line ids stay unique over the whole table.
                QVariantList v = {r + 1, ++lineId, it.code, it.name, it.unit, qty, it.price, amt};
                v << digitColumns(amt);
                run(line, v);
            }
            total = RoundTwoDecimals(total);
            // The operator is always staff[0]; the next staff column is drawn from all three, and
            // the two after it are always the accountant and the cashier.
            QVariantList v = {r + 1, DateText(date), code, staff[0], st.name, st.sex, st.cls, st.contact, st.phone, st.address,
                              staff[rng.below(3)], staff[1], staff[2], QString::fromUtf8(kPayments[rng.below(4)]),
                              QString::fromUtf8(kRemarks[rng.below(5)]), total, AmountToChinese(total)};
            v << digitColumns(total);
            // The last placeholder, printqty, gets 0..2.
            v << rng.below(3);
            run(receipt, v);
        }
        setCounter(db, QStringLiteral("ss_sale"), receipts);
        setCounter(db, QStringLiteral("ss_saledetail"), lineId);
    }
    // Runs after the explicit counters: their values already equal each table's max key and stay
    // as they are, while keyed tables not written here get a counter at their highest key.
    completeCounters(db);
    t.commit();
    // Refreshes SQLite's statistics for the new rows once they are committed.
    db.exec(QStringLiteral("ANALYZE"));
}
