/*
 * Checks that each blocking box DialogUiServices offers (a message, a question, a text input, an
 * open file, a save file and a folder choice) gives the keyboard back to the window that asked. A
 * timer looks every 20 ms for an active modal widget other than the test dialog and closes it, so
 * the blocking call can return. After that the dialog must be the active window again, with the
 * same line edit focused and receiving typed text.
 */
#include "core/ui/dialogservices.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

// The real message, input and file dialogs of the program.
class TstDialogServices : public QObject {
    Q_OBJECT
private slots:
    void windowActiveAgainAfterTheBox_data();
    void windowActiveAgainAfterTheBox();
};

using Show = std::function<void(DialogUiServices&, QWidget*)>;
// Registers the std::function type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(Show)

void TstDialogServices::windowActiveAgainAfterTheBox_data()
{
    QTest::addColumn<Show>("show");
    QTest::newRow("message") << Show([](DialogUiServices& s, QWidget* parent) {
        s.message(parent, MsgIcon::Information, QStringLiteral("提示"), QStringLiteral("姓名不能为空！"), MsgOk, 0);
    });
    QTest::newRow("question") << Show([](DialogUiServices& s, QWidget* parent) {
        s.message(parent, MsgIcon::Question, QStringLiteral("询问"), QStringLiteral("确定删除？"), MsgYes | MsgNo, MsgNo);
    });
    QTest::newRow("input") << Show([](DialogUiServices& s, QWidget* parent) {
        QString value;
        s.inputText(parent, QStringLiteral("新增"), QStringLiteral("名称："), &value);
    });
    QTest::newRow("open file") << Show([](DialogUiServices& s, QWidget* parent) {
        s.openFileName(parent, QStringLiteral("打开"), QDir::tempPath(), QStringLiteral("*.xlsx"));
    });
    QTest::newRow("save file") << Show([](DialogUiServices& s, QWidget* parent) {
        s.saveFileName(parent, QStringLiteral("保存"), QDir::tempPath(), QStringLiteral("*.xlsx"));
    });
    QTest::newRow("folder") << Show([](DialogUiServices& s, QWidget* parent) {
        s.existingDirectory(parent, QStringLiteral("选择"), QDir::tempPath());
    });
}

// A box leaves the window that asked active with its focus field as it was,
// so the keyboard (typing, Alt shortcuts) goes on there: the platform need not
// hand the activation back to the window under a closed box.
void TstDialogServices::windowActiveAgainAfterTheBox()
{
    QFETCH(Show, show);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    second->setFocus();
    QCOMPARE(QApplication::focusWidget(), second);

    bool closed = false;
    // closeBox re-arms itself with a single-shot timer until a box appears. It reaches itself
    // through the captured reference, so the variable must outlive the box.
    std::function<void()> closeBox = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box && box != &dialog) {
            box->close();
            closed = true;
            return;
        }
        QTimer::singleShot(20, &dialog, closeBox);
    };
    QTimer::singleShot(20, &dialog, closeBox);
    DialogUiServices services;
    // This call blocks in the box's own event loop, which is where the pending timers fire.
    show(services, second);
    // This shows that the call returned because the timer closed the box, not for some other
    // reason.
    QVERIFY(closed);

    // QTRY is used because the activation may come back only after some events are processed.
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QCOMPARE(QApplication::focusWidget(), second);
    // Typing "35" into whatever has the focus shows that keystrokes really land in the second line
    // edit.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("35"));
    QCOMPARE(second->text(), QStringLiteral("35"));
}

QTEST_MAIN(TstDialogServices)
#include "tst_dialogservices.moc"
