#include "core/numbering.h"

#include "core/clock.h"
#include "core/database.h"

#include <QHash>
#include <QRegularExpression>
#include <atomic>

qint64 NumericTail(const QString& code, const QString& width)
{
    bool ok = false;
    const int w = width.trimmed().toInt(&ok);
    if (!ok || w < 1)
        return -1;
    if (code.size() < w)
        return 0;
    const QString last = code.right(w);
    int i = last.size();
    while (i > 0 && last.at(i - 1) >= QLatin1Char('0') && last.at(i - 1) <= QLatin1Char('9'))
        --i;
    if (i == last.size())
        return -1;
    const qint64 n = last.mid(i).toLongLong(&ok);
    return ok ? n : -1;
}

QString PadNumber(const QString& zeros, qint64 n)
{
    const QString digits = QString::number(n);
    const qsizetype keep = zeros.size() - digits.size();
    return (keep > 0 ? zeros.left(keep) : QString()) + digits;
}

namespace {

struct Rule {
    QString mark, codeType, sep, startNo, table;
    bool dateSep = false;
    bool restartPerPrefix = false;
};

Rule readRule(Database& db, int ruleId)
{
    Statement q(db, QStringLiteral("select billmark,codetype,separator,startno,tablename,dateseparator,notype "
                                   "from xt_billconfig where billconfigid=?"));
    q.bind(0, qint64(ruleId));
    if (!q.next())
        throw DbError(QStringLiteral("编号规则不存在（%1）").arg(ruleId));
    Rule r;
    r.mark = q.value(0).toString();
    r.codeType = q.value(1).toString();
    r.sep = q.value(2).toString();
    r.startNo = q.value(3).toString();
    r.table = q.value(4).toString().trimmed();
    r.dateSep = q.value(5).toInt() != 0;
    r.restartPerPrefix = q.value(6).toInt() != 0;
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(r.table).hasMatch())
        throw DbError(QStringLiteral("编号规则（%1）的表名无效：%2").arg(ruleId).arg(r.table));
    return r;
}

QString prefixOf(const Rule& r, const QDate& today)
{
    const QString yyyy = today.toString(QStringLiteral("yyyy"));
    const QString mm = today.toString(QStringLiteral("MM"));
    const QString dd = today.toString(QStringLiteral("dd"));
    const QString& M = r.mark;
    const QString& S = r.sep;
    const QString D = r.dateSep ? S : QString();
    if (r.codeType == QStringLiteral("年"))
        return M + S + yyyy + S;
    if (r.codeType == QStringLiteral("年月"))
        return M + S + yyyy + D + mm + S;
    if (r.codeType == QStringLiteral("月年"))
        return M + S + mm + D + yyyy + S;
    if (r.codeType == QStringLiteral("年月日"))
        return M + S + yyyy + D + mm + D + dd + S;
    if (r.codeType == QStringLiteral("月日年"))
        return M + S + mm + D + dd + D + yyyy + S;
    return M + S;
}

QString serialText(qint64 serial, int width)
{
    const QString digits = QString::number(serial);
    if (digits.size() > width)
        return digits;   // the code grows
    const QString padded = PadNumber(QStringLiteral("000000000000000"), serial);
    return width > 15 ? padded : padded.right(width);
}

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// One rule as drawing needs it: the SQL texts are fixed per rule, the prefix
// per day.
struct DrawPlan {
    Rule rule;
    int W = 0;
    QString Wtext;
    QString rangeSql, takenSql, walkSql;
    QByteArray tableName;
    QDate prefixDay;
    QString prefix, prefixEnd;
    // The last drawing past the width: its first candidate serial, and the
    // table's and the file's versions it read, so that a drawing with nothing
    // changed since needs only the walk (-1: none).
    qint64 againSerial = -1;
    quint64 againTableVersion = 0;
    unsigned againPager = 0;
};

// What a connection learnt past the highest code: every serial from `from`
// through `through` carries a code already. Dropped when this connection
// updated or deleted a row of the table, and found out of date when its last
// serial is free again (a rollback). It outlives other connections' commits:
// a code another connection took is found taken by the walk, and one it freed
// is at worst passed over, never handed out twice.
struct TakenRun {
    QString prefix, table;
    int W = 0;
    quint64 removals = 0;
    qint64 from = 0, through = -1;
};

// The rules of one connection, kept until a rule may have changed: a write
// of this connection to xt_billconfig, a commit of another connection (SQLite's
// data_version), or InvalidateNumberingRules(). Asking data_version costs a
// read of its own, so it is asked only when the pager has seen a commit at
// all since the last time. Each thread keeps its own, as each thread has its
// own connections.
struct PlanCache {
    quint64 serial = 0;
    quint64 tableVersion = 0;
    quint64 generation = 0;
    qint64 dataVersion = 0;
    unsigned pagerVersion = 0;
    QHash<int, DrawPlan> plans;
    QHash<int, TakenRun> runs;
};

std::atomic<quint64> g_generation{0};
thread_local QHash<const Database*, PlanCache> t_caches;

DrawPlan makePlan(Database& db, int ruleId)
{
    DrawPlan p;
    p.rule = readRule(db, ruleId);
    const Rule& r = p.rule;
    p.W = int(r.startNo.size());
    p.Wtext = QString::number(p.W);
    const QString C = r.table.left(3).compare(QStringLiteral("aa_"), Qt::CaseInsensitive) == 0 ? QStringLiteral("tablecode")
                                                                                              : QStringLiteral("billcode");
    const QString& T = r.table;
    // Whether the prefix is empty does not depend on the day: a date part is never empty.
    const bool noPrefix = prefixOf(r, QDate(2000, 1, 1)).isEmpty();
    if (noPrefix) {
        p.rangeSql = QStringLiteral("select %1 from %2 where %1 is not null order by %1 desc").arg(C, T);
    } else if (r.restartPerPrefix) {
        // Codes that begin with the prefix (letter case aside, as the column compares).
        p.rangeSql = QStringLiteral("select substr(%1,?) from %2 where %1>=? and %1<? order by %1 desc").arg(C, T);
    } else {
        // The last W characters of every code, whatever its prefix. W stands
        // in the text, not bound: only the literal expression matches the
        // table's index on it (ix_..._tailW), which spares a sort of every code.
        const QString tail = QStringLiteral("substr(%1,-%2)").arg(C).arg(qMax(p.W, 1));
        p.rangeSql = QStringLiteral("select %1 from %2 where %3 is not null order by %1 desc").arg(tail, T, C);
    }
    p.takenSql = QStringLiteral("select 1 from %1 where %2=? limit 1").arg(T, C);
    p.walkSql = QStringLiteral("select %2 from %1 where %2>=? and %2<? order by %2").arg(T, C);
    p.tableName = T.toUtf8();
    return p;
}

DrawPlan& planFor(Database& db, int ruleId)
{
    PlanCache& c = t_caches[&db];
    const quint64 serial = db.serial();
    const quint64 tableVersion = db.tableVersion("xt_billconfig");
    const quint64 generation = g_generation.load(std::memory_order_relaxed);
    if (c.serial != serial || c.tableVersion != tableVersion || c.generation != generation) {
        if (c.serial != serial)
            c.runs.clear();
        c.plans.clear();
        c.serial = serial;
        c.tableVersion = tableVersion;
        c.generation = generation;
        c.dataVersion = db.dataVersion();
        c.pagerVersion = db.pagerVersion();
    }
    auto it = c.plans.find(ruleId);
    if (it == c.plans.end())
        it = c.plans.insert(ruleId, makePlan(db, ruleId));
    DrawPlan& p = *it;
    const QDate today = Clock::today();
    if (today != p.prefixDay || p.prefixDay.isNull()) {
        p.prefixDay = today;
        p.againSerial = -1;
        p.prefix = prefixOf(p.rule, today);
        p.prefixEnd = p.prefix + QString::fromUcs4(U"\U0010FFFF");
    }
    return p;
}

// After a read: false (and the kept rules dropped) when another connection
// has committed since the rules were read, so that a rule may have changed.
bool plansStillCurrent(Database& db)
{
    PlanCache& c = t_caches[&db];
    const unsigned pager = db.pagerVersion();
    if (pager == c.pagerVersion)
        return true;
    c.pagerVersion = pager;
    const qint64 data = db.dataVersion();
    if (data == c.dataVersion)
        return true;   // only this connection's own commits
    c.dataVersion = data;
    c.plans.clear();
    return false;
}

// One drawing; with current given, it stops with *current false when the
// rules read may have been changed meanwhile by another connection.
QString drawCode(Database& db, int ruleId, bool* current);

}  // namespace

void InvalidateNumberingRules() { g_generation.fetch_add(1, std::memory_order_relaxed); }

QString TypedOrNextNumber(Database& db, const QString& typed, NumberingRule rule)
{
    const QString code = typed.trimmed();
    return code.isEmpty() ? NextNumber(db, rule) : code;
}

QString NextNumber(Database& db, NumberingRule rule)
{
    const int ruleId = int(rule);
    bool current = false;
    const QString code = drawCode(db, ruleId, &current);
    // Drawn by a rule another program may have changed: once more, read afresh.
    return current ? code : drawCode(db, ruleId, nullptr);
}

namespace {

TakenRun& takenRunFor(Database& db, int ruleId, const DrawPlan& p)
{
    TakenRun& r = t_caches[&db].runs[ruleId];
    const quint64 removals = db.tableRemovals(p.tableName.constData());
    if (r.prefix != p.prefix || r.table != p.rule.table || r.W != p.W || r.removals != removals) {
        r = TakenRun{};
        r.prefix = p.prefix;
        r.table = p.rule.table;
        r.W = p.W;
        r.removals = removals;
    }
    return r;
}

// How a code's tail sorts against a serial's text (digits only): code unit
// by code unit, a shorter text first.
int compareTail(QStringView tail, const QString& digits)
{
    const qsizetype n = qMin(tail.size(), digits.size());
    const QChar* a = tail.data();
    const QChar* b = digits.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
    return tail.size() == digits.size() ? 0 : (tail.size() < digits.size() ? -1 : 1);
}

// The first serial from `serial` on whose code no row carries, or `limit`
// when every serial before it is taken. The codes are read upwards from the
// serial's code in the column's order, one index range for each length of the
// serial's text (the text of 10000 sorts below that of 9999); rows in between
// (longer codes, codes with letters) are passed over.
qint64 walkToFree(Database& db, const DrawPlan& p, qint64 serial, qint64 limit = -1)
{
    const qsizetype skip = p.prefix.size();
    for (;;) {
        if (serial == limit)
            return limit;
        QString expected = serialText(serial, p.W);
        const qsizetype length = expected.size();
        Statement q(db, p.walkSql);
        q.bind(0, p.prefix + expected);
        q.bind(1, p.prefixEnd);
        bool longer = false;
        while (q.next()) {
            // Every row read begins with the prefix (letter case aside, as
            // the column compares); the serial's text holds digits only, so
            // letter case does not change how a tail compares with it.
            const QStringView tail = q.textView(0).mid(skip);
            const int order = compareTail(tail, expected);
            if (order < 0)
                continue;
            if (order > 0)
                return serial;
            if (++serial == limit)
                return limit;
            expected = serialText(serial, p.W);
            if (expected.size() != length) {
                longer = true;
                break;
            }
        }
        if (!longer)
            return serial;
    }
}

// The first free serial from `serial` on, passing over the serials the run
// knows taken: from the run's last one on, which is read again to check that
// it is still taken (a rollback may have freed it; then the run is not used).
qint64 firstFreeSerial(Database& db, const DrawPlan& p, qint64 serial, const TakenRun& run)
{
    if (run.through < run.from || serial > run.through)
        return walkToFree(db, p, serial);
    if (serial < run.from) {
        const qint64 s = walkToFree(db, p, serial, run.from);
        if (s < run.from)
            return s;
    }
    const qint64 s = walkToFree(db, p, run.through);
    if (s > run.through)
        return s;
    return walkToFree(db, p, qMax(serial, run.from));
}

// The first free serial from `serial` on, all before it taken: the run
// grows by them.
qint64 takeFirstFree(Database& db, const DrawPlan& p, TakenRun& run, qint64 serial)
{
    const bool known = run.through >= run.from;
    const qint64 s = firstFreeSerial(db, p, serial, run);
    if (known && serial <= run.through + 1 && s > run.through)
        run.from = qMin(run.from, serial);
    else
        run.from = serial;
    run.through = s - 1;
    return s;
}

// Drawn again past the width with nothing written since (by this connection
// to the table, by anyone to the file): the highest codes are those read
// then, and the walk alone finds the code. False when a full drawing is due.
bool drawAgainPastWidth(Database& db, int ruleId, DrawPlan& p, bool* current, QString* code)
{
    if (p.againSerial < 0 || db.tableVersion(p.tableName.constData()) != p.againTableVersion)
        return false;
    TakenRun& run = takenRunFor(db, ruleId, p);
    if (run.through < run.from)
        return false;
    TakenRun before = run;
    const qint64 s = takeFirstFree(db, p, run, p.againSerial);
    if (db.pagerVersion() == p.againPager) {
        if (current)
            *current = true;   // nothing committed since the rules were read
        *code = p.prefix + serialText(s, p.W);
        return true;
    }
    run = before;
    return false;
}

struct HighestSerial {
    qint64 n = 0;
    // No row can hold the candidate when the highest code read is the prefix
    // and W digits (or there is no code at all) and the next serial still
    // fits in W digits: the candidate then sorts above every code read.
    bool mayBeTaken = true;
};

// Walks the candidates from the highest down (each case is one index range
// read backwards) and takes the first whose tail is a number.
HighestSerial readHighestSerial(Statement& q, const DrawPlan& p)
{
    HighestSerial h;
    if (!p.prefix.isEmpty() && p.rule.restartPerPrefix) {
        q.bind(0, qint64(p.prefix.size() + 1));
        q.bind(1, p.prefix);
        q.bind(2, p.prefixEnd);
    }
    bool first = true;
    bool any = false;
    while (q.next()) {
        any = true;
        QString text = q.text(0);
        const bool exact = first && text.size() == p.W && allDigits(text);
        first = false;
        while (text.size() < p.W)
            text.prepend(QLatin1Char('0'));
        const qint64 v = NumericTail(text, p.Wtext);
        if (v >= 0) {
            h.n = v;
            if (exact)
                h.mayBeTaken = false;
            break;
        }
    }
    if (!any)
        h.mayBeTaken = false;   // no code at all: an empty H, padded to W zeros, reads as 0
    return h;
}

// Once a serial has outgrown its width the highest text no longer shows it;
// never hand out a code that a row carries already, but the first free one
// from there. The serials found taken are kept, so that the next drawing
// starts where this one ended.
QString firstFreeCode(Database& db, int ruleId, DrawPlan& p, qint64 serial, const QString& code)
{
    TakenRun& run = takenRunFor(db, ruleId, p);
    if (run.through < run.from || serial < run.from || serial > run.through + 1) {
        Statement e(db, p.takenSql);
        e.bind(0, code);
        if (!e.next())
            return code;
    }
    const qint64 s = takeFirstFree(db, p, run, serial);
    p.againSerial = serial;
    p.againTableVersion = db.tableVersion(p.tableName.constData());
    p.againPager = db.pagerVersion();
    return p.prefix + serialText(s, p.W);
}

QString drawCode(Database& db, int ruleId, bool* current)
{
    DrawPlan& p = planFor(db, ruleId);
    QString again;
    if (drawAgainPastWidth(db, ruleId, p, current, &again))
        return again;

    // Left unfinished until the drawing ends: the reads after it share its
    // read transaction (each one of its own would lock the file again).
    Statement q(db, p.rangeSql);
    HighestSerial highest = readHighestSerial(q, p);
    if (current) {
        *current = plansStillCurrent(db);
        if (!*current)
            return QString();
    }
    const qint64 serial = highest.n >= 1 ? highest.n + 1 : 1;
    if (p.W < 1 || QString::number(serial).size() > p.W)
        highest.mayBeTaken = true;

    const QString code = p.prefix + serialText(serial, p.W);
    if (!highest.mayBeTaken)
        return code;
    return firstFreeCode(db, ruleId, p, serial, code);
}
}  // namespace

QString NextNumber(NumberingRule rule)
{
    if (!AppDb)
        throw DbError(QStringLiteral("数据库未打开"));
    return NextNumber(*AppDb, rule);
}
