// The batch runner over a report list: which rows, in which order, failure
// lines, and actions that remove their own row.
#include "core/startup.h"
#include "core/database.h"
#include "core/ui/batchrunner.h"
#include "core/ui/reportlist.h"

#include <QtTest>

#include <csignal>

#include <stdexcept>

namespace {
// Five rows "R1".."R5", code hidden value 0 "C1".."C5".
void fillFive(ReportList& list)
{
    // Every row gets visible text R<i> in its one column and hidden value C<i>, which is what the
    // failure lines quote.
    list.setColumns({{QStringLiteral("名称"), 80}});
    ListRows rows;
    for (int i = 1; i <= 5; ++i)
        rows.append({QStringLiteral("R%1").arg(i), QStringLiteral("C%1").arg(i)});
    list.fill(std::move(rows));
}
}   // namespace

class TstBatchRunner : public QObject {
    Q_OBJECT
private slots:
    void rowsOrderAndFailures_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("lastFirst");
        QTest::addColumn<bool>("removeEach");
        QTest::addColumn<QStringList>("failing");   // names whose action fails
        QTest::addColumn<QStringList>("visited");   // names in the order the action saw them
        QTest::addColumn<QString>("failureText");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("selectedAfter");   // the row selected when the run ended; empty none
        const QStringList all{"R1", "R2", "R3", "R4", "R5"};
        // The ticked list is given out of order, yet the visiting order must follow row order and
        // not the order of ticking.
        QTest::newRow("ticked, first to last") << QList<int>{3, 1} << 0 << false << false << QStringList{}
                                               << QStringList{"R2", "R4"} << QString() << all << "R1";
        QTest::newRow("ticked, last to first") << QList<int>{0, 2, 4} << 0 << true << false << QStringList{}
                                               << QStringList{"R5", "R3", "R1"} << QString() << all << "R1";
        QTest::newRow("none ticked: the selected row") << QList<int>{} << 2 << false << false << QStringList{}
                                                       << QStringList{"R3"} << QString() << all << "R3";
        QTest::newRow("none ticked, none selected") << QList<int>{} << -1 << false << false << QStringList{}
                                                    << QStringList{} << QString() << all << "";
        // When each action removes its row, first-to-last still reaches R4, so the runner follows
        // the rows as they shift up. The selection ends on the row after the last one removed.
        QTest::newRow("deleting first to last follows the rows")
            << QList<int>{0, 1, 3} << 0 << false << true << QStringList{} << QStringList{"R1", "R2", "R4"} << QString()
            << QStringList{"R3", "R5"} << "R5";   // the next after the last removed
        // Last to first removes the higher rows first, so the lower indexes stay put. The
        // selection ends on R3, which now sits where R1, the last row removed, was.
        QTest::newRow("deleting last to first") << QList<int>{0, 1, 3} << 0 << true << true << QStringList{}
                                                << QStringList{"R4", "R2", "R1"} << QString() << QStringList{"R3", "R5"}
                                                << "R3";
        // A failing row is kept and adds one line: its hidden code, the suffix, then CRLF. The
        // walk goes on to R3, and the selection ends on the row after R3, the last row removed.
        QTest::newRow("failures are lines, the walk goes on")
            << QList<int>{0, 1, 2} << 0 << false << true << QStringList{"R2"} << QStringList{"R1", "R2", "R3"}
            << QStringLiteral("C2：删除失败！\r\n") << QStringList{"R2", "R4", "R5"} << "R4";
        // A thrown exception counts as a failure and gives the same kind of line, and the
        // remaining ticked rows are still visited.
        QTest::newRow("a throwing action is a failure")
            << QList<int>{1, 4} << 0 << false << false << QStringList{"R2", "R5"} << QStringList{"R2", "R5"}
            << QStringLiteral("C2：删除失败！\r\nC5：删除失败！\r\n") << all << "R1";
    }
    void rowsOrderAndFailures()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(int, selected);
        QFETCH(bool, lastFirst);
        QFETCH(bool, removeEach);
        QFETCH(QStringList, failing);
        QFETCH(QStringList, visited);
        QFETCH(QString, failureText);
        QFETCH(QStringList, remaining);
        QFETCH(QString, selectedAfter);
        ReportList list(ReportList::CheckBoxes);
        fillFive(list);
        for (int r : ticked)
            list.setChecked(r, true);
        // A negative value clears the selection, so the runner finds neither ticks nor a selected
        // row and visits nothing.
        if (selected >= 0)
            list.selectRow(selected);
        else
            list.selectionModel()->clearSelection();
        QStringList seen;
        const BatchResult r = BatchRunner::run(
            &list, lastFirst ? BatchRunner::LastToFirst : BatchRunner::FirstToLast,
            [&](int row) {
                // The name is read through the index the runner passes, so the visited names show
                // that the index is still right after earlier removals.
                const QString name = list.text(row, 0);
                seen << name;
                if (failing.contains(name)) {
                    if (!removeEach)
                        throw std::runtime_error("refused");
                    return false;
                }
                if (removeEach)
                    list.removeRow(row);
                return true;
            },
            [&](int row) { return list.hiddenText(row, 0); }, QStringLiteral("：删除失败！"));
        // handled counts every visit, failed ones included, while failed counts only the failures.
        QCOMPARE(seen, visited);
        QCOMPARE(r.handled, int(visited.size()));
        QCOMPARE(r.failed, int(failing.size()));
        QCOMPARE(r.failureText, failureText);
        QStringList left;
        for (int i = 0; i < list.rowCount(); ++i)
            left << list.text(i, 0);
        QCOMPARE(left, remaining);
        const int now = list.selectedRow();
        QCOMPARE(now >= 0 ? list.text(now, 0) : QString(), selectedAfter);
        // CurrentRow must be one more than the selected index.
        if (now >= 0)
            QCOMPARE(list.CurrentRow, now + 1);
    }

    // A row whose action fails says why, where the clerk can act on it: a
    // refused text, the database busy; SQLite's own words stay in the log.
    void failureLinesSayWhy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("refused text") << 0 << "C3：修改失败！班级第2个字符是看不见的零宽空格（U+200B），请删除后再保存！\r\n";
        QTest::newRow("database busy") << 1 << "C3：修改失败！数据库正被其他程序占用，等待超时，请稍后再试。\r\n";
        QTest::newRow("SQLite's own text") << 2 << "C3：修改失败！\r\n";
    }
    void failureLinesSayWhy()
    {
        QFETCH(int, kind);
        QFETCH(QString, line);
        ReportList list(ReportList::CheckBoxes);
        fillFive(list);
        list.setChecked(2, true);
        const BatchResult r = BatchRunner::run(
            &list, BatchRunner::FirstToLast,
            [&](int) -> bool {
                // A Refusal puts its own text after the suffix. A DbError with "database is
                // locked" and its code gives the busy wording, and any other DbError gives the
                // suffix alone.
                if (kind == 0)
                    throw DbError::Refusal(QStringLiteral("班级第2个字符是看不见的零宽空格（U+200B），请删除后再保存！"));
                throw DbError(kind == 1 ? QStringLiteral("database is locked") : QStringLiteral("no such table: aa_company"),
                              QStringLiteral("update aa_company set stuclass_name=?"), kind == 1 ? 5 : 1);
            },
            [&](int row) { return list.hiddenText(row, 0); }, QStringLiteral("：修改失败！"));
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.failureText, line);
    }

    // A stop request (SIGTERM) during the run ends it before the next row:
    // the rows done stay done, the rest are not touched.
    void stopEndsTheRunBetweenRows()
    {
        // An empty callback is enough here, because the signal only has to set the request that
        // TerminationRequested reports.
        WatchTerminationSignals([] {});
        ReportList list(ReportList::CheckBoxes);
        fillFive(list);
        for (int r = 0; r < 5; ++r)
            list.setChecked(r, true);
        QStringList seen;
        const BatchResult r = BatchRunner::run(
            &list, BatchRunner::FirstToLast,
            [&](int row) {
                seen << list.text(row, 0);
                if (seen.size() == 2)
                    ::raise(SIGTERM);   // handled at once, on this thread
                return true;
            },
            {}, QStringLiteral("：删除失败！"));
        const bool stopped = TerminationRequested();
        // The request is cleared before the checks, since a failing QVERIFY returns at once and
        // would leave it set for later cases.
        ClearTerminationRequest();
        QVERIFY(stopped);
        // The row that raised the signal still completes and is counted, and no row from R3 on is
        // visited.
        QCOMPARE(seen, (QStringList{"R1", "R2"}));
        QCOMPARE(r.handled, 2);
        QCOMPARE(r.failed, 0);
    }
};

QTEST_MAIN(TstBatchRunner)
#include "tst_batchrunner.moc"
