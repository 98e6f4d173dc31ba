// Qt's own texts in Chinese: the buttons of a message box read "确定", the
// file dialogs' type, date and size columns are Chinese.
#include "core/startup.h"
#include "core/ui/dialogservices.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

// Checks Qt's own strings after InstallQtChineseTexts, in an application whose locale was set
// before it existed.
class TstQtTexts : public QObject {
    Q_OBJECT
private slots:
    void messageBoxButtonsAreChinese()
    {
        // Every later check reads translated texts, so a failed install stops here with a message
        // naming where the translations come from.
        QVERIFY2(InstallQtChineseTexts(qApp), "Qt's Chinese translations are not installed (scripts/deps.sh)");
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("已保存"), QMessageBox::Ok | QMessageBox::Cancel);
        box.show();
        QStringList texts;
        // Mnemonic ampersands are removed so only the visible text is compared.
        for (QAbstractButton* b : box.buttons())
            texts << b->text().remove(QLatin1Char('&'));
        QVERIFY2(texts.contains(QStringLiteral("确定")), qPrintable(texts.join(QLatin1Char(','))));
        QVERIFY2(texts.contains(QStringLiteral("取消")), qPrintable(texts.join(QLatin1Char(','))));
    }

    void fileDialogColumnsAreChinese_data()
    {
        QTest::addColumn<bool>("nameOnly");
        // The type column may take its text from the icon provider, so the default provider and
        // NameOnlyFileIconProvider are both checked.
        QTest::newRow("Qt's provider") << false;
        QTest::newRow("the program's dialogs' provider") << true;
    }

    void fileDialogColumnsAreChinese()
    {
        QFETCH(bool, nameOnly);
        QVERIFY(InstallQtChineseTexts(qApp));
        // Both the default and the system locale must already be Chinese, as UseChineseLocale sets
        // them in main.
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale::system().language(), QLocale::Chinese);
        // The environment the C library and started programs see is the desktop's.
        QVERIFY(!qEnvironmentVariable("LC_TIME").startsWith(QStringLiteral("zh_CN")));
        QVERIFY(!qEnvironmentVariable("LC_MESSAGES").startsWith(QStringLiteral("zh_CN")));
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("学员资料")));
        QFile f(dir.filePath(QStringLiteral("data.bak")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("12345");
        f.close();
        // The model a file dialog shows.
        QFileSystemModel model;
        NameOnlyFileIconProvider icons;
        if (nameOnly)
            model.setIconProvider(&icons);
        const QModelIndex root = model.setRootPath(dir.path());
        // QFileSystemModel fills its rows asynchronously, so the count is polled until both
        // entries appear.
        QTRY_COMPARE(model.rowCount(root), 2);
        const QModelIndex folder = model.index(dir.filePath(QStringLiteral("学员资料")));
        const QModelIndex file = model.index(dir.filePath(QStringLiteral("data.bak")));
        // In QFileSystemModel, column 1 is size, column 2 type and column 3 the modified date.
        QCOMPARE(model.data(folder.siblingAtColumn(2)).toString(), QStringLiteral("文件夹"));
        // Any run of two Latin letters counts as untranslated text; digits and punctuation pass.
        const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        for (const QModelIndex& cell : {folder.siblingAtColumn(3), file.siblingAtColumn(3), file.siblingAtColumn(1)}) {
            const QString text = model.data(cell).toString();
            QVERIFY2(!text.isEmpty() && !text.contains(latinWord), qPrintable(text));
        }
    }
};

// A main of its own, instead of QTEST_MAIN, lets UseChineseLocale run before QApplication is
// constructed.
int main(int argc, char** argv)
{
    // As the program starts: the locale is chosen before the application object exists.
    UseChineseLocale();
    QApplication app(argc, argv);
    TstQtTexts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_qttexts.moc"
