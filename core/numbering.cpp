#include "core/numbering.h"

#include "core/clock.h"
#include "core/database.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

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

// Runs a kept statement with its values; the caller reads and finishes it.
QSqlQuery& runPrepared(Database& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery& q = db.prepared(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec()) {
        const QString error = q.lastError().text();
        q.finish();
        throw DbError(error, sql);
    }
    return q;
}

Rule readRule(Database& db, int ruleId)
{
    QSqlQuery& q = runPrepared(db, QStringLiteral("select billmark,codetype,separator,startno,tablename,dateseparator,notype "
                                                  "from xt_billconfig where billconfigid=?"),
                               {ruleId});
    if (!q.next()) {
        q.finish();
        throw DbError(QStringLiteral("编号规则不存在（%1）").arg(ruleId));
    }
    Rule r;
    r.mark = q.value(0).toString();
    r.codeType = q.value(1).toString();
    r.sep = q.value(2).toString();
    r.startNo = q.value(3).toString();
    r.table = q.value(4).toString().trimmed();
    r.dateSep = q.value(5).toInt() != 0;
    r.restartPerPrefix = q.value(6).toInt() != 0;
    q.finish();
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

}  // namespace

QString NextBillCode(Database& db, int ruleId)
{
    const Rule r = readRule(db, ruleId);
    const QString P = prefixOf(r, Clock::today());
    const int W = r.startNo.size();
    const QString C = r.table.left(3).compare(QStringLiteral("aa_"), Qt::CaseInsensitive) == 0 ? QStringLiteral("tablecode")
                                                                                              : QStringLiteral("billcode");
    const QString T = r.table;
    const QString Wtext = QString::number(W);

    // Walk the candidates from the highest down (each case is one index
    // range read backwards) and take the first whose tail is a number.
    QString sql;
    QVariantList binds;
    if (P.isEmpty()) {
        sql = QStringLiteral("select %1 from %2 where %1 is not null order by %1 desc").arg(C, T);
    } else if (r.restartPerPrefix) {
        // Codes that begin with the prefix (letter case aside, as the column compares).
        sql = QStringLiteral("select substr(%1,?) from %2 where %1>=? and %1<? order by %1 desc").arg(C, T);
        binds << int(P.size() + 1) << P << P + QString::fromUcs4(U"\U0010FFFF");
    } else {
        // The last W characters of every code, whatever its prefix.
        const QString tail = QStringLiteral("substr(%1,-%2)").arg(C).arg(qMax(W, 1));
        sql = QStringLiteral("select %1 from %2 where %3 is not null order by %1 desc").arg(tail, T, C);
    }
    QSqlQuery& q = runPrepared(db, sql, binds);

    qint64 n = 0;
    bool any = false;
    while (q.next()) {
        any = true;
        QString h = q.value(0).toString();
        while (h.size() < W)
            h.prepend(QLatin1Char('0'));
        const qint64 v = NumericTail(h, Wtext);
        if (v >= 0) {
            n = v;
            break;
        }
    }
    if (!any) {
        // No code at all: an empty H, padded to W zeros, reads as 0.
        n = 0;
    }
    q.finish();
    qint64 serial = n >= 1 ? n + 1 : 1;

    // Once a serial has outgrown its width the highest text no longer shows
    // it; never hand out a code that a row carries already.
    const QString existsSql = QStringLiteral("select 1 from %1 where %2=? limit 1").arg(T, C);
    auto taken = [&](const QString& code) {
        QSqlQuery& e = runPrepared(db, existsSql, {code});
        const bool found = e.next();
        e.finish();
        return found;
    };
    QString code = P + serialText(serial, W);
    for (int guard = 0; guard < 1000000 && taken(code); ++guard)
        code = P + serialText(++serial, W);
    return code;
}

QString NextBillCode(int ruleId)
{
    if (!ShareDM1)
        throw DbError(QStringLiteral("数据库未打开"));
    return NextBillCode(*ShareDM1, ruleId);
}
