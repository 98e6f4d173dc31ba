// The period conditions of the list windows that offer one (单据查询,
// 系统日志, 短信查询): a month period is worked out when its query runs, so
// that a list refreshed after midnight on the month's last day shows the new
// month; a day period keeps the day it was chosen on. One table over every
// window and its periods, the clock moved through its seam; the data is the
// same before and after.
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/reportlist.h"
#include "receipts/ui/receiptquerywindow.h"
#include "sms/ui/smsmessagelistwindow.h"
#include "system/ui/systemlogwindow.h"
#include "tests/support/builders.h"
#include "tests/support/dbfiles.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"
#include "tests/support/ui/listprobe.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
enum class Window { ReceiptQuery, ReceiptKeyword, SystemLog, SystemLogKeyword, SmsList, SmsKeyword };

const QDateTime kChosenAt(QDate(2027, 1, 31), QTime(23, 0, 0));
const QDateTime kRefreshedAt(QDate(2027, 2, 1), QTime(0, 5, 0));

// One row dated at that moment in the table the window lists, its receipt number `code`.
void addRow(Window window, Database& db, int key, const QString& code, const QDateTime& at)
{
    switch (window) {
    case Window::ReceiptQuery:
    case Window::ReceiptKeyword:
        Receipt(key).code(code).date(at.date()).student(QStringLiteral("张三")).add(db);
        break;
    case Window::SystemLog:
    case Window::SystemLogKeyword:
        db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values(?,?,?,'【新增】单据',?,?,1)"),
                {key, CurrentOperator().name, StampText(at), code, key});
        break;
    case Window::SmsList:
    case Window::SmsKeyword:
        db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billcode,content,mobile,linkman)values"
                               "(?,?,?,0,0,?,'张三交费','13800000001','张母')"),
                {key, CurrentOperator().name, StampText(at), code});
        break;
    }
}

// A window open with a period chosen; refresh() runs its 刷新, the list is what it shows.
struct OpenWindow {
    std::unique_ptr<QWidget> widget;
    std::function<void()> refresh;
    ReportList* list = nullptr;
    int codeColumn = 0;
};

OpenWindow open(Window window, int period)
{
    OpenWindow o;
    const bool byKeyword = window == Window::ReceiptKeyword || window == Window::SystemLogKeyword || window == Window::SmsKeyword;
    switch (window) {
    case Window::ReceiptQuery:
    case Window::ReceiptKeyword: {
        auto* w = new ReceiptQueryWindow;
        w->rangeBox->setCurrentIndex(period);
        w->onRangeChanged();
        if (byKeyword) {
            w->fieldBox->setCurrentIndex(3);   // 按学员姓名查询
            w->keywordEdit->setText(QStringLiteral("张"));
            w->onQueryClicked();
        }
        o.refresh = [w] { w->refreshAction->trigger(); };
        o.list = w->receiptList;
        o.codeColumn = 0;
        o.widget.reset(w);
        break;
    }
    case Window::SystemLog:
    case Window::SystemLogKeyword: {
        auto* w = new SystemLogWindow;
        w->show();
        w->rangeBox->setCurrentIndex(period);
        w->onRangeChanged(period);
        if (byKeyword) {
            w->keywordEdit->setText(QStringLiteral("单据"));
            w->onQueryClicked();
        }
        o.refresh = [w] { w->onRefreshClicked(); };
        o.list = w->logList;
        o.codeColumn = 2;
        o.widget.reset(w);
        break;
    }
    case Window::SmsList:
    case Window::SmsKeyword: {
        auto* w = new SmsMessageListWindow;
        w->FormShow();
        w->periodBox->setCurrentIndex(period);
        w->onPeriodChosen();
        if (byKeyword) {
            w->keywordEdit->setText(QStringLiteral("张三"));
            w->onQueryClicked();
        }
        o.refresh = [w] { w->onRefreshClicked(); };
        o.list = w->list;
        o.codeColumn = 6;
        o.widget.reset(w);
        break;
    }
    }
    return o;
}
}  // namespace

class TstPeriodsAtQuery : public QObject {
    Q_OBJECT
private slots:
    void periodsAreWorkedOutWhenTheQueryRuns_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("period");            // 0 the day, 1 the month
        QTest::addColumn<QStringList>("chosen");    // listed when chosen
        QTest::addColumn<QStringList>("refreshed"); // listed after 刷新 past midnight
        const struct {
            const char* name;
            Window window;
        } windows[] = {{"单据查询", Window::ReceiptQuery},   {"单据查询 查询", Window::ReceiptKeyword},
                       {"系统日志", Window::SystemLog},      {"系统日志 查询", Window::SystemLogKeyword},
                       {"短信查询", Window::SmsList},        {"短信查询 查询", Window::SmsKeyword}};
        for (const auto& w : windows) {
            // The month: the January rows go, the new one of February 1st comes.
            QTest::addRow("%s, 本月", w.name) << int(w.window) << 1 << QStringList{"JAN31", "JAN05"} << QStringList{"FEB01"};
            // The day: still January 31st, the day it was chosen on.
            QTest::addRow("%s, 今日", w.name) << int(w.window) << 0 << QStringList{"JAN31"} << QStringList{"JAN31"};
        }
    }
    void periodsAreWorkedOutWhenTheQueryRuns()
    {
        QFETCH(int, window);
        QFETCH(int, period);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, refreshed);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        const Window kind = Window(window);
        addRow(kind, t.db(), 101, QStringLiteral("JAN05"), QDateTime(QDate(2027, 1, 5), QTime(9, 0, 0)));
        addRow(kind, t.db(), 102, QStringLiteral("JAN31"), QDateTime(QDate(2027, 1, 31), QTime(22, 0, 0)));
        Clock::setFixed(kChosenAt);
        OpenWindow o = open(kind, period);
        QStringList shown = column(o.list, o.codeColumn);
        std::sort(shown.begin(), shown.end());
        QStringList expected = chosen;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(shown, expected);

        Clock::setFixed(kRefreshedAt);
        addRow(kind, t.db(), 103, QStringLiteral("FEB01"), kRefreshedAt);
        const QStringList before = dumpRows(t.db());
        o.refresh();
        QCOMPARE(column(o.list, o.codeColumn), refreshed);
        QCOMPARE(dumpRows(t.db()), before);
        o.widget.reset();
        Clock::setFixed(QDateTime(QDate(2019, 4, 30), QTime(10, 0, 0)));
    }
};

QTEST_MAIN(TstPeriodsAtQuery)
#include "tst_periodsatquery.moc"
