// Another program opening the database while this one writes it, after the
// program's own file dialogs have listed the program folder (the database,
// its -wal and -shm files): the outside read must neither crash the program
// nor change what it stores.
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/dialogservices.h"
#include "import/importmapping.h"
#include "import/receiptimport.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

namespace {

enum class Dialog { Open, Save, Folder };

// Runs outsidereader (tests/helpers) and answers what it printed.
QString outsideReader(const QString& command, const QString& file)
{
    QProcess p;
    p.start(QStringLiteral(OUTSIDE_READER), {command, file});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// Shows the dialog on the program folder and closes it once its list holds
// the database and its companions with their types told (the point where
// Qt's own provider has read each of them).
bool listProgramFolder(Dialog kind, const QString& folder, QString* why)
{
    const QStringList files{QStringLiteral("qivdata18.0.mdb"), QStringLiteral("qivdata18.0.mdb-wal"),
                            QStringLiteral("qivdata18.0.mdb-shm")};
    bool listed = false;
    const QDeadlineTimer deadline(120000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        int told = 0;
        for (const QString& name : files) {
            const QModelIndex index = model ? model->index(folder + QLatin1Char('/') + name) : QModelIndex();
            if (index.isValid() && !model->type(index).isEmpty())
                ++told;
        }
        // A folder dialog lists folders only: the files are read (or not) once the folder is loaded.
        const QModelIndex loaded = model ? model->index(folder) : QModelIndex();
        const bool folderLoaded = loaded.isValid() && !model->canFetchMore(loaded);
        if (told == files.size() || (kind == Dialog::Folder && folderLoaded)) {
            listed = true;
            dialog->reject();
        } else if (deadline.hasExpired()) {
            dialog->reject();
        }
    });
    poll.start(20);
    DialogUiServices dialogs;
    const QString filter = QStringLiteral("所有文件 (*)");
    switch (kind) {
    case Dialog::Open: dialogs.openFileName(nullptr, QStringLiteral("打开"), folder, filter); break;
    case Dialog::Save: dialogs.saveFileName(nullptr, QStringLiteral("备份数据库"), folder + QStringLiteral("/x.bak"), filter); break;
    case Dialog::Folder: dialogs.existingDirectory(nullptr, QStringLiteral("选择文件夹"), folder); break;
    }
    if (!listed && why)
        *why = QStringLiteral("the dialog never listed the program folder");
    return listed;
}

SheetTable receiptRows(int receipts)
{
    SheetTable s;
    s.columns = QStringList{QStringLiteral("明细行数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                            QStringLiteral("单据编号"), QStringLiteral("开单日期"), QStringLiteral("学员姓名"),
                            QStringLiteral("性别"), QStringLiteral("学员班级"), QStringLiteral("收款方式"),
                            QStringLiteral("名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                            QStringLiteral("单价"), QStringLiteral("金额")};
    for (int i = 0; i < receipts; ++i)
        s.rows << TextCells(QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("R%1").arg(i), QStringLiteral("2019-4-30"),
                              QStringLiteral("学员%1").arg(i), QStringLiteral("男"), QStringLiteral("一班"), QString(),
                              QStringLiteral("学费"), QStringLiteral("学期"), QStringLiteral("1"), QStringLiteral("5"), QString()});
    return s;
}

}  // namespace

class TstOutsideReader : public QObject {
    Q_OBJECT

private slots:
    void readerDuringImport_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::newRow("no dialog") << -1;
        QTest::newRow("open dialog on the program folder") << int(Dialog::Open);
        QTest::newRow("save dialog on the program folder") << int(Dialog::Save);
        QTest::newRow("folder dialog on the program folder") << int(Dialog::Folder);
    }

    void readerDuringImport()
    {
        QFETCH(int, dialog);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        QVERIFY(QFile::exists(t.file() + QStringLiteral("-shm")));
        if (dialog >= 0) {
            QString why;
            QVERIFY2(listProgramFolder(Dialog(dialog), t.dir(), &why), qPrintable(why));
        }
        // The program still holds its lock on the shared memory: another
        // program's connection finds it in use and leaves it as it is.
        QCOMPARE(outsideReader(QStringLiteral("shmlock"), t.file()), QString::number(::getpid()));

        // A large import (its write-ahead log outgrows the first block of the
        // shared memory) with one outside read early in it.
        const int receipts = 5000;
        const SheetTable sheet = receiptRows(receipts);
        QString seen;
        auto progress = [&](int done, int) {
            if (done == receipts / 10)
                seen = outsideReader(QStringLiteral("read"), t.file());
        };
        const ImportRun run = ImportReceiptsWorker(t.db(), sheet, AutoMapColumns(ImportKind::ReceiptsLineRows, sheet.columns),
                                                   ImportKind::ReceiptsLineRows, CurrentOperator().name, AmountDecimals, progress);
        bool counted = false;
        QVERIFY2(seen.toInt(&counted) >= 0 && counted, qPrintable(seen));
        QCOMPARE(run.errorLines, QStringList());
        QCOMPARE(run.successLines.size(), receipts);
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), receipts);
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(outsideReader(QStringLiteral("read"), t.file()), QString::number(receipts));
    }
};

QTEST_MAIN(TstOutsideReader)
#include "tst_outsidereader.moc"
