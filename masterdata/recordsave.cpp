/*
 * Implements the shared steps of master-record saves: an update run inside a transaction, the
 * judgment of a duplicate code or name against the records found, and the insert of a new record
 * together with its code and key.
 */
#include "masterdata/recordsave.h"

#include "core/errorlog.h"
#include "core/numbering.h"
#include "core/textutil.h"

#include <optional>

bool UpdateChanged(Database& db, const std::function<void()>& update, QString* cause, const std::function<void()>& alsoWrite)
{
    try {
        Transaction t(db);
        // alsoWrite runs after update in the same transaction, and the commit is reached only when
        // both return without throwing.
        update();
        if (alsoWrite)
            alsoWrite();
        t.commit();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        if (cause)
            *cause = DbFailureCause(e);
        return false;
    }
}

QString DuplicateRefusal(const QList<FoundRecord>& found, const QString& typed, const QString& message,
                         const std::function<QString(const FoundRecord&)>& describe, qint64 self)
{
    const FoundRecord* lookAlike = nullptr;
    for (const FoundRecord& r : found) {
        // An exact case-insensitive match refuses at once, even for self; otherwise the first
        // record that is not self becomes the look-alike.
        if (r.text.compare(typed, Qt::CaseInsensitive) == 0)
            return message;
        if (r.key != self && !lookAlike)
            lookAlike = &r;
    }
    if (!lookAlike)
        return QString();
    const std::optional<RefusedCharacter> hidden = FindRefusedCharacter(lookAlike->text);
    // The first refused character in the look-alike's text is named by its character code.
    const QString character = hidden ? QStringLiteral("（其中有%1）").arg(CharacterCode(hidden->point)) : QString();
    return QStringLiteral("%1\r\n已有%2，看起来与所填的相同%3。").arg(message, describe(*lookAlike), character);
}

int InsertRecord(Database& db, const std::function<int(QString* written)>& insert, QString* written)
{
    Transaction t(db);
    QString code;
    // written is set only after the commit; a DbError from insert propagates before that.
    const int key = insert(&code);
    t.commit();
    if (written)
        *written = code;
    return key;
}

int InsertNumbered(Database& db, const QString& table, NumberingRule numberingRule, const QString& typedCode, QString* written,
                   const std::function<void(const QString& code, int key)>& insert)
{
    Transaction t(db);
    // A code is drawn from the numbering rule only when none was typed, and the key is taken after
    // it, inside the same transaction.
    const QString code = typedCode.isEmpty() ? NextNumber(db, numberingRule) : typedCode;
    const int key = db.NextTableKey(table);
    insert(code, key);
    t.commit();
    if (written)
        *written = code;
    return key;
}
