// The program's entry point: rights on its files, formats, single instance,
// database, login, the first-run company prompt, the main window and the
// shared popups.
#include "app/programfolder.h"
#include "app/registration.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/ui/handovers.h"
#include "core/ui/logindialog.h"
#include "core/ui/mainwindow.h"
#include "core/ui/popups.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "core/operator.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLocale>
#include <QLockFile>
#include <QScreen>
#include <memory>

namespace {
void setFonts()
{
    const QString cjk = QStringLiteral("Noto Sans CJK SC");
    // The Windows font names that layouts and templates use.
    QFont::insertSubstitution(QStringLiteral("宋体"), cjk);
    QFont::insertSubstitution(QStringLiteral("楷体"), QStringLiteral("Noto Serif CJK SC"));
    QFont::insertSubstitution(QStringLiteral("楷体"), cjk);
    QFont::insertSubstitution(QStringLiteral("Tahoma"), cjk);
    QFont f(cjk, 9);
    QApplication::setFont(f);
}

void showStartupError(const QString& text)
{
    Ui().message(nullptr, MsgIcon::Critical, QString::fromUtf8(kAppTitle), text, MsgOk, MsgOk);
}

// The program's settings that do not depend on its data: fonts, Qt's texts,
// the program folder and the database's path, the application name.
void setUpApplication(QApplication& app)
{
    setFonts();
    // Qt's own texts (dialog buttons and the like) in Chinese, where installed.
    InstallQtChineseTexts(&app);

    BuildNumber = 2019043001;
    LoginOwnerIsMainForm = false;

    AppPath = QCoreApplication::applicationDirPath();
    ConnectionString = AppPath + QLatin1Char('/') + QString::fromUtf8(kDatabaseFileName);

    const QString title = QString::fromUtf8(kAppTitle);
    // The name only: a display name would be appended to every window caption.
    QApplication::setApplicationName(title);
}

// False, the operator told, when the database cannot be opened.
bool openDatabaseOrTell()
{
    try {
        OpenDatabase();
    } catch (const DbError& e) {
        LogCaughtError(e);
        showStartupError(e.message());
        return false;
    } catch (const std::exception& e) {
        LogCaughtError(e);
        showStartupError(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// The login, then on a first run the company prompt. False when the program
// is to end here: the login was left, or termination was asked meanwhile.
bool logInAndAskForCompany()
{
    if (!LoginDialog::Run(LoginMode::StartUp, nullptr))
        return false;

    // First run: an administrator on a database that still carries the
    // delivered company name is asked for the company information. The
    // prompt has no owner, as no main window exists yet.
    if (NeedsCompanyPrompt(*AppDb, CurrentOperator().type) && HasWindow(WindowId::CompanyInfoFirstRun))
        OpenWindow(WindowId::CompanyInfoFirstRun, nullptr);
    CompanyName = LoadCompanyName(*AppDb);
    // Told to terminate during the login or the first-run prompt: nothing is open yet.
    return !TerminationRequested();
}

// The main window over the whole screen until the event loop ends; answers its end code.
int runMainWindow(QApplication& app)
{
    auto mainWindow = std::make_unique<MainWindow>();
    CreateSharedPopups();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        mainWindow->setGeometry(screen->availableGeometry());
    mainWindow->showMaximized();
    const int rc = app.exec();
    StopSmsSender();
    mainWindow.reset();
    DestroySharedPopups();
    return rc;
}
}

int main(int argc, char** argv)
{
    // The school's data is for the program's user alone: every file and
    // folder the program creates from here on (umask 077).
    RestrictNewFilesToOwner();
    // Dates are written "yyyy-mm-dd" and times "hh:mm:ss" everywhere through
    // core/clock.h; widgets and Qt's own dialogs take the Chinese locale.
    UseChineseLocale();
    QApplication app(argc, argv);
    setUpApplication(app);

    // Each ui library registers its windows and hand-overs (core/ui/handovers.h),
    // the message boxes among them, before the start says anything.
    RegisterAllWindows();

    // A second start in the same folder ends at once, without a word.
    const std::unique_ptr<QLockFile> instanceLock = ClaimProgramFolder(AppPath, ConnectionString);
    if (!instanceLock)
        return 0;

    EndOnTerminationSignals();

    if (!openDatabaseOrTell())
        return 1;

    int rc = 0;
    try {
        if (!logInAndAskForCompany()) {
            // A stop request ends the start-up as the exit sequence ends a
            // run: with the day's copy.
            if (TerminationRequested())
                EndStartUpOnTermination();
            AppDb->close();
            return 0;
        }
        rc = runMainWindow(app);
    } catch (const DbError& e) {
        LogCaughtError(e);
        showStartupError(e.message());
        rc = 1;
    } catch (const std::exception& e) {
        LogCaughtError(e);
        showStartupError(QString::fromUtf8(e.what()));
        rc = 1;
    }
    StopSmsSender();
    if (AppDb)
        AppDb->close();
    // What the event loop ended with (QCoreApplication::exit), 1 after a failure.
    return rc;
}
