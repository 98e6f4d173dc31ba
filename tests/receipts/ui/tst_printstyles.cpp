// Print styles and their template files, the style dialogs and the blank
// receipt dialog.
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "receipts/printreceipt.h"
#include "receipts/ui/receiptprinting.h"
#include "receipts/printstyles.h"
#include "receipts/ui/printstylewindow.h"
#include "receipts/ui/blankreceiptdialog.h"
#include "report/reportservices.h"
#include "tests/support/files.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Counts the events posted to it.
class Probe : public QObject {
public:
    // Number of QEvent::User events this object has handled so far. Tests read it right after a
    // blocking call to tell whether the event loop ran during that call.
    int delivered = 0;
    bool event(QEvent* e) override
    {
        // Only User events are counted and consumed by returning true. Every other event goes to
        // QObject::event, so the object's ordinary handling still works.
        if (e->type() == QEvent::User) {
            ++delivered;
            return true;
        }
        return QObject::event(e);
    }
};

// Report services that record what reaches them. design() is stubbed, so no designer ever opens.
// print() passes through to the real service and only watches the job when `watch` is set.
class RecordingReportServices : public rpt::ReportServices {
public:
    // What a job saw while it was printed: the wait popup, and whether an event
    // posted as it began was delivered while its document was drawn.
    bool watch = false;
    // Captured at the start of a watched job, before the real print runs. It stays false when
    // AppWaitPopup does not exist or is hidden.
    bool popupShown = false;
    QString popupText;
    bool answered = false;
    // When unwatched, the call is a plain pass-through, so other tests print normally. When
    // watched, it snapshots the popup, posts one User event to a local Probe and runs the real
    // print. `answered` becomes true only if that event was handled before print returned, which
    // means the event loop was pumped while the job was laid out and drawn.
    bool print(const rpt::PreparedReport& pages, const QString& jobName, QWidget* parent) override
    {
        if (!watch)
            return rpt::ReportServices::print(pages, jobName, parent);
        // Both reads check AppWaitPopup first, because the shared popups exist only in tests that
        // call CreateSharedPopups.
        popupShown = AppWaitPopup && AppWaitPopup->isVisible();
        popupText = AppWaitPopup ? AppWaitPopup->textLabel->text() : QString();
        // The probe lives on the stack. Qt drops events still pending for an object when that
        // object is destroyed, so only delivery during the print itself can count.
        Probe probe;
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        const bool sent = rpt::ReportServices::print(pages, jobName, parent);
        // The count must be exactly 1: the one posted event, handled once.
        answered = probe.delivered == 1;
        return sent;
    }
    // Every path handed to design(), in call order. An empty list proves that no command opened
    // the designer.
    QStringList designed;
    bool design(const QString& file, QWidget*) override
    {
        designed.append(file);
        // Returning false reports that the design was not completed.
        return false;
    }
};

// A style as the style lists read it (an empty one when there is none).
StyleRow styleRow(Database& db, int recId)
{
    // Scans the list that ListPrintStyles returns for a matching recId. If none matches, the
    // default-constructed row comes back, so callers compare its fields instead of checking
    // whether the style exists.
    for (const StyleRow& r : ListPrintStyles(db))
        if (r.recId == recId)
            return r;
    return StyleRow();
}

}  // namespace

// Each test slot runs against a fresh database folder, built in init() and torn down in cleanup().
class TstPrintStyles : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> tdb;
    // Records the messages shown and supplies the scripted answers (`answers`, `fileAnswers`) that
    // popups and file pickers return.
    std::unique_ptr<TestServices> ui;
    // A member, so its record lasts through one test slot. init() assigns a fresh copy before
    // registering it.
    RecordingReportServices reports;

    Database& db() { return tdb->db(); }
    // Builds the path of a template inside the Print folder of the test database directory.
    QString print(const QString& name) const { return tdb->dir() + QStringLiteral("/Print/") + name; }
    // Sample.fr3 in Print_bak is the master template. New styles and restores copy from it, and
    // tests compare against its bytes.
    QString master() const { return tdb->dir() + QStringLiteral("/Print_bak/Sample.fr3"); }
    // Inserts a style row straight into pr_printcfg, bypassing SaveNewStyle, with defaultstyle 0
    // and a fixed kind and title. It writes no template file, so the caller writes one where a
    // test needs it.
    void addRow(const QString& name, const QString& file, int currentNumber)
    {
        db().exec(QStringLiteral("insert into pr_printcfg(stylename,MydefineName,PrintFile,defaultstyle,DefaultName,curno) "
                                 "values(?,'收据',?,0,'收据',?)"),
                  {name, file, currentNumber});
    }

private slots:
    void init()
    {
        // Order matters: the database folder comes first, because the templates, the print folder
        // and the services all live under it or refer to it.
        tdb = std::make_unique<TestDb>();
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        ui = std::make_unique<TestServices>();
        CopyPrintTemplates(tdb->dir());
        rpt::SetPrintFolder(tdb->dir() + QStringLiteral("/jobs"));
        // The fresh copy clears `watch`, `designed` and the snapshots left by the previous slot
        // before the services are registered again.
        reports = RecordingReportServices();
        rpt::SetReportServices(&reports);
        SetOperatorPrintPreview(false);
        // Clears any dialog hook a previous slot installed.
        PrintStyleWindow::execEditDialog = nullptr;
    }
    void cleanup()
    {
        // Hooks and service pointers are unregistered before the objects behind them are
        // destroyed.
        PrintStyleWindow::execEditDialog = nullptr;
        rpt::SetReportServices(nullptr);
        rpt::SetPrintFolder(QString());
        ui.reset();
        tdb.reset();
    }

    // The new style's number is one above the highest curno, then moved past any name already used
    // as another style's file. Example: curnos {1,5} give 6, and the gap 2 to 4 is not reused.
    // Adding files ss_sale6.fr3 and SS_SALE7.FR3 gives 8, so the upper-case name also counts as
    // taken.
    void fileNumbers_data()
    {
        QTest::addColumn<QList<int>>("curnos");       // existing styles' numbers (file ss_saleN.fr3)
        QTest::addColumn<QStringList>("otherFiles");  // files of further styles with curno 0
        QTest::addColumn<int>("expected");
        QTest::newRow("empty table") << QList<int>{} << QStringList{} << 1;
        QTest::newRow("gap not reused") << QList<int>{1, 5} << QStringList{} << 6;
        QTest::newRow("file of another style kept") << QList<int>{1, 5} << QStringList{"ss_sale6.fr3", "SS_SALE7.FR3"} << 8;
    }
    void fileNumbers()
    {
        QFETCH(QList<int>, curnos);
        QFETCH(QStringList, otherFiles);
        QFETCH(int, expected);
        // The table is emptied so only the row's curnos count. With no rows the result is 1.
        db().exec(QStringLiteral("delete from pr_printcfg"));
        for (int n : curnos)
            addRow(QStringLiteral("样式%1").arg(n), QStringLiteral("ss_sale%1.fr3").arg(n), n);
        for (const QString& f : otherFiles) {
            // Each extra file gets a curno-0 row and real contents ("mine"). The checks below
            // prove that the new style did not overwrite them.
            addRow(f, f, 0);
            writeFile(print(f), "mine");
        }
        // An empty source path makes SaveNewStyle copy the master template.
        const StyleResult r = SaveNewStyle(db(), QStringLiteral("新样式"), QStringLiteral("收据"), false, QString());
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.row.curNo, expected);
        QCOMPARE(r.row.printFile, QStringLiteral("ss_sale%1.fr3").arg(expected));
        // The new style's file must match the master byte for byte.
        QCOMPARE(readAll(print(r.row.printFile)), readAll(master()));
        for (const QString& f : otherFiles)
            QCOMPARE(readAll(print(f)), QByteArray("mine"));
        const StyleRow back = styleRow(db(), r.row.recId);
        QCOMPARE(back.styleName, QStringLiteral("新样式"));
        // The DefaultName column is read directly to confirm that the kind passed in was stored.
        QCOMPARE(db().scalar(QStringLiteral("select DefaultName from pr_printcfg where RecID=?"), {r.row.recId}).toString(),
                 QStringLiteral("收据"));
    }

    // Each failure must leave the row count unchanged and no file named ss_sale3.fr3. That is the
    // next style's file name here, because the added row holds curno 2. Messages are compared by
    // prefix.
    void newStyleFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "" << "" << "样式名称不能为空！";
        QTest::newRow("duplicate") << "默认收据" << "" << "样式名称重复！";
        // This name differs from the added row "样式'a" only in letter case, and both contain a
        // quote. It must still count as a duplicate.
        QTest::newRow("duplicate any case") << "样式'A" << "" << "样式名称重复！";
        QTest::newRow("missing source") << "新" << "/nonexistent/x.fr3" << "模板报表文件不存在或丢失！";
        QTest::newRow("foreign source") << "新" << "FOREIGN" << "报表文件“foreign.fr3”不是本程序的报表模板或已损坏，无法打开。";
        // A folder stands under the new style's file name: the copy fails and says why.
        QTest::newRow("copy fails") << "新" << "FOLDER" << "保存失败！\r\n无法写入文件“ss_sale3.fr3”。";
    }
    // The FOREIGN and FOLDER sources are markers that the test turns into real files or folders
    // before the call.
    void newStyleFailures()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        QFETCH(QString, message);
        if (source == QLatin1String("FOREIGN")) {
            source = tdb->dir() + QStringLiteral("/foreign.fr3");
            // A small XML file whose name matches the one quoted in the expected message.
            writeFile(source, "<?xml version=\"1.0\"?><TfrxReport Version=\"6.2.11\"/>");
        }
        // For FOLDER the source is cleared, so the master is used. A directory then occupies
        // ss_sale3.fr3, so the copy cannot write there.
        const bool folderInTheWay = source == QLatin1String("FOLDER");
        if (folderInTheWay) {
            source.clear();
            QVERIFY(QDir().mkpath(print(QStringLiteral("ss_sale3.fr3"))));
        }
        // This row supplies both the case-only duplicate name and curno 2, which fixes the new
        // file name at ss_sale3.fr3.
        addRow(QStringLiteral("样式'a"), QStringLiteral("ss_sale2.fr3"), 2);
        const int before = db().scalar(QStringLiteral("select count(*) from pr_printcfg")).toInt();
        const StyleResult r = SaveNewStyle(db(), name, QStringLiteral("收据"), false, source);
        QVERIFY(!r.ok);
        // Only the leading part is fixed. Text after it, such as the copy error, may carry more
        // detail.
        QCOMPARE(r.message.left(message.size()), message);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from pr_printcfg")).toInt(), before);
        // The folder survives exactly when the test created it, and no plain file of that name
        // appears in any case.
        QCOMPARE(QFileInfo(print(QStringLiteral("ss_sale3.fr3"))).isDir(), folderInTheWay);
        QVERIFY(!QFileInfo(print(QStringLiteral("ss_sale3.fr3"))).isFile());
    }

    void renameChecksOtherNames()
    {
        addRow(QStringLiteral("O'Brien样式"), QStringLiteral("ss_sale2.fr3"), 2);
        const StyleRow mine = styleRow(db(), db().scalar(QStringLiteral("select RecID from pr_printcfg where curno=2")).toInt());
        QCOMPARE(mine.styleName, QStringLiteral("O'Brien样式"));
        // Keeping the style's own name while changing its title and default flag must not be taken
        // as a duplicate of itself.
        StyleResult r = ChangeStyle(db(), mine, mine.styleName, QStringLiteral("发票"), true);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(styleRow(db(), mine.recId).title, QStringLiteral("发票"));
        QVERIFY(styleRow(db(), mine.recId).isDefault);
        // This call passes the row read before the first change, and another style's name is still
        // refused. The title set earlier stays.
        r = ChangeStyle(db(), mine, QStringLiteral("默认收据"), QStringLiteral("x"), false);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("样式名称重复！"));
        QCOMPARE(styleRow(db(), mine.recId).title, QStringLiteral("发票"));
        // Only the letter case of its own name changes: no duplicate; another style's name in other case is one.
        r = ChangeStyle(db(), styleRow(db(), mine.recId), QStringLiteral("O'BRIEN样式"), QStringLiteral("发票"), true);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(styleRow(db(), mine.recId).styleName, QStringLiteral("O'BRIEN样式"));
        addRow(QStringLiteral("Abc"), QStringLiteral("ss_sale3.fr3"), 3);
        r = ChangeStyle(db(), styleRow(db(), mine.recId), QStringLiteral("ABC"), QStringLiteral("x"), false);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("样式名称重复！"));
    }

    // Restore copies the master over the designer's edit and leaves only that one file in Print,
    // with no backup or temporary copy beside it.
    void restoreDefault()
    {
        const StyleRow row = ListPrintStyles(db()).first();
        writeFile(print(row.printFile), "changed by the designer");
        QCOMPARE(RestoreDefaultStyle(row), QStringLiteral("恢复成功！"));
        QCOMPARE(readAll(print(row.printFile)), readAll(master()));
        QCOMPARE(QDir(tdb->dir() + QStringLiteral("/Print")).entryList(QDir::Files), QStringList{row.printFile});
    }

    // The three cases: the master is removed, the row has no file name, and a folder stands where
    // the style file would be written.
    void restoreFailuresKeepTheStyleFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no master") << "master" << "报表文件不存在或丢失！";
        QTest::newRow("no file name") << "name" << "请选择您要恢复的报表！";
        QTest::newRow("copy fails") << "copy" << "恢复失败！\r\n无法写入文件“ss_sale1.fr3”。";
    }
    void restoreFailuresKeepTheStyleFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        StyleRow row = ListPrintStyles(db()).first();
        // What stands under the style's name: its file, or a folder the copy cannot replace.
        QString kept = print(QStringLiteral("ss_sale1.fr3"));
        if (fault == QLatin1String("copy")) {
            QVERIFY(QFile::remove(kept));
            QVERIFY(QDir().mkpath(kept));
            kept += QStringLiteral("/x");
        }
        writeFile(kept, "designed");
        if (fault == QLatin1String("master"))
            QVERIFY(QFile::remove(master()));
        else if (fault == QLatin1String("name"))
            row.printFile.clear();
        QCOMPARE(RestoreDefaultStyle(row), message);
        // Whatever the fault, the existing contents survive unchanged.
        QCOMPARE(readAll(kept), QByteArray("designed"));
        // No temporary copy is left behind.
        QCOMPARE(QDir(tdb->dir() + QStringLiteral("/Print")).entryList({QStringLiteral("*.qivtmp")}, QDir::Files), QStringList());
    }

    void deleteKeepsFilesOfOtherStyles()
    {
        // A second row points at the same ss_sale1.fr3 file.
        addRow(QStringLiteral("共用"), QStringLiteral("ss_sale1.fr3"), 0);
        QList<StyleRow> rows = ListPrintStyles(db());
        QCOMPARE(rows.size(), 2);
        // The file stays while another row still names it, whichever row is listed first.
        DeleteStyle(db(), rows[0]);
        QVERIFY(QFile::exists(print(QStringLiteral("ss_sale1.fr3"))));
        rows = ListPrintStyles(db());
        QCOMPARE(rows.size(), 1);
        DeleteStyle(db(), rows[0]);
        // Deleting the last row that names the file also removes the file.
        QVERIFY(!QFile::exists(print(QStringLiteral("ss_sale1.fr3"))));
        QCOMPARE(ListPrintStyles(db()).size(), 0);
    }

    void exportCopiesTheTemplate()
    {
        const StyleRow row = ListPrintStyles(db()).first();
        const QString target = tdb->dir() + QStringLiteral("/out.fr3");
        // A file already sits at the target; the export must replace its contents.
        writeFile(target, "old");
        QCOMPARE(ExportStyle(row, target), QStringLiteral("导出成功！"));
        QCOMPARE(readAll(target), readAll(print(row.printFile)));
    }

    // ---- the style list window

    void emptyListDoesNothing()
    {
        // With no rows, every command handler returns silently: no message, no dialog and no
        // designer. The hook counts any dialog that would open.
        db().exec(QStringLiteral("delete from pr_printcfg"));
        PrintStyleWindow form;
        QCOMPARE(form.rowCount(), 0);
        int edits = 0;
        PrintStyleWindow::execEditDialog = [&](PrintStyleDialog&) {
            ++edits;
            return int(QDialog::Rejected);
        };
        form.onEditStyleClicked();
        form.onChangeTitleClicked();
        form.onExportStyleClicked();
        form.onRestoreDefaultClicked();
        form.onDeleteStyleClicked();
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(edits, 0);
        QVERIFY(reports.designed.isEmpty());
    }

    void designOpensTheStyleFile()
    {
        PrintStyleWindow form;
        // Design hands the service the full path inside Print.
        form.setCurrentRow(0);
        form.onEditStyleClicked();
        QCOMPARE(reports.designed, QStringList{print(QStringLiteral("ss_sale1.fr3"))});
        QFile::remove(print(QStringLiteral("ss_sale1.fr3")));
        // Once the file is gone, the command shows a message instead, and design() is not called a
        // second time.
        form.onEditStyleClicked();
        QCOMPARE(ui->lastText(), QStringLiteral("报表文件不存在或丢失！"));
        QCOMPARE(reports.designed.size(), 1);
    }

    void importPrefillsNameAndCopies()
    {
        // The chosen file sits outside the program folder, and the file picker's answer is
        // scripted through fileAnswers.
        QTemporaryDir elsewhere;
        const QString src = elsewhere.filePath(QStringLiteral("发票样式.fr3"));
        QVERIFY(QFile::copy(master(), src));
        ui->fileAnswers = {src};
        PrintStyleWindow form;
        QString seenName, seenTitle;
        // The dialog is prefilled with the file's base name without its extension, and with the
        // default title. Saving through onSaveClicked returns Accepted only when the save
        // succeeds, as the real dialog would.
        PrintStyleWindow::execEditDialog = [&](PrintStyleDialog& dlg) {
            seenName = dlg.styleNameEdit->text();
            seenTitle = dlg.titleEdit->text();
            return dlg.onSaveClicked() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        form.onImportReceiptClicked();
        QCOMPARE(seenName, QStringLiteral("发票样式"));
        QCOMPARE(seenTitle, QStringLiteral("收据"));
        QCOMPARE(form.rowCount(), 2);
        // Columns: 0 is the name, 1 the title, 2 the file. The imported style gets ss_sale2.fr3,
        // next after the default style's file, and the chosen file's bytes.
        QCOMPARE(form.styleList->text(1, 0), QStringLiteral("发票样式"));
        QCOMPARE(form.styleList->text(1, 2), QStringLiteral("ss_sale2.fr3"));
        QCOMPARE(readAll(print(QStringLiteral("ss_sale2.fr3"))), readAll(src));
    }

    void changeTitleThroughTheDialog()
    {
        PrintStyleWindow form;
        form.setCurrentRow(0);
        PrintStyleWindow::execEditDialog = [&](PrintStyleDialog& dlg) {
            // QCOMPARE and QVERIFY return from the enclosing function when they fail. This
            // immediately invoked void lambda gives them a void function to return from, because
            // the hook itself must return an int.
            [&] {
                QCOMPARE(dlg.styleNameEdit->text(), QStringLiteral("默认收据"));
                QCOMPARE(dlg.printFileEdit->text(), QStringLiteral("ss_sale1.fr3"));
                QVERIFY(dlg.printFileEdit->isReadOnly());
                QVERIFY(!dlg.kindBox->isEnabled());
                QCOMPARE(dlg.kindBox->currentText(), QStringLiteral("收据"));
            }();
            // Only the title changes; the name, file and kind are shown but not editable.
            dlg.titleEdit->setText(QStringLiteral("收款收据"));
            return dlg.onSaveClicked() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        form.onChangeTitleClicked();
        QCOMPARE(form.styleList->text(0, 1), QStringLiteral("收款收据"));
        QCOMPARE(ListPrintStyles(db()).first().title, QStringLiteral("收款收据"));
    }

    void restoreAndDeleteAsk_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(MsgYes);
        QTest::newRow("no") << int(MsgNo);
    }
    // The scripted answer drives both confirmations. Yes restores the file and deletes the row; No
    // leaves both as they were.
    void restoreAndDeleteAsk()
    {
        QFETCH(int, answer);
        writeFile(print(QStringLiteral("ss_sale1.fr3")), "designed");
        PrintStyleWindow form;
        form.setCurrentRow(0);
        ui->answers = {answer};
        form.onRestoreDefaultClicked();
        QCOMPARE(ui->messages.first().text, QStringLiteral("是否确定恢复默认样式？"));
        QCOMPARE(readAll(print(QStringLiteral("ss_sale1.fr3"))) == readAll(master()), answer == MsgYes);
        // The record is cleared so messages.first() is the delete question, not the restore one.
        ui->clear();
        ui->answers = {answer};
        form.onDeleteStyleClicked();
        QCOMPARE(ui->messages.first().text, QStringLiteral("是否确定删除？"));
        QCOMPARE(form.rowCount(), answer == MsgYes ? 0 : 1);
        QCOMPARE(ListPrintStyles(db()).size(), answer == MsgYes ? 0 : 1);
    }

    // A template name read from the table that leaves Print/ (a restored or
    // edited file can hold one): every command refuses it and touches no file;
    // 删除样式 removes the style's row alone.
    void hostileFileNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        // A path that the name would reach, relative to the database folder. When it is empty, the
        // check covers only the database file and the master.
        QTest::addColumn<QString>("victim");   // a file the name reaches, relative to the program folder ("" none)
        QTest::newRow("the database") << "../qivdata18.0.mdb" << "qivdata18.0.mdb";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        // The backslash, drive and NUL rows name a path under Print because those characters are
        // not treated as separators there. Whichever way the name is read, the file must stay as
        // it was.
        QTest::newRow("backslash") << "a\\b" << "Print/a\\b";
        QTest::newRow("sub folder") << "sub/x.fr3" << "Print/sub/x.fr3";
        QTest::newRow("parent") << ".." << "";
        QTest::newRow("drive") << "C:\\x" << "Print/C:\\x";
        // An embedded zero character. Code that stopped reading at it would reach ss_sale1.fr3, so
        // that file is the one checked.
        QTest::newRow("NUL") << QString(QStringLiteral("ss_sale1.fr3") + QChar(0) + QStringLiteral("x")) << "Print/ss_sale1.fr3";
    }
    void hostileFileNamesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, victim);
        const QString victimPath = victim.isEmpty() ? QString() : tdb->dir() + QLatin1Char('/') + victim;
        // A missing target file is created from the master, so there are non-empty bytes to
        // compare at the end.
        if (!victimPath.isEmpty() && !QFile::exists(victimPath)) {
            QVERIFY(QDir().mkpath(QFileInfo(victimPath).absolutePath()));
            QFile::copy(master(), victimPath);
        }
        const QByteArray victimBefore = victimPath.isEmpty() ? QByteArray() : readAll(victimPath);
        QVERIFY(victimPath.isEmpty() || !victimBefore.isEmpty());
        // The update has no WHERE clause, so every row gets the name. The next line reads the
        // style's id from the table.
        db().exec(QStringLiteral("update pr_printcfg set PrintFile=?"), {name});
        const int styleId = db().scalar(QStringLiteral("select RecID from pr_printcfg")).toInt();
        // The refusal text embeds the name as given.
        const QString refused = QStringLiteral("文件名“%1”不是本程序文件夹中的文件名，已拒绝使用，未读写或删除任何文件！").arg(name);

        PrintStyleWindow form;
        form.setCurrentRow(0);
        // Yes is scripted so the restore gets past its question and reaches the file name check.
        ui->answers = {MsgYes};
        form.onRestoreDefaultClicked();
        QCOMPARE(ui->lastText(), refused);

        const QString exported = tdb->dir() + QStringLiteral("/exported.fr3");
        ui->fileAnswers = {exported};
        form.onExportStyleClicked();
        QCOMPARE(ui->lastText(), refused);
        // A refused export writes nothing at the chosen path.
        QVERIFY(!QFile::exists(exported));

        form.onEditStyleClicked();
        QCOMPARE(ui->lastText(), refused);
        QVERIFY(reports.designed.isEmpty());

        ui->clear();
        // Printing and designing by style id through PrintReceipt are refused the same way, and no
        // PDF lands in jobs.
        QVERIFY(!PrintReceipt(ReceiptPrintAction::Print, 0, QString(), styleId, 1));
        QCOMPARE(ui->lastText(), refused);
        QVERIFY(!PrintReceipt(ReceiptPrintAction::Design, 0, QString(), styleId, 1));
        QVERIFY(reports.designed.isEmpty());
        QVERIFY(QDir(tdb->dir() + QStringLiteral("/jobs")).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());

        ui->clear();
        ui->answers = {MsgYes};
        form.onDeleteStyleClicked();
        // Delete shows only its question; the row is removed without touching any file.
        QCOMPARE(ui->messages.size(), 1);   // the question alone
        QCOMPARE(form.rowCount(), 0);
        QCOMPARE(ListPrintStyles(db()).size(), 0);

        if (!victimPath.isEmpty())
            QCOMPARE(readAll(victimPath), victimBefore);
        // The database file and the master must exist whatever the name pointed at.
        QVERIFY(QFile::exists(tdb->dir() + QStringLiteral("/qivdata18.0.mdb")));
        QVERIFY(QFile::exists(master()));
    }

    // ---- blank receipts

    void copiesBox_data()
    {
        // NormalizeCopies trims spaces and keeps whole positive numbers. Zero, negatives,
        // decimals, letters and empty text become 1. Anything above 9999 becomes 9999, including a
        // value beyond the int range.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("three") << "3" << "3";
        QTest::newRow("zero") << "0" << "1";
        QTest::newRow("negative") << "-2" << "1";
        QTest::newRow("letters") << "abc" << "1";
        QTest::newRow("empty") << "" << "1";
        QTest::newRow("decimal") << "2.5" << "1";
        QTest::newRow("spaces") << " 4 " << "4";
        QTest::newRow("most copies") << "9999" << "9999";
        QTest::newRow("too many copies") << "1000000" << "9999";
        QTest::newRow("far too many copies") << "99999999999" << "9999";
    }
    void copiesBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(NormalizeCopies(typed), kept);
    }

    void blankReceiptDialogPrintsCopies()
    {
        // The combo lists the one style in the fresh table, and it is selected.
        BlankReceiptDialog form;
        QCOMPARE(form.printStyleBox->count(), 1);
        QCOMPARE(form.printStyleBox->currentText(), QStringLiteral("默认收据"));
        form.copiesEdit->setText(QStringLiteral("3"));
        // Two clicks make two jobs, numbered in sequence, and two log rows with the same text.
        form.onPrintClicked();
        form.onPrintClicked();
        QCOMPARE(QDir(tdb->dir() + QStringLiteral("/jobs")).entryList({QStringLiteral("*.pdf")}, QDir::Files),
                 (QStringList{QStringLiteral("job-0001.pdf"), QStringLiteral("job-0002.pdf")}));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from xt_log where opcontent='【打印】空白单据【默认收据】'")).toInt(), 2);
    }

    // Many copies of a blank form: the job is laid out and drawn under the wait
    // popup, and the window keeps answering meanwhile; the popup goes when it is done.
    void blankReceiptsOfManyCopiesWaitAndAnswer()
    {
        // Creates AppWaitPopup for this test; DestroySharedPopups removes it at the end.
        CreateSharedPopups();
        reports.watch = true;
        BlankReceiptDialog form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Real mouse and key input, so the copies box gets its text as a user would type 300
        // copies.
        QTest::mouseClick(form.copiesEdit, Qt::LeftButton);
        form.copiesEdit->selectAll();
        QTest::keyClicks(form.copiesEdit, QStringLiteral("300"));
        QTest::mouseClick(form.printButton, Qt::LeftButton);
        // Snapshots taken inside print(): the popup was visible with the wait text, and the
        // probe's event was handled during the job.
        QVERIFY(reports.popupShown);
        QCOMPARE(reports.popupText, QStringLiteral("正在准备报表，请稍候......"));
        QVERIFY(reports.answered);
        // After the job the popup is hidden and its label is back to the default text.
        QVERIFY(!AppWaitPopup->isVisible());
        QCOMPARE(AppWaitPopup->textLabel->text(), HintPopup::defaultText());
        QVERIFY(ui->messages.isEmpty());
        const QStringList jobs = QDir(tdb->dir() + QStringLiteral("/jobs")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(jobs, QStringList{QStringLiteral("job-0001.pdf")});
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from xt_log where opcontent='【打印】空白单据【默认收据】'")).toInt(), 1);
        DestroySharedPopups();
    }

    // A few copies print as before: no popup, nothing else runs meanwhile.
    void blankReceiptsOfFewCopiesPrintAtOnce()
    {
        CreateSharedPopups();
        reports.watch = true;
        BlankReceiptDialog form;
        form.copiesEdit->setText(QStringLiteral("3"));
        form.onPrintClicked();
        // With three copies the popup stays hidden and the probe's event is not handled during the
        // job, so no events run while it prints.
        QVERIFY(!reports.popupShown);
        QVERIFY(!reports.answered);
        DestroySharedPopups();
    }

    void blankReceiptWithoutStylesDoesNothing()
    {
        // With no styles the combo is empty, and printing shows no message, logs nothing and never
        // creates the jobs folder.
        db().exec(QStringLiteral("delete from pr_printcfg"));
        BlankReceiptDialog form;
        QCOMPARE(form.printStyleBox->count(), 0);
        form.onPrintClicked();
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from xt_log")).toInt(), 0);
        QVERIFY(!QDir(tdb->dir() + QStringLiteral("/jobs")).exists());
    }
};

// Builds the application and runs each slot in turn, with init() before it and cleanup() after it.
QTEST_MAIN(TstPrintStyles)
#include "tst_printstyles.moc"
