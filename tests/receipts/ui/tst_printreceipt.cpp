// Printing receipts through the style templates: pages and text of the print
// job (through the PDF print folder), the print count and the print log.
#include "core/amount.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "receipts/printreceipt.h"
#include "receipts/ui/receiptprinting.h"
#include "report/reportservices.h"
#include "sms/smssettings.h"
#include "tests/support/pdftext.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records the preview and designer instead of showing them; printing goes on
// to the default seam (the PDF print folder).
class RecordingReportServices : public rpt::ReportServices {
public:
    // Incremented on every preview call, printed or not.
    int previews = 0;
    // Page count of the most recent preview; previewStillCounts expects 2 for a five-line receipt.
    int previewPages = 0;
    // Template files passed to design, in call order.
    QStringList designed;
    // When false, a preview counts as closed without printing and still returns true; when true,
    // the preview goes on to print, as if the operator printed from it.
    bool printFromPreview = false;
    bool refuse = false;   // the printer does not take the job (the operator has been told)
    // Counts refusals of both kinds below: the blanket refuse and a refuseJob match.
    int refused = 0;
    QString refuseJob;     // a job whose name holds this is refused as a queue refuses it, with its message
    // Refusal is checked before anything is written, so a refused job leaves no file in the print
    // folder; returning false is what the code under test sees as no print.
    bool print(const rpt::PreparedReport& pages, const QString& jobName, QWidget* parent) override
    {
        if (refuse) {
            ++refused;
            return false;
        }
        // Matches by substring, so "SK-2" refuses any job whose name contains it; the batch test
        // expects exactly one of three one-by-one jobs to match.
        if (!refuseJob.isEmpty() && jobName.contains(refuseJob)) {
            ++refused;
            // Shows the queue's message with a critical icon before failing;
            // refusedBatchIsToldOnce expects this text to appear after the first line of the
            // single batch message rather than as a message of its own.
            rpt::ShowPrintMessage(parent, MsgIcon::Critical,
                                  QStringLiteral("打印失败：打印机“前台”不接受新的打印任务（已停用），没有打印任何内容。"));
            return false;
        }
        // The base print renders the pages to a PDF in the folder set with rpt::SetPrintFolder.
        return rpt::ReportServices::print(pages, jobName, parent);
    }
    bool preview(const rpt::PreparedReport& pages, const QString& title, QWidget* parent) override
    {
        ++previews;
        previewPages = pages.pageCount();
        // Returns true without printing when printFromPreview is off; otherwise the print result
        // passes through, so a refused print from the preview also reports failure.
        return !printFromPreview || print(pages, title, parent);
    }
    // Records the file and returns false, so no designer is opened during the tests.
    bool design(const QString& file, QWidget*) override
    {
        designed.append(file);
        return false;
    }
};

// Runs pdfinfo on the file and reads its "Pages:" line; waits at most 30 seconds, and returns -1
// when the tool fails or the line is missing, which makes any page comparison fail.
int pdfPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The document title in the file's information dictionary.
QString pdfTitle(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Multiline mode lets ^ and $ match the Title line among pdfinfo's other lines; the captured
    // value is trimmed of trailing spaces.
    static const QRegularExpression re(QStringLiteral("(?m)^Title:\\s+(.*)$"));
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

}  // namespace

// Each test slot gets a fresh database, template copies and print folder from init, and cleanup
// resets the globals that init and the tests change, so no count, log row or job file carries over
// from one test to the next.
class TstPrintReceipt : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> tdb;
    // Collects the messages shown to the operator; the tests read them through messages and
    // lastText() to check what was told and how often.
    std::unique_ptr<TestServices> ui;
    // Installed as the report services in init and reset there by assignment, so its counters and
    // recorded files start at zero for each test.
    RecordingReportServices reports;
    // Print folder under the test database directory; every print job that reaches the base print
    // seam becomes one PDF file here.
    QString jobs;
    // Style row picked in init; tests pass it to the print calls unless they need an unknown
    // style.
    int styleId = 0;

    Database& db() { return tdb->db(); }

    // A saved receipt written with plain SQL: header and `lines` lines.
    void insertReceipt(int receiptId, const QString& code, int lines, double price = 100)
    {
        // Total is lines times price, e.g. 3 lines at 123.45 gives 370.35, which
        // savedReceiptPrintsItsContent looks for written in words through AmountToChinese.
        const double total = lines * price;
        // printqty starts at 0, so printQty afterwards equals the number of counted prints.
        db().exec(QStringLiteral("insert into ss_sale(saleid,billdate,billcode,opname,companyname,totalamt,cnamt,printqty,"
                                 "zgname,y1,sex,stuclassname) values(?,?,?,?,?,?,?,0,?,?,?,?)"),
                  {receiptId, QStringLiteral("2019-04-30"), code, QStringLiteral("admin"), QStringLiteral("王小明"), total,
                   AmountToChinese(total), QStringLiteral("刘主管"), QStringLiteral("0"), QStringLiteral("男"),
                   QStringLiteral("一年级")});
        // Detail ids are receiptId*100+i, unique while a receipt has fewer than 100 lines; names
        // join the code's last character and a 1-based index, e.g. receipt "SK-20190430-0001"
        // yields "1费用1" to "1费用3".
        for (int i = 0; i < lines; ++i)
            db().exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,name,unit_name,qty,price,amt) "
                                     "values(?,?,?,?,?,?,?)"),
                      {receiptId, receiptId * 100 + i, QStringLiteral("%1费用%2").arg(code.right(1)).arg(i + 1),
                       QStringLiteral("学期"), 1, price, price});
    }
    int printQty(int receiptId)
    {
        // The print count the code under test keeps on the receipt header.
        return db().scalar(QStringLiteral("select printqty from ss_sale where saleid=?"), {receiptId}).toInt();
    }
    int logRows(const QString& text)
    {
        // Counts only rows whose content matches exactly and whose logflag is 1.
        return db().scalar(QStringLiteral("select count(*) from xt_log where opcontent=? and logflag=1"), {text}).toInt();
    }
    // Counts every log row whatever its flag, for the cases that must log nothing at all.
    int allLogRows() { return db().scalar(QStringLiteral("select count(*) from xt_log")).toInt(); }
    QStringList jobFiles() const
    {
        QStringList out;
        // Sorted by name so the result is stable; the tests that read several files expect this
        // order to match the order in which the jobs were printed.
        for (const QFileInfo& fi : QDir(jobs).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            out.append(fi.absoluteFilePath());
        return out;
    }

    // Receipt notices go out through an account, "<学员姓名>已缴费", queued as sendType says.
    void enableNotices(SmsSendType sendType)
    {
        // The global switch and the settings are both set; cleanup turns the switch off and
        // restores default settings.
        SmsEnabled = true;
        SmsSettings sms;
        sms.enabled = true;
        sms.accountName = QStringLiteral("u");
        sms.accountPassword = QStringLiteral("p");
        sms.defaultTemplate = 0;
        // Template slot 0 is the one made default just above.
        sms.templates[0] = QStringLiteral("<学员姓名>已缴费");
        sms.sendType = sendType;
        SetSmsSettings(sms);
    }

private slots:
    // Runs before each test slot, so each test starts from its own database.
    void init()
    {
        tdb = std::make_unique<TestDb>();
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        ui = std::make_unique<TestServices>();
        // Templates are copied into the test directory, so tests can delete or overwrite
        // ss_sale1.fr3 there.
        CopyPrintTemplates(tdb->dir());
        jobs = tdb->dir() + QStringLiteral("/jobs");
        // Points the base print seam at the jobs folder so printed jobs can be counted and read.
        rpt::SetPrintFolder(jobs);
        reports = RecordingReportServices();
        rpt::SetReportServices(&reports);
        CompanyName = QStringLiteral("蓝澈实验学校");
        // Preview off by default; only the preview cases switch it on.
        SetOperatorPrintPreview(false);
        SetSmsSettings(SmsSettings());
        // Lowest defaultstyle first, then lowest RecID; the QVERIFY stops the test if the copied
        // database holds no print style.
        styleId = db().scalar(QStringLiteral("select RecID from pr_printcfg order by defaultstyle asc,RecID asc limit 1")).toInt();
        QVERIFY(styleId > 0);
    }
    // Runs after each test slot, even a failed one, undoing the global settings, popups and
    // services that init and the tests set.
    void cleanup()
    {
        SmsEnabled = false;
        SetSmsSettings(SmsSettings());
        SetOperatorPrintPreview(false);
        DestroySharedPopups();
        rpt::SetReportServices(nullptr);
        rpt::SetPrintFolder(QString());
        // The UI services go before the database they were created alongside.
        ui.reset();
        tdb.reset();
    }

    // Three lines fit on one page, since pagesFollowTheLineCount shows four still make a single
    // page.
    void savedReceiptPrintsItsContent()
    {
        insertReceipt(1, QStringLiteral("SK-20190430-0001"), 3, 123.45);
        PrintReceipt(ReceiptPrintAction::Print, 1, QStringLiteral("SK-20190430-0001"), styleId, 1);
        const QStringList files = jobFiles();
        QCOMPARE(files.size(), 1);
        QCOMPARE(pdfPages(files.first()), 1);
        const QString text = PdfText(files.first());
        for (const QString& s : {QStringLiteral("蓝澈实验学校收据"), QStringLiteral("SK-20190430-0001"), QStringLiteral("王小明"),
                                 QStringLiteral("1费用1"), QStringLiteral("1费用2"), QStringLiteral("1费用3"),
                                 QStringLiteral("123.45"), AmountToChinese(370.35), QStringLiteral("刘主管")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in\n") + text));
        QCOMPARE(printQty(1), 1);
        QCOMPARE(logRows(QStringLiteral("【打印】单据【默认收据】")), 1);
        // The log row carries the receipt number and id, joined here as "code/id".
        QCOMPARE(db().scalar(QStringLiteral("select billcode||'/'||billid from xt_log where logflag=1")).toString(),
                 QStringLiteral("SK-20190430-0001/1"));
        // A successful print shows the operator nothing.
        QVERIFY(ui->messages.isEmpty());
    }

    // The PDF of a job is titled with the print style's name, one receipt or a batch.
    void pdfTitleIsTheStyleName()
    {
        insertReceipt(1, QStringLiteral("SK-20190430-0001"), 1);
        // Renaming the style shows that the PDF title follows the stored style name.
        db().exec(QStringLiteral("update pr_printcfg set stylename='三联收据' where RecID=?"), {styleId});
        PrintReceipt(ReceiptPrintAction::Print, 1, QStringLiteral("SK-20190430-0001"), styleId, 1);
        const QStringList files = jobFiles();
        QCOMPARE(files.size(), 1);
        QCOMPARE(pdfTitle(files.first()), QStringLiteral("三联收据"));
    }

    // With the copied template four lines fill one page exactly and a fifth starts a second page.
    void pagesFollowTheLineCount_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::newRow("a page full") << 4 << 1;
        QTest::newRow("one row more") << 5 << 2;
    }
    void pagesFollowTheLineCount()
    {
        QFETCH(int, lines);
        QFETCH(int, pages);
        insertReceipt(7, QStringLiteral("SK-7"), lines);
        PrintReceipt(ReceiptPrintAction::Print, 7, QStringLiteral("SK-7"), styleId, 1);
        QCOMPARE(jobFiles().size(), 1);
        QCOMPARE(pdfPages(jobFiles().first()), pages);
    }

    // Printing twice counts twice, logs twice and writes two jobs; repeated prints are not merged.
    void everyPrintCountsAndLogs()
    {
        insertReceipt(2, QStringLiteral("SK-2"), 1);
        PrintReceipt(ReceiptPrintAction::Print, 2, QStringLiteral("SK-2"), styleId, 1);
        PrintReceipt(ReceiptPrintAction::Print, 2, QStringLiteral("SK-2"), styleId, 1);
        QCOMPARE(printQty(2), 2);
        QCOMPARE(logRows(QStringLiteral("【打印】单据【默认收据】")), 2);
        QCOMPARE(jobFiles().size(), 2);
    }

    // An id of -1 with an empty number prints the blank form; three copies make one job of three
    // pages.
    void blankFormInThreeCopies()
    {
        insertReceipt(3, QStringLiteral("SK-3"), 1);
        PrintReceipt(ReceiptPrintAction::Print, -1, QString(), styleId, 3);
        QCOMPARE(jobFiles().size(), 1);
        QCOMPARE(pdfPages(jobFiles().first()), 3);
        const QString text = PdfText(jobFiles().first());
        QCOMPARE(text.count(QStringLiteral("蓝澈实验学校收据")), 3);
        // A blank form carries no receipt data, though receipt 3 exists in the database.
        QVERIFY(!text.contains(QStringLiteral("SK-3")));
        QCOMPARE(logRows(QStringLiteral("【打印】空白单据【默认收据】")), 1);
        // The blank print is logged with billid -1 and leaves receipt 3's count at 0.
        QCOMPARE(db().scalar(QStringLiteral("select billid from xt_log where logflag=1")).toInt(), -1);
        QCOMPARE(printQty(3), 0);
    }

    // Five lines make two preview pages; printFromPreview is off, so nothing is printed, yet the
    // count and log still grow.
    void previewStillCounts()
    {
        insertReceipt(4, QStringLiteral("SK-4"), 5);
        SetOperatorPrintPreview(true);
        PrintReceipt(ReceiptPrintAction::Print, 4, QStringLiteral("SK-4"), styleId, 1);
        QCOMPARE(reports.previews, 1);
        QCOMPARE(reports.previewPages, 2);
        QVERIFY(jobFiles().isEmpty());   // closed without printing
        QCOMPARE(printQty(4), 1);
        QCOMPARE(logRows(QStringLiteral("【打印】单据【默认收据】")), 1);
    }

    // A job the printer refuses is no print: no count, no log row, no printed
    // mark, no notice; the same job printed once it is taken counts once.
    void refusedPrintIsNotCounted_data()
    {
        // The four rows cover single and batch printing, each directly and through the preview.
        QTest::addColumn<QString>("how");
        QTest::newRow("straight to the printer") << "print";
        QTest::newRow("from the preview") << "preview";
        QTest::newRow("ticked receipts in one job") << "batch";
        QTest::newRow("ticked receipts through the preview") << "batch preview";
    }
    void refusedPrintIsNotCounted()
    {
        QFETCH(QString, how);
        // Notices after printing are on and the receipt gets a phone number, so a counted print
        // would queue a notice in sm_sms.
        enableNotices(SmsSendType::AfterPrint);
        SetOperatorPrintPreview(how.contains(QStringLiteral("preview")));
        reports.printFromPreview = true;
        insertReceipt(6, QStringLiteral("SK-6"), 1);
        db().exec(QStringLiteral("update ss_sale set phone='13800138000' where saleid=6"));
        ReportList list(ReportList::CheckBoxes);
        list.setColumns({{QStringLiteral("单号"), 80}});
        // Rows hold an empty first cell, the receipt number and the receipt id, the layout the
        // batch print reads.
        list.fillRows({{QString(), QStringLiteral("SK-6"), QStringLiteral("6")}});
        list.checkAll();
        CreateSharedPopups();
        // The same path runs twice: first refused, then accepted.
        const auto printOnce = [&] {
            if (how.startsWith(QStringLiteral("batch")))
                PrintReceipts(&list, styleId);
            else
                PrintReceipt(ReceiptPrintAction::Print, 6, QStringLiteral("SK-6"), styleId, 1);
        };
        reports.refuse = true;
        printOnce();
        // Exactly one refusal shows the code under test did not retry.
        QCOMPARE(reports.refused, 1);
        QCOMPARE(printQty(6), 0);
        QCOMPARE(allLogRows(), 0);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 0);
        // A null decoration icon means the row got no printed mark.
        QVERIFY(list.indexOfRow(0).data(Qt::DecorationRole).value<QIcon>().isNull());

        reports.refuse = false;
        printOnce();
        QCOMPARE(jobFiles().size(), 1);
        QCOMPARE(printQty(6), 1);
        QCOMPARE(logRows(QStringLiteral("【打印】单据【默认收据】")), 1);
        // Only the batch paths are checked for a queued notice once the print is accepted.
        if (how.startsWith(QStringLiteral("batch")))
            QCOMPARE(db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 1);
    }

    // Ticked receipts printed to a printer that refuses their jobs: one message
    // for the batch, naming how many were not printed and why, whether the
    // receipts go as one job or one job each; the printed ones are counted.
    void refusedBatchIsToldOnce_data()
    {
        // Whether the ticked receipts go as one job or one job each.
        QTest::addColumn<bool>("oneJob");
        QTest::addColumn<QString>("refused");   // "all" (the print folder cannot be made) or a receipt number
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("printed");
        // Shared start of the message for both "all" rows: three selected, three not printed, then
        // the folder error line.
        const QString folder = QStringLiteral("打印失败：所选的3张单据中有3张没有打印。\n无法创建文件夹");
        QTest::newRow("one job each, all refused") << false << "all" << folder << 0;
        QTest::newRow("one job, refused") << true << "all" << folder << 0;
        // Only SK-2's job is refused, so two of the three receipts are printed and counted.
        QTest::newRow("one job each, the second refused")
            << false << "SK-2"
            << QStringLiteral("打印失败：所选的3张单据中有1张没有打印。\n打印机“前台”不接受新的打印任务（已停用），没有打印任何内容。") << 2;
    }
    void refusedBatchIsToldOnce()
    {
        QFETCH(bool, oneJob);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        QFETCH(int, printed);
        ReportList list(ReportList::CheckBoxes);
        list.setColumns({{QStringLiteral("单号"), 80}});
        QList<QStringList> items;
        for (int i = 1; i <= 3; ++i) {
            insertReceipt(i, QStringLiteral("SK-%1").arg(i), 1);
            items.append({QString(), QStringLiteral("SK-%1").arg(i), QString::number(i)});
        }
        list.fillRows(items);
        list.checkAll();
        CreateSharedPopups();
        // A plain file now sits where the jobs folder would be, so a folder inside it cannot be
        // created and every job fails.
        if (refused == QLatin1String("all")) {
            // The print folder's place is taken by a file: no job can be written.
            QFile blocker(jobs);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            rpt::SetPrintFolder(jobs + QStringLiteral("/inner"));
        } else {
            // Only jobs whose names contain this receipt number are refused.
            reports.refuseJob = refused;
        }
        if (oneJob)
            PrintReceipts(&list, styleId);
        else
            PrintReceiptsOneByOne(&list, styleId);
        // One message for the whole batch, whatever the number of refused jobs.
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages.first().icon, MsgIcon::Critical);
        // startsWith allows further text after the expected lines.
        QVERIFY2(ui->lastText().startsWith(message), qPrintable(ui->lastText()));
        int counted = 0;
        for (int i = 1; i <= 3; ++i)
            counted += printQty(i);
        QCOMPARE(counted, printed);
        QCOMPARE(logRows(QStringLiteral("【打印】单据【默认收据】")), printed);
        // Row 1 (SK-2) must not show the printed icon; row 2 (SK-3), printed after it, must. Icons
        // are compared by cache key.
        if (refused != QLatin1String("all")) {
            QCOMPARE(printQty(2), 0);
            QVERIFY(list.indexOfRow(1).data(Qt::DecorationRole).value<QIcon>().cacheKey()
                    != AppImageLists->ReceiptStateIcons.at(1).cacheKey());
            QCOMPARE(list.indexOfRow(2).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
                     AppImageLists->ReceiptStateIcons.at(1).cacheKey());
        }
    }

    // One job each with a missing template: told once, not once a receipt.
    void oneByOneWithoutTemplateIsToldOnce()
    {
        ReportList list(ReportList::CheckBoxes);
        list.setColumns({{QStringLiteral("单号"), 80}});
        for (int i = 1; i <= 3; ++i)
            insertReceipt(i, QStringLiteral("SK-%1").arg(i), 1);
        list.fillRows({{QString(), QStringLiteral("SK-1"), QStringLiteral("1")},
                       {QString(), QStringLiteral("SK-2"), QStringLiteral("2")},
                       {QString(), QStringLiteral("SK-3"), QStringLiteral("3")}});
        list.checkAll();
        // QFile::remove fails when the file is absent, so this also confirms the template's name.
        QVERIFY(QFile::remove(tdb->dir() + QStringLiteral("/Print/ss_sale1.fr3")));
        PrintReceiptsOneByOne(&list, styleId);
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastText(), QStringLiteral("报表文件不存在或丢失！"));
        QCOMPARE(allLogRows(), 0);
    }

    // One job each, printed: every receipt its own job in list order, counted and marked.
    void oneByOnePrintsEachReceipt()
    {
        ReportList list(ReportList::CheckBoxes);
        list.setColumns({{QStringLiteral("单号"), 80}});
        for (int i = 1; i <= 3; ++i)
            insertReceipt(i, QStringLiteral("SK-%1").arg(i), 1);
        list.fillRows({{QString(), QStringLiteral("SK-1"), QStringLiteral("1")},
                       {QString(), QStringLiteral("SK-2"), QStringLiteral("2")},
                       {QString(), QStringLiteral("SK-3"), QStringLiteral("3")}});
        list.setChecked(0, true);
        list.setChecked(2, true);
        CreateSharedPopups();
        PrintReceiptsOneByOne(&list, styleId);
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(jobFiles().size(), 2);
        // With name-sorted files, the first job holds SK-1 and the second SK-3.
        QVERIFY(PdfText(jobFiles().at(0)).contains(QStringLiteral("SK-1")));
        QVERIFY(PdfText(jobFiles().at(1)).contains(QStringLiteral("SK-3")));
        QCOMPARE(printQty(1), 1);
        QCOMPARE(printQty(2), 0);
        QCOMPARE(printQty(3), 1);
    }

    // Design passes the style's template path to the designer and neither counts, logs nor writes
    // a job.
    void designingLogsNothing()
    {
        insertReceipt(5, QStringLiteral("SK-5"), 1);
        PrintReceipt(ReceiptPrintAction::Design, 0, QString(), styleId, 1);
        QCOMPARE(reports.designed, QStringList{tdb->dir() + QStringLiteral("/Print/ss_sale1.fr3")});
        QCOMPARE(allLogRows(), 0);
        QCOMPARE(printQty(5), 0);
        QVERIFY(jobFiles().isEmpty());
    }

    // A missing template or an unknown style is reported and neither counted nor logged.
    void missingTemplateIsReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("file deleted") << "deleted";
        QTest::newRow("unknown style") << "unknown";
        QTest::newRow("empty file name") << "empty";
    }
    // All three faults end in the same message and leave no count, log row or job.
    void missingTemplateIsReported()
    {
        QFETCH(QString, fault);
        insertReceipt(6, QStringLiteral("SK-6"), 1);
        int style = styleId;
        if (fault == QLatin1String("deleted"))
            QVERIFY(QFile::remove(tdb->dir() + QStringLiteral("/Print/ss_sale1.fr3")));
        else if (fault == QLatin1String("unknown"))
            style = 999;
        else
            db().exec(QStringLiteral("update pr_printcfg set PrintFile=''"));
        PrintReceipt(ReceiptPrintAction::Print, 6, QStringLiteral("SK-6"), style, 1);
        QCOMPARE(ui->lastText(), QStringLiteral("报表文件不存在或丢失！"));
        QCOMPARE(printQty(6), 0);
        QCOMPARE(allLogRows(), 0);
        QVERIFY(jobFiles().isEmpty());
    }

    // A well-formed XML file whose root is TfrxReport is still refused with a message, and nothing
    // is counted.
    void damagedTemplateIsRefused()
    {
        insertReceipt(8, QStringLiteral("SK-8"), 1);
        QFile f(tdb->dir() + QStringLiteral("/Print/ss_sale1.fr3"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<?xml version=\"1.0\"?><TfrxReport Version=\"6.2\"/>");
        f.close();
        PrintReceipt(ReceiptPrintAction::Print, 8, QStringLiteral("SK-8"), styleId, 1);
        QVERIFY(ui->lastText().contains(QStringLiteral("不是本程序的报表模板")));
        QCOMPARE(printQty(8), 0);
        QCOMPARE(allLogRows(), 0);
    }

    // Removes every object named "Title" from the first page's bands and saves the template, then
    // prints with it.
    void templateWithoutTitlePrints()
    {
        insertReceipt(9, QStringLiteral("SK-9"), 1);
        rpt::Report r;
        QString error;
        const QString file = tdb->dir() + QStringLiteral("/Print/ss_sale1.fr3");
        QVERIFY(rpt::LoadReport(file, &r, &error));
        for (rpt::Band& b : r.pages.first().bands)
            b.objects.removeIf([](const rpt::ReportObject& o) { return o.name == QLatin1String("Title"); });
        QVERIFY(rpt::SaveReport(r, file, &error));
        PrintReceipt(ReceiptPrintAction::Print, 9, QStringLiteral("SK-9"), styleId, 1);
        QCOMPARE(jobFiles().size(), 1);
        const QString text = PdfText(jobFiles().first());
        QVERIFY(text.contains(QStringLiteral("SK-9")));
        // Without the title object the school name is absent while the receipt data still prints.
        QVERIFY(!text.contains(QStringLiteral("蓝澈实验学校")));
        QCOMPARE(printQty(9), 1);
    }

    // The receipt query list: 18 visible columns, then receipt number and id.
    void batchPrintsTickedRowsInListOrder_data()
    {
        // Rows ticked in this order; the printed column lists receipt numbers in list order.
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("printed");
        // Ticked as 3, 0, 2, yet printed as SK-1, SK-3, SK-4: ticking order does not matter.
        QTest::newRow("three of five") << QList<int>{3, 0, 2} << -1
                                       << QStringList{QStringLiteral("SK-1"), QStringLiteral("SK-3"), QStringLiteral("SK-4")};
        // With nothing ticked, the selected row alone is printed; with neither, nothing is.
        QTest::newRow("none ticked, one selected") << QList<int>{} << 1 << QStringList{QStringLiteral("SK-2")};
        QTest::newRow("none ticked, none selected") << QList<int>{} << -1 << QStringList{};
    }
    void batchPrintsTickedRowsInListOrder()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(int, selected);
        QFETCH(QStringList, printed);
        ReportList list(ReportList::CheckBoxes);
        QList<ListColumn> cols;
        for (int c = 0; c < 18; ++c)
            cols.append({QStringLiteral("列%1").arg(c), 50});
        list.setColumns(cols);
        ListRows items;
        for (int i = 0; i < 5; ++i) {
            const QString code = QStringLiteral("SK-%1").arg(i + 1);
            insertReceipt(i + 1, code, 1);
            QStringList cells;
            for (int c = 0; c < 18; ++c)
                cells.append(QString());
            // After the 18 visible cells come the receipt number, the id and a "0".
            cells << code << QString::number(i + 1) << QStringLiteral("0");
            items.append(cells);
        }
        list.fill(std::move(items));
        // Clears the selection and current index left by filling, so only an explicit selectRow
        // counts as selected.
        list.selectionModel()->clearSelection();
        list.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        for (int i : ticked)
            list.setChecked(i, true);
        if (selected >= 0)
            list.selectRow(selected);
        CreateSharedPopups();
        PrintReceipts(&list, styleId);
        // Printed rows show the printed state; the wait popup is gone with its usual text.
        const qint64 printedIcon = AppImageLists->ReceiptStateIcons.at(1).cacheKey();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(list.indexOfRow(i).data(Qt::DecorationRole).value<QIcon>().cacheKey() == printedIcon,
                     printed.contains(QStringLiteral("SK-%1").arg(i + 1)));
        // The wait popup is hidden again and its label restored to the default text.
        QVERIFY(!AppWaitPopup->isVisible());
        QCOMPARE(AppWaitPopup->textLabel->text(), HintPopup::defaultText());
        if (printed.isEmpty()) {
            QVERIFY(jobFiles().isEmpty());
            QCOMPARE(allLogRows(), 0);
            return;
        }
        QCOMPARE(jobFiles().size(), 1);
        // One page per printed receipt, since each has one line.
        QCOMPARE(pdfPages(jobFiles().first()), printed.size());
        QCOMPARE(pdfTitle(jobFiles().first()), QStringLiteral("默认收据"));
        const QString text = PdfText(jobFiles().first());
        // Each "NO:" plus code must be found after the previous one; a missing code gives -1,
        // which fails the check.
        int pos = -1;
        for (const QString& code : printed) {
            const int at = int(text.indexOf(QStringLiteral("NO:") + code));
            QVERIFY2(at > pos, qPrintable(code));
            pos = at;
        }
        // One log row per printed receipt; unticked receipts keep a count of 0.
        QCOMPARE(logRows(QStringLiteral("【打印】单据【默认收据】")), printed.size());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(printQty(i + 1), printed.contains(QStringLiteral("SK-%1").arg(i + 1)) ? 1 : 0);
    }

    // A database failure while the batch is prepared is shown, and the wait popup
    // does not stay on screen with the batch's text.
    void batchFailureHidesTheWaitPopup()
    {
        ReportList list(ReportList::CheckBoxes);
        list.setColumns({{QStringLiteral("单号"), 80}});
        insertReceipt(1, QStringLiteral("SK-1"), 1);
        list.fillRows({{QString(), QStringLiteral("SK-1"), QStringLiteral("1")}});
        list.checkAll();
        // Dropping the detail table makes the batch fail while its receipts are read, before any
        // job exists.
        db().exec(QStringLiteral("drop table ss_saledetail"));
        CreateSharedPopups();
        PrintReceipts(&list, styleId);
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(jobFiles().isEmpty());
        QCOMPARE(printQty(1), 0);
        QVERIFY(!AppWaitPopup->isVisible());
        QCOMPARE(AppWaitPopup->textLabel->text(), HintPopup::defaultText());
    }

    // With "send after printing" each receipt of a batch queues its notice.
    void batchQueuesNotices_data()
    {
        // Only the after-printing setting queues notices, one per printed receipt.
        QTest::addColumn<SmsSendType>("sendType");
        QTest::addColumn<int>("notices");
        QTest::newRow("after printing") << SmsSendType::AfterPrint << 2;
        QTest::newRow("other setting") << SmsSendType::AfterSave << 0;
    }
    void batchQueuesNotices()
    {
        QFETCH(SmsSendType, sendType);
        QFETCH(int, notices);
        enableNotices(sendType);
        ReportList list(ReportList::CheckBoxes);
        list.setColumns({{QStringLiteral("单号"), 80}});
        QList<QStringList> items;
        for (int i = 0; i < 2; ++i) {
            insertReceipt(i + 1, QStringLiteral("SK-%1").arg(i + 1), 1);
            // Each receipt gets a phone number so a notice can be queued for it.
            db().exec(QStringLiteral("update ss_sale set phone='13800138000' where saleid=?"), {i + 1});
            items.append({QString(), QStringLiteral("SK-%1").arg(i + 1), QString::number(i + 1)});
        }
        list.fillRows(items);
        list.checkAll();
        PrintReceipts(&list, styleId);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), notices);
        if (notices)
            QCOMPARE(db().scalar(QStringLiteral("select group_concat(referbillid) from (select referbillid from sm_sms order by smsid)")).toString(),
                     QStringLiteral("1,2"));
        // Both receipts go out as one job, whatever the notice setting.
        QCOMPARE(jobFiles().size(), 1);
    }
};

// QTEST_MAIN builds the application and runs every private slot, each wrapped by init and cleanup;
// the moc include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TstPrintReceipt)
#include "tst_printreceipt.moc"
