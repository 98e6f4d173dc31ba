#include "masterdata/recordsave.h"

#include "core/errorlog.h"
#include "core/numbering.h"
#include "core/textutil.h"

bool UpdateChanged(Database& db, const std::function<void()>& update, QString* cause, const std::function<void()>& alsoWrite)
{
    try {
        Transaction t(db);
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

int InsertRecord(Database& db, const std::function<int(QString* written)>& insert, QString* written)
{
    Transaction t(db);
    QString code;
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
    const QString code = typedCode.isEmpty() ? NextNumber(db, numberingRule) : typedCode;
    const int key = db.NextTableKey(table);
    insert(code, key);
    t.commit();
    if (written)
        *written = code;
    return key;
}
