#pragma once
// The shared popups, created once at start-up after the main window and used
// through their global instances (null before start-up, e.g. in tests):
//  * AppWaitPopup: the wait popup while a list loads or a long command runs;
//  * AppProgressPopup: the progress popup of batch operations and the export;
//  * AppImageLists: never shown, holds the shared image lists.
#include <QDialog>
#include <QList>
#include <QIcon>
#include <QObject>

class QLabel;
class QProgressBar;

class HintPopup : public QDialog {
    Q_OBJECT
public:
    explicit HintPopup(QWidget* parent = nullptr);
    QLabel* textLabel = nullptr;    // StaticText1
    static QString defaultText();   // "正在加载数据，请稍候......"
    // The text on one line: the label (and the popup, when it must) as wide as the text.
    void setText(const QString& text);
    // Shows the popup and paints it at once (the work that follows blocks the event loop).
    void showNow();
    static constexpr int kLabelWidth = 236;   // the label's designed width
};

class ProgressPopup : public QDialog {
    Q_OBJECT
public:
    explicit ProgressPopup(QWidget* parent = nullptr);
    QLabel* textLabel = nullptr;           // StaticText1
    QProgressBar* progressBar = nullptr;   // ProgressBar1
    static QString defaultText();          // "正在处理数据，请稍候......"
    // The text on one line, sized as HintPopup::setText sizes it.
    void setText(const QString& text);
    void showNow();
    void start(int rows);   // bar from 0 to rows
    void step();            // one row done (repaints now and then)
    void finish();          // hide, bar back to 0
    static constexpr int kLabelWidth = 236;

private:
    void fitText();
};

class SharedImageLists : public QObject {
    Q_OBJECT
public:
    explicit SharedImageLists(QObject* parent = nullptr);
    QList<QIcon> ImgTree;             // 16x16: 0 a tree node, 1 the selected node
    QList<QIcon> ImgBasicGrid_20;     // empty; lists take 20-pixel rows from it
    QList<QIcon> ReceiptStateIcons;   // 20x20: the receipt states of the receipt query
    static constexpr int GridRowHeight = 20;
};

inline HintPopup* AppWaitPopup = nullptr;             // design name Form_XT_MyHint
inline ProgressPopup* AppProgressPopup = nullptr;     // design name Form_Importprocess
inline SharedImageLists* AppImageLists = nullptr;     // design name Form_XT_ShareControl

// Creates the three shared instances (start-up, after the main window).
void CreateSharedPopups();
void DestroySharedPopups();
