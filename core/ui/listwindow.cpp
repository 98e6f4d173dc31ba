/*
 * Builds the pieces every list window shares. SetUpListWindow names and sizes the window and
 * returns a vertical layout with no margins or spacing. NewListView, NewListStatusBar and
 * AddSideAndList create the named list and its status bar and place them, with an optional side
 * widget, into that layout, so SetUpListWindow has to come first. NewListPopup builds the
 * right-click menu with the F5 refresh action and the list's check commands. OnEscape binds Escape
 * to a window action, after installing an application-wide filter once so that an open popup keeps
 * Escape for itself.
 */
#include "core/ui/listwindow.h"

#include "core/globals.h"
#include "core/ui/smallui.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

QVBoxLayout* SetUpListWindow(QWidget* window, const char* objectName, const QString& title, int minWidth,
                             int minHeight)
{
    window->setObjectName(QString::fromLatin1(objectName));
    window->setWindowTitle(title);
    window->setMinimumSize(minWidth, minHeight);
    // The main client size wins unless the minimum is larger: with a main client width of 800 and
    // minWidth 900, the window opens 900 wide.
    window->resize(std::max(MainClientWidth, minWidth), std::max(MainClientHeight, minHeight));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

ReportList* NewListView(QWidget* parent, ReportList::Options options)
{
    auto* list = new ReportList(options, parent);
    list->setObjectName(QStringLiteral("ListView1"));
    list->setToolTip(QStringLiteral("单击右键操作"));
    return list;
}

QStatusBar* NewListStatusBar(QWidget* owner, ReportList* list, int panels)
{
    auto* bar = new QStatusBar(owner);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    list->attachStatusBar(bar, panels);
    return bar;
}

QStatusBar* AddSideAndList(QWidget* owner, QVBoxLayout* layout, QWidget* side, ReportList* list, int panels)
{
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(side);
    // Stretch 1 gives the list every pixel the side widget does not claim, and the stretch on body
    // below keeps the status bar at its own height.
    body->addWidget(list, 1);
    layout->addLayout(body, 1);
    QStatusBar* bar = NewListStatusBar(owner, list, panels);
    layout->addWidget(bar);
    return bar;
}

QAction* AddRefreshAction(QWidget* owner, QMenu* menu, const char* name)
{
    QAction* a = NamedAction(menu, name, QStringLiteral("刷新"));
    a->setShortcut(QKeySequence(Qt::Key_F5));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action is added to the owner as well as to the menu, so the WidgetWithChildrenShortcut
    // context lets F5 fire wherever the focus is in the window, not only while the menu is open.
    owner->addAction(a);
    return a;
}

QMenu* NewListPopup(QWidget* owner, ReportList* list, const char* menuName, const char* refreshName, QAction** refresh,
                    const QStringList& checkNames, const QList<QAction**>& checks)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(menuName));
    QAction* r = AddRefreshAction(owner, menu, refreshName);
    if (refresh)
        *refresh = r;
    if (!checkNames.isEmpty()) {
        const QList<QAction*> added = list->addCheckActions(menu, checkNames);
        // Pointers are paired with the added actions by position and the loop stops at the shorter
        // list, so any extra pointers in checks are left untouched.
        for (int i = 0; i < checks.size() && i < added.size(); ++i)
            *checks.at(i) = added.at(i);
    }
    SetContextMenu(list, menu);
    return menu;
}

namespace {

// While a drop-down list, calendar or menu is open, Escape is that popup's:
// the key is claimed for it before any shortcut is tried, so that the
// window's Escape does not fire and close the whole window. (A drop-down
// list closes already when the key is announced, so that the window's
// shortcut could not even see it open.)
class PopupTakesEscape : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Accepting ShortcutOverride sends the key to the focused popup as a normal key press
        // instead of letting it trigger a shortcut; this happens only while some popup is active.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
            && QApplication::activePopupWidget())
            event->accept();
        // The event is not consumed here: the base result lets it carry on.
        return QObject::eventFilter(watched, event);
    }
};

void letPopupsTakeEscape()
{
    // The filter is created once per application; the QPointer goes null if the filter dies with
    // qApp, so a later call installs a new one. With no qApp, nothing is installed.
    static QPointer<PopupTakesEscape> filter;
    if (!filter && qApp) {
        filter = new PopupTakesEscape(qApp);
        qApp->installEventFilter(filter);
    }
}

}   // namespace

void OnEscape(QWidget* window, std::function<void()> action)
{
    letPopupsTakeEscape();
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Using window as the context object drops the connection when the window is destroyed.
    QObject::connect(esc, &QShortcut::activated, window, std::move(action));
}
