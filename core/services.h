#pragma once
// Seams to the outside world. Every message box, input box, file dialog and
// every opening of a file or web address goes through the one UiServices
// object, so that offscreen tests can answer and observe them. This base
// object has no windows (a message is logged and answered as if closed, a
// dialog as cancelled); core/ui installs the default with real Qt dialogs
// (DialogUiServices) when it registers; tests install their own with SetUiServices().
// (The clock is Clock in core/clock.h; printing, preview and the designer have
// their seam in report/.)
#include <QString>
#include <QStringList>

class QWidget;

enum class MsgIcon { Information, Question, Warning, Critical, None };
enum MsgButton { MsgOk = 0x1, MsgCancel = 0x2, MsgYes = 0x4, MsgNo = 0x8 };

class UiServices {
public:
    virtual ~UiServices() = default;
    // Shows a message box; returns the MsgButton pressed (Esc gives Cancel, else No, else Ok).
    virtual int message(QWidget* parent, MsgIcon icon, const QString& caption, const QString& text,
                        int buttons, int defaultButton);
    // Asks for one line of text; false when cancelled.
    virtual bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString* value);
    // File dialogs; an empty result means cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // Opens a file with its program, or a web address in the browser; false
    // when no program took it.
    virtual bool openExternal(const QString& fileOrUrl);

    // How long openExternal waits for the opener to tell whether a program
    // took the file; an opener still running then holds the program it
    // started, which counts as opened. Tests set their own.
    int openerWaitMs = 4000;
};

UiServices& Ui();
// Installs a replacement (tests); nullptr restores the default. Not owned.
void SetUiServices(UiServices* services);
// Replaces the default (core/ui at registration); nullptr restores the base object. Not owned.
void SetDefaultUiServices(UiServices* services);

// The program's message conventions.
void MsgInfo(QWidget* parent, const QString& text);                 // "提示", information, OK
void MsgWarn(QWidget* parent, const QString& text);                 // "提示", warning, OK
void MsgError(QWidget* parent, const QString& text);                // "错误", critical, OK
bool MsgAsk(QWidget* parent, const QString& text);                  // "询问", question, Yes/No -> true on Yes
int MsgAskYesNoCancel(QWidget* parent, const QString& text);        // "询问", Yes/No/Cancel -> MsgButton
bool MsgConfirm(QWidget* parent, const QString& text);              // "提示", no icon, OK/Cancel -> true on OK
