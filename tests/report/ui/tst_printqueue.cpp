// Printing to real CUPS queues: the test starts its own cupsd (its own
// configuration, spool and socket, reached through CUPS_SERVER) with two PDF
// queues, and lets them take, refuse (cupsreject) and hold (cupsdisable) jobs.
// A job the queue does not take is reported in Chinese with its reason and
// counts as not printed; the document a queue receives copies and searches as
// it prints; the preview's print goes to the printer and copies the operator
// chose in the print dialog.
#include "report/reportengine.h"
#include "report/reportservices.h"
#include "report/ui/printerservices.h"
#include "report/ui/reportpreview.h"
#include "tests/support/testservices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cups/cups.h>

using namespace rpt;

namespace {

const QStringList kSbin{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")};

QString tool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name, kSbin);
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

// Runs a CUPS command-line tool against the test's server; its output, or a failure.
QString run(const QString& name, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(tool(name), args);
    const bool done = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    else if (!done)
        qWarning() << name << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One page whose text holds characters the CJK font draws with the glyph of a radical.
PreparedReport page(const QString& text)
{
    PreparedReport r;
    PreparedPage p;
    p.paper = QSizeF(210, 100);
    PlacedItem item;
    item.rect = QRectF(10, 10, 180, 10);
    item.text = text;
    item.fontFamily = QStringLiteral("宋体");
    item.fontSize = 12;
    p.items.append(item);
    r.pages.append(p);
    r.title = QStringLiteral("收据");
    return r;
}

// Chooses a printer and copies instead of showing the print dialog.
class ChoosingServices : public PrinterReportServices {
public:
    QString printer;
    int copies = 1;
    bool cancel = false;
    int asked = 0;
    QString preset;
    bool choosePrinter(PrintChoice* choice, QWidget*) override
    {
        ++asked;
        preset = choice->printer;
        if (cancel)
            return false;
        choice->printer = printer;
        choice->copies = copies;
        return true;
    }
};

}  // namespace

class TstPrintQueue : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QProcess cupsd;
    QString spool;

    // Jobs the server holds for a queue, finished or not.
    QList<int> jobs(const QString& queue)
    {
        cups_job_t* list = nullptr;
        const int n = cupsGetJobs(&list, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        QList<int> ids;
        for (int i = 0; i < n; ++i)
            ids.append(list[i].id);
        cupsFreeJobs(n, list);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Jobs of a queue not yet finished (pending, held or printing).
    int activeJobs(const QString& queue)
    {
        cups_job_t* list = nullptr;
        const int n = cupsGetJobs(&list, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(n, list);
        return n;
    }
    // The queue's printer-state-message as the server reports it now.
    QString queueMessage(const QString& queue)
    {
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        const QByteArray uri = QByteArrayLiteral("ipp://localhost/printers/") + queue.toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-message");
        QString message;
        if (ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
            if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_ZERO))
                message = QString::fromUtf8(ippGetString(a, 0, nullptr));
            ippDelete(response);
        }
        return message;
    }
    int jobState(int id)
    {
        cups_job_t* list = nullptr;
        const int n = cupsGetJobs(&list, nullptr, 0, CUPS_WHICHJOBS_ALL);
        int state = 0;
        for (int i = 0; i < n; ++i)
            if (list[i].id == id)
                state = list[i].state;
        cupsFreeJobs(n, list);
        return state;
    }
    int jobCopies(int id)
    {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = QByteArrayLiteral("ipp://localhost/jobs/") + QByteArray::number(id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        int copies = -1;
        if (response) {
            if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
                copies = ippGetInteger(a, 0);
            else
                copies = 1;
            ippDelete(response);
        }
        return copies;
    }
    // The document of a job as the queue received it (the server keeps job files).
    QString jobDocument(int id) const { return spool + QStringLiteral("/d%1-001").arg(id, 5, 10, QLatin1Char('0')); }

    void setQueue(const QString& queue, bool accepting, bool enabled, const QString& reason = {})
    {
        // The reason goes with the last command: cupsenable and cupsaccept clear the queue's message.
        QStringList r;
        if (!reason.isEmpty())
            r << QStringLiteral("-r") << reason;
        if (enabled)
            run(QStringLiteral("cupsenable"), {queue});
        run(accepting ? QStringLiteral("cupsaccept") : QStringLiteral("cupsreject"), (accepting ? QStringList() : r) + QStringList{queue});
        if (!enabled)
            run(QStringLiteral("cupsdisable"), r + QStringList{queue});
        // A backend finishing an earlier job rewrites the message: wait until the server shows the reason.
        if (!reason.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(queueMessage(queue).contains(reason), qPrintable(queueMessage(queue)), 60000);
    }

private slots:
    void initTestCase()
    {
        if (tool(QStringLiteral("cupsd")).isEmpty() || tool(QStringLiteral("lpadmin")).isEmpty())
            QSKIP("cupsd or lpadmin is not installed (scripts/deps.sh installs cups-daemon and cups-client)");
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        if (!QFile::exists(ppd))
            QSKIP("the PDF printer driver is not installed (scripts/deps.sh installs printer-driver-cups-pdf)");
        QVERIFY(dir.isValid());
        // The filters run as the server's own user: they must reach the spool.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeGroup | QFile::ExeOther
                                              | QFile::ReadGroup | QFile::ReadOther);
        const QString root = dir.filePath(QStringLiteral("etc"));
        spool = dir.filePath(QStringLiteral("spool"));
        for (const QString& d : {root, spool, dir.filePath(QStringLiteral("cache")), dir.filePath(QStringLiteral("state")),
                                 dir.filePath(QStringLiteral("log")), dir.filePath(QStringLiteral("out"))})
            QVERIFY(QDir().mkpath(d));
        const QString socket = dir.filePath(QStringLiteral("cups.sock"));
        QFile conf(root + QStringLiteral("/cupsd.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("Listen %1\nWebInterface No\nBrowsing No\nPreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                                  "MaxJobs 0\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                       .arg(socket)
                       .toUtf8());
        conf.close();
        QFile files(root + QStringLiteral("/cups-files.conf"));
        QVERIFY(files.open(QIODevice::WriteOnly));
        files.write(QStringLiteral("ServerRoot %1\nRequestRoot %2\nTempDir %2\nCacheDir %3/cache\nStateDir %3/state\n"
                                   "ErrorLog %3/log/error_log\nAccessLog %3/log/access_log\nPageLog %3/log/page_log\n"
                                   "FileDevice Yes\nSandboxing relaxed\nSystemGroup root\n")
                        .arg(root, spool, dir.path())
                        .toUtf8());
        files.close();

        qputenv("CUPS_SERVER", socket.toUtf8());
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        cupsd.setProcessChannelMode(QProcess::MergedChannels);
        cupsd.start(tool(QStringLiteral("cupsd")), {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                                                    QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        QVERIFY2(cupsd.waitForStarted(), qPrintable(cupsd.errorString()));
        bool up = false;
        QTRY_VERIFY2_WITH_TIMEOUT((run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &up), up), "cupsd did not start",
                                  60000);
        for (const QString& queue : {QStringLiteral("Kasse"), QStringLiteral("Zweite")}) {
            // A scheduler that has just started may answer lpstat before it takes a new queue:
            // asked again until it does.
            bool ok = false;
            QTRY_VERIFY2_WITH_TIMEOUT((run(QStringLiteral("lpadmin"),
                                           {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                            QStringLiteral("file://%1/out/%2.out").arg(dir.path(), queue),
                                            QStringLiteral("-P"), ppd},
                                           &ok),
                                       ok),
                                      qPrintable(queue), 60000);
        }
        run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("Kasse")});
        QCOMPARE(QPrinterInfo::defaultPrinterName(), QStringLiteral("Kasse"));
    }

    void cleanupTestCase()
    {
        if (cupsd.state() != QProcess::NotRunning) {
            cupsd.terminate();
            if (!cupsd.waitForFinished(10000))
                cupsd.kill();
        }
    }

    void init()
    {
        setQueue(QStringLiteral("Kasse"), true, true);
        setQueue(QStringLiteral("Zweite"), true, true);
        // Jobs of the previous test finish first, so that their backends cannot change a queue's
        // state or message while this test reads it.
        QTRY_VERIFY_WITH_TIMEOUT(activeJobs(QStringLiteral("Kasse")) == 0 && activeJobs(QStringLiteral("Zweite")) == 0, 60000);
        SetPrintFolder(QString());
    }

    // The default queue takes the job; what it received copies and searches as printed.
    void acceptingQueueGetsTheDocument()
    {
        TestServices ui;
        PrinterReportServices services;
        const QList<int> before = jobs(QStringLiteral("Kasse"));
        const QString text = QStringLiteral("收款日期 总金额 大写人民币 日 金 人民 角");
        QVERIFY(services.print(page(text), QStringLiteral("收据 SK-0001"), nullptr));
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.lastText()));
        const QList<int> after = jobs(QStringLiteral("Kasse"));
        QCOMPARE(after.size(), before.size() + 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(jobDocument(after.last())), 60000);   // cupsd is a process of its own
        const QString received = pdfText(jobDocument(after.last()));
        for (const QString& word : text.split(QLatin1Char(' ')))
            QVERIFY2(received.contains(word), qPrintable(word + QStringLiteral(" not in ") + received));
        QCOMPARE(jobCopies(after.last()), 1);
    }

    // A queue that rejects jobs gets nothing; the operator reads why, and the print is not counted.
    void rejectingQueueIsReported()
    {
        setQueue(QStringLiteral("Kasse"), false, true, QStringLiteral("纸张用完"));
        TestServices ui;
        PrinterReportServices services;
        const QList<int> before = jobs(QStringLiteral("Kasse"));
        QVERIFY(!services.print(page(QStringLiteral("学费")), QStringLiteral("收据"), nullptr));
        QCOMPARE(jobs(QStringLiteral("Kasse")), before);
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.first().icon, MsgIcon::Critical);
        QVERIFY2(ui.lastText().contains(QStringLiteral("Kasse")) && ui.lastText().contains(QStringLiteral("不接受"))
                     && ui.lastText().contains(QStringLiteral("纸张用完")),
                 qPrintable(ui.lastText()));

        // The same through the preview: its print is refused, so the preview says nothing was printed.
        ChoosingServices chooser;
        chooser.printer = QStringLiteral("Kasse");
        SetReportServices(&chooser);
        ReportPreviewDialog preview(page(QStringLiteral("学费")));
        QVERIFY(!preview.printReport());
        QVERIFY(preview.printRefused());
        SetReportServices(nullptr);
        QCOMPARE(jobs(QStringLiteral("Kasse")), before);
    }

    // A stopped queue keeps the job; the operator is told the printer is stopped.
    void stoppedQueueHoldsTheJob()
    {
        setQueue(QStringLiteral("Kasse"), true, false, QStringLiteral("卡纸"));
        TestServices ui;
        PrinterReportServices services;
        const QList<int> before = jobs(QStringLiteral("Kasse"));
        QVERIFY(services.print(page(QStringLiteral("学费")), QStringLiteral("收据"), nullptr));
        const QList<int> after = jobs(QStringLiteral("Kasse"));
        QCOMPARE(after.size(), before.size() + 1);
        QVERIFY(jobState(after.last()) == IPP_JSTATE_PENDING || jobState(after.last()) == IPP_JSTATE_HELD);
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY2(ui.lastText().contains(QStringLiteral("已停止")) && ui.lastText().contains(QStringLiteral("卡纸")),
                 qPrintable(ui.lastText()));
    }

    // The preview's print goes to the printer and the copies chosen; the dialog
    // starts on the default printer; a cancelled dialog prints nothing and is no refusal.
    void previewPrintsOnTheChosenPrinter()
    {
        TestServices ui;
        ChoosingServices chooser;
        chooser.printer = QStringLiteral("Zweite");
        chooser.copies = 3;
        SetReportServices(&chooser);
        const QList<int> kasse = jobs(QStringLiteral("Kasse"));
        const QList<int> before = jobs(QStringLiteral("Zweite"));
        ReportPreviewDialog preview(page(QStringLiteral("学费 金额")));
        QVERIFY(preview.printReport());
        QCOMPARE(chooser.preset, QStringLiteral("Kasse"));
        const QList<int> after = jobs(QStringLiteral("Zweite"));
        QCOMPARE(after.size(), before.size() + 1);
        QCOMPARE(jobCopies(after.last()), 3);
        QCOMPARE(jobs(QStringLiteral("Kasse")), kasse);

        chooser.cancel = true;
        QVERIFY(!preview.printReport());
        QVERIFY(!preview.printRefused());
        QCOMPARE(jobs(QStringLiteral("Zweite")), after);
        SetReportServices(nullptr);

        // Printing without the preview stays on the default printer, without a dialog.
        chooser.cancel = false;
        const int asked = chooser.asked;
        QVERIFY(chooser.print(page(QStringLiteral("学费")), QStringLiteral("收据"), nullptr));
        QCOMPARE(chooser.asked, asked);
        QCOMPARE(jobs(QStringLiteral("Kasse")).size(), kasse.size() + 1);
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.lastText()));
    }

    // The real print dialog: the printer and copies picked in it reach the queue.
    void printDialogChoosesPrinterAndCopies()
    {
        TestServices ui;
        PrinterReportServices services;
        const QList<int> before = jobs(QStringLiteral("Zweite"));
        bool seen = false;
        QTimer::singleShot(0, this, [&seen] {
            auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = true;
            for (QComboBox* box : dlg->findChildren<QComboBox*>()) {
                const int i = box->findText(QStringLiteral("Zweite"));
                if (i >= 0)
                    box->setCurrentIndex(i);
            }
            if (auto* copies = dlg->findChild<QSpinBox*>(QStringLiteral("copies")))
                copies->setValue(2);
            dlg->accept();
        });
        QCOMPARE(services.printChosen(page(QStringLiteral("学费")), QStringLiteral("收据"), nullptr),
                 ReportServices::Outcome::Sent);
        QVERIFY(seen);
        const QList<int> after = jobs(QStringLiteral("Zweite"));
        QCOMPARE(after.size(), before.size() + 1);
        QCOMPARE(jobCopies(after.last()), 2);
    }
};

QTEST_MAIN(TstPrintQueue)
#include "tst_printqueue.moc"
