// The window under a closed dialog or box takes the keyboard again.
#include "core/ui/activationreturn.h"
#include "core/ui/dialogservices.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using Show = std::function<void(QWidget* parent)>;
// Registers std::function as a QTest column type, so each row carries the code that opens one kind
// of box over the given parent.
Q_DECLARE_METATYPE(Show)

class TstActivationReturn : public QObject {
    Q_OBJECT
private slots:
    // Called once before the first case, and every case relies on it.
    void initTestCase() { ReturnActivationAfterDialogs(); }
    void windowActiveAgainAfterTheBox_data();
    void windowActiveAgainAfterTheBox();
    void dialogUnderTheBoxActiveAgain();
};

namespace {
// A window with two fields, shown and active, the second focused.
struct FieldsWindow {
    QDialog window;
    // Both fields are children of window, so the QDialog deletes them along with itself.
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    explicit FieldsWindow(QWidget* parent = nullptr) : window(parent)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
    }
    bool show()
    {
        window.show();
        window.activateWindow();
        // show returns false instead of failing, so callers wrap it in QVERIFY. It waits until Qt
        // reports the window active, then checks that the focus really landed on the second field.
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }))
            return false;
        second->setFocus();
        return QApplication::focusWidget() == second;
    }
};

// Closes the next modal window other than `under` as soon as it is up.
void closeNextModal(QWidget* under, bool* closed)
{
    // Whatever is modal and is not under gets closed and flagged. Otherwise the check runs again
    // in 20 ms, with under as the timer's context, so polling stops if under is destroyed.
    QWidget* box = QApplication::activeModalWidget();
    if (box && box != under) {
        box->close();
        *closed = true;
        return;
    }
    QTimer::singleShot(20, under, [under, closed] { closeNextModal(under, closed); });
}
}   // namespace

void TstActivationReturn::windowActiveAgainAfterTheBox_data()
{
    QTest::addColumn<Show>("show");
    // Static, so the lambdas, which capture nothing, can still reach it after the data slot has
    // returned.
    static DialogUiServices s;
    QTest::newRow("message") << Show([](QWidget* parent) {
        s.message(parent, MsgIcon::Information, QStringLiteral("提示"), QStringLiteral("姓名不能为空！"), MsgOk, 0);
    });
    QTest::newRow("question") << Show([](QWidget* parent) {
        s.message(parent, MsgIcon::Question, QStringLiteral("询问"), QStringLiteral("确定删除？"), MsgYes | MsgNo, MsgNo);
    });
    QTest::newRow("input") << Show([](QWidget* parent) {
        QString value;
        s.inputText(parent, QStringLiteral("新增"), QStringLiteral("名称："), &value);
    });
    QTest::newRow("open file") << Show([](QWidget* parent) {
        s.openFileName(parent, QStringLiteral("打开"), QDir::tempPath(), QStringLiteral("*.xlsx"));
    });
    QTest::newRow("save file") << Show([](QWidget* parent) {
        s.saveFileName(parent, QStringLiteral("保存"), QDir::tempPath(), QStringLiteral("*.xlsx"));
    });
    QTest::newRow("folder") << Show([](QWidget* parent) {
        s.existingDirectory(parent, QStringLiteral("选择"), QDir::tempPath());
    });
    QTest::newRow("record dialog") << Show([](QWidget* parent) {
        QDialog dialog(parent);
        dialog.exec();
    });
    // A plain window made application-modal counts as a box too. It is waited for in its own event
    // loop, which polls every 10 ms and ends once close() has hidden the window.
    QTest::newRow("owned window") << Show([](QWidget* parent) {
        QWidget window(parent, Qt::Window);
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!window.isVisible())
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    });
}

// After the box the window that asked is active again with its focus field
// as it was, so typing goes on there.
void TstActivationReturn::windowActiveAgainAfterTheBox()
{
    QFETCH(Show, show);
    FieldsWindow w;
    QVERIFY(w.show());
    bool closed = false;
    // The closer is queued before show is called, because show blocks in the box's own event loop
    // until the box closes.
    QTimer::singleShot(20, &w.window, [&] { closeNextModal(&w.window, &closed); });
    show(w.second);
    QVERIFY(closed);
    QTRY_COMPARE(QApplication::activeWindow(), &w.window);
    // Focus must come back to the same field, and keys typed afterwards must land there.
    QCOMPARE(QApplication::focusWidget(), w.second);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("35"));
    QCOMPARE(w.second->text(), QStringLiteral("35"));
}

// A box over a dialog over a window: the dialog is active again, not the window.
void TstActivationReturn::dialogUnderTheBoxActiveAgain()
{
    FieldsWindow main;
    QVERIFY(main.show());
    FieldsWindow dialog(&main.window);
    dialog.window.setWindowModality(Qt::ApplicationModal);
    QVERIFY(dialog.show());
    bool closed = false;
    QTimer::singleShot(20, &dialog.window, [&] { closeNextModal(&dialog.window, &closed); });
    // The box has no parent, yet the modal dialog must be active again, not the main window under
    // it.
    DialogUiServices().message(nullptr, MsgIcon::Information, QStringLiteral("提示"), QStringLiteral("保存成功！"), MsgOk, 0);
    QVERIFY(closed);
    QTRY_COMPARE(QApplication::activeWindow(), &dialog.window);
    QCOMPARE(QApplication::focusWidget(), dialog.second);
}

QTEST_MAIN(TstActivationReturn)
#include "tst_activationreturn.moc"
