// The import wizards driven as an operator would: browse, choose a sheet, map
// columns, import, look at the results, export them; with the file dialog,
// the message boxes and the file opening answered by TestServices.
#include "core/database.h"
#include "core/ui/handovers.h"
#include "core/ui/popups.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "import/importmapping.h"
#include "import/ui/importwizard.h"
#include "import/ui/register.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"
#include "tests/support/xlsfile.h"
#include "workbook/workbookreader.h"
#include "workbook/xlsbiff.h"
#include "workbook/xlsxwriter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

QString writeWorkbook(const QString& path, const QList<QPair<QString, QList<QStringList>>>& sheets)
{
    XlsxWriter w(path);
    for (const auto& sheet : sheets) {
        const int s = w.addSheet(sheet.first);
        for (int r = 0; r < sheet.second.size(); ++r)
            for (int c = 0; c < sheet.second.at(r).size(); ++c)
                if (!sheet.second.at(r).at(c).isEmpty())
                    w.writeString(s, r, c, sheet.second.at(r).at(c));
    }
    w.close();
    return path;
}

QStringList texts(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

// Picks a sheet column for the mapping row of a key in its drop-down, as the operator does.
bool chooseColumn(ImportWizard& w, const QString& key, const QString& column)
{
    for (int r = 0; r < w.mappingTable->rowCount(); ++r) {
        if (w.mappingTable->item(r, 0)->text() != key)
            continue;
        auto* combo = qobject_cast<QComboBox*>(w.mappingTable->cellWidget(r, 1));
        const int i = combo ? combo->findText(column) : -1;
        if (i < 0)
            return false;
        combo->setCurrentIndex(i);
        return true;
    }
    return false;
}

}  // namespace

class TstImportWizard : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TestServices> m_ui;

private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>();
        QVERIFY(m_db->ok());
        m_ui = std::make_unique<TestServices>();
    }
    void cleanup()
    {
        m_ui.reset();
        m_db.reset();
    }

    void masterDataWizardFromFileToResults()
    {
        const QString good = writeWorkbook(m_db->dir() + QStringLiteral("/项目.xlsx"),
                                           {{QStringLiteral("项目"), {{"编号", "名称", "单位"}, {"A1", "学费", "学期"}, {"A1", "重复", ""}}},
                                            {QStringLiteral("说明"), {{"x"}}}});
        QFile text(m_db->dir() + QStringLiteral("/bad.xlsx"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a workbook");
        text.close();

        MasterDataImportWizard w(ImportKind::FeeItems);
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TForm_AA_InToData_Excel3"));
        QCOMPARE(w.windowTitle(), QStringLiteral("数据导入"));
        QCOMPARE(w.size(), QSize(526, 365));
        QCOMPARE(w.kindBox->count(), 2);
        QCOMPARE(w.kindBox->itemText(1), QStringLiteral("学员资料"));
        QVERIFY(w.workbookStep->isVisible() && !w.mappingStep->isVisible() && !w.backButton->isEnabled() && !w.progressBar->isVisible());

        w.onNextClicked();
        QCOMPARE(m_ui->lastText(), QStringLiteral("请选择您要导入的文件！"));
        m_ui->fileAnswers = {m_db->dir() + QStringLiteral("/missing.xlsx")};
        w.onBrowseClicked();
        QCOMPARE(m_ui->lastText(), QStringLiteral("您要导入的文件不存在，请重新选择！"));
        m_ui->fileAnswers = {good};
        w.onBrowseClicked();
        QCOMPARE(w.sheetBox->count(), 2);
        QCOMPARE(w.sheetBox->itemText(0), QStringLiteral("项目$"));
        QCOMPARE(w.sheetBox->currentText(), QString());
        // A broken second file keeps the first file's sheets but is the one the next step reads.
        m_ui->fileAnswers = {text.fileName()};
        w.onBrowseClicked();
        QCOMPARE(m_ui->lastText(), QStringLiteral("您要导入的文件错误，请重新选择！"));
        QCOMPARE(w.sheetBox->count(), 2);
        w.onNextClicked();
        QCOMPARE(m_ui->lastText(), QStringLiteral("请选择您要导入的工作表！"));
        w.sheetBox->setCurrentIndex(0);
        w.onNextClicked();
        QCOMPARE(m_ui->lastText(), QStringLiteral("您要导入的文件错误，请重新选择！"));
        QVERIFY(w.workbookStep->isVisible());
        m_ui->fileAnswers = {good};
        w.onBrowseClicked();
        w.sheetBox->setCurrentIndex(0);
        w.onNextClicked();

        // Step 2: the keys mapped by their names; Backspace empties one row's pick.
        QVERIFY(w.mappingStep->isVisible() && !w.workbookStep->isVisible() && w.backButton->isEnabled());
        QCOMPARE(w.mappingTable->rowCount(), 7);
        QCOMPARE(w.mapping().at(0).column, QStringLiteral("编号"));
        QCOMPARE(w.mapping().at(2).column, QString());
        w.mappingTable->setCurrentCell(1, 1);
        QKeyEvent bs(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(w.mappingTable, &bs);
        QCOMPARE(w.mapping().at(1).key, QStringLiteral("*名称"));
        QCOMPARE(w.mapping().at(1).column, QString());
        QCOMPARE(w.mapping().at(0).column, QStringLiteral("编号"));
        w.onNextClicked();
        QCOMPARE(m_ui->lastText(), QStringLiteral("带*号的为必选字段，请重新选择！"));
        QVERIFY(chooseColumn(w, QStringLiteral("*名称"), QStringLiteral("名称")));

        // Step 3: the run, during which closing is refused.
        bool closedWhileImporting = true;
        connect(w.progressBar, &QProgressBar::valueChanged, &w, [&](int done) {
            if (done == 0)   // the bar set back before the run
                return;
            closedWhileImporting = w.close();
            QVERIFY(!w.closeButton->isEnabled() && !w.backButton->isEnabled());
        });
        w.onNextClicked();
        QVERIFY(w.resultStep->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w.progressBar->isHidden(), 60000);   // the run is over
        QVERIFY(!closedWhileImporting);
        QVERIFY(w.isVisible());
        QCOMPARE(texts(w.successList), QStringList{"导入成功！行(2)"});
        QCOMPARE(texts(w.errorList), QStringList{"导入失败！行(3)项目编号重复！"});
        QVERIFY(w.backButton->isEnabled() && !w.nextButton->isEnabled() && w.closeButton->isEnabled());
        QVERIFY(!w.progressBar->isVisible());
        QCOMPARE(AppDb->scalar(QStringLiteral("select name from aa_goods where tablecode='A1'")).toString(), QStringLiteral("学费"));

        // The result files, opened after writing.
        w.onExportErrors();
        QCOMPARE(m_ui->opened, QStringList{m_db->dir() + QStringLiteral("/InDataError.txt")});
        QFile err(m_db->dir() + QStringLiteral("/InDataError.txt"));
        QVERIFY(err.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(err.readAll()), QStringLiteral("导入失败！行(3)项目编号重复！\r\n"));
        w.onExportSuccesses();
        QCOMPARE(m_ui->opened.size(), 2);

        // Back to step 2 keeps the mapping; back to step 1 and on again maps afresh.
        w.onBackClicked();
        QVERIFY(w.mappingStep->isVisible() && w.nextButton->isEnabled());
        QCOMPARE(w.mapping().at(1).column, QStringLiteral("名称"));
        w.onBackClicked();
        QVERIFY(w.workbookStep->isVisible() && !w.backButton->isEnabled());
        QVERIFY(w.close());
    }

    // A result list exported with no program for its file: the operator is
    // told where it was saved, as an exported list tells it.
    void resultFileWithoutAProgramTellsWhere_data()
    {
        QTest::addColumn<bool>("errors");
        QTest::addColumn<QString>("file");
        QTest::newRow("导出错误信息(Txt)") << true << "InDataError.txt";
        QTest::newRow("导出成功信息(Txt)") << false << "InDataSuccess.txt";
    }
    void resultFileWithoutAProgramTellsWhere()
    {
        QFETCH(bool, errors);
        QFETCH(QString, file);
        MasterDataImportWizard w(ImportKind::FeeItems);
        new QTreeWidgetItem(errors ? w.errorList : w.successList, QStringList{QStringLiteral("导入失败！行(3)项目编号重复！")});
        m_ui->canOpen = false;
        if (errors)
            w.onExportErrors();
        else
            w.onExportSuccesses();
        const QString path = m_db->dir() + QLatin1Char('/') + file;
        QCOMPARE(m_ui->opened, QStringList{path});
        QVERIFY(QFile::exists(path));
        QCOMPARE(m_ui->messages.size(), 1);
        QCOMPARE(m_ui->lastText(), QStringLiteral("导出完成，没有可以打开该文件的程序。\r\n文件已保存到：") + QDir::toNativeSeparators(path));
    }

    // A result file that cannot be written is reported, never passed over.
    void resultFileThatCannotBeWrittenIsReported_data() { resultFileWithoutAProgramTellsWhere_data(); }
    void resultFileThatCannotBeWrittenIsReported()
    {
        QFETCH(bool, errors);
        QFETCH(QString, file);
        MasterDataImportWizard w(ImportKind::FeeItems);
        new QTreeWidgetItem(errors ? w.errorList : w.successList, QStringList{QStringLiteral("导入失败！行(3)项目编号重复！")});
        const QString path = m_db->dir() + QLatin1Char('/') + file;
        QVERIFY(QDir().mkpath(path));   // a folder where the file should go
        if (errors)
            w.onExportErrors();
        else
            w.onExportSuccesses();
        QVERIFY(m_ui->opened.isEmpty());
        QCOMPARE(m_ui->messages.size(), 1);
        QCOMPARE(m_ui->lastText(), QStringLiteral("导出失败！\r\n文件无法写入：") + QDir::toNativeSeparators(path));
        QVERIFY(QDir().rmdir(path));
    }

    // An encrypted .xls is said to be protected, at browsing and at the next
    // step, never in the library's own words; the sheets of the workbook
    // browsed before stay in the list.
    void encryptedXlsGetsTheChineseMessage()
    {
        const QString good = writeWorkbook(m_db->dir() + QStringLiteral("/项目.xlsx"), {{QStringLiteral("项目"), {{"编号"}}}});
        QFile fixture(QStringLiteral(FEE_SOURCE_DIR "/tests/workbook/data/cells.xls"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray stream = ReadXlsWorkbookStream(fixture.readAll(), 1 << 20);
        QVERIFY(!stream.isEmpty());
        QFile locked(m_db->dir() + QStringLiteral("/加密.xls"));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.write(CompoundFileWith(BiffInsertAfterFirstBof(stream, BiffFilePass(1))));
        locked.close();

        MasterDataImportWizard w(ImportKind::FeeItems);
        w.show();
        m_ui->fileAnswers = {good};
        w.onBrowseClicked();
        QCOMPARE(w.sheetBox->count(), 1);
        m_ui->clear();
        m_ui->fileAnswers = {locked.fileName()};
        w.onBrowseClicked();
        QCOMPARE(w.sheetBox->count(), 1);
        w.sheetBox->setCurrentIndex(0);
        w.onNextClicked();
        QVERIFY(w.workbookStep->isVisible());
        QCOMPARE(m_ui->messages.size(), 2);
        for (const RecordedMessage& m : m_ui->messages)
            QCOMPARE(m.text, WorkbookReader::ProtectedText());
    }

    // A sheet too large for the limits is refused saying so, naming the limit.
    void tooLargeSheetSaysSo()
    {
        QList<QStringList> rows{{"编号", "名称"}};
        for (int i = 0; i < 200; ++i)
            rows.append({QStringLiteral("A%1").arg(i), QStringLiteral("一个名称足够长的项目")});
        const QString file = writeWorkbook(m_db->dir() + QStringLiteral("/大.xlsx"), {{QStringLiteral("项目"), rows}});
        MasterDataImportWizard w(ImportKind::FeeItems);
        w.workbookLimits.maxSheetBytes = 4096;
        w.show();
        m_ui->fileAnswers = {file};
        w.onBrowseClicked();
        QCOMPARE(w.sheetBox->count(), 1);
        w.sheetBox->setCurrentIndex(0);
        w.onNextClicked();
        QVERIFY(w.workbookStep->isVisible());
        // The one limit exceeded, with the sheet's own size.
        const QString text = m_ui->lastText();
        QVERIFY2(text.startsWith(QStringLiteral("您要导入的文件太大，无法导入！")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("一个工作表解压后有1MB，不能超过0MB。")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("不能超过")), 1);
    }

    // A path typed into the file box (not browsed) lists its sheets: at once
    // when the box is left with Enter, or at "下一步".
    void typedPathListsItsSheets()
    {
        const QString first = writeWorkbook(m_db->dir() + QStringLiteral("/typed1.xlsx"),
                                            {{QStringLiteral("项目"), {{"编号", "名称"}, {"A1", "学费"}}}, {QStringLiteral("其他"), {{"x"}}}});
        const QString second = writeWorkbook(m_db->dir() + QStringLiteral("/typed2.xlsx"), {{QStringLiteral("学员"), {{"学号", "姓名"}, {"S1", "甲"}}}});
        MasterDataImportWizard w(ImportKind::FeeItems);
        w.show();
        w.workbookEdit->setFocus();
        QTest::keyClicks(w.workbookEdit, first);
        QTest::keyClick(w.workbookEdit, Qt::Key_Return);
        QCOMPARE(w.sheetBox->count(), 2);
        QCOMPARE(w.sheetBox->itemText(0), QStringLiteral("项目$"));
        QCOMPARE(w.sheetBox->currentText(), QString());   // two sheets: none chosen
        w.sheetBox->setCurrentIndex(0);
        // Another path put in without leaving the box: "下一步" lists its sheets,
        // chooses its only one and goes on.
        m_ui->clear();
        w.workbookEdit->setText(second);
        w.onNextClicked();
        QVERIFY(m_ui->messages.isEmpty());
        QCOMPARE(w.sheetBox->count(), 1);
        QCOMPARE(w.sheetBox->currentText(), QStringLiteral("学员$"));
        QVERIFY(w.mappingStep->isVisible());
        QCOMPARE(w.mapping().at(0).column, QString());   // 学号 is no key of fee items: the sheet read is the typed one
    }

    // A typed path left with Enter: its only sheet is chosen; a browsed file's
    // only sheet is listed for the operator to choose.
    void typedPathChoosesTheOnlySheet()
    {
        const QString one = writeWorkbook(m_db->dir() + QStringLiteral("/one.xlsx"), {{QStringLiteral("学员"), {{"学号", "姓名"}, {"S1", "甲"}}}});
        MasterDataImportWizard w(ImportKind::Students);
        w.show();
        w.workbookEdit->setFocus();
        QTest::keyClicks(w.workbookEdit, one);
        QTest::keyClick(w.workbookEdit, Qt::Key_Return);
        QCOMPARE(w.sheetBox->count(), 1);
        QCOMPARE(w.sheetBox->currentText(), QStringLiteral("学员$"));
        MasterDataImportWizard browsed(ImportKind::Students);
        browsed.show();
        m_ui->fileAnswers = {one};
        browsed.onBrowseClicked();
        QCOMPARE(browsed.sheetBox->count(), 1);
        QCOMPARE(browsed.sheetBox->currentText(), QString());
    }

    // Every result line reads whole on screen: wrapped in its list, whole in
    // its tooltip, and the wizard can be made larger, its lists growing with it.
    void resultLinesReadWhole()
    {
        // A price that is no number: the reason quotes it, longer than a line of the list.
        const QString longPrice = QStringLiteral("这不是一个数字而是一段很长很长的文字说明，长到一行放不下它的全部文字");
        QList<QStringList> rows{{"编号", "名称", "单价"}, {"A1", "学费", "12"}, {"A2", "书费", longPrice}};
        const QString file = writeWorkbook(m_db->dir() + QStringLiteral("/长.xlsx"), {{QStringLiteral("项目"), rows}});
        MasterDataImportWizard w(ImportKind::FeeItems);
        w.show();
        QVERIFY(w.minimumSize() == QSize(526, 365) && w.maximumWidth() > 526 && w.maximumHeight() > 365);
        m_ui->fileAnswers = {file};
        w.onBrowseClicked();
        w.sheetBox->setCurrentIndex(0);
        w.onNextClicked();
        QVERIFY(w.mappingStep->isVisible());
        w.onNextClicked();
        QTRY_VERIFY_WITH_TIMEOUT(w.progressBar->isHidden(), 60000);   // the run is over
        QCOMPARE(w.errorList->topLevelItemCount(), 1);
        QVERIFY2(w.errorList->topLevelItem(0)->text(0).contains(longPrice), qPrintable(w.errorList->topLevelItem(0)->text(0)));
        for (const QSize size : {QSize(526, 365), QSize(900, 600)}) {
            w.resize(size);
            QApplication::processEvents();
            for (QTreeWidget* list : {w.successList, w.errorList}) {
                QVERIFY(list->wordWrap());
                QVERIFY(list->geometry().bottom() < w.progressBar->geometry().top());
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* item = list->topLevelItem(i);
                    QCOMPARE(item->toolTip(0), item->text(0));
                    // The row is tall enough for the line wrapped in its column.
                    const QRect row = list->visualItemRect(item);
                    const QRect needed = list->fontMetrics().boundingRect(QRect(0, 0, list->columnWidth(0) - 10, 10000),
                                                                          Qt::TextWordWrap, item->text(0));
                    QVERIFY2(row.height() >= needed.height(), qPrintable(QStringLiteral("%1 < %2 at %3 px: %4")
                                                                             .arg(row.height()).arg(needed.height())
                                                                             .arg(list->columnWidth(0)).arg(item->text(0))));
                }
            }
        }
        // The larger wizard gives its lists the room it gained, its buttons at the bottom right.
        QCOMPARE(w.errorList->width(), 246 + 374 - 374 / 2);
        QCOMPARE(w.successList->width(), 245 + 374 / 2);
        QCOMPARE(w.closeButton->geometry().bottomRight(), QPoint(430 + 374 + 79, 322 + 235 + 27));
        QVERIFY(w.close());
    }

    // The sheet is read under the wait popup while the wizard goes on
    // handling events (its buttons disabled, closing refused), and the
    // mapping step follows when the read is done.
    void sheetReadKeepsTheWizardResponsive()
    {
        QList<QStringList> rows{{"编号", "名称", "规格", "单位", "单价", "条码"}};
        for (int i = 0; i < 40000; ++i)
            rows.append({QStringLiteral("A%1").arg(i), QStringLiteral("项目%1").arg(i), QStringLiteral("规格"), QStringLiteral("学期"),
                         QStringLiteral("12.5"), QStringLiteral("6901234%1").arg(i)});
        const QString file = writeWorkbook(m_db->dir() + QStringLiteral("/多.xlsx"), {{QStringLiteral("项目"), rows}});
        CreateSharedPopups();
        MasterDataImportWizard w(ImportKind::FeeItems);
        w.show();
        m_ui->fileAnswers = {file};
        w.onBrowseClicked();
        w.sheetBox->setCurrentIndex(0);
        int ticksWhileReading = 0;
        bool popupShown = true, buttonsOff = true;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!w.workbookStep->isVisible())   // the mapping step follows the read
                return;
            ++ticksWhileReading;
            popupShown = popupShown && AppWaitPopup->isVisible();
            buttonsOff = buttonsOff && !w.nextButton->isEnabled() && !w.closeButton->isEnabled() && !w.browseButton->isEnabled();
            w.close();   // refused while the workbook is read
        });
        tick.start(1);
        w.onNextClicked();
        tick.stop();
        QVERIFY(ticksWhileReading > 0);
        QVERIFY(popupShown);
        QVERIFY(buttonsOff);
        QVERIFY(w.isVisible());
        QVERIFY(w.mappingStep->isVisible());
        QVERIFY(!AppWaitPopup->isVisible());
        QVERIFY(w.nextButton->isEnabled() && w.closeButton->isEnabled());
        DestroySharedPopups();
    }

    void receiptWizardKindsAndTemplates_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("secondLink");
        QTest::addColumn<QString>("firstTemplate");
        QTest::newRow("line rows") << int(ImportKind::ReceiptsLineRows) << "收款收据资料1" << true << "收款收据资料导入模板1.xlsx";
        QTest::newRow("item columns") << int(ImportKind::ReceiptsItemColumns) << "收款收据资料2" << false << "收款收据资料导入模板3.xlsx";
    }
    void receiptWizardKindsAndTemplates()
    {
        QFETCH(int, kind);
        QFETCH(QString, entry);
        QFETCH(bool, secondLink);
        QFETCH(QString, firstTemplate);
        ReceiptImportWizard w{ImportKind(kind)};
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TForm_AA_InToData_Excel1"));
        QCOMPARE(w.windowTitle(), QStringLiteral("导入收据"));
        QCOMPARE(w.kindBox->count(), 1);
        QCOMPARE(w.kindBox->currentText(), entry);
        QCOMPARE(w.oneItemTemplateLink->isVisible(), secondLink);
        w.onTemplateClicked();
        QCOMPARE(m_ui->opened, QStringList{m_db->dir() + QStringLiteral("/Template/") + firstTemplate});
    }

    void registeredForTheMenuAndTheEntryPage()
    {
        RegisterImportWindows();
        QVERIFY(HasWindow(QString::fromLatin1(WindowId::ImportWizard)));
        QVERIFY(bool(Handover().openImportWizard));
    }
};

QTEST_MAIN(TstImportWizard)
#include "tst_importwizard.moc"
