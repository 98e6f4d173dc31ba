// A stop request (SIGTERM) while the import wizard stores a large workbook:
// the run ends at the next receipt or record, what it stored stays whole, and
// the program ends through its exit sequence (daily copy, lock removed), not
// when the workbook is done. The program runs as a child process that gets
// the signal.
#include "core/database.h"
#include "core/schema.h"
#include "core/startup.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "import/importmapping.h"
#include "import/ui/importwizard.h"
#include "import/ui/register.h"
#include "system/dbmaintenance.h"
#include "system/ui/register.h"
#include "tests/support/testservices.h"
#include "tests/support/ui/programchild.h"
#include "workbook/xlsxwriter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <csignal>

namespace {
// The child: the main window over the folder's database with the import
// wizard of `kind` opened as the program opens it and driven through its
// steps on `workbook`. It prints "importing" once the run has stored a few
// rows, and the run goes on only once the signal has come, so that the
// signal ends it however slowly the parent gets to send it.
int runChild(const QString& folder, ImportKind kind, const QString& workbook)
{
    ProgramChild program(folder);
    if (!program.started())
        return 3;
    InstallSystemHandovers();   // the daily copy of the exit sequence
    RegisterImportWindows();
    int rc = 0;
    {
        MainWindow w;
        w.show();
        w.FormShow();
        QTimer drive;
        bool driven = false;
        QObject::connect(&drive, &QTimer::timeout, &w, [&] {
            auto* wizard = qobject_cast<ImportWizard*>(QApplication::activeModalWidget());
            if (!wizard || driven)
                return;
            driven = true;
            program.ui.fileAnswers = {workbook};
            wizard->onBrowseClicked();
            wizard->sheetBox->setCurrentIndex(0);
            wizard->onNextClicked();
            QObject::connect(wizard->progressBar, &QProgressBar::valueChanged, wizard, [](int done) {
                if (done != 1000)
                    return;
                ProgramChild::say("importing");
                while (!TerminationRequested())   // set by the signal handler itself
                    QThread::msleep(1);
            });
            wizard->onNextClicked();
        });
        drive.start(10);
        QTimer::singleShot(0, &w, [&] {
            Handover().openImportWizard(&w, kind);
            program.log(QStringLiteral("wizard ended"));
        });
        rc = QApplication::exec();
    }
    return program.finish(rc);
}

int count(const QString& file, const QString& sql)
{
    Database db(QStringLiteral("check"));
    if (!db.open(file))
        return -1;
    const int n = db.scalar(sql).toInt();
    db.close();
    return n;
}
}  // namespace

class TstImportStop : public QObject {
    Q_OBJECT
private slots:
    void stopEndsTheImportAtARecord_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("whole");   // a count equal to the table's when every record is whole
        QTest::newRow("receipts") << int(ImportKind::ReceiptsLineRows) << "ss_sale"
                                  << "select count(distinct saleid) from ss_saledetail";
        QTest::newRow("fee items") << int(ImportKind::FeeItems) << "aa_goods" << "select count(*) from aa_goods where namecode<>''";
    }
    void stopEndsTheImportAtARecord()
    {
        QFETCH(int, kind);
        QFETCH(QString, table);
        QFETCH(QString, whole);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("qivdata18.0.mdb"));
        QVERIFY(CreateDeliveredDatabase(file));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("自动备份数据")));
        const int before = count(file, QStringLiteral("select count(*) from ") + table);

        // Far more rows than a run stores before the signal and its exit.
        const int rows = 20000;
        const QString workbook = dir.filePath(QStringLiteral("导入.xlsx"));
        {
            XlsxWriter w(workbook);
            const int s = w.addSheet(QStringLiteral("Sheet1"));
            const bool receipts = ImportKind(kind) == ImportKind::ReceiptsLineRows;
            const QStringList header = receipts ? QStringList{QStringLiteral("明细行数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                                                              QStringLiteral("学员姓名"), QStringLiteral("名称"), QStringLiteral("数量"),
                                                              QStringLiteral("单价")}
                                                : QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单位")};
            for (int c = 0; c < header.size(); ++c)
                w.writeString(s, 0, c, header.at(c));
            for (int r = 1; r <= rows; ++r) {
                if (receipts) {
                    w.writeNumber(s, r, 0, 1);
                    w.writeNumber(s, r, 1, 0);
                    w.writeString(s, r, 2, QStringLiteral("学员%1").arg(r));
                    w.writeString(s, r, 3, QStringLiteral("学费"));
                    w.writeNumber(s, r, 4, 1);
                    w.writeNumber(s, r, 5, 5);
                } else {
                    w.writeString(s, r, 0, QStringLiteral("X%1").arg(r));
                    w.writeString(s, r, 1, QStringLiteral("项目%1").arg(r));
                    w.writeString(s, r, 2, QStringLiteral("学期"));
                }
            }
            QVERIFY(w.close());
        }

        const QString log = SignalProgramChild(dir.path(), {QStringLiteral("--child"), dir.path(), QString::number(kind), workbook},
                                               "importing", SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(log.contains(QStringLiteral("sender stopped")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("message:")), qPrintable(log));   // nothing was asked
        QVERIFY2(log.contains(QStringLiteral("exit 0")), qPrintable(log));
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(file + QStringLiteral("-shm")));

        // The run ended early; what it stored is whole and in the daily copy.
        const int stored = count(file, QStringLiteral("select count(*) from ") + table) - before;
        QVERIFY2(stored >= 1000 && stored < rows, qPrintable(QString::number(stored)));
        QCOMPARE(count(file, whole), stored + before);
        const QStringList copies = QDir(dir.filePath(QStringLiteral("自动备份数据"))).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        const QString copy = dir.filePath(QStringLiteral("自动备份数据/")) + copies.first();
        QVERIFY(CheckDatabaseFile(copy));
        QCOMPARE(count(copy, QStringLiteral("select count(*) from ") + table) - before, stored);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), ImportKind(atoi(argv[3])), QString::fromLocal8Bit(argv[4]));
    TstImportStop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_importstop.moc"
