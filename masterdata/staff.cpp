/*
 * Implements the staff list and staff dialog rules over aa_staff. List rows are built by finding
 * each column by name in the query's record and reading it into fixed cells; FromRow turns such
 * cells back into a Member. ChangedSet compares the loaded Member with the edited one and keeps
 * only the changed columns. Save checks the texts, then either updates a member, holding to the
 * administrator rule and renaming a remembered login along with the name, or inserts a numbered
 * new member. Delete removes a remembered login in the same write as the row.
 */
#include "masterdata/staff.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/foundrecords.h"
#include "core/login.h"
#include "core/operator.h"
#include "core/password.h"
#include "core/settings.h"
#include "core/staffstore.h"
#include "masterdata/listrows.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Staff {

namespace {
// The login flag is shown as "-1" for on and "0" for off; FromRow reads any other non-empty value
// as on as well.
QString flagText(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }
}   // namespace

QStringList ColumnCaptions()
{
    using C = StaffColumn;
    const auto& staff = StaffStore::Columns();
    // Only the four visible columns get captions, in the order of the cells CellCode to CellType.
    return {staff.caption(C::Code), staff.caption(C::Name), staff.caption(C::NameCode), staff.caption(C::Type)};
}

QString LastAdminDeleteText()
{
    return QStringLiteral("操作被阻止！\r\n原因：员工目录中至少要有一个类型为“管理员”的员工！\r\n建议：先新增或修改一个员工的类型为“管理员”！\r\n"
                          "如果员工有多个类型可以填写为“管理员/主管/会计/收款人”等！");
}

QString LastAdminSaveText()
{
    return QStringLiteral("操作被阻止！\r\n原因：员工目录中至少要有一个类型为“管理员”的员工！\r\n建议：类型中选择“管理员”！\r\n"
                          "如果该员工有多个类型可以填写为“管理员/主管/会计/收款人”等！");
}

namespace {
// The places of a list row's columns in a select over aa_staff, each found by
// its field's name in the store's description.
struct RowColumns {
    explicit RowColumns(const Rows& q)
    {
        const QSqlRecord r = q.record();
        // The columns are looked up once per query rather than once per row, so rowCells reduces
        // to plain index reads.
        auto at = [&r](StaffColumn c) { return r.indexOf(QLatin1String(StaffStore::Columns().name(c))); };
        code = at(StaffColumn::Code);
        name = at(StaffColumn::Name);
        nameCode = at(StaffColumn::NameCode);
        type = at(StaffColumn::Type);
        id = at(StaffColumn::Key);
        login = at(StaffColumn::Login);
    }
    int code, name, nameCode, type, id, login;
};

QStringList rowCells(const Rows& q, const RowColumns& c)
{
    // The cells follow the Cell enum: the four visible ones, then staffid and the login flag. Any
    // non-zero login value counts as on.
    return {q.value(c.code).toString(), q.value(c.name).toString(), q.value(c.nameCode).toString(),
            q.value(c.type).toString(), q.value(c.id).toString(),   flagText(q.value(c.login).toInt() != 0)};
}
}   // namespace

bool LoadRows(Database& db, QList<QStringList>* rows)
{
    try {
        // select * is needed because RowColumns finds the fields by name; ordering by tablecode
        // gives the list its code order.
        Rows q = db.select(QStringLiteral("select * from aa_staff where 1=1  order by tablecode asc"));
        const RowColumns columns(q);
        rows->clear();
        while (q.next())
            rows->append(rowCells(q, columns));
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}

bool ReadRow(Database& db, int staffId, QStringList* cells)
{
    // The same rowCells builds this row, so a row read again after a save has the same layout as
    // the list's rows.
    return ReadOneRow(db, QStringLiteral("select * from aa_staff where staffid=?"), {staffId}, rowCells, cells);
}

int OtherAdministrators(Database& db, int staffId)
{
    // Type is free text, so any member whose type contains 管理员, such as 管理员/会计, counts; staffid<>?
    // leaves the member itself out.
    return db.scalar(QStringLiteral("select count(staffid) as iCnt from aa_staff where type like '%管理员%' and staffid<>?"),
                     {staffId})
        .toInt();
}

QString DeleteRefusal(Database& db, int staffId, const QString& type)
{
    // Only an administrator with no other administrator beside it is refused. For example, the
    // only 管理员 among three staff gets LastAdminDeleteText, while a member IsAdministrator rejects
    // always passes.
    if (IsAdministrator(type) && OtherAdministrators(db, staffId) == 0)
        return LastAdminDeleteText();
    return QString();
}

bool Delete(Database& db, int staffId)
{
    // The row holds the operator's password hash, and the remembered login may
    // hold it too: neither stays behind in the file.
    return WritePasswordRows(db, [&] {
        // The remembered login is forgotten first, and both steps run inside the one write that
        // WritePasswordRows performs.
        ForgetRememberedLoginOf(db, staffId);
        StaffStore::Delete(db, staffId);
    });
}

Member FromRow(const QStringList& cells)
{
    // Cells beyond the row's length read as empty, so a short row gives blank fields rather than
    // an out-of-range access.
    auto at = [&cells](int i) { return i < cells.size() ? cells.at(i) : QString(); };
    Member m;
    m.code = at(CellCode);
    m.name = at(CellName);
    m.nameCode = at(CellNameCode);
    m.type = at(CellType);
    // Any flag text other than empty or "0" means the member may log in; this covers the "-1"
    // written by flagText.
    m.login = !at(CellLoginFlag).isEmpty() && at(CellLoginFlag) != QLatin1String("0");
    return m;
}

bool Differs(const Member& loaded, const Member& now)
{
    // The code is compared as typed, so a changed code counts as a difference whether or not
    // ChangedSet lists it.
    return now.code != loaded.code || !ChangedSet(loaded, now).isEmpty();
}

StaffChanges ChangedSet(const Member& loaded, const Member& now)
{
    using C = StaffColumn;
    // Each call compares one member of loaded and now and adds its column only when the two
    // differ, so the resulting set holds the edited columns alone.
    RecordChanges<Member, C> changes(loaded, now);
    changes.code(C::Code, &Member::code);
    changes.text(C::Name, &Member::name);
    changes.text(C::NameCode, &Member::nameCode);
    changes.text(C::Type, &Member::type);
    changes.flag(C::Login, &Member::login);
    return changes.set();
}

int CountCode(Database& db, const QString& code) { return int(FindCode(db, code).size()); }

QList<FoundRecord> FindCode(Database& db, const QString& code)
{
    // Matches aa_staff rows on tablecode and reports their staffid, code and name. The code is
    // bound as a value and is never placed in the statement's text.
    return FindLookAlikes(db, "aa_staff", "staffid", "tablecode", "tablecode", "name", BoundText(code));
}

namespace {
QString duplicateCode(Database& db, const QString& code, int self = 0)
{
    // Each clashing member is named as 员工 name（编号 code） in the refusal; self is the member being
    // saved.
    return DuplicateRefusal(
        FindCode(db, code), code, StaffStore::Columns().duplicateRefusal(StaffColumn::Code),
        [](const FoundRecord& r) { return QStringLiteral("员工 %1（编号 %2）").arg(r.name, r.code); }, self);
}
}   // namespace

SaveResult Save(Database& db, EditMode mode, const Member& loaded, const Member& now, int staffId)
{
    SaveResult r;
    // SavedCode chooses the code to write from the loaded code and the typed one; every check
    // below uses that code, not the raw typed text.
    const QString code = SavedCode(loaded.code, now.code);
    // When a check fails, r already carries the refusal, so it is returned unchanged.
    if (!r.codeAndNameGiven(mode, code, now.name, StaffStore::Columns().emptyRefusal(StaffColumn::Code)))
        return r;
    const auto& columns = StaffStore::Columns();
    // Each entry pairs a text with its column rule and with the field a refusal focuses.
    if (!r.textsClean(db, {{FieldCode, &columns.text(StaffColumn::Code), code},
                           {FieldName, &columns.text(StaffColumn::Name), now.name},
                           {FieldNameCode, &columns.text(StaffColumn::NameCode), now.nameCode},
                           {FieldType, &columns.text(StaffColumn::Type), now.type}}))
        return r;
    try {
        if (mode == EditMode::Change) {
            r.staffId = staffId;
            r.code = code;
            // The administrator rule is checked before any write. With no other administrator,
            // changing this member's type from 管理员 to 会计 is refused.
            if (!IsAdministrator(now.type) && OtherAdministrators(db, staffId) == 0)
                return r.refuse(LastAdminSaveText(), FieldType);
            // A remembered login follows a change of name in the same write.
            std::function<void()> renameRemembered;
            // The lambda captures by reference and is only meaningful while db, loaded and now are
            // alive, that is, within this call.
            if (now.name != loaded.name)
                renameRemembered = [&] { RenameRememberedLogin(db, loaded.name, now.name); };
            const StaffChanges set = ChangedSet(loaded, now);
            // code != loaded.code tells updateChanged whether the code was edited; the duplicate
            // lambda passes staffId as self.
            return r.updateChanged(db, set, [&] { StaffStore::Update(db, staffId, set); }, code != loaded.code,
                                   [&] { return duplicateCode(db, code, staffId); }, FieldCode, renameRemembered);
        }
        if (const QString refusal = duplicateCode(db, code); !refusal.isEmpty())
            return r.refuse(refusal, FieldName);
        // insertNumbered passes the lambda the code actually written and the new key, and the
        // lambda stores the row under both.
        r.staffId = r.insertNumbered(db, QStringLiteral("aa_staff"), NumberingRule::Staff, code, [&](const QString& written, int key) {
            // A new member's empty mnemonic code is written as '', never NULL.
            StaffStore::Insert(db, key, StaffRow{written, now.name, now.nameCode, now.type, now.login});
        });
        return r;
    } catch (const DbError& e) {
        LogCaughtError(e);
        // After a database error, a change still reports its staffId, while a failed insert
        // reports 0.
        r.staffId = mode == EditMode::Change ? staffId : 0;
        return r.refuse(WithDbFailureCause(QStringLiteral("保存失败！"), e), FieldCode);
    }
}

}   // namespace Staff
