// Symbolic links planted in the program's folders: every file the program
// writes there replaces a link of its name by a file of the folder, never
// writing through it, and every file it reads there refuses a link that leads
// out of its folder, with a message; a program folder that is itself a link
// leading out is neither written in nor read from. One table for the writes,
// one for the reads; what lies outside is compared before and after.
#include "app/programfolder.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/safefile.h"
#include "core/startup.h"
#include "core/tempfiles.h"
#include "core/ui/listexport.h"
#include "import/importmapping.h"
#include "import/ui/importwizard.h"
#include "receipts/printstyles.h"
#include "report/reportengine.h"
#include "report/reportmodel.h"
#include "report/reportservices.h"
#include "sms/smssettings.h"
#include "system/dbcopy.h"
#include "system/dbmaintenance.h"
#include "system/onlineupdate.h"
#include "system/ui/systemcommands.h"
#include "system/timesync.h"
#include "tests/support/files.h"
#include "tests/support/httpserver.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// How the program writes or reads the file of a row.
enum class Use {
    DesignerSave,         // 打印配置 → 编辑样式 → 保存
    RestoreDefault,       // 恢复默认样式
    NewStyle,             // 新增样式: Print/ss_saleN.fr3
    ErrorLog,             // an entry of the error log
    ImportResult,         // InDataSuccess.txt after an import
    TemporaryFileList,    // the list of temporary files outside the program folder
    PrintJobPdf,          // a print job without a printer, a PDF in PrintOut/
    PageImages,           // 导出图片 of the preview
    GatewayKind,          // config.ini's SM_WebType, saved with the SMS settings
    ExportStyle,          // 导出样式: the style file read
    OpenStyle,            // 编辑样式 and printing: the style file loaded
    RestoreFromMaster,    // 恢复默认样式: Print_bak/Sample.fr3 read
    NewStyleFromMaster,   // 新增样式: Print_bak/Sample.fr3 read
    ImportTemplate,       // 导入模板 of the import wizard, opened with the desktop's program
    DailyCopy,            // the daily copy on exit, 自动备份数据/<day>_data.bak
    Compact,              // 压缩数据库: the database written anew and renamed into place
    Restore,              // 恢复数据: a backup's copy brought up to date and renamed into place
    TimeServer,           // config.ini's TimeServer read
    UpdateAddress,        // config.ini's UpdateInfoUrl read
    SmsGateways,          // config.ini's gateway kind and addresses read with the SMS settings
    Start,                // the start: the folder's lock, the sweeps of leftovers, the rights tightened
    DeleteStyle,          // 删除样式: the style's file removed from Print/
    PrintJob,             // a print job without a printer, into PrintOut/ under a free name
    OnlineUpdate,         // 在线升级: the setup downloaded into Update/
};

// What a program folder linked out of the program folder leads to holds: the
// program's own leftovers by name, and files of the names its commands use.
const char* const kOutsideFiles[] = {"setup-9.run", "setup-9.run.part", "setup-26.run.part", "a.qivtmp", "x.qivtmp-wal",
                                     "box.qivtmp/inner.txt", "ss_sale1.fr3", "ss_sale2.fr3", "Sample.fr3",
                                     "收款收据资料导入模板1.xlsx", "2019-04-30.txt", "2019-04-30_data.bak", "job-0001.pdf"};

// The folder and every entry under it with its kind, rights and content.
QStringList snapshot(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    for (QString path = folder; !path.isEmpty(); path = it.hasNext() ? it.next() : QString()) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        const QByteArray content = S_ISREG(st.st_mode) ? QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex()
                                                       : QByteArray();
        out << QStringLiteral("%1 %2 %3").arg(path.mid(folder.size())).arg(st.st_mode, 0, 8).arg(QString::fromLatin1(content));
    }
    out.sort();
    return out;
}

// What a config.ini leading out of the program folder holds, should it be read.
const QByteArray kOutsideIni = "[Other]\r\nTimeServer=outside.example\r\nUpdateInfoUrl=http://outside.example/u.ini\r\n"
                               "SM_WebType=1\r\nSM_Gateway1Host=outside.example\r\n";

StyleRow firstStyle()
{
    StyleRow row;
    row.recId = 1;
    row.styleName = QStringLiteral("默认收据");
    row.printFile = QStringLiteral("ss_sale1.fr3");
    return row;
}

bool isLink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}
}  // namespace

class TstLinkedFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> tdb;
    std::unique_ptr<TestServices> ui;
    QTemporaryDir outside;

    QString inFolder(const QString& relative) const { return tdb->dir() + QLatin1Char('/') + relative; }
    QString master() const { return inFolder(QStringLiteral("Print_bak/Sample.fr3")); }

    // Runs the use; answers the message it gave (empty when none).
    QString run(Use use)
    {
        switch (use) {
        case Use::DesignerSave: {
            rpt::Report report;
            QString error;
            if (!rpt::LoadReport(master(), &report, &error))
                return error;
            rpt::SaveReport(report, StyleFilePath(QStringLiteral("ss_sale1.fr3")), &error);
            return error;
        }
        case Use::RestoreDefault:
        case Use::RestoreFromMaster:
            return RestoreDefaultStyle(firstStyle());
        case Use::NewStyle:
        case Use::NewStyleFromMaster: {
            const StyleResult r = SaveNewStyle(tdb->db(), QStringLiteral("新样式"), QStringLiteral("收据"), false, QString());
            return r.message;
        }
        case Use::ErrorLog:
            WriteErrorLog(tdb->dir(), QStringLiteral("一条记录"));
            return QFileInfo(ErrorLogFile(tdb->dir())).isFile() ? QString() : QStringLiteral("refused");
        case Use::ImportResult: {
            QString error;
            WriteImportResultFile(ImportSuccessFile(), {QStringLiteral("第1行")}, &error);
            return error;
        }
        case Use::TemporaryFileList:
            RememberTemporaryFile(tdb->dir(), outside.filePath(QStringLiteral("backup.bak.copy.qivtmp")));
            return {};
        case Use::PrintJobPdf:
        case Use::PageImages: {
            rpt::PreparedReport pages;
            pages.pages.append(rpt::PreparedPage{QSizeF(210, 297), false, {}});
            const QString file = inFolder(use == Use::PrintJobPdf ? QStringLiteral("PrintOut/job-0001.pdf")
                                                                  : QStringLiteral("PrintOut/page.png"));
            QString error;
            if (use == Use::PrintJobPdf)
                rpt::ExportPdf(pages, file, &error);
            else
                rpt::ExportPng(pages, file, &error);
            return error;
        }
        case Use::GatewayKind:
            return WriteGatewayKind(tdb->dir(), SmsGatewayKind::Gateway2) ? QString() : QStringLiteral("refused");
        case Use::ImportTemplate: {
            ReceiptImportWizard wizard{ImportKind::ReceiptsLineRows};
            ui->clear();
            wizard.onTemplateClicked();
            if (!ui->opened.isEmpty())
                return QStringLiteral("opened");
            return ui->messages.isEmpty() ? QString() : ui->lastText();
        }
        case Use::ExportStyle:
            return ExportStyle(firstStyle(), outside.filePath(QStringLiteral("exported.fr3")));
        case Use::OpenStyle: {
            rpt::Report report;
            QString error;
            rpt::LoadReport(StyleFilePath(QStringLiteral("ss_sale1.fr3")), &report, &error);
            return error;
        }
        case Use::DailyCopy:
            return ::DailyCopy(tdb->db(), tdb->dir(), Clock::today()) ? QString() : QStringLiteral("refused");
        case Use::Compact: {
            const MaintenanceResult r = CompactDataFile(tdb->db());
            return r.ok ? QString() : r.message + r.error;
        }
        case Use::Restore: {
            const QString backup = outside.filePath(QStringLiteral("restore-source.bak"));
            if (!BackupDatabase(tdb->db(), backup).ok)
                return QStringLiteral("no backup");
            const MaintenanceResult r = RestoreDatabase(tdb->db(), backup);
            return r.ok ? QString() : r.message;
        }
        case Use::TimeServer: {
            QString host;
            quint16 port = 0;
            TimeServerAddress(tdb->dir(), &host, &port);
            return loggedOr(host);
        }
        case Use::UpdateAddress:
            return loggedOr(UpdateInfoAddress(tdb->dir()).toString());
        case Use::SmsGateways:
            LoadSmsSettings(tdb->db(), tdb->dir(), false);
            return loggedOr(CurrentSmsSettings().gateways[0].host);
        case Use::Start:
            return ClaimProgramFolder(tdb->dir(), tdb->file()) ? QString() : QStringLiteral("locked");
        case Use::DeleteStyle:
            ::DeleteStyle(tdb->db(), firstStyle());
            return {};
        case Use::PrintJob: {
            rpt::PreparedReport pages;
            pages.pages.append(rpt::PreparedPage{QSizeF(210, 297), false, {}});
            ui->clear();
            rpt::PrintToFolder(pages, nullptr);
            return ui->lastText();
        }
        case Use::OnlineUpdate: {
            const QByteArray setup("#!/bin/sh\n");
            TestHttpServer server;
            server.serve("/update.ini", "[Update]\nVersion=26\nDate=2019-05-20\nUrl=setup-26.run\nSha256="
                                            + QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex() + "\n");
            server.serve("/setup-26.run", setup);
            if (!server.startAndWait())
                return QStringLiteral("no server");
            writeFile(inFolder(QStringLiteral("config.ini")), "[Other]\nUpdateInfoUrl=" + server.url("/update.ini").toUtf8() + "\n");
            ui->clear();
            ui->answers = {MsgYes};
            RunOnlineUpdate(nullptr, tdb->dir(), QString(), 25);
            return ui->lastText();
        }
        }
        return {};
    }

    // The message the error log took about config.ini, else what was read.
    QString loggedOr(const QString& read) const
    {
        const QString message = LinkLeavesFolderMessage(inFolder(QStringLiteral("config.ini")));
        return errorLogText(tdb->dir()).contains(message) ? message : read;
    }

    // A folder outside holding one file, "outside", for a program folder to
    // be linked to: the folder's path.
    QString outsideFolder(const QString& fileName, const QByteArray& bytes)
    {
        const QString folder = outside.filePath(QStringLiteral("folder"));
        if (!QDir().mkpath(folder))
            return {};
        writeFile(folder + QLatin1Char('/') + fileName, bytes);
        return folder;
    }

private slots:
    void init()
    {
        tdb = std::make_unique<TestDb>();
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        ui = std::make_unique<TestServices>();
        CopyPrintTemplates(tdb->dir());
        QVERIFY(QDir().mkpath(inFolder(QStringLiteral("ErrorLog"))));
        QVERIFY(QDir().mkpath(inFolder(QStringLiteral("PrintOut"))));
        QVERIFY(QDir().mkpath(inFolder(QStringLiteral("Template"))));
        QVERIFY(QDir().mkpath(inFolder(QStringLiteral("自动备份数据"))));
    }
    void cleanup()
    {
        ui.reset();
        tdb.reset();
    }

    // A link planted where the program writes: the file outside is unchanged,
    // the link replaced by a file of the folder holding what was written (or,
    // where the program must read the file first, the write refused).
    void writesReplaceLinks_data()
    {
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("link");      // planted, relative to the program folder
        QTest::addColumn<QString>("written");   // the file the use writes there
        QTest::addColumn<bool>("refused");
        const QString style = QStringLiteral("Print/ss_sale1.fr3");
        QTest::newRow("编辑样式 保存") << int(Use::DesignerSave) << style << style << false;
        QTest::newRow("恢复默认样式") << int(Use::RestoreDefault) << style << style << false;
        QTest::newRow("恢复默认样式, its old temporary name")
            << int(Use::RestoreDefault) << QStringLiteral("Print/ss_sale1.fr3.restore-tmp") << style << false;
        QTest::newRow("新增样式") << int(Use::NewStyle) << QStringLiteral("Print/ss_sale2.fr3") << QStringLiteral("Print/ss_sale2.fr3") << false;
        const QString log = QStringLiteral("ErrorLog/2019-04-30.txt");   // the day the test clock shows
        QTest::newRow("错误日志") << int(Use::ErrorLog) << log << log << false;
        QTest::newRow("导入结果") << int(Use::ImportResult) << QStringLiteral("InDataSuccess.txt") << QStringLiteral("InDataSuccess.txt") << false;
        QTest::newRow("临时文件清单") << int(Use::TemporaryFileList) << QStringLiteral("temporary-files.qivtmp.list")
                                << QStringLiteral("temporary-files.qivtmp.list") << false;
        QTest::newRow("打印到 PDF") << int(Use::PrintJobPdf) << QStringLiteral("PrintOut/job-0001.pdf")
                                << QStringLiteral("PrintOut/job-0001.pdf") << false;
        QTest::newRow("导出图片") << int(Use::PageImages) << QStringLiteral("PrintOut/page.png") << QStringLiteral("PrintOut/page.png") << false;
        QTest::newRow("config.ini, a link leading out") << int(Use::GatewayKind) << QStringLiteral("config.ini")
                                                       << QStringLiteral("config.ini") << true;
        const QString daily = QStringLiteral("自动备份数据/2019-04-30_data.bak");
        QTest::newRow("每日备份") << int(Use::DailyCopy) << daily << daily << false;
        QTest::newRow("每日备份, its temporary name") << int(Use::DailyCopy) << daily + QStringLiteral(".backup.qivtmp") << daily << false;
        const QString db = QStringLiteral("qivdata18.0.mdb");
        QTest::newRow("压缩数据库, its temporary name") << int(Use::Compact) << db + QStringLiteral(".compact.qivtmp") << db << false;
        QTest::newRow("压缩数据库, its old journal's name") << int(Use::Compact) << db + QStringLiteral(".compact.qivtmp-journal") << db << false;
        QTest::newRow("恢复数据, its temporary name") << int(Use::Restore) << db + QStringLiteral(".restore.qivtmp") << db << false;
        QTest::newRow("恢复数据, its old write-ahead log's name") << int(Use::Restore) << db + QStringLiteral(".restore.qivtmp-wal") << db << false;
        // The program folder itself a link leading out: nothing is written in it.
        QTest::newRow("编辑样式 保存, Print/ a link") << int(Use::DesignerSave) << QStringLiteral("Print") << style << true;
        QTest::newRow("恢复默认样式, Print/ a link") << int(Use::RestoreDefault) << QStringLiteral("Print") << style << true;
        QTest::newRow("新增样式, Print/ a link") << int(Use::NewStyle) << QStringLiteral("Print") << QStringLiteral("Print/ss_sale2.fr3") << true;
        QTest::newRow("错误日志, ErrorLog/ a link") << int(Use::ErrorLog) << QStringLiteral("ErrorLog") << log << true;
        QTest::newRow("打印到 PDF, PrintOut/ a link") << int(Use::PrintJobPdf) << QStringLiteral("PrintOut") << QStringLiteral("PrintOut/job-0001.pdf") << true;
        QTest::newRow("导出图片, PrintOut/ a link") << int(Use::PageImages) << QStringLiteral("PrintOut") << QStringLiteral("PrintOut/page.png") << true;
        QTest::newRow("每日备份, 自动备份数据/ a link") << int(Use::DailyCopy) << QStringLiteral("自动备份数据") << daily << true;
    }
    void writesReplaceLinks()
    {
        QFETCH(int, use);
        QFETCH(QString, link);
        QFETCH(QString, written);
        QFETCH(bool, refused);
        // A file outside, or for a program folder a folder outside holding one.
        const bool folderLinked = QFileInfo(inFolder(link)).isDir();
        QString target = outside.filePath(QStringLiteral("outside.txt"));
        if (folderLinked) {
            target = outsideFolder(QStringLiteral("outside.txt"), "outside");
            QVERIFY(QDir(inFolder(link)).removeRecursively());
        } else {
            writeFile(target, "outside");
            QFile::remove(inFolder(link));
        }
        QVERIFY(QFile::link(target, inFolder(link)));
        const QByteArray dataBefore = tdb->db().scalar(QStringLiteral("select count(*) from pr_printcfg")).toByteArray();

        const QString message = run(Use(use));

        if (folderLinked) {
            QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("outside.txt")});
            QCOMPARE(readAll(target + QStringLiteral("/outside.txt")), QByteArray("outside"));
        } else {
            QCOMPARE(readAll(target), QByteArray("outside"));
        }
        if (refused) {
            QVERIFY2(!message.isEmpty(), qPrintable(written));
            QVERIFY(isLink(inFolder(link)));
            QCOMPARE(tdb->db().scalar(QStringLiteral("select count(*) from pr_printcfg")).toInt(), dataBefore.toInt());
            return;
        }
        QVERIFY2(!isLink(inFolder(written)), qPrintable(written));
        QVERIFY2(QFileInfo(inFolder(written)).isFile(), qPrintable(written + QLatin1Char(' ') + message));
        QVERIFY(readAll(inFolder(written)) != QByteArray("outside"));
        if (Use(use) == Use::RestoreDefault)
            QCOMPARE(readAll(inFolder(written)), readAll(master()));
        const int stylesAdded = Use(use) == Use::NewStyle ? 1 : 0;
        QCOMPARE(tdb->db().scalar(QStringLiteral("select count(*) from pr_printcfg")).toInt(), dataBefore.toInt() + stylesAdded);
    }

    // A link planted where the program reads, leading out of its folder: the
    // use is refused with the message and nothing is written from it.
    void readsRefuseLinksLeavingTheirFolder_data()
    {
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("read");   // the file the use reads
        const QString style = QStringLiteral("Print/ss_sale1.fr3");
        const QString sample = QStringLiteral("Print_bak/Sample.fr3");
        const QString importTemplate = QStringLiteral("Template/收款收据资料导入模板1.xlsx");
        QTest::newRow("导出样式") << int(Use::ExportStyle) << style << style;
        QTest::newRow("编辑样式, 打印") << int(Use::OpenStyle) << style << style;
        QTest::newRow("恢复默认样式 from the master") << int(Use::RestoreFromMaster) << sample << sample;
        QTest::newRow("新增样式 from the master") << int(Use::NewStyleFromMaster) << sample << sample;
        QTest::newRow("导入模板") << int(Use::ImportTemplate) << importTemplate << importTemplate;
        const QString ini = QStringLiteral("config.ini");
        QTest::newRow("config.ini, the time server") << int(Use::TimeServer) << ini << ini;
        QTest::newRow("config.ini, the update address") << int(Use::UpdateAddress) << ini << ini;
        QTest::newRow("config.ini, the SMS gateways") << int(Use::SmsGateways) << ini << ini;
        // The program folder itself a link leading out: nothing is read in it.
        QTest::newRow("导出样式, Print/ a link") << int(Use::ExportStyle) << QStringLiteral("Print") << style;
        QTest::newRow("编辑样式, 打印, Print/ a link") << int(Use::OpenStyle) << QStringLiteral("Print") << style;
        QTest::newRow("恢复默认样式, Print_bak/ a link") << int(Use::RestoreFromMaster) << QStringLiteral("Print_bak") << sample;
        QTest::newRow("导入模板, Template/ a link") << int(Use::ImportTemplate) << QStringLiteral("Template") << importTemplate;
    }
    void readsRefuseLinksLeavingTheirFolder()
    {
        QFETCH(int, use);
        QFETCH(QString, link);
        QFETCH(QString, read);
        // A file of the program's own, which would be read without the link.
        const QByteArray bytes = read.endsWith(QLatin1String(".ini")) ? kOutsideIni : readAll(master());
        QString target = outside.filePath(QStringLiteral("outside.fr3"));
        const QByteArray style = readAll(inFolder(QStringLiteral("Print/ss_sale1.fr3")));
        if (QFileInfo(inFolder(link)).isDir()) {
            target = outsideFolder(QFileInfo(read).fileName(), bytes);
            QVERIFY(QDir(inFolder(link)).removeRecursively());
        } else {
            writeFile(target, bytes);
            QFile::remove(inFolder(link));
        }
        QVERIFY(QFile::link(target, inFolder(link)));
        const int styles = tdb->db().scalar(QStringLiteral("select count(*) from pr_printcfg")).toInt();

        QCOMPARE(run(Use(use)), LinkLeavesFolderMessage(inFolder(read)));

        QVERIFY(!QFile::exists(outside.filePath(QStringLiteral("exported.fr3"))));
        QCOMPARE(tdb->db().scalar(QStringLiteral("select count(*) from pr_printcfg")).toInt(), styles);
        if (Use(use) == Use::RestoreFromMaster)
            QCOMPARE(readAll(inFolder(QStringLiteral("Print/ss_sale1.fr3"))), style);
        QVERIFY(isLink(inFolder(link)));
    }

    // Each program folder as a link leading out of the program folder, to a
    // folder that holds files named as the program's leftovers and as the
    // files its commands use: the start (its lock, its sweeps, the rights it
    // tightens) and every command that touches the folder leave what lies
    // outside as it was, entries, rights and contents alike; a command says why
    // it did nothing (the daily copy in the error log).
    void linkedFolderLeavesTheOutsideAlone_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("said");   // the file whose refusal the use shows; empty: none
        for (const char* folder : ProgramFolders())
            QTest::addRow("%s, the start", folder) << QString::fromUtf8(folder) << int(Use::Start) << QString();
        const QString print = QStringLiteral("Print");
        const QString style = QStringLiteral("Print/ss_sale1.fr3");
        QTest::newRow("Print, 编辑样式 保存") << print << int(Use::DesignerSave) << style;
        QTest::newRow("Print, 编辑样式 and printing") << print << int(Use::OpenStyle) << style;
        QTest::newRow("Print, 新增样式") << print << int(Use::NewStyle) << QStringLiteral("Print/ss_sale2.fr3");
        QTest::newRow("Print, 恢复默认样式") << print << int(Use::RestoreDefault) << style;
        QTest::newRow("Print, 导出样式") << print << int(Use::ExportStyle) << style;
        QTest::newRow("Print, 删除样式") << print << int(Use::DeleteStyle) << QString();
        const QString sample = QStringLiteral("Print_bak/Sample.fr3");
        QTest::newRow("Print_bak, 恢复默认样式") << QStringLiteral("Print_bak") << int(Use::RestoreFromMaster) << sample;
        QTest::newRow("Print_bak, 新增样式") << QStringLiteral("Print_bak") << int(Use::NewStyleFromMaster) << sample;
        QTest::newRow("ErrorLog, an entry") << QStringLiteral("ErrorLog") << int(Use::ErrorLog) << QString();
        const QString job = QStringLiteral("PrintOut/job-0001.pdf");
        QTest::newRow("PrintOut, 打印 without a printer") << QStringLiteral("PrintOut") << int(Use::PrintJob) << job;
        QTest::newRow("PrintOut, a PDF") << QStringLiteral("PrintOut") << int(Use::PrintJobPdf) << job;
        QTest::newRow("PrintOut, 导出图片") << QStringLiteral("PrintOut") << int(Use::PageImages) << QStringLiteral("PrintOut/page.png");
        QTest::newRow("Update, 在线升级") << QStringLiteral("Update") << int(Use::OnlineUpdate) << QStringLiteral("Update/setup-26.run.part");
        QTest::newRow("Template, 导入模板") << QStringLiteral("Template") << int(Use::ImportTemplate)
                                         << QStringLiteral("Template/收款收据资料导入模板1.xlsx");
        QTest::newRow("自动备份数据, the daily copy") << QStringLiteral("自动备份数据") << int(Use::DailyCopy)
                                                 << QStringLiteral("自动备份数据/2019-04-30_data.bak");
    }
    void linkedFolderLeavesTheOutsideAlone()
    {
        QFETCH(QString, folder);
        QFETCH(int, use);
        QFETCH(QString, said);
        const QString target = outside.filePath(QStringLiteral("linked"));
        for (const char* name : kOutsideFiles) {
            const QString file = target + QLatin1Char('/') + QString::fromUtf8(name);
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            writeFile(file, QByteArray("outside: ") + name);
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
        }
        QVERIFY(::chmod(QFile::encodeName(target + QStringLiteral("/box.qivtmp")).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0755) == 0);
        if (QFileInfo(inFolder(folder)).isDir())
            QVERIFY(QDir(inFolder(folder)).removeRecursively());
        QVERIFY(QFile::link(target, inFolder(folder)));
        const QStringList before = snapshot(target);

        const QString message = run(Use(use));

        QCOMPARE(snapshot(target), before);
        QVERIFY(isLink(inFolder(folder)));
        if (!said.isEmpty()) {
            const QString shown = Use(use) == Use::DailyCopy ? errorLogText(tdb->dir()) : message;
            QVERIFY2(shown.contains(LinkLeavesFolderMessage(inFolder(said))), qPrintable(shown));
        }
    }

    // 备份数据库 into one of the program's folders that is a link leading out
    // of the program folder: refused with the message that names the link
    // (not a temporary file it could not make), and nothing is written outside.
    void backupIntoALinkedProgramFolderNamesTheLink_data()
    {
        QTest::addColumn<QString>("folder");
        for (const char* name : ProgramFolders())
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void backupIntoALinkedProgramFolderNamesTheLink()
    {
        QFETCH(QString, folder);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.path();
        writeFile(target + QStringLiteral("/outside.txt"), "outside");
        if (QFileInfo(inFolder(folder)).isDir())
            QVERIFY(QDir(inFolder(folder)).removeRecursively());
        QVERIFY(QFile::link(target, inFolder(folder)));
        const QString chosen = inFolder(folder + QStringLiteral("/b1.bak"));
        ui->fileAnswers = {chosen};
        BackupDatabaseCommand(nullptr);
        QCOMPARE(ui->lastText(), QStringLiteral("备份失败！\n") + LinkLeavesFolderMessage(chosen));
        QVERIFY(ui->lastText().contains(QStringLiteral("文件夹“%1”是指向程序文件夹以外的链接").arg(folder)));
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("outside.txt")});
        QVERIFY(!QFile::exists(inFolder(QStringLiteral("temporary-files.qivtmp.list"))));
    }

    // The clerk's own folder outside the program folder that bears the name of
    // one of the program's folders (~/Print, a link to a USB disk) is the
    // clerk's: a backup and an exported style go into it as anywhere else.
    void clerksOwnFolderOfAProgramFoldersName_data()
    {
        QTest::addColumn<QString>("folder");
        for (const char* name : ProgramFolders())
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void clerksOwnFolderOfAProgramFoldersName()
    {
        QFETCH(QString, folder);
        QTemporaryDir usbDisk, homeFolder;
        const QString usb = usbDisk.path();
        const QString home = homeFolder.path();
        QVERIFY(QFile::link(usb, home + QLatin1Char('/') + folder));
        const QString backup = home + QLatin1Char('/') + folder + QStringLiteral("/b1.bak");
        ui->fileAnswers = {backup};
        BackupDatabaseCommand(nullptr);
        QCOMPARE(ui->lastText(), QStringLiteral("备份成功！"));
        QVERIFY(CheckDatabaseFile(usb + QStringLiteral("/b1.bak")));
        QCOMPARE(ExportStyle(firstStyle(), home + QLatin1Char('/') + folder + QStringLiteral("/style.fr3")), QStringLiteral("导出成功！"));
        QCOMPARE(readAll(usb + QStringLiteral("/style.fr3")), readAll(inFolder(QStringLiteral("Print/ss_sale1.fr3"))));
        QCOMPARE(QDir(usb).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("b1.bak"), QStringLiteral("style.fr3")}));
    }

    // The start with program folders that are links leading out of the
    // program folder tells the clerk once, naming each and what is not done;
    // a folder linked inside the program folder, and a start without such a
    // folder, say nothing.
    void startTellsOfFoldersLinkedOut()
    {
        QVERIFY(ClaimProgramFolder(tdb->dir(), tdb->file()));
        QVERIFY(ui->messages.isEmpty());

        for (const QString& folder : {QStringLiteral("自动备份数据"), QStringLiteral("ErrorLog")}) {
            const QString target = outside.filePath(folder);
            QVERIFY(QDir().mkpath(target));
            QVERIFY(QDir(inFolder(folder)).removeRecursively());
            QVERIFY(QFile::link(target, inFolder(folder)));
        }
        QVERIFY(QFile::rename(inFolder(QStringLiteral("Template")), inFolder(QStringLiteral("templates"))));
        QVERIFY(QFile::link(QStringLiteral("templates"), inFolder(QStringLiteral("Template"))));

        QVERIFY(ClaimProgramFolder(tdb->dir(), tdb->file()));
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages.first().icon, MsgIcon::Warning);
        QCOMPARE(ui->lastText(), QStringLiteral("文件夹“自动备份数据”是指向程序文件夹以外的链接，程序不读写其中的文件：退出时不保存当天的数据备份。\n"
                                                "文件夹“ErrorLog”是指向程序文件夹以外的链接，程序不读写其中的文件：不记录错误日志。"));
    }

    // 导出Excel picks a name beside the database that no file and no link
    // holds: a link planted there, leading nowhere yet, is never written through.
    void exportsTakeANameNoLinkHolds()
    {
        const QString target = outside.filePath(QStringLiteral("not-yet.xlsx"));
        QVERIFY(QFile::link(target, inFolder(QStringLiteral("导出数据.xlsx"))));
        QCOMPARE(NextExportFile(tdb->dir(), QStringLiteral("xlsx")), inFolder(QStringLiteral("导出数据1.xlsx")));
        QVERIFY(!QFile::exists(target));
    }

    // A link that stays inside its folder is read as the file it names; one
    // that a writer following links would write through (config.ini under
    // QSettings) becomes a file of the folder holding what it led to first.
    void linksInsideTheirFolderAreRead()
    {
        const QString oldIni = inFolder(QStringLiteral("config-old.ini"));
        writeFile(oldIni, "[Other]\r\nTimeServer=time.example\r\n");
        QFile::remove(inFolder(QStringLiteral("config.ini")));
        QVERIFY(QFile::link(QStringLiteral("config-old.ini"), inFolder(QStringLiteral("config.ini"))));
        QCOMPARE(run(Use::GatewayKind), QString());
        QVERIFY(!isLink(inFolder(QStringLiteral("config.ini"))));
        QCOMPARE(readAll(oldIni), QByteArray("[Other]\r\nTimeServer=time.example\r\n"));
        const QByteArray ini = readAll(inFolder(QStringLiteral("config.ini")));
        QVERIFY2(ini.contains("TimeServer=time.example") && ini.contains("SM_WebType="), ini.constData());

        const QString real = inFolder(QStringLiteral("Print/real.fr3"));
        QVERIFY(QFile::rename(inFolder(QStringLiteral("Print/ss_sale1.fr3")), real));
        QVERIFY(QFile::link(QStringLiteral("real.fr3"), inFolder(QStringLiteral("Print/ss_sale1.fr3"))));
        QCOMPARE(run(Use::OpenStyle), QString());
        QCOMPARE(run(Use::ExportStyle), QStringLiteral("导出成功！"));
        QCOMPARE(readAll(outside.filePath(QStringLiteral("exported.fr3"))), readAll(real));
    }
};

QTEST_MAIN(TstLinkedFiles)
#include "tst_linkedfiles.moc"
