#include "core/visibletext.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/textutil.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <sqlite3.h>

#include <array>
#include <iterator>
#include <vector>

namespace {

bool isUnseen(char32_t point)
{
    if (point >= 0x20 && point < 0x7F)
        return false;
    if (point >= 0xD800 && point <= 0xDFFF)
        return true;
    switch (QChar::category(point)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// One character as a text (QString::fromUcs4 would drop a U+FEFF, taking it
// for a byte-order mark).
QString character(char32_t point)
{
    if (point > 0xFFFF) {
        const QChar pair[2] = {QChar(QChar::highSurrogate(point)), QChar(QChar::lowSurrogate(point))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(point)));
}

// The characters as GLOB ranges ("[a-bc-d...]"); NUL is left out (no SQL
// text holds it). The ranges are a little wider than the characters, each
// taking in the rarely written ones between (Arabic and Syriac, hieroglyphs)
// so that the class is short: an insert tests every character of its texts
// against it. A text found by the wider class is only looked at again
// (visible() decides), so the index may hold a row more, never a row less.
QString unseenClass()
{
    static const QString cls = [] {
        struct Range {
            char32_t from, to;
        };
        QList<Range> ranges{{0x01, 0x1F},       {0x7F, 0x9F},       {0xAD, 0xAD},         {0x600, 0x70F},
                            {0x890, 0x8E2},     {0x180E, 0x180E},   {0x200B, 0x200F},     {0x2028, 0x202E},
                            {0x2060, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},     {0x110BD, 0x1D17A},
                            {0xE0001, 0xE007F}};
        auto covered = [&ranges](char32_t p) {
            for (const Range& r : std::as_const(ranges))
                if (p >= r.from && p <= r.to)
                    return true;
            return false;
        };
        // Whatever the character tables name beyond them is added as it is.
        for (char32_t p = 1; p <= 0x10FFFF; ++p)
            if (!(p >= 0xD800 && p <= 0xDFFF) && isUnseen(p) && !covered(p))
                ranges.append({p, p});
        QString out = QStringLiteral("[");
        for (const Range& r : std::as_const(ranges)) {
            out += character(r.from);
            if (r.to != r.from)
                out += QLatin1Char('-') + character(r.to);
        }
        out += QLatin1Char(']');
        return out;
    }();
    return cls;
}

struct UnseenTable {
    const char* table;
    const char* key;
    std::initializer_list<const char*> columns;
};

// The tables whose texts a search, a lookup or a duplicate check reads, with
// their text columns. The operation log is searched as stored: an index
// there would cost every save a test of its long texts.
const UnseenTable kTables[] = {
    {"aa_company", "companyid", {"tablecode", "name", "namecode", "sex", "stuclass_name", "linkman", "phone", "adr", "remark"}},
    {"aa_stuclass", "stuclassid", {"name"}},
    {"aa_unit", "unitid", {"name"}},
    {"aa_chargetype", "chargetypeid", {"name"}},
    {"aa_remark", "remarkid", {"name"}},
    {"aa_goods", "goodsid", {"tablecode", "name", "namecode", "goodsmodal", "unit_name", "barcode"}},
    {"aa_goodstype", "goodstypeid", {"tablecode", "name"}},
    {"aa_staff", "staffid", {"tablecode", "name"}},
    {"ss_sale", "saleid",
     {"billcode", "opname", "companyname", "stuclassname", "linkman", "phone", "adr", "zgname", "kjname", "skrname", "skfsname",
      "remark"}},
    {"ss_saledetail", "saledetailid", {"tablecode", "name", "goodsmodal", "unit_name", "remark"}},
    {"sm_sms", "smsid", {"opname", "mobile", "linkman", "billcode", "content"}},
    {"pr_printcfg", "RecID", {"stylename"}},
};

// The table's entry; a table without one is a fault of the program.
const UnseenTable* unseenTable(const char* table)
{
    // Mostly named by the same literal: its address answers first.
    for (const UnseenTable& t : kTables)
        if (t.table == table)
            return &t;
    for (const UnseenTable& t : kTables)
        if (qstricmp(t.table, table) == 0)
            return &t;
    qFatal("no index of unseen characters for %s", table);
}

QString indexName(const char* table) { return QStringLiteral("ix_%1_unseen").arg(QLatin1String(table)); }

QString qualified(const char* alias, const char* column)
{
    return *alias ? QLatin1String(alias) + QLatin1Char('.') + QLatin1String(column) : QString::fromLatin1(column);
}

// The visible form of a UTF-8 text: the same bytes when it holds nothing to
// drop (nearly always), so that a caller can hand the value back unchanged.
bool visibleUtf8(const unsigned char* s, int n, std::string* out)
{
    int i = 0;
    // The quick pass: printable ASCII and characters that decode as seen.
    auto decode = [&](int at, char32_t* point) -> int {
        const unsigned char c = s[at];
        if (c < 0x80) {
            *point = c;
            return 1;
        }
        int len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
        if (at + len > n)
            len = n - at;
        char32_t p = len == 1 ? c : (len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07);
        for (int k = 1; k < len; ++k)
            p = (p << 6) | (s[at + k] & 0x3F);
        *point = p;
        return len;
    };
    bool dropped = false;
    while (i < n) {
        char32_t p;
        const int len = decode(i, &p);
        if (isUnseen(p)) {
            if (!dropped) {
                out->assign(reinterpret_cast<const char*>(s), size_t(i));
                dropped = true;
            }
        } else if (dropped) {
            out->append(reinterpret_cast<const char*>(s + i), size_t(len));
        }
        i += len;
    }
    return dropped;
}

void visibleFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const auto* s = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    std::string out;
    if (!visibleUtf8(s, n, &out)) {
        sqlite3_result_value(ctx, v);
        return;
    }
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

void ymdFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    const QByteArray padded = PaddedDate(stored).toUtf8();
    sqlite3_result_text(ctx, padded.constData(), int(padded.size()), SQLITE_TRANSIENT);
}

// A stored date that is not written yyyy-mm-dd (with or without a time after it).
QString oddDateCondition(const QString& column)
{
    return QStringLiteral("(%1 glob '[0-9]*' and not %1 glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')").arg(column);
}

struct DateColumn {
    const char* table;
    const char* key;
    const char* column;
};
// The stored dates a condition compares, with an index of their odd rows.
const DateColumn kDateColumns[] = {
    {"ss_sale", "saleid", "billdate"},
    {"aa_company", "companyid", "nextdate"},
};

const DateColumn* dateColumn(const char* table, const char* column)
{
    for (const DateColumn& d : kDateColumns)
        if (qstricmp(d.table, table) == 0 && qstricmp(d.column, column) == 0)
            return &d;
    return nullptr;
}

QString dateIndexName(const DateColumn& d) { return QStringLiteral("ix_%1_%2_odd").arg(QLatin1String(d.table), QLatin1String(d.column)); }

// Creates the index unless one of that name states exactly this.
void layIndex(Database& db, const QString& name, const QString& statement)
{
    const QVariant stored = db.scalar(QStringLiteral("select sql from sqlite_master where type='index' and name=?"), {name});
    if (stored.isValid() && stored.toString() == statement)
        return;
    if (stored.isValid())
        db.exec(QStringLiteral("drop index ") + name);
    db.exec(statement);
}

}  // namespace

QString VisibleForm(const QString& text)
{
    if (!HasUnseenCharacter(text))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        char32_t point = c.unicode();
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(c, text.at(i + 1));
            len = 2;
        }
        if (!isUnseen(point))
            out += text.mid(i, len);
        i += len - 1;
    }
    return out;
}

bool HasUnseenCharacter(const QString& text) { return FindRefusedCharacter(text, TextShape::SingleValue).has_value(); }

bool LooksTheSame(const QString& a, const QString& b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    return VisibleForm(a).compare(VisibleForm(b), Qt::CaseInsensitive) == 0;
}

void RegisterTextFunctions(void* handle)
{
    auto* h = static_cast<sqlite3*>(handle);
    if (!h)
        return;
    sqlite3_create_function_v2(h, "visible", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &visibleFunction, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(h, "ymd", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &ymdFunction, nullptr, nullptr,
                               nullptr);
}

QStringList UnseenTextTables()
{
    QStringList out;
    for (const UnseenTable& t : kTables)
        out << QLatin1String(t.table);
    return out;
}

namespace {
QString unseenRowsCondition(const UnseenTable* t)
{
    QString joined;
    for (const char* c : t->columns) {
        if (!joined.isEmpty())
            joined += QStringLiteral("||");
        joined += QStringLiteral("ifnull(%1,'')").arg(QLatin1String(c));
    }
    return QStringLiteral("(%1) glob '*%2*'").arg(joined, unseenClass());
}
}  // namespace

QString UnseenRowsCondition(const char* table)
{
    const UnseenTable* t = unseenTable(table);
    // Made once per table: a lookup asks for it on every save.
    static const QList<QString> made = [] {
        QList<QString> out;
        for (const UnseenTable& each : kTables)
            out << unseenRowsCondition(&each);
        return out;
    }();
    return made.at(t - kTables);
}

void AddUnseenTextIndexes(Database& db)
{
    Transaction t(db);
    for (const UnseenTable& table : kTables) {
        if (!db.tableExists(QLatin1String(table.table)))
            continue;
        const QString name = indexName(table.table);
        layIndex(db, name,
                 QStringLiteral("CREATE INDEX %1 ON %2(%3) WHERE %4")
                     .arg(name, QLatin1String(table.table), QLatin1String(table.key), UnseenRowsCondition(table.table)));
    }
    for (const DateColumn& d : kDateColumns) {
        if (!db.columnExists(QLatin1String(d.table), QLatin1String(d.column)))
            continue;
        // Keyed by the date itself: the index then holds all that the test
        // for odd dates reads, so the planner takes it rather than a scan of
        // the column's full index.
        const QString name = dateIndexName(d);
        layIndex(db, name,
                 QStringLiteral("CREATE INDEX %1 ON %2(%3) WHERE %4")
                     .arg(name, QLatin1String(d.table), QLatin1String(d.column), oddDateCondition(QLatin1String(d.column))));
    }
    t.commit();
}

namespace {
// The question whether a row meets the condition of a partial index: asked
// of that index by name, and of the table for a database without it.
struct RowQuestion {
    QString throughIndex;
    QString throughTable;
};

RowQuestion rowQuestion(const char* table, const QString& index, const QString& condition)
{
    return {QStringLiteral("select exists(select 1 from %1 indexed by %2 where %3)").arg(QLatin1String(table), index, condition),
            QStringLiteral("select exists(select 1 from %1 where %2)").arg(QLatin1String(table), condition)};
}

// Does a row of the table meet the condition of a partial index, asked of
// that index by name (so that no planner's choice reads the table instead)?
// *indexed tells whether the index is there: a database the upgrade step has
// not reached is read through the table.
bool anyRowThrough(Database& db, const RowQuestion& question, bool* indexed)
{
    try {
        *indexed = true;
        return db.scalar(question.throughIndex).toInt() != 0;
    } catch (const DbError& e) {
        if (!e.message().contains(QLatin1String("no such index")))
            throw;
    }
    *indexed = false;
    return db.scalar(question.throughTable).toInt() != 0;
}

// Whether the table holds such a row, asked of its index by name: a planner
// that weighs the table's statistics would otherwise read a small table's
// name index whole, testing every row. *indexed tells whether the index is
// there (a database the upgrade step has not reached reads the table).
// The answer is kept per connection and table until the table's texts may
// have changed through this connection (Database::tableTextVersion: a
// payment date written does not count), another connection commits or a
// transaction is rolled back (Database::othersVersion), so that a save asks
// again only the tables whose texts it wrote.
bool holdsUnseen(Database& db, const char* table, bool* indexed)
{
    struct Known {
        quint64 serial = 0;   // 0: not asked yet
        quint64 tableVersion = 0;
        quint64 othersVersion = 0;
        bool holds = false;
        bool indexed = false;
    };
    thread_local std::array<Known, std::size(kTables)> known;
    const UnseenTable* t = unseenTable(table);
    Known& k = known[size_t(t - kTables)];
    const quint64 tableVersion = db.tableTextVersion(table);
    // This connection's own writes of texts are in the table's text version,
    // another connection's commits in othersVersion (a statement only after a
    // commit).
    const quint64 othersVersion = db.othersVersion();
    if (k.serial != db.serial() || k.tableVersion != tableVersion || k.othersVersion != othersVersion) {
        Known asked{db.serial(), tableVersion, othersVersion, false, true};
        // Each table's question made once: the texts are long.
        static const std::vector<RowQuestion> questions = [] {
            std::vector<RowQuestion> out;
            for (const UnseenTable& each : kTables)
                out.push_back(rowQuestion(each.table, indexName(each.table), UnseenRowsCondition(each.table)));
            return out;
        }();
        asked.holds = anyRowThrough(db, questions[size_t(t - kTables)], &asked.indexed);
        k = asked;
    }
    *indexed = k.indexed;
    return k.holds;
}

// The table's rows that hold such a character, as the source of a subquery.
QString unseenRows(const char* table, bool indexed)
{
    return indexed ? QStringLiteral("%1 indexed by %2").arg(QLatin1String(table), indexName(table)) : QString::fromLatin1(table);
}
}  // namespace

bool TableHoldsUnseenText(Database& db, const char* table)
{
    bool indexed = false;
    return holdsUnseen(db, table, &indexed);
}

SqlCondition VisibleLike(Database& db, const char* table, const char* column, const QString& pattern, const char* alias)
{
    const QString col = qualified(alias, column);
    bool indexed = false;
    if (!holdsUnseen(db, table, &indexed))
        return SqlCondition{col + QStringLiteral(" like ?"), {pattern}};
    const UnseenTable* t = unseenTable(table);
    return SqlCondition{QStringLiteral("(%1 like ? or %2 in (select %3 from %4 where %5 and visible(%6) like ?))")
                            .arg(col, qualified(alias, t->key), QLatin1String(t->key), unseenRows(table, indexed), UnseenRowsCondition(table),
                                 QLatin1String(column)),
                        {pattern, pattern}};
}

SqlCondition VisibleLikeAny(Database& db, const char* table, std::initializer_list<const char*> columns, const QString& pattern,
                            const char* alias)
{
    SqlCondition any;
    for (const char* column : columns)
        any.add(any.isEmpty() ? QStringLiteral("(") : QStringLiteral(" or ")).add(VisibleLike(db, table, column, pattern, alias));
    return any.add(QStringLiteral(")"));
}

SqlCondition VisibleEquals(Database& db, const char* table, const char* column, const QString& value, const char* alias)
{
    const QString col = qualified(alias, column);
    const bool empty = value.isEmpty();
    const QString bound = empty ? QStringLiteral("") : value;
    // A value that holds such a character itself (a stored text: a class
    // node, a pick) also finds the rows that hold its visible form as it is,
    // through the column's index.
    const QString seen = VisibleForm(bound);
    const bool valueUnseen = seen != bound;
    const QString exact = empty ? QStringLiteral("ifnull(%1,'')=?").arg(col)
                                : valueUnseen ? col + QStringLiteral(" in (?,?)") : col + QStringLiteral("=?");
    const QVariantList exactBinds = valueUnseen ? QVariantList{bound, seen} : QVariantList{bound};
    bool indexed = false;
    if (!holdsUnseen(db, table, &indexed))
        return SqlCondition{exact, exactBinds};
    const UnseenTable* t = unseenTable(table);
    return SqlCondition{QStringLiteral("(%1 or %2 in (select %3 from %4 where %5 and ifnull(visible(%6),'')=? collate nocase))")
                            .arg(exact, qualified(alias, t->key), QLatin1String(t->key), unseenRows(table, indexed), UnseenRowsCondition(table),
                                 QLatin1String(column)),
                        exactBinds + QVariantList{seen}};
}

SqlCondition StoredDateBetween(Database& db, const char* table, const char* column, const QString& from, const QString& to, const char* alias)
{
    const QString col = qualified(alias, column);
    QString test;
    QVariantList binds;
    if (!from.isEmpty()) {
        test += QStringLiteral(" and %1>=?");
        binds << from;
    }
    if (!to.isEmpty()) {
        test += QStringLiteral(" and %1<=?");
        binds << to;
    }
    if (test.isEmpty())
        return SqlCondition{QStringLiteral("1=1"), {}};
    const QString plain = test.mid(5).arg(col);
    const DateColumn* d = dateColumn(table, column);
    if (d) {
        bool indexed = false;
        const bool anyOdd = anyRowThrough(db, rowQuestion(table, dateIndexName(*d), oddDateCondition(QLatin1String(column))), &indexed);
        const QString source = indexed ? QStringLiteral("%1 indexed by %2").arg(QLatin1String(table), dateIndexName(*d))
                                       : QString::fromLatin1(table);
        if (!anyOdd)
            return SqlCondition{plain, binds};
        return SqlCondition{QStringLiteral("((%1) or %2 in (select %3 from %4 where %5 and %6))")
                                .arg(plain, qualified(alias, d->key), QLatin1String(d->key), source,
                                     oddDateCondition(QLatin1String(column)), test.mid(5).arg(QStringLiteral("ymd(%1)").arg(QLatin1String(column)))),
                            binds + binds};
    }
    return SqlCondition{QStringLiteral("((%1) or (%2 and %3))")
                            .arg(plain, oddDateCondition(col), test.mid(5).arg(QStringLiteral("ymd(%1)").arg(col))),
                        binds + binds};
}

QString PaddedDate(const QString& stored)
{
    const QString trimmed = stored.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    const QString day = space < 0 ? trimmed : trimmed.left(space);
    const QDate d = ParseTypedDate(day);
    if (!d.isValid())
        return stored;
    return space < 0 ? DateText(d) : DateText(d) + trimmed.mid(space);
}
