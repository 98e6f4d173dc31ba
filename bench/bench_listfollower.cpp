// A student edit (the phone of one student, in a transaction of its own, as
// a batch command or the student dialog stores it) with 100,000 students,
// against the same edit while 学员目录 lists them all and follows the
// announcement: reading the student again through the list's query,
// rewriting the row and keeping it at its place in the list's order.
//
//     BM_StudentEdit/0   no list open
//     BM_StudentEdit/1   学员目录 open on every student, in the query's order
//     BM_StudentEdit/2   the same list sorted by a click on 姓名
//     BM_StudentEdit/3   the list filtered to one class (the edit of a student listed)
//
// The ratio asked of a list following the stores is /1 over /0.
#include "bench/support/benchprogram.h"
#include "core/database.h"
#include "core/ui/reportlist.h"
#include "masterdata/students.h"
#include "masterdata/ui/studentlistwindow.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kStudents = 100000;

void BM_StudentEdit(benchmark::State& state)
{
    const int shape = int(state.range(0));
    std::unique_ptr<StudentListWindow> window;
    QList<int> keys;
    if (shape > 0) {
        window = std::make_unique<StudentListWindow>();
        window->resize(1200, 700);
        window->show();
        QApplication::processEvents();
        if (shape == 2)
            window->list->columnClicked(Students::CellName);
        if (shape == 3) {
            window->Condition = Students::TreeCondition(g_db->db(), false, g_db->db().scalar(QStringLiteral("select stuclass_name from aa_company "
                                                                                          "where stuclass_name<>'' limit 1")).toString());
            window->RefreshList();
        }
        QApplication::processEvents();
        for (int row = 0; row < window->list->rowCount(); ++row)
            keys << window->list->hiddenInt(row, Students::CellStudentId - Students::kVisibleColumns);
    } else {
        Rows q = g_db->db().select(QStringLiteral("select companyid from aa_company"));
        while (q.next())
            keys << q.value(0).toInt();
    }
    if (keys.isEmpty()) {
        state.SkipWithError("no students");
        return;
    }
    qint64 step = 0;
    for (auto _ : state) {
        // Students spread over the list, each phone a new one.
        const int key = keys.at(int((step * 7919) % keys.size()));
        StudentChanges set;
        set.value(StudentColumn::Phone, QStringLiteral("139%1").arg(step++, 8, 10, QLatin1Char('0')));
        Students::UpdateOne(g_db->db(), key, set);
        QApplication::processEvents();   // the list's repaint, when one is open
    }
    state.counters["rows"] = window ? double(window->list->rowCount()) : 0.0;
    state.SetLabel(shape == 0 ? "no list" : shape == 1 ? "学员目录, every student" : shape == 2 ? "学员目录 sorted by 姓名" : "学员目录, one class");
}
BENCHMARK(BM_StudentEdit)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The follower's read of one student through the list's query (every
// student), by itself.
void BM_ReadListedRow(benchmark::State& state)
{
    QList<int> keys;
    Rows q = g_db->db().select(QStringLiteral("select companyid from aa_company"));
    while (q.next())
        keys << q.value(0).toInt();
    const SqlCondition all = Students::AllStudents();
    qint64 step = 0;
    QStringList cells;
    for (auto _ : state) {
        const int key = keys.at(int((step++ * 7919) % keys.size()));
        benchmark::DoNotOptimize(Students::ReadListedRow(g_db->db(), all, key, &cells));
    }
}
BENCHMARK(BM_ReadListedRow)->Unit(benchmark::kMicrosecond);

}   // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openDatabase(kStudents, 60, 1000, 1))
        return 1;
    return program.run();
}
