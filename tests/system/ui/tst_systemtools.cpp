/*
 * Drives the system-tool windows and maintenance commands against a per-test database: the
 * settings, grid-column, operator, company, about, version-history and system-log windows, plus
 * backup, compact, repair, clear and restore. init() points the Handover callbacks at the Counters
 * member, and cleanup() sets them back to null, so each test can check how often the SMS sender
 * was stopped or started, whether a quit was asked for, and which widgets were opened as tabs.
 * Dialogs that OpenWindow shows modally are driven by onModal, which must be queued before the
 * call that shows them. TestServices records every message and feeds scripted answers.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/register.h"
#include "core/ui/reportlist.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "system/dbmaintenance.h"
#include "system/ui/aboutwindows.h"
#include "system/ui/companydialog.h"
#include "system/ui/gridcolumnsdialog.h"
#include "system/ui/operatordialogs.h"
#include "system/ui/register.h"
#include "system/ui/systemcommands.h"
#include "system/ui/systemlogwindow.h"
#include "system/ui/systemsettingsdialog.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {
// Turns a WindowId constant into the QString that object names and the window registry are
// compared against.
QString id(const char* s) { return QString::fromLatin1(s); }

// Runs f on the modal dialog the next exec() shows.
template<class F>
void onModal(F f)
{
    // A zero-delay single shot runs only once an event loop turns, which for a modal dialog is the
    // loop inside its exec(). So onModal must be called before the OpenWindow that shows the
    // dialog, and f then runs while that dialog is open.
    QTimer::singleShot(0, qApp, [f] {
        // The top of Qt's modal stack, which is the dialog that exec() has just shown.
        QWidget* w = QApplication::activeModalWidget();
        QVERIFY(w);
        f(w);
    });
}

// Scans the dialog's own settings list, so the index it returns is also the grid row for that key.
// Returns -1 when no entry has the key, which callers check before using the row.
int rowOfKey(const SystemSettingsDialog& d, const char* key)
{
    for (int r = 0; r < d.settings().size(); ++r)
        if (d.settings().at(r).key == QLatin1String(key))
            return r;
    return -1;
}

// Reads the raw stored value of one account setting straight from xt_accountset, with the key
// bound as a parameter. Tests use it to see what has actually been written, apart from the
// dialog's grid and the loaded globals.
QString stored(Database& db, const char* key)
{
    return db.scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey=?"), {QString::fromLatin1(key)}).toString();
}

// Per-test record of the Handover callbacks that were called.
struct Counters {
    // How many times stopSmsSender, startSmsSender and quitWithoutExitSequence were called.
    int stops = 0, starts = 0, quits = 0;
    // Widgets handed to addChild, in order. They are owned here and deleted in cleanup().
    QList<QWidget*> tabs;
};
}

class TstSystemTools : public QObject {
    Q_OBJECT
private:
    // Rebuilt by init() before each test, so counts never carry over from an earlier test.
    Counters c;

private slots:
    // Registers the core and system windows once for the whole run, so HasWindow and OpenWindow
    // can find every id used below.
    void initTestCase()
    {
        RegisterCoreWindows();
        RegisterSystemWindows();
    }
    void init()
    {
        // Resets the counts before the callbacks are rewired; cleanup() deletes the old tabs but
        // does not empty the list.
        c = Counters{};
        // Each lambda captures this. That is why cleanup() sets all four back to null: no callback
        // may outlive the test that set it.
        Handover().stopSmsSender = [this] { c.stops++; };
        Handover().startSmsSender = [this] { c.starts++; };
        Handover().quitWithoutExitSequence = [this] { c.quits++; };
        // Takes the place of the main window's tab area: it keeps the widget so the test can
        // inspect it, and shows it as a tab would be.
        Handover().addChild = [this](QWidget* w) {
            c.tabs.append(w);
            w->show();
        };
    }
    void cleanup()
    {
        // Deletes every widget opened as a tab during the test. init() clears the list afterwards.
        qDeleteAll(c.tabs);
        Handover().stopSmsSender = nullptr;
        Handover().startSmsSender = nullptr;
        Handover().quitWithoutExitSequence = nullptr;
        // All four callbacks are set back to null, so code that runs between tests finds no
        // handler.
        Handover().addChild = nullptr;
    }

    // Every listed system window id must be registered. QVERIFY2 names the id that is missing.
    void everySystemToolIsRegistered()
    {
        for (const char* w : {WindowId::Settings, WindowId::SystemLog, WindowId::ChangePassword, WindowId::MySettings,
                              WindowId::GridColumns, WindowId::UpdateLog, WindowId::About, WindowId::OnlineUpgrade,
                              WindowId::CompanyInfo, WindowId::CompanyInfoFirstRun, WindowId::ClearDatabase,
                              WindowId::BackupDatabase, WindowId::RestoreDatabase, WindowId::CompactDatabase,
                              WindowId::RepairDatabase, WindowId::SyncStandardTime})
            QVERIFY2(HasWindow(id(w)), w);
    }

    void mainWindowEnablesTheSystemTools()
    {
        // Opens the test database before MainWindow is built, because the command states are
        // worked out from it.
        TestDb t;
        QVERIFY(t.ok());
        MainWindow w;
        // The enabled states are checked only after refreshCommands() has run.
        w.refreshCommands();
        // Each action looked up by these object names must be enabled once the database is open.
        for (const char* n : {"N7", "N14", "N15", "N54", "N11", "N12", "N3", "N58", "N28", "N4", "N17", "N22", "N41", "N57", "N52"})
            QVERIFY2(w.findChild<QAction*>(QString::fromLatin1(n))->isEnabled(), n);
        // The two toolbar actions are checked for existence as well as for being enabled.
        for (const char* b : {"ToolButton4", "ToolButton14"}) {
            auto* a = w.findChild<QAction*>(QString::fromLatin1(b));
            QVERIFY2(a && a->isEnabled(), b);
        }
        // The online-upgrade toolbar action must carry this caption.
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("ToolButton4"))->text(), QStringLiteral("在线升级"));
    }

    void settingsCorrectWhileEditing()
    {
        TestDb t;
        QVERIFY(t.ok());
        // Built before the dialog, so every message and input box the dialog uses is recorded or
        // answered by the script.
        TestServices ui;
        SystemSettingsDialog d;
        QCOMPARE(d.objectName(), id(WindowId::Settings));
        d.show();
        QCOMPARE(d.pages->tabText(0), QStringLiteral("功能配置"));
        // Rows are looked up by key rather than fixed, because the grid follows the order of
        // d.settings().
        const int rowcnt = rowOfKey(d, "rowcnt");
        const int edit = rowOfKey(d, "editbillcode");
        const int ahead = rowOfKey(d, "jfahead");
        QVERIFY(rowcnt >= 0 && edit >= 0 && ahead >= 0);
        // Typing into the cell.
        d.settingsGrid->item(rowcnt, 1)->setText(QStringLiteral("abc"));
        // The non-number typed in is not kept; the cell shows 4 instead.
        QCOMPARE(d.settingsGrid->item(rowcnt, 1)->text(), QStringLiteral("4"));
        d.settingsGrid->item(rowcnt, 1)->setText(QStringLiteral("012"));
        // A leading zero is dropped: 012 becomes 12.
        QCOMPARE(d.settingsGrid->item(rowcnt, 1)->text(), QStringLiteral("12"));
        d.settingsGrid->item(edit, 1)->setText(QStringLiteral("2"));
        // The switch setting keeps only 0 or 1, so a typed 2 shows as 1.
        QCOMPARE(d.settingsGrid->item(edit, 1)->text(), QStringLiteral("1"));
        // A double-click flips a switch and nothing else.
        emit d.settingsGrid->cellDoubleClicked(edit, 1);
        // A double-click on a switch row flips it, here from 1 to 0.
        QCOMPARE(d.settingsGrid->item(edit, 1)->text(), QStringLiteral("0"));
        emit d.settingsGrid->cellDoubleClicked(ahead, 1);
        // The same double-click on the jfahead row also leaves 0 in the cell.
        QCOMPARE(d.settingsGrid->item(ahead, 1)->text(), QStringLiteral("0"));
        // The input box: trimmed, and an empty answer changes nothing.
        ui.inputAnswers = {QStringLiteral("  7 ")};
        // askSettingValue takes the next scripted input answer. The spaces around 7 are trimmed
        // before the cell is set.
        d.askSettingValue(ahead);
        QCOMPARE(d.settingsGrid->item(ahead, 1)->text(), QStringLiteral("7"));
        ui.inputAnswers = {QStringLiteral("   ")};
        // A blank answer trims to empty and leaves the earlier 7 in place.
        d.askSettingValue(ahead);
        QCOMPARE(d.settingsGrid->item(ahead, 1)->text(), QStringLiteral("7"));
        // The numbering rules: an unknown type and a flipped date separator rebuild the example.
        d.numberingGrid->item(3, 2)->setText(QStringLiteral("年月份"));
        QCOMPARE(d.numberingGrid->item(3, 2)->text(), QStringLiteral("自定义"));
        QCOMPARE(d.numberingGrid->item(3, 7)->text(), QStringLiteral("SK-0001"));
        d.numberingGrid->item(3, 2)->setText(QStringLiteral("年月"));
        // Double-clicking column 6 ticks the date-separator flag, and the example is rebuilt with
        // dashes around the year and month.
        emit d.numberingGrid->cellDoubleClicked(3, 6);
        QCOMPARE(d.numberingGrid->item(3, 6)->text(), QStringLiteral("√"));
        QCOMPARE(d.numberingGrid->item(3, 7)->text(), QStringLiteral("SK-2019-04-0001"));
        // Nothing is in the database until 保存, and no message is shown.
        QCOMPARE(stored(t.db(), "rowcnt"), QStringLiteral("10"));
        QVERIFY(!t.db().inTransaction());
        // Saving accepts the dialog and writes every edited setting, as well as the rebuilt
        // numbering example, in one step.
        d.saveButton->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(stored(t.db(), "rowcnt"), QStringLiteral("12"));
        QCOMPARE(stored(t.db(), "editbillcode"), QStringLiteral("0"));
        QCOMPARE(stored(t.db(), "jfahead"), QStringLiteral("7"));
        QCOMPARE(t.db().scalar(QStringLiteral("select example from xt_billconfig where billconfigid=4")).toString(),
                 QStringLiteral("SK-2019-04-0001"));
        // A successful save shows no message at all.
        QVERIFY(ui.messages.isEmpty());
    }

    // Only a save changes the settings of the run: they take what was
    // written (the table is not read again), and the listeners of a setting
    // it changed are told once.
    void settingsTakenOnlyAfterSave_data()
    {
        // The same steps are run twice: once ending with 保存 and once with 退出.
        QTest::addColumn<bool>("save");
        QTest::newRow("保存") << true;
        QTest::newRow("退出") << false;
    }
    void settingsTakenOnlyAfterSave()
    {
        QFETCH(bool, save);
        TestDb t;
        QVERIFY(t.ok());
        // Loads the settings of the run from the table. With the stored rowcnt of 10,
        // EntryGridRowCount comes out as 11.
        LoadAccountSettings(t.db());
        QCOMPARE(EntryGridRowCount, 11);
        // Counts captionChanged notifications, so the test can check that the softname change is
        // announced exactly once on save and not at all on exit.
        QSignalSpy told(&AccountSettingsSource::instance(), &AccountSettingsSource::captionChanged);
        // Queued before OpenWindow below. It edits the two rows through setSettingValue and then
        // presses either 保存 or 退出.
        onModal([save](QWidget* w) {
            auto* d = qobject_cast<SystemSettingsDialog*>(w);
            QVERIFY(d);
            d->setSettingValue(rowOfKey(*d, "rowcnt"), QStringLiteral("20"));
            d->setSettingValue(rowOfKey(*d, "softname"), QStringLiteral("阳光学校"));
            (save ? d->saveButton : d->closeButton)->click();
        });
        // OpenWindow shows the dialog modally, so the queued lambda has run and the dialog has
        // closed by the time it returns.
        QVERIFY(OpenWindow(id(WindowId::Settings), nullptr));
        QCOMPARE(told.size(), save ? 1 : 0);
        // The saved rowcnt of 20 becomes 21 rows, following the same one-more rule as 10 giving
        // 11. Without a save, the value loaded earlier stays.
        QCOMPARE(EntryGridRowCount, save ? 21 : 11);
        // Without a save the caption stays the application title.
        QCOMPARE(AccountSettingsSource::instance().caption(), save ? QStringLiteral("阳光学校") : QString::fromUtf8(kAppTitle));
        // Exiting writes nothing, so the table keeps 10.
        QCOMPARE(stored(t.db(), "rowcnt"), save ? QStringLiteral("20") : QStringLiteral("10"));
    }

    void gridColumnsMessagesKeepTheDialogOpen()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        GridColumnsDialog d;
        d.show();
        // Row 1 is the 编号 column. Column 2 holds the width, column 1 the custom caption and column
        // 3 the order.
        QCOMPARE(d.columnGrid->item(1, 0)->text(), QStringLiteral("编号"));
        d.columnGrid->item(1, 2)->setText(QStringLiteral("-1"));
        d.saveButton->click();
        // The refusal message names the column, and the dialog stays open so the value can be
        // corrected.
        QCOMPARE(ui.lastText(), QStringLiteral("保存失败！列名(编号)的列宽必须为大于0的整数！"));
        QVERIFY(d.isVisible());
        d.columnGrid->item(1, 2)->setText(QStringLiteral("90"));
        d.columnGrid->item(2, 2)->setText(QStringLiteral("-1"));
        // A caption containing a single quote is stored exactly as typed, which the query below
        // reads back.
        d.columnGrid->item(2, 1)->setText(QStringLiteral("品名'"));
        d.saveButton->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The stored caption and width are concatenated by the query to check both values at once.
        QCOMPARE(t.db().scalar(QStringLiteral("select colcaption||colwidth from g_config where defaultcaption='名称'")).toString(),
                 QStringLiteral("品名'-1"));
        GridColumnsDialog again;
        again.show();
        // Restoring defaults in a fresh dialog reports success and puts the default width of 160
        // back in row 2.
        again.restoreDefaultsButton->click();
        QCOMPARE(ui.lastText(), QStringLiteral("恢复成功！"));
        QCOMPARE(again.columnGrid->item(2, 2)->text(), QStringLiteral("160"));
    }

    // A width typed wider than a screen shows the grid is refused with the
    // column and the widest width named, the keyboard in that cell; a width
    // stored wider and left as it is saves.
    void gridColumnsTypedWidthHeldToTheScreen()
    {
        TestDb t;
        QVERIFY(t.ok());
        // Seeds a stored width wider than the limit. It is never edited, so it must still save
        // unchanged.
        t.db().exec(QStringLiteral("update g_config set colwidth=3000 where defaultcaption='备注'"));
        TestServices ui;
        GridColumnsDialog d;
        d.show();
        d.activateWindow();
        // The window must be active before clicking, so that the focus checks after the refusal
        // mean something.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.columnGrid->item(7, 0)->text(), QStringLiteral("金额"));
        // 2001 is one more than the limit named in the message below.
        d.columnGrid->item(7, 2)->setText(QStringLiteral("2001"));
        QTest::mouseClick(d.saveButton, Qt::LeftButton);
        QCOMPARE(ui.lastText(), QStringLiteral("保存失败！列名(金额)的自定义列宽不能大于2000！"));
        QVERIFY(d.isVisible());
        // Focus moves through the event loop, so the test retries until it lands inside the grid.
        QTRY_VERIFY(d.columnGrid->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(d.columnGrid->currentRow(), 7);
        QCOMPARE(d.columnGrid->currentColumn(), 2);
        // The refused save left the table at the old width of 90.
        QCOMPARE(t.db().scalar(QStringLiteral("select colwidth from g_config where defaultcaption='金额'")).toInt(), 90);
        // The width is still selected in the focused editor, so typing 2000 replaces it rather
        // than appending.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2000"));   // replaces the width selected
        QTest::mouseClick(d.saveButton, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(t.db().scalar(QStringLiteral("select colwidth from g_config where defaultcaption='金额'")).toInt(), 2000);
        // The untouched 备注 row keeps its stored 3000, even though that is over the limit.
        QCOMPARE(t.db().scalar(QStringLiteral("select colwidth from g_config where defaultcaption='备注'")).toInt(), 3000);
    }

    // A cell whose editor is already open (Tab led there): the click that
    // enters it keeps the value selected, so typing replaces it.
    void gridColumnsClickIntoAnOpenEditorSelectsItsText()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        GridColumnsDialog d;
        d.show();
        // Waits for the window to be both exposed and active, because the editor opened below must
        // be able to take focus.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        const QString width = d.columnGrid->item(1, 2)->text();
        QVERIFY(!width.isEmpty());
        d.columnGrid->setFocus();
        // Making the width cell current while the grid has focus opens its line editor, which then
        // holds the focus.
        d.columnGrid->setCurrentCell(1, 2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), width);
        // Clicks just past the end of the text, kept 4 pixels inside the editor's right edge and
        // halfway down. For example, an editor 100 wide and text 20 wide give x = min(96, 28) =
        // 28.
        const QPoint end(std::min(editor->width() - 4, editor->fontMetrics().horizontalAdvance(width) + 8), editor->height() / 2);
        QTest::mouseClick(editor, Qt::LeftButton, {}, end);
        // That click keeps the whole value selected instead of placing the cursor.
        QCOMPARE(editor->selectedText(), width);
        QTest::keyClicks(editor, QStringLiteral("95"));
        // Tab commits the editor, so the cell holds 95.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(d.columnGrid->item(1, 2)->text(), QStringLiteral("95"));
    }

    // After the refusal (保存 pressed, the focus on the button), typing goes
    // into the refused value's cell and replaces it.
    void gridColumnsRefusalTakesTheKeyboard()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        GridColumnsDialog d;
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.columnGrid->item(3, 0)->text().isEmpty(), false);
        // The caption of row 3 is read from the grid, because the refusal message must name it.
        const QString refusedCaption = d.columnGrid->item(3, 0)->text();
        // A non-number in the order column makes the save fail.
        d.columnGrid->item(3, 3)->setText(QStringLiteral("x"));
        // The focus is put on the button first, as a real press would leave it, so the move back
        // into the grid is really tested.
        d.saveButton->setFocus();
        d.saveButton->click();
        QCOMPARE(ui.lastText(), QStringLiteral("保存失败！列名(%1)的顺序必须为大于0的整数！").arg(refusedCaption));
        QWidget* w = QApplication::focusWidget();
        // Focus may be on the grid itself or on an editor opened inside it.
        QVERIFY(w == d.columnGrid || d.columnGrid->isAncestorOf(w));
        QCOMPARE(d.columnGrid->currentRow(), 3);
        QCOMPARE(d.columnGrid->currentColumn(), 3);
        // The typed 4 goes into the refused cell and replaces the x.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(d.columnGrid->item(3, 3)->text(), QStringLiteral("4"));
    }

    void mySettingsEnterSaves()
    {
        TestDb t;
        QVERIFY(t.ok());
        // The operator's options are set before the dialog is built, because the dialog reads them
        // when it is made.
        SetOperatorIdleLockMinutes(3);
        SetOperatorPrintPreview(true);
        SetOperatorDefaultPrint(false);
        MySettingsDialog d;
        d.show();
        QCOMPARE(d.idleLockMinutesEdit->text(), QStringLiteral("3"));
        QVERIFY(d.previewBeforePrintCheck->isChecked());
        // The borderless-input option is hidden in this dialog.
        QVERIFY(!d.borderlessInputCheck->isVisible());
        d.idleLockMinutesEdit->setText(QStringLiteral("abc"));
        d.previewAfterSaveCheck->setChecked(true);
        // Return in the minutes box saves and accepts, just as 保存 would.
        QTest::keyClick(d.idleLockMinutesEdit, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The non-numeric minutes are stored as 0.
        QCOMPARE(CurrentOperator().idleLockMinutes, 0);
        // Ticking previewAfterSaveCheck is what makes defaultPrint true here, and the staff table
        // stores it as -1.
        QCOMPARE(CurrentOperator().defaultPrint, true);
        QCOMPARE(t.db().scalar(QStringLiteral("select defaultprint from aa_staff where name='admin'")).toInt(), -1);

        MySettingsDialog e;
        e.show();
        e.idleLockMinutesEdit->setText(QStringLiteral("-5"));
        // Leaving the minutes box turns a negative number into 0.
        e.onIdleLockMinutesExit();
        QCOMPARE(e.idleLockMinutesEdit->text(), QStringLiteral("0"));
    }

    // The minutes box takes the focus with its number selected: typed minutes
    // replace the shown 0 instead of standing after it.
    void mySettingsTypedMinutesReplaceTheShown()
    {
        TestDb t;
        QVERIFY(t.ok());
        SetOperatorIdleLockMinutes(0);
        MySettingsDialog d;
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Focus arrives through the event loop, so the test waits until the minutes box has it.
        QTRY_COMPARE(QApplication::focusWidget(), d.idleLockMinutesEdit);
        QTest::keyClicks(d.idleLockMinutesEdit, QStringLiteral("5"));
        // The selected 0 is replaced, giving 5 and not 05.
        QCOMPARE(d.idleLockMinutesEdit->text(), QStringLiteral("5"));
    }

    void passwordDialogMessages()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        ChangePasswordDialog d;
        d.show();
        // The name is filled in from the current operator and cannot be edited.
        QCOMPARE(d.nameEdit->text(), QStringLiteral("admin"));
        QVERIFY(d.nameEdit->isReadOnly());
        d.newPasswordEdit->setText(QStringLiteral("a"));
        d.repeatPasswordEdit->setText(QStringLiteral("b"));
        d.saveButton->click();
        // When the two new passwords differ, the dialog refuses with this message.
        QCOMPARE(ui.lastText(), QStringLiteral("两次新密码不一致，请重新输入！"));
        d.repeatPasswordEdit->setText(QStringLiteral("a"));
        d.saveButton->click();
        // A matching pair saves and accepts the dialog.
        QCOMPARE(ui.lastText(), QStringLiteral("修改密码成功！"));
        QCOMPARE(d.result(), int(QDialog::Accepted));

        ChangePasswordDialog again;
        again.show();
        again.oldPasswordEdit->setText(QStringLiteral("wrong"));
        again.saveButton->click();
        QCOMPARE(ui.lastText(), QStringLiteral("旧密码错误！"));
        // Scripts Yes for the confirmation that the reset asks.
        ui.answers = {MsgYes};
        again.resetPasswordButton->click();
        // The second-to-last message is the question; the last one is the result.
        QCOMPARE(ui.messages.at(ui.messages.size() - 2).text, QStringLiteral("是否确定重置登陆密码为空？"));
        QCOMPARE(ui.lastText(), QStringLiteral("重置密码成功！"));
        // Resetting reports success but leaves the dialog open.
        QVERIFY(again.isVisible());
        // The reset leaves an empty stored password.
        QCOMPARE(t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'")).toString(), QString());
    }

    void firstRunPromptOnANewDatabase()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        // A new database needs the first-run company prompt.
        QVERIFY(NeedsCompanyPrompt(t.db(), CurrentOperator().type));
        onModal([](QWidget* w) {
            auto* d = qobject_cast<CompanyDialog*>(w);
            QVERIFY(d);
            // The first-run dialog has no parent, offers 下次再说 in place of 退出, and has no title-bar
            // close button.
            QCOMPARE(d->parentWidget(), nullptr);
            QCOMPARE(d->windowTitle(), QStringLiteral("请填写您的公司或个人信息"));
            QCOMPARE(d->closeButton->text(), QStringLiteral("下次再说(&C)"));
            QVERIFY(!(d->windowFlags() & Qt::WindowCloseButtonHint));
            QCOMPARE(d->nameEdit->text(), QStringLiteral("蓝澈软件（请填写您的学校名称）"));
            d->nameEdit->setText(QStringLiteral("阳光培训学校"));
            d->saveButton->click();
        });
        QVERIFY(OpenWindow(id(WindowId::CompanyInfoFirstRun), nullptr));
        // Saving on first run shows no message, and the prompt is no longer needed afterwards.
        QVERIFY(ui.messages.isEmpty());   // no message on save
        QVERIFY(!NeedsCompanyPrompt(t.db(), CurrentOperator().type));
    }

    void firstRunPromptLaterLeavesEverything()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        onModal([](QWidget* w) {
            auto* d = qobject_cast<CompanyDialog*>(w);
            QVERIFY(d);
            d->nameEdit->setText(QStringLiteral("别的名字"));
            // 下次再说 saves nothing, so the prompt is still needed next time.
            d->closeButton->click();
        });
        OpenWindow(id(WindowId::CompanyInfoFirstRun), nullptr);
        QVERIFY(NeedsCompanyPrompt(t.db(), CurrentOperator().type));
    }

    void companyFromTheMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("message");
        // The last row expects no message, which lastText() yields as an empty string.
        QTest::addColumn<QString>("companyName");   // CompanyName afterwards
        QTest::newRow("saved") << "阳光学校" << true << "保存成功！" << "阳光学校";
        QTest::newRow("empty name") << "" << true << "公司名称不能为空，请重新输入！" << "旧名";
        QTest::newRow("default word") << "蓝澈学校" << true << "请正确填写您的公司或个人信息！" << "旧名";
        QTest::newRow("left without saving") << "阳光学校" << false << "" << "旧名";
    }
    void companyFromTheMenu()
    {
        QFETCH(QString, name);
        QFETCH(bool, save);
        QFETCH(QString, message);
        QFETCH(QString, companyName);
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        // CompanyName is seeded, so each refused or abandoned case can be seen to leave it
        // unchanged.
        CompanyName = QStringLiteral("旧名");
        onModal([name, save](QWidget* w) {
            auto* d = qobject_cast<CompanyDialog*>(w);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("公司信息"));
            QCOMPARE(d->closeButton->text(), QStringLiteral("退出(&C)"));
            d->nameEdit->setText(name);
            if (save)
                d->saveButton->click();
            // A refused save leaves the dialog open. It is closed here so that exec() returns.
            if (d->isVisible())
                d->closeButton->click();
        });
        OpenWindow(id(WindowId::CompanyInfo), nullptr);
        QCOMPARE(ui.lastText(), message);
        QCOMPARE(CompanyName, companyName);
    }

    void aboutShowsTheVersion()
    {
        AboutDialog d;
        QCOMPARE(d.objectName(), id(WindowId::About));
        // The label must show this exact version and build text.
        QCOMPARE(d.versionLabel->text(), QStringLiteral("版本：18.0.7059.42447(Build2019043001)"));
    }

    void versionHistoryIsATab()
    {
        // The version history opens as a tab through addChild, not as a modal dialog.
        QVERIFY(OpenWindow(id(WindowId::UpdateLog), nullptr));
        QCOMPARE(c.tabs.size(), 1);
        auto* w = qobject_cast<VersionHistoryWindow*>(c.tabs.first());
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("升级日志"));
        QVERIFY(w->historyText->toPlainText().endsWith(QStringLiteral("2015年5月正式版发布！")));
        QVERIFY(w->historyText->isReadOnly());
    }

    void systemLogList()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        Database& db = t.db();
        // Three of the four log rows are dated today by the test clock, and one is older.
        const QString today = DateText(Clock::today());
        db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values"
                               "(1,'admin','2019-01-01 08:00:00','old','SK-1',1,1),"
                               "(2,'admin',?,'【新增】单据','SK-2',2,1),"
                               "(3,'admin',?,'O''Brien','SK-3',3,1),"
                               "(4,'admin',?,'x','SK-4',4,1)"),
                {today + QStringLiteral(" 08:00:00"), today + QStringLiteral(" 09:00:00"), today + QStringLiteral(" 10:00:00")});
        QVERIFY(OpenWindow(id(WindowId::SystemLog), nullptr));
        auto* w = qobject_cast<SystemLogWindow*>(c.tabs.value(0));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("系统日志"));
        ReportList* list = w->logList;
        // The default range shows only today's three rows.
        QCOMPARE(list->rowCount(), 3);
        // Rows are ordered newest first, so SK-4 at 10:00 comes first.
        QCOMPARE(list->text(0, 2), QStringLiteral("SK-4"));   // newest first
        QCOMPARE(list->CurrentRow, 1);
        // The keyword contains a quote. Pressing Return searches with it and finds exactly that
        // row.
        w->keywordEdit->setText(QStringLiteral("O'Brien"));
        QTest::keyClick(w->keywordEdit, Qt::Key_Return);
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->text(0, 3), QStringLiteral("O'Brien"));
        // The range list drops the keyword.
        w->rangeBox->setCurrentIndex(2);
        emit w->rangeBox->activated(2);
        QCOMPARE(list->rowCount(), 4);
        // Two ticked rows go, after the question.
        list->setChecked(0, true);
        list->setChecked(3, true);
        ui.answers = {MsgYes};
        // The scripted Yes answers the delete question.
        w->onDeleteClicked();
        QCOMPARE(ui.lastText(), QStringLiteral("是否确定删除？"));
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(db.scalar(QStringLiteral("select group_concat(logid) from (select logid from xt_log order by logid)")).toString(),
                 QStringLiteral("2,3"));
        // The total shown is recounted from the remaining rows.
        QCOMPARE(list->totalText(), QStringLiteral("总记录：2"));   // the count follows the rows
    }

    void backupDialogOpensInTheProgramFolder()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        // A fixed clock makes the suggested file name dated 2026-12-13.
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        // A current directory elsewhere must not decide where the dialog opens.
        const QString before = QDir::currentPath();
        QTemporaryDir elsewhere;
        // Runs the command from a temporary current directory, to show that the path it suggests
        // does not depend on it.
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        // No file answer is scripted, so the file dialog comes back cancelled.
        BackupDatabaseCommand(nullptr);   // cancelled
        // The directory and clock are put back before the checks, so a failing check cannot leave
        // them changed.
        QDir::setCurrent(before);
        Clock::setFixed(QDateTime());
        // The suggested file sits in AppPath and is named with the date followed by _data.bak.
        QCOMPARE(ui.fileDialogPaths, QStringList{AppPath + QStringLiteral("/2026-12-13_data.bak")});
        QVERIFY(ui.messages.isEmpty());
    }

    void maintenanceStopsTheSender()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        const QString bak = t.dir() + QStringLiteral("/copy.bak");
        // Scripts the backup target inside the test's own directory.
        ui.fileAnswers = {bak};
        BackupDatabaseCommand(nullptr);
        QCOMPARE(ui.lastText(), QStringLiteral("备份成功！"));
        // Each backup, compact and successful repair stops the sender once and starts it again
        // once.
        QCOMPARE(c.stops, 1);
        QCOMPARE(c.starts, 1);

        CompactDatabaseCommand(nullptr);
        QCOMPARE(ui.lastText(), QStringLiteral("压缩成功！"));
        QCOMPARE(c.stops, 2);
        QCOMPARE(c.starts, 2);

        ui.answers = {MsgOk};
        RepairDatabaseCommand(nullptr);
        QCOMPARE(ui.lastText(), QStringLiteral("修复成功！"));
        QCOMPARE(c.stops, 3);
        QCOMPARE(c.starts, 3);

        ui.answers = {MsgCancel};
        // A cancelled repair never stops the sender.
        RepairDatabaseCommand(nullptr);
        QCOMPARE(c.stops, 3);

        ui.answers = {MsgOk};
        ClearDatabaseCommand(nullptr);
        QCOMPARE(ui.lastText(), QStringLiteral("清空数据成功！"));
        // Clearing data does not end the program.
        QCOMPARE(c.quits, 0);
    }

    void restoreEndsTheProgram()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        const QString bak = t.dir() + QStringLiteral("/copy.bak");
        // Makes a real backup directly, to be restored further down.
        QVERIFY(BackupDatabase(t.db(), bak).ok);
        // A file that is no backup changes nothing and the program goes on.
        const QString text = t.dir() + QStringLiteral("/notes.bak");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database");
        f.close();
        ui.answers = {MsgOk};
        ui.fileAnswers = {text};
        // The failed restore starts the sender again after stopping it, and does not quit.
        RestoreDatabaseCommand(nullptr);
        QVERIFY(ui.lastText().startsWith(QStringLiteral("恢复失败！")));
        QCOMPARE(c.quits, 0);
        QCOMPARE(c.stops, 1);
        QCOMPARE(c.starts, 1);

        ui.answers = {MsgOk};
        ui.fileAnswers = {bak};
        // A good restore stops the sender and asks to quit without starting the sender again, so
        // stops rise to 2 while starts stay at 1.
        RestoreDatabaseCommand(nullptr);
        QCOMPARE(ui.lastText(), QStringLiteral("恢复成功！系统将退出，请重新打开系统！"));
        QCOMPARE(c.quits, 1);
        QCOMPARE(c.stops, 2);
        QCOMPARE(c.starts, 1);   // the sender stays stopped: the program ends
    }

    // 恢复数据 of a chosen backup that is a link leading to no file - its
    // file gone, or a loop of links - says why, and the data stays as it was.
    void restoreOfALinkToNoFileSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("its file gone") << QStringLiteral("gone") << QStringLiteral("是一个链接，它指向的文件不存在。");
        QTest::newRow("a loop of links") << QStringLiteral("loop") << QStringLiteral("是一个循环指向的链接，找不到它指向的文件。");
    }
    void restoreOfALinkToNoFileSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        const QString chosen = t.dir() + QStringLiteral("/chosen.bak");
        if (kind == QLatin1String("gone")) {
            // The link points into a usb folder that does not exist, so it leads to no file.
            QVERIFY(QFile::link(t.dir() + QStringLiteral("/usb/2019-04-30_data.bak"), chosen));
        } else {
            // The two links point at each other, forming a loop.
            QVERIFY(QFile::link(t.dir() + QStringLiteral("/other.bak"), chosen));
            QVERIFY(QFile::link(chosen, t.dir() + QStringLiteral("/other.bak")));
        }
        // Rows are counted before the restore to show that the data is left unchanged.
        const int rows = t.db().scalar(QStringLiteral("select count(*) from aa_staff")).toInt();
        ui.answers = {MsgOk};
        ui.fileAnswers = {chosen};
        RestoreDatabaseCommand(nullptr);
        // The message shows the chosen path with native separators, followed by the reason that
        // fits the kind of link.
        QCOMPARE(ui.lastText(), QStringLiteral("恢复失败！所选文件不是有效的数据备份，现有数据没有任何改动。\n所选文件“%1”")
                                    .arg(QDir::toNativeSeparators(chosen))
                                    + reason);
        QCOMPARE(c.quits, 0);
        QVERIFY(t.db().isOpen());
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from aa_staff")).toInt(), rows);
        // Nothing chosen at all is still no error.
        ui.clear();
        ui.answers = {MsgOk};
        // A path that does not exist at all is treated as nothing chosen: only the confirmation is
        // shown.
        ui.fileAnswers = {t.dir() + QStringLiteral("/no-such.bak")};
        RestoreDatabaseCommand(nullptr);
        QCOMPARE(ui.messages.size(), 1);   // the confirmation alone
    }

    // The confirmations of restoring, clearing and repairing: "提示", OK and Cancel, no icon.
    void maintenanceConfirmationsHaveNoIcon()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        // One Cancel is scripted for each command. Each command asks once and stops there.
        ui.answers = {MsgCancel, MsgCancel, MsgCancel};
        RestoreDatabaseCommand(nullptr);
        ClearDatabaseCommand(nullptr);
        RepairDatabaseCommand(nullptr);
        QCOMPARE(ui.messages.size(), 3);
        // Every confirmation uses the 提示 caption, OK and Cancel buttons, and no icon.
        for (const RecordedMessage& m : ui.messages) {
            QCOMPARE(m.caption, QStringLiteral("提示"));
            QCOMPARE(m.buttons, int(MsgOk | MsgCancel));
            QVERIFY2(m.icon == MsgIcon::None, qPrintable(m.text));
        }
    }
};

// QTEST_MAIN builds the QApplication that the widgets need and runs each private slot, with init
// and cleanup around each one. The moc include is needed because the Q_OBJECT class lives in this
// .cpp file.
QTEST_MAIN(TstSystemTools)
#include "tst_systemtools.moc"
