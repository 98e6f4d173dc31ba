// The fee-item, student and receipt imports on workbooks the tests write,
// read back through the workbook reader, into a fresh delivered database.
#include "core/amount.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "import/importbatch.h"
#include "import/importmapping.h"
#include "import/importtemplates.h"
#include "import/masterdataimport.h"
#include "import/receiptimport.h"
#include "sms/smssettings.h"
#include "tests/support/testdb.h"
#include "workbook/workbookreader.h"
#include "workbook/xlsxwriter.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include <zip.h>

namespace {

using Rows = QList<QStringList>;

SheetTable readBack(const QString& file)
{
    WorkbookReader reader;
    SheetTable t;
    if (!reader.open(file) || !reader.readSheet(reader.sheetNames().first(), &t))
        qFatal("cannot read %s: %s", qPrintable(file), qPrintable(reader.detail()));
    return t;
}

// Writes the rows (the first is the header, below `blankRowsAbove` empty sheet
// rows) as an .xlsx workbook, numbers as numbers, and reads the sheet back as
// the wizard does.
SheetTable sheetOf(const QString& folder, const Rows& rows, int blankRowsAbove = 0)
{
    static int n = 0;
    const QString file = folder + QStringLiteral("/sheet%1.xlsx").arg(++n);
    {
        XlsxWriter w(file);
        const int s = w.addSheet(QStringLiteral("Sheet1"));
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows.at(r).size(); ++c) {
                const QString t = rows.at(r).at(c);
                bool num = false;
                const double v = ParseNumber(t, &num);
                if (t.isEmpty())
                    continue;
                if (num && r > 0 && t == t.trimmed())   // "2 " stays a text cell, as typed
                    w.writeNumber(s, r + blankRowsAbove, c, v);
                else
                    w.writeString(s, r + blankRowsAbove, c, t);
            }
        }
        if (!w.close())
            qFatal("cannot write %s", qPrintable(file));
    }
    return readBack(file);
}

// An .xlsx workbook as a script writes it: inline strings, and "=..." cells as
// formulas without a computed result (no <v>), packed with minizip.
SheetTable scriptSheetOf(const QString& folder, const Rows& rows)
{
    static int n = 0;
    const QString file = folder + QStringLiteral("/script%1.xlsx").arg(++n);
    QByteArray data;
    for (int r = 0; r < rows.size(); ++r) {
        data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString t = rows.at(r).at(c);
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
            if (t.startsWith(QLatin1Char('=')))
                data += "<c r=\"" + ref + "\"><f>" + t.mid(1).toHtmlEscaped().toUtf8() + "</f><v></v></c>";
            else if (!t.isEmpty())
                data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t.toHtmlEscaped().toUtf8() + "</t></is></c>";
        }
        data += "</row>";
    }
    const QList<QPair<const char*, QByteArray>> parts{
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Sheet\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + data
             + "</sheetData></worksheet>"}};
    zipFile z = zipOpen64(QFile::encodeName(file).constData(), 0);
    if (!z)
        qFatal("cannot write %s", qPrintable(file));
    for (const auto& p : parts) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip(z, p.first, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) != ZIP_OK
            || zipWriteInFileInZip(z, p.second.constData(), unsigned(p.second.size())) != ZIP_OK)
            qFatal("cannot write %s", qPrintable(file));
        zipCloseFileInZip(z);
    }
    if (zipClose(z, nullptr) != ZIP_OK)
        qFatal("cannot write %s", qPrintable(file));
    return readBack(file);
}

QString errorLogText(const QString& appPath)
{
    QFile f(ErrorLogFile(appPath));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray b = f.readAll();
    QString s;
    for (int i = 0; i + 1 < b.size(); i += 2)
        s.append(QChar(ushort(uchar(b[i]) | (uchar(b[i + 1]) << 8))));
    return s;
}

int count(Database& db, const QString& sql, const QVariantList& binds = {}) { return db.scalar(sql, binds).toInt(); }
QString text(Database& db, const QString& sql, const QVariantList& binds = {})
{
    const QVariant v = db.scalar(sql, binds);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

const QStringList kLineRowsHeader{QStringLiteral("明细行数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                                 QStringLiteral("单据编号"), QStringLiteral("开单日期"), QStringLiteral("学员姓名"),
                                 QStringLiteral("性别"), QStringLiteral("学员班级"), QStringLiteral("收款方式"),
                                 QStringLiteral("名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                                 QStringLiteral("单价"), QStringLiteral("金额")};
const QStringList kItemColumnsHeader{QStringLiteral("明细列数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                                 QStringLiteral("单据编号"), QStringLiteral("开单日期"), QStringLiteral("学员姓名"),
                                 QStringLiteral("学员班级"), QStringLiteral("学费"), QStringLiteral("书本费"),
                                 QStringLiteral("退费")};

// Receipts with item columns map them by hand, as the operator picks them.
ImportMapping itemColumnsMapping(const SheetTable& t)
{
    ImportMapping m = AutoMapColumns(ImportKind::ReceiptsItemColumns, t.columns);
    for (ImportMappingRow& r : m) {
        if (r.key == QStringLiteral("*项目1")) r.column = QStringLiteral("学费");
        if (r.key == QStringLiteral("项目2")) r.column = QStringLiteral("书本费");
        if (r.key == QStringLiteral("项目3")) r.column = QStringLiteral("退费");
    }
    return m;
}

}  // namespace

class TstImport : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    Database& db() { return m_db->db(); }
    QString dir() { return m_db->dir(); }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>();
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        AmountDecimals = 2;
        SmsSettings sms;
        sms.sendType = 1;   // receipts saved by hand would queue a message; imported ones do not
        SetSmsSettings(sms);
    }
    void cleanup()
    {
        m_db.reset();
        SetSmsSettings(SmsSettings());
    }

    void mappingKeysAndAutomaticMatch()
    {
        const QStringList keys = ImportMappingKeys(ImportKind::ReceiptsLineRows);
        QCOMPARE(keys.size(), 24);
        QCOMPARE(keys.at(1), QStringLiteral("*收据模式(0-有明细模式 1-无明细模式)"));
        QCOMPARE(ImportMappingKeys(ImportKind::ReceiptsItemColumns).size(), 25);
        const ImportMapping m = AutoMapColumns(ImportKind::FeeItems, {QStringLiteral("编号"), QStringLiteral("*名称"),
                                                                      QStringLiteral("单位"), QStringLiteral("杂项")});
        QCOMPARE(m.at(0).column, QStringLiteral("编号"));
        QCOMPARE(m.at(1).column, QStringLiteral("*名称"));
        QCOMPARE(m.at(2).column, QString());
        QCOMPARE(m.at(3).column, QStringLiteral("单位"));
        QCOMPARE(FirstUnmappedRequiredKey(m), QString());
        QCOMPARE(FirstUnmappedRequiredKey(AutoMapColumns(ImportKind::Students, {QStringLiteral("学号")})), QStringLiteral("*姓名"));
    }

    void feeItems()
    {
        const int unitsBefore = count(db(), QStringLiteral("select count(*) from aa_unit"));
        db().exec(QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,name,tablecode,levelcode)values(7,-1,'培训','01','01')"));
        const SheetTable t = sheetOf(dir(), {{"编号", "名称", "单位", "单价", "项目类别"},
                                             {"A01", "学费", "学期", "1200.5", "培训"},
                                             {"A01", "重复", "学期", "1", ""},
                                             {"", "书本费", "学期", "", "没有这类"},
                                             {"", "", "", "", ""},
                                             {"A02", "O'Brien 课", "", "30", ""},
                                             {"A03", "杂费", "次", "abc", ""}});
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::FeeItems, t.columns), ImportKind::FeeItems);
        QCOMPARE(run.successLines, (QStringList{"导入成功！行(2)", "导入成功！行(4)", "导入成功！行(6)"}));
        QCOMPARE(run.errorLines, (QStringList{"导入失败！行(3)项目编号重复！", "导入失败！行(7)列【单价】的值“abc”不是数字！"}));
        QCOMPARE(errorLogText(dir()), QStringLiteral("\uFEFF导入失败！行(3)项目编号重复！【2019-04-30 10:00:00】\r\n"
                                                     "导入失败！行(7)列【单价】的值“abc”不是数字！【2019-04-30 10:00:00】"));

        QCOMPARE(text(db(), "select price||'/'||goodstypeid||'/'||namecode from aa_goods where tablecode='A01'"),
                 QStringLiteral("1200.5/7/XF"));
        // The empty code numbered by rule 1, an empty 单价 gives 0, an unknown category 0.
        QCOMPARE(text(db(), "select tablecode||'/'||price||'/'||goodstypeid from aa_goods where name='书本费'"),
                 QStringLiteral("XM0001/0.0/0"));
        QCOMPARE(text(db(), "select tablecode from aa_goods where name='O''Brien 课'"), QStringLiteral("A02"));
        // Letters in 单价 fail the row: neither the item nor its new unit is written.
        QCOMPARE(count(db(), "select count(*) from aa_goods where tablecode='A03'"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_unit where name='次'"), 0);
        // The new unit used twice is created once; the wholly empty row made nothing.
        QCOMPARE(count(db(), "select count(*) from aa_unit where name='学期'"), 1);
        QCOMPARE(count(db(), "select count(*) from aa_unit"), unitsBefore + 1);
        QCOMPARE(count(db(), "select count(*) from aa_goods where ifnull(name,'')=''"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_goodstype"), 1);

        // The same sheet again: every coded row is a duplicate now.
        const ImportRun again = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::FeeItems, t.columns), ImportKind::FeeItems);
        QCOMPARE(again.errorLines.size(), 4);
        QCOMPARE(again.successLines, QStringList{"导入成功！行(4)"});
    }

    void students()
    {
        const SheetTable t = sheetOf(dir(), {{"学号", "姓名", "班级", "交费方式", "天数/日期", "入学日期", "下次交费", "结业日期"},
                                             {"S1", "王小明", "一班", "固定两月日期", "15", "2019-5-1", "", "2019-06-30 10:00:00"},
                                             {"S2", "李四", "一班", "两月", "", "", "2019/7/8", ""},
                                             {"", "赵五", "", "", "", "", "", ""},
                                             {"S1", "重名", "", "", "", "", "", ""}});
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        QCOMPARE(run.successLines, (QStringList{"导入成功！行(2)", "导入成功！行(3)", "导入成功！行(4)"}));
        QCOMPARE(run.errorLines, QStringList{"导入失败！行(5)学员学号重复！"});
        QCOMPARE(text(db(), "select chargetype||'/'||cycledays||'/'||indate||'/'||ifnull(nextdate,'null')||'/'||outdate||'/'||namecode "
                            "from aa_company where tablecode='S1'"),
                 QStringLiteral("2/15.0/2019-05-01/null/2019-06-30/WXM"));
        QCOMPARE(text(db(), "select chargetype||'/'||cycledays||'/'||ifnull(indate,'null')||'/'||nextdate||'/'||ifnull(outdate,'null') "
                            "from aa_company where tablecode='S2'"),
                 QStringLiteral("0/0.0/null/2019-07-08/null"));
        QCOMPARE(text(db(), "select tablecode from aa_company where name='赵五'"), QStringLiteral("XY00001"));
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='一班'"), 1);
        QCOMPARE(count(db(), "select count(*) from aa_company where newdate is not null"), 0);
    }

    void receiptLineRows()
    {
        const int unitsBefore = count(db(), "select count(*) from aa_unit");
        const int methodsBefore = count(db(), "select count(*) from aa_chargetype");
        const int staffBefore = count(db(), "select count(*) from aa_staff");
        const SheetTable t = sheetOf(dir(), {kLineRowsHeader,
                                             {"2", "0", "", "2019-4-30", "张三", "男", "一班", "微信", "学费", "学期", "2", "5", ""},
                                             {"9", "", "", "", "忽略", "", "", "", "书本费", "本", "1", "", "30"},
                                             {"1", "2", "R-9", "2019-04-29 15:30:00", "", "", "", "", "学费", "", "", "", "10"},
                                             {"1", "有", "", "", "李四", "", "二班", "", "校服", "", "2", "0", "30"}});
        const ImportRun run = ImportReceiptsWorker(db(), t, AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns),
                                                   ImportKind::ReceiptsLineRows, CurrentOperatorName, AmountDecimals);
        QCOMPARE(run.successLines, (QStringList{"导入成功！第(1)笔收据！", "导入成功！第(3)笔收据！"}));
        QCOMPARE(run.errorLines, QStringList{"导入失败！学员姓名为空！"});
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 2);

        // Receipt 1: two lines; the header cells of its second row are ignored.
        QCOMPARE(text(db(), "select billcode||'/'||billdate||'/'||companyname||'/'||stuclassname||'/'||skfsname||'/'||totalamt||'/'"
                            "||billtype||'/'||cnamt||'/'||opname||'/'||skrname from ss_sale where companyname='张三'"),
                 QStringLiteral("SK-20190430-0001/2019-04-30/张三/一班/微信/40.0/0/肆拾元整/%1/%1").arg(CurrentOperatorName));
        QCOMPARE(text(db(), "select group_concat(name||':'||qty||'x'||price||'='||amt||':'||unit_name, ';') from "
                            "(select * from ss_saledetail d join ss_sale s using(saleid) where s.companyname='张三' order by saledetailid)"),
                 QStringLiteral("学费:2.0x5.0=10.0:学期;书本费:1.0x30.0=30.0:本"));
        // Receipt 3: "有" gives mode 0, an empty date gives today, quantity 2 with price 0 keeps price 0.
        QCOMPARE(text(db(), "select billdate||'/'||billtype from ss_sale where companyname='李四'"), QStringLiteral("2019-04-30/0"));
        QCOMPARE(count(db(), "select count(*) from ss_saledetail d join ss_sale s using(saleid) where s.companyname='李四' "
                             "and price=0 and qty=2 and amt=30"),
                 1);
        // The log, the students and the class; no unit, payment method or staff, no SMS queued.
        QCOMPARE(count(db(), "select count(*) from xt_log where opcontent='【新增】单据' and logflag=1"), 2);
        QCOMPARE(count(db(), "select count(*) from aa_company where name in ('张三','李四') and newdate is null"), 2);
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name in ('一班','二班')"), 2);
        QCOMPARE(count(db(), "select count(*) from aa_unit"), unitsBefore);
        QCOMPARE(count(db(), "select count(*) from aa_chargetype"), methodsBefore);
        QCOMPARE(count(db(), "select count(*) from aa_staff"), staffBefore);
        QCOMPARE(count(db(), "select count(*) from sm_sms"), 0);
        // The written receipts' fee items; the rejected receipt created none of its own.
        QCOMPARE(count(db(), "select count(*) from aa_goods where name in ('学费','书本费','校服')"), 3);
        QCOMPARE(errorLogText(dir()), QStringLiteral("\uFEFF导入失败！学员姓名为空！【2019-04-30 10:00:00】"));
    }

    void lineRowCountsThatCannotBeFollowed_data()
    {
        QTest::addColumn<QString>("firstCount");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("successes");
        QTest::newRow("x") << "x" << QStringList{"导入失败！明细行数错误！"} << QStringList{"导入成功！第(2)笔收据！"};
        QTest::newRow("0") << "0" << QStringList{"导入失败！明细行数错误！"} << QStringList{"导入成功！第(2)笔收据！"};
        QTest::newRow("-2") << "-2" << QStringList{"导入失败！明细行数错误！"} << QStringList{"导入成功！第(2)笔收据！"};
        // A count running past the sheet's end: the open receipt is reported, not swallowed.
        QTest::newRow("5") << "5" << QStringList{"导入失败！明细行数错误！"} << QStringList{};
    }
    void lineRowCountsThatCannotBeFollowed()
    {
        QFETCH(QString, firstCount);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, successes);
        const SheetTable t = sheetOf(dir(), {kLineRowsHeader,
                                             {firstCount, "0", "", "", "张三", "", "", "", "学费", "", "1", "", "10"},
                                             {"1", "0", "", "", "李四", "", "", "", "学费", "", "1", "", "20"}});
        const ImportRun run = ImportReceiptsWorker(db(), t, AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns),
                                                   ImportKind::ReceiptsLineRows, CurrentOperatorName, AmountDecimals);
        QCOMPARE(run.errorLines, errors);
        QCOMPARE(run.successLines, successes);
        QCOMPARE(count(db(), "select count(*) from ss_sale"), successes.size());
    }

    void receiptItemColumns()
    {
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader,
                                             {"1", "1", "", "2019-04-01", "王五", "三班", "1000", "50.555", "-200"},
                                             {"", "", "", "", "", "", "", "", ""},
                                             {"", "", "", "", "", "四班", "", "0", ""}});
        const ImportRun run = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals);
        QCOMPARE(run.successLines, (QStringList{"导入成功！第(1)笔收据！", "导入成功！第(2)笔收据！"}));
        QVERIFY(run.errorLines.isEmpty());
        QCOMPARE(text(db(), "select billtype||'/'||totalamt||'/'||cnamt from ss_sale where companyname='王五'"),
                 QStringLiteral("1/850.56/捌佰伍拾元伍角陆分"));
        QCOMPARE(text(db(), "select group_concat(name||':'||qty||'x'||price||'='||amt, ';') from "
                            "(select d.* from ss_saledetail d join ss_sale s using(saleid) where s.companyname='王五' order by saledetailid)"),
                 QStringLiteral("学费:1.0x1000.0=1000.0;书本费:1.0x50.56=50.56;退费:1.0x-200.0=-200.0"));
        // An empty student name with a class: no student, but the class; the wholly empty row made nothing.
        QCOMPARE(count(db(), "select count(*) from ss_sale where companyname='' and totalamt=0"), 1);
        QCOMPARE(count(db(), "select count(*) from aa_company where ifnull(name,'')=''"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='四班'"), 1);
        // Digit columns and the capital amount are texts, never NULL.
        QCOMPARE(count(db(), "select count(*) from ss_sale where cnamt is null or f1 is null or qw1 is null"), 0);
        QCOMPARE(count(db(), "select count(*) from ss_saledetail where f1 is null or qw1 is null"), 0);
        QCOMPARE(text(db(), "select qw1||'|'||s1||'|'||b1 from ss_sale where companyname='王五'"), QStringLiteral("|5|8"));
    }

    void twoReceiptsForOneNewStudent()
    {
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader,
                                             {"1", "0", "", "2019-04-01", "新同学", "一班", "100", "", ""},
                                             {"1", "0", "", "2019-04-20", "新同学", "一班", "100", "", ""}});
        const ImportRun run = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals);
        QCOMPARE(run.successLines.size(), 2);
        QCOMPARE(count(db(), "select count(*) from aa_company where name='新同学'"), 1);
        // Created without dates by the first, moved on by the second (no cycle: the latest date only).
        QCOMPARE(text(db(), "select ifnull(newdate,'null')||'/'||ifnull(nextdate,'null') from aa_company where name='新同学'"),
                 QStringLiteral("2019-04-20/null"));

        // With a cycle of 30 days the next receipt moves the due date on from the latest.
        db().exec("update aa_company set cycledays=30,chargetype=0,newdate='2019-04-20',nextdate='2019-05-20' where name='新同学'");
        const SheetTable t2 = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "2019-05-01", "新同学", "一班", "100", "", ""}});
        QCOMPARE(ImportReceiptsWorker(db(), t2, itemColumnsMapping(t2), ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals).successLines.size(), 1);
        QCOMPARE(text(db(), "select newdate||'/'||nextdate from aa_company where name='新同学'"), QStringLiteral("2019-05-01/2019-06-19"));
    }

    void receiptDateWithATimeUsesItsDate()
    {
        db().exec("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,cycledays,chargetype)values(1,'S1','老生','','',10,0)");
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "2019-04-29 15:30:00", "老生", "", "100", "", ""}});
        QCOMPARE(ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals).successLines.size(), 1);
        QCOMPARE(text(db(), "select billdate from ss_sale"), QStringLiteral("2019-04-29"));
        QCOMPARE(text(db(), "select newdate||'/'||nextdate from aa_company where companyid=1"), QStringLiteral("2019-04-29/2019-05-09"));
    }

    void rolledBackReceiptLeavesNothing()
    {
        const SheetTable first = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "R-1", "", "甲", "", "100", "", ""}});
        QCOMPARE(ImportReceiptsWorker(db(), first, itemColumnsMapping(first), ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals).successLines.size(), 1);
        const int receiptKey = count(db(), "select maxkey from xt_tablekey where tablename='ss_sale'");
        const int studentKey = count(db(), "select maxkey from xt_tablekey where tablename='aa_company'");
        const int logs = count(db(), "select count(*) from xt_log");

        // The same receipt number again, for a new student in a new class: the receipt fails whole.
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "R-1", "", "乙", "新班", "100", "", ""}});
        const ImportRun run = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals);
        QCOMPARE(run.errorLines, QStringList{"导入失败！第【1】笔收据！单据编号【R-1】已存在！"});
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 1);
        QCOMPARE(count(db(), "select maxkey from xt_tablekey where tablename='ss_sale'"), receiptKey);
        QCOMPARE(count(db(), "select maxkey from xt_tablekey where tablename='aa_company'"), studentKey);
        QCOMPARE(count(db(), "select count(*) from xt_log"), logs);
        QCOMPARE(count(db(), "select count(*) from aa_company where name='乙'"), 0);
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='新班'"), 0);
        QVERIFY(!db().inTransaction());
    }

    // A fee item created for a receipt that then fails is gone with it; the
    // next receipt naming it in the same run creates it again.
    void failedReceiptTakesItsNewFeeItemWithIt()
    {
        // A student whose stored date cannot be read fails the receipt after its fee items are resolved.
        db().exec("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,cycledays,chargetype,nextdate,useflag)"
                  "values(99999,'S1','乙','','',10,0,'坏日期',0)");
        const QStringList header{"明细列数", "收据模式(0-有明细模式 1-无明细模式)", "单据编号", "开单日期", "学员姓名", "学员班级", "新杂费"};
        const SheetTable t = sheetOf(dir(), {header, {"1", "0", "", "", "乙", "", "30"}, {"1", "0", "", "", "丙", "", "40"}});
        ImportMapping m = AutoMapColumns(ImportKind::ReceiptsItemColumns, t.columns);
        for (ImportMappingRow& r : m)
            if (r.key == QStringLiteral("*项目1"))
                r.column = QStringLiteral("新杂费");
        const ImportRun run = ImportReceiptsWorker(db(), t, m, ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals);
        QCOMPARE(run.errorLines, QStringList{"导入失败！第【1】笔收据！"});
        QCOMPARE(run.successLines, QStringList{"导入成功！第(2)笔收据！"});
        QCOMPARE(count(db(), "select count(*) from aa_goods where name='新杂费'"), 1);
        // The line names the fee item that is stored.
        QCOMPARE(count(db(), "select count(*) from ss_saledetail d join aa_goods g on g.tablecode=d.tablecode where d.name='新杂费'"), 1);
    }

    void everyReceiptAddsUp_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::newRow("two decimals") << 2;
        QTest::newRow("no rounding") << -1;
        QTest::newRow("whole yuan") << 0;
    }
    void everyReceiptAddsUp()
    {
        QFETCH(int, decimals);
        AmountDecimals = decimals;
        const SheetTable t1 = sheetOf(dir(), {kLineRowsHeader,
                                              {"3", "0", "", "", "甲", "", "", "", "a", "", "3", "0.335", ""},
                                              {"", "", "", "", "", "", "", "", "b", "", "1", "", "0.1"},
                                              {"", "", "", "", "", "", "", "", "c", "", "1", "", "0.2"}});
        ImportReceiptsWorker(db(), t1, AutoMapColumns(ImportKind::ReceiptsLineRows, t1.columns), ImportKind::ReceiptsLineRows, CurrentOperatorName, AmountDecimals);
        const SheetTable t2 = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "", "乙", "", "0.005", "0.005", "0.115"}});
        ImportReceiptsWorker(db(), t2, itemColumnsMapping(t2), ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals);
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 2);
        QSqlQuery q = db().select("select s.totalamt, (select sum(amt) from ss_saledetail d where d.saleid=s.saleid) from ss_sale s");
        while (q.next())
            QCOMPARE(FormatNumber(q.value(1).toDouble()), FormatNumber(q.value(0).toDouble()));
    }

    // Every cell that is read as a number or a date: full-width forms read as
    // ASCII, dates in the usual office forms, an empty cell keeps the default,
    // and anything else fails its row with a line naming column and cell.
    void masterDataCellsConvertOrFailTheirRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored");   // the column's stored text; empty: the row failed
        const int items = int(ImportKind::FeeItems);
        const int students = int(ImportKind::Students);
        QTest::newRow("price full-width") << items << "单价" << "３００" << "300.0";
        QTest::newRow("price full-width sign and point") << items << "单价" << "－５．５" << "-5.5";
        QTest::newRow("price in ideographic spaces") << items << "单价" << "\u300012\u3000" << "12.0";
        QTest::newRow("price empty") << items << "单价" << "" << "0.0";
        QTest::newRow("price grouped") << items << "单价" << "1,200.00" << "";
        QTest::newRow("price with yuan sign") << items << "单价" << "￥50" << "";
        QTest::newRow("price with 元") << items << "单价" << "30元" << "";
        QTest::newRow("price in words") << items << "单价" << "二十" << "";
        QTest::newRow("days full-width") << students << "天数/日期" << "３０" << "30.0";
        QTest::newRow("days in words") << students << "天数/日期" << "二十" << "";
        QTest::newRow("date with points") << students << "入学日期" << "2019.09.05" << "2019-09-05";
        QTest::newRow("date 年月日") << students << "入学日期" << "2019年9月4日" << "2019-09-04";
        QTest::newRow("date with slashes") << students << "下次交费" << "2019/9/3" << "2019-09-03";
        QTest::newRow("date full-width") << students << "结业日期" << "２０１９－０９－０３" << "2019-09-03";
        QTest::newRow("date serial in a General cell") << students << "入学日期" << "43711" << "2019-09-03";
        QTest::newRow("date empty") << students << "入学日期" << "" << "<null>";
        QTest::newRow("date no month 13") << students << "入学日期" << "2019.13.01" << "";
        QTest::newRow("date a year alone") << students << "入学日期" << "2019" << "";
        QTest::newRow("date in words") << students << "结业日期" << "九月三日" << "";
    }
    void masterDataCellsConvertOrFailTheirRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        const bool items = ImportKind(kind) == ImportKind::FeeItems;
        const QMap<QString, QString> dbColumn{{"单价", "price"}, {"天数/日期", "cycledays"}, {"入学日期", "indate"},
                                              {"下次交费", "nextdate"}, {"结业日期", "outdate"}};
        const SheetTable t = sheetOf(dir(), {{items ? "编号" : "学号", "名称", "姓名", "单位", "班级", column},
                                             {"K1", "学费", "王小明", "新单位", "新班", cell}});
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind(kind), t.columns), ImportKind(kind));
        const QString table = items ? QStringLiteral("aa_goods") : QStringLiteral("aa_company");
        if (stored.isEmpty()) {
            QCOMPARE(run.errorLines, QStringList{QStringLiteral("导入失败！行(2)列【%1】的值“%2”不是%3！")
                                                     .arg(column, cell, dbColumn.value(column).endsWith(QStringLiteral("date"))
                                                                            ? QStringLiteral("日期") : QStringLiteral("数字"))});
            QVERIFY(run.successLines.isEmpty());
            QCOMPARE(count(db(), QStringLiteral("select count(*) from %1 where tablecode='K1'").arg(table)), 0);
            QCOMPARE(count(db(), "select count(*) from aa_unit where name='新单位'"), 0);
            QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='新班'"), 0);
        } else {
            QCOMPARE(run.errorLines, QStringList());
            QCOMPARE(run.successLines, QStringList{"导入成功！行(2)"});
            QCOMPARE(text(db(), QStringLiteral("select %1||'' from %2 where tablecode='K1'").arg(dbColumn.value(column), table)), stored);
        }
    }

    void receiptCellsConvertOrRejectTheReceipt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("row");          // the data row (0-based) that gets the cell
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored");   // date/total/quantities of the first receipt; empty: rejected
        const int l1 = int(ImportKind::ReceiptsLineRows);
        const int l2 = int(ImportKind::ReceiptsItemColumns);
        QTest::newRow("1 amount grouped") << l1 << "金额" << 1 << "1,200" << "";
        QTest::newRow("1 amount full-width") << l1 << "金额" << 1 << "１２００" << "2019-04-30/1210.0/2.0";
        QTest::newRow("1 amount empty") << l1 << "金额" << 1 << "" << "2019-04-30/10.0/2.0";
        QTest::newRow("1 price with yuan sign") << l1 << "单价" << 1 << "￥50" << "";
        QTest::newRow("1 price with 元") << l1 << "单价" << 0 << "30元" << "";
        QTest::newRow("1 quantity in words") << l1 << "数量" << 1 << "二十" << "";
        QTest::newRow("1 quantity full-width") << l1 << "数量" << 0 << "３" << "2019-04-30/20.0/4.0";
        QTest::newRow("1 date 年月日") << l1 << "开单日期" << 0 << "2019年9月3日" << "2019-09-03/20.0/2.0";
        QTest::newRow("1 date serial in a General cell") << l1 << "开单日期" << 0 << "43711" << "2019-09-03/20.0/2.0";
        QTest::newRow("1 date with points") << l1 << "开单日期" << 0 << "2019.9.3" << "2019-09-03/20.0/2.0";
        QTest::newRow("1 date that is none") << l1 << "开单日期" << 0 << "abc" << "";
        QTest::newRow("1 count with a blank after it") << l1 << "明细行数" << 0 << "2 " << "2019-04-30/20.0/2.0";
        QTest::newRow("2 amount grouped") << l2 << "学费" << 0 << "1,300" << "";
        QTest::newRow("2 amount full-width") << l2 << "学费" << 0 << "１３００" << "2019-04-30/1300.0/1.0";
        QTest::newRow("2 amount in words") << l2 << "书本费" << 0 << "二十" << "";
        QTest::newRow("2 date 年月日") << l2 << "开单日期" << 0 << "2019年9月3日" << "2019-09-03/0.0/<null>";
    }
    void receiptCellsConvertOrRejectTheReceipt()
    {
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(int, row);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        const bool lineRows = ImportKind(kind) == ImportKind::ReceiptsLineRows;
        Rows rows;
        if (lineRows) {
            rows = {kLineRowsHeader,
                    {"2", "0", "", "", "张三", "", "一班", "", "学费", "", "1", "", "10"},
                    {"", "", "", "", "", "", "", "", "新项目", "", "1", "", "10"},
                    {"1", "0", "", "", "李四", "", "", "", "学费", "", "1", "", "5"}};
        } else {
            rows = {kItemColumnsHeader, {"1", "0", "", "", "张三", "一班", "", "", ""}, {"1", "0", "", "", "李四", "", "5", "", ""}};
        }
        const int col = int(rows.first().indexOf(column));
        QVERIFY(col >= 0);
        rows[row + 1][col] = cell;
        const SheetTable t = sheetOf(dir(), rows);
        const ImportMapping m = lineRows ? AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns) : itemColumnsMapping(t);
        const ImportRun run = ImportReceiptsWorker(db(), t, m, ImportKind(kind), CurrentOperatorName, AmountDecimals);
        // The next receipt is written in every case.
        QCOMPARE(run.successLines.last(), QStringLiteral("导入成功！第(2)笔收据！"));
        QCOMPARE(count(db(), "select count(*) from ss_sale where companyname='李四'"), 1);
        if (stored.isEmpty()) {
            const QString what = column == QStringLiteral("开单日期") ? QStringLiteral("日期") : QStringLiteral("数字");
            QCOMPARE(run.errorLines, QStringList{QStringLiteral("导入失败！第【1】笔收据！行(%1)列【%2】的值“%3”不是%4！")
                                                     .arg(row + 2).arg(column, cell, what)});
            QCOMPARE(run.successLines.size(), 1);
            // Nothing of the rejected receipt: no receipt, lines, student, class, fee item or log row.
            QCOMPARE(count(db(), "select count(*) from ss_sale"), 1);
            QCOMPARE(count(db(), "select count(*) from aa_company where name='张三'"), 0);
            QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='一班'"), 0);
            QCOMPARE(count(db(), "select count(*) from aa_goods where name='新项目'"), 0);
            QCOMPARE(count(db(), "select count(*) from xt_log where opcontent='【新增】单据'"), 1);
        } else {
            QCOMPARE(run.errorLines, QStringList());
            QCOMPARE(text(db(), "select billdate||'/'||totalamt||'/'||ifnull((select sum(qty) from ss_saledetail d "
                                "where d.saleid=s.saleid),'<null>') from ss_sale s where companyname='张三'"),
                     stored);
            QCOMPARE(text(db(), "select totalamt||'' from ss_sale where companyname='张三'"),
                     text(db(), "select sum(amt)||'' from ss_saledetail d join ss_sale s using(saleid) where s.companyname='张三'")
                         .replace(QStringLiteral("<null>"), QStringLiteral("0.0")));
        }
    }

    // A formula saved without its result (a script wrote the workbook and
    // nothing calculated it) is no value: its row, or its receipt, fails.
    void formulasWithoutAResultFailTheirRow()
    {
        const SheetTable items = scriptSheetOf(dir(), {{"编号", "名称", "单价"}, {"A1", "学费", "=B3*2"}, {"A2", "杂费", "20"}});
        QCOMPARE(items.formulaWithoutResult(0, 2), QStringLiteral("=B3*2"));
        const ImportRun r1 = ImportMasterDataWorker(db(), items, AutoMapColumns(ImportKind::FeeItems, items.columns), ImportKind::FeeItems);
        QCOMPARE(r1.errorLines, QStringList{"导入失败！行(2)列【单价】的公式“=B3*2”没有计算结果！"});
        QCOMPARE(r1.successLines, QStringList{"导入成功！行(3)"});
        QCOMPARE(count(db(), "select count(*) from aa_goods where tablecode='A1'"), 0);

        const SheetTable t = scriptSheetOf(dir(), {kLineRowsHeader,
                                                   {"1", "0", "", "", "张三", "", "", "", "学费", "", "1", "", "=SUM(K2:L2)"},
                                                   {"1", "0", "", "", "李四", "", "", "", "学费", "", "1", "", "5"}});
        const ImportRun r2 = ImportReceiptsWorker(db(), t, AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns),
                                                  ImportKind::ReceiptsLineRows, CurrentOperatorName, AmountDecimals);
        QCOMPARE(r2.errorLines, QStringList{"导入失败！第【1】笔收据！行(2)列【金额】的公式“=SUM(K2:L2)”没有计算结果！"});
        QCOMPARE(r2.successLines, QStringList{"导入成功！第(2)笔收据！"});
        QCOMPARE(count(db(), "select count(*) from ss_sale"), 1);
    }

    // Result lines number rows as the spreadsheet program shows them, also
    // with blank rows above the header.
    void resultLinesGiveTheSheetsOwnRowNumbers()
    {
        const SheetTable t = sheetOf(dir(), {{"学号", "姓名"}, {"S1", "甲"}, {"S1", "乙"}}, 3);
        QCOMPARE(t.headerRow, 3);
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        QCOMPARE(run.successLines, QStringList{"导入成功！行(5)"});
        QCOMPARE(run.errorLines, QStringList{"导入失败！行(6)学员学号重复！"});
    }

    // Ideographic and no-break spaces are blanks: trimmed from codes and names
    // (and so kept out of the mnemonic code).
    void wideAndNoBreakSpacesAreTrimmed_data()
    {
        QTest::addColumn<QString>("pad");
        QTest::newRow("ideographic") << QStringLiteral("\u3000");
        QTest::newRow("no-break") << QStringLiteral("\u00A0");
        QTest::newRow("narrow no-break") << QStringLiteral("\u202F");
        QTest::newRow("zero width") << QStringLiteral("\u200B");
    }
    void wideAndNoBreakSpacesAreTrimmed()
    {
        QFETCH(QString, pad);
        const SheetTable t = sheetOf(dir(), {{"学号", "姓名", "班级"}, {"S009" + pad, pad + "张云" + pad, "一班" + pad}});
        const ImportRun run = ImportMasterDataWorker(db(), t, AutoMapColumns(ImportKind::Students, t.columns), ImportKind::Students);
        QCOMPARE(run.successLines.size(), 1);
        QCOMPARE(text(db(), "select tablecode||'/'||name||'/'||namecode||'/'||stuclass_name from aa_company"),
                 QStringLiteral("S009/张云/ZY/一班"));
        QCOMPARE(count(db(), "select count(*) from aa_stuclass where name='一班'"), 1);
    }

    void errorsOutsideARowStillEndInTheLog()
    {
        db().exec("alter table aa_goodstype rename to aa_goodstype_gone");
        const SheetTable items = sheetOf(dir(), {{"编号", "名称", "项目类别"}, {"A1", "学费", "培训"}, {"A2", "杂费", ""}});
        const ImportRun run = ImportMasterDataWorker(db(), items, AutoMapColumns(ImportKind::FeeItems, items.columns), ImportKind::FeeItems);
        QCOMPARE(run.errorLines, QStringList{"导入失败！行【2】"});
        QVERIFY(run.successLines.isEmpty());
        QVERIFY(errorLogText(dir()).contains(QStringLiteral("导入失败！行【2】【2019-04-30 10:00:00】")));

        db().exec("alter table aa_goods rename to aa_goods_gone");
        const SheetTable t = sheetOf(dir(), {kItemColumnsHeader, {"1", "0", "", "", "甲", "", "100", "", ""}});
        const ImportRun r2 = ImportReceiptsWorker(db(), t, itemColumnsMapping(t), ImportKind::ReceiptsItemColumns, CurrentOperatorName, AmountDecimals);
        QCOMPARE(r2.errorLines, QStringList{"导入失败！第【1】笔收据！"});
        QVERIFY(errorLogText(dir()).contains(QStringLiteral("导入失败！第【1】笔收据！【2019-04-30 10:00:00】")));
        QVERIFY(!db().inTransaction());
    }

    void errorLogEntriesAreSplitBetweenLines()
    {
        const QString stamp = QStringLiteral("【2019-04-30 10:00:00】");
        QStringList lines;
        for (int i = 1; i <= 5; ++i)
            lines << QStringLiteral("导入失败！第【%1】笔收据！").arg(i);
        const QString whole = ImportErrorLogEntries(lines, 100000).join(QString());
        QCOMPARE(ImportErrorLogEntries(lines, 100000).size(), 1);
        QVERIFY(whole.endsWith(stamp));
        QCOMPARE(whole.count(QStringLiteral("\r\n")), 4);
        // A small entry size: several entries, each within it, together the same text.
        const QStringList parts = ImportErrorLogEntries(lines, 60);
        QVERIFY(parts.size() > 1);
        for (const QString& p : parts)
            QVERIFY(p.size() <= 60);
        QCOMPARE(parts.join(QString()), whole);
        // A line longer than an entry is cut, but not between the halves of a character.
        const QString wide = QString(57, QLatin1Char('x')) + QString::fromUcs4(U"\U00020000");
        const QStringList cut = ImportErrorLogEntries({wide}, 60);
        QCOMPARE(cut.size(), 1);
        QVERIFY(!cut.first().back().isHighSurrogate());
        QVERIFY(ImportErrorLogEntries({}, 60).isEmpty());
        // The log itself never cuts a character in two either.
        WriteErrorLog(QString(65277, QLatin1Char('y')) + QString::fromUcs4(U"\U00020000"));
        QVERIFY(!errorLogText(dir()).back().isHighSurrogate());
    }

    // Every template reads back, maps its keys by itself (the receipts' item columns
    // are picked by hand) and imports its examples.
    void templatesMapThemselvesAndImport_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("records");
        QTest::newRow("line rows with lines") << 0 << int(ImportKind::ReceiptsLineRows) << 2;
        QTest::newRow("line rows, one-item receipts") << 1 << int(ImportKind::ReceiptsLineRows) << 2;
        QTest::newRow("item columns") << 2 << int(ImportKind::ReceiptsItemColumns) << 2;
        QTest::newRow("fee items") << 3 << int(ImportKind::FeeItems) << 2;
        QTest::newRow("students") << 4 << int(ImportKind::Students) << 2;
    }
    void templatesMapThemselvesAndImport()
    {
        QFETCH(int, index);
        QFETCH(int, kind);
        QFETCH(int, records);
        const ImportTemplate tpl = ImportTemplates().at(index);
        QVERIFY(WriteImportTemplate(tpl, dir()));
        const QString path = index == 1 ? OneItemReceiptsTemplatePath() : ImportTemplatePath(ImportKind(kind));
        QCOMPARE(path.section(QLatin1Char('/'), -1), tpl.fileName);
        WorkbookReader r;
        QVERIFY(r.open(dir() + QLatin1Char('/') + tpl.fileName));
        SheetTable t;
        QVERIFY(r.readSheet(r.sheetNames().first(), &t));
        ImportMapping m = AutoMapColumns(ImportKind(kind), t.columns);
        ImportRun run;
        if (ImportKind(kind) == ImportKind::ReceiptsItemColumns) {
            QCOMPARE(FirstUnmappedRequiredKey(m), QStringLiteral("*项目1"));
            m = itemColumnsMapping(t);
        }
        QCOMPARE(FirstUnmappedRequiredKey(m), QString());
        for (const ImportMappingRow& row : m)
            if (ImportKind(kind) != ImportKind::ReceiptsItemColumns || !row.key.contains(QStringLiteral("项目")))
                QVERIFY2(!row.column.isEmpty() || row.key == QStringLiteral("明细备注"), qPrintable(row.key));
        if (ImportKind(kind) == ImportKind::FeeItems || ImportKind(kind) == ImportKind::Students)
            run = ImportMasterDataWorker(db(), t, m, ImportKind(kind));
        else
            run = ImportReceiptsWorker(db(), t, m, ImportKind(kind), CurrentOperatorName, AmountDecimals);
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(run.successLines.size(), records);
    }

    // A batch whose transaction is gone lists its records as failed, never as imported.
    void lostBatchListsItsRecordsAsFailed()
    {
        ImportRun run;
        {
            ImportBatch batch(db(), run);
            batch.open();
            {
                RecordUnit unit(db());
                db().exec("insert into aa_unit(unitid,name)values(900,'次')");
                unit.commit();
            }
            batch.succeeded(QStringLiteral("导入成功！行(2)"), QStringLiteral("导入失败！行【2】"));
            batch.failed(QStringLiteral("导入失败！行(3)项目编号重复！"));
            batch.afterRecord();
            db().rollback();   // what a failing disk does to the open transaction
            batch.succeeded(QStringLiteral("导入成功！行(4)"), QStringLiteral("导入失败！行【4】"));
            batch.afterRecord();
        }
        QVERIFY(run.successLines.isEmpty());
        QCOMPARE(run.errorLines, (QStringList{"导入失败！行【2】", "导入失败！行(3)项目编号重复！", "导入失败！行【4】"}));
        QCOMPARE(count(db(), "select count(*) from aa_unit where unitid=900"), 0);
    }

    // The names a batch remembers as stored are forgotten with a lost batch:
    // the next record creates the unit again instead of trusting the memory.
    void lostBatchForgetsTheNamesItCreated()
    {
        ImportRun run;
        ImportBatch batch(db(), run);
        batch.open();
        {
            RecordUnit unit(db());
            batch.ensureNamed(QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("趟"));
            unit.commit();
        }
        batch.succeeded(QStringLiteral("导入成功！行(2)"), QStringLiteral("导入失败！行【2】"));
        db().rollback();   // the batch is lost
        batch.afterRecord();
        QCOMPARE(count(db(), "select count(*) from aa_unit where name='趟'"), 0);
        batch.open();
        {
            RecordUnit unit(db());
            batch.ensureNamed(QStringLiteral("aa_unit"), QStringLiteral("unitid"), QStringLiteral("趟"));
            unit.commit();
        }
        batch.succeeded(QStringLiteral("导入成功！行(3)"), QStringLiteral("导入失败！行【3】"));
        batch.finish();
        QCOMPARE(run.successLines, QStringList{"导入成功！行(3)"});
        QCOMPARE(count(db(), "select count(*) from aa_unit where name='趟'"), 1);
    }

    // A run keeps its savepoint journals in memory and a larger page cache,
    // and gives the connection its own settings back afterwards.
    void batchPutsTheConnectionSettingsBack()
    {
        db().exec("PRAGMA temp_store=FILE");
        const int cache = count(db(), "PRAGMA cache_size");
        {
            ImportRun run;
            ImportBatch batch(db(), run);
            QCOMPARE(count(db(), "PRAGMA temp_store"), 2);
            QCOMPARE(count(db(), "PRAGMA cache_size"), -65536);
        }
        QCOMPARE(count(db(), "PRAGMA temp_store"), 1);
        QCOMPARE(count(db(), "PRAGMA cache_size"), cache);
    }

    // A connection that refuses to move its temporary storage (a temporary
    // table while a transaction is open) imports without the change, and each
    // refusal, on the way in as on the way out, is in the error log.
    void refusedTemporaryStorageIsLogged()
    {
        db().exec("PRAGMA temp_store=FILE");
        db().exec("create temp table kept(x)");
        db().begin();
        {
            ImportRun run;
            ImportBatch batch(db(), run);
            QCOMPARE(count(db(), "PRAGMA temp_store"), 1);
        }
        db().rollback();
        QString log = errorLogText(dir());
        QVERIFY2(log.contains(QStringLiteral("PRAGMA temp_store=MEMORY")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("PRAGMA temp_store=1")));
        {
            ImportRun run;
            ImportBatch batch(db(), run);
            QCOMPARE(count(db(), "PRAGMA temp_store"), 2);
            db().exec("create temp table kept(x)");
            db().begin();
        }
        db().rollback();
        QCOMPARE(count(db(), "PRAGMA temp_store"), 2);
        log = errorLogText(dir());
        QVERIFY2(log.contains(QStringLiteral("PRAGMA temp_store=1")), qPrintable(log));
    }

    void resultFiles()
    {
        QCOMPARE(ImportSuccessFile(), dir() + QStringLiteral("/InDataSuccess.txt"));
        QVERIFY(WriteImportResultFile(ImportErrorFile(), {QStringLiteral("导入失败！行(3)项目编号重复！"), QStringLiteral("导入失败！行【4】")}));
        QFile f(ImportErrorFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        QVERIFY(!b.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!b.contains("\r\r"));
        QCOMPARE(QString::fromUtf8(b), QStringLiteral("导入失败！行(3)项目编号重复！\r\n导入失败！行【4】\r\n"));
    }
};

QTEST_GUILESS_MAIN(TstImport)
#include "tst_import.moc"
