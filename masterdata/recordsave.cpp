#include "masterdata/recordsave.h"

#include "core/errorlog.h"
#include "core/numbering.h"
#include "core/textutil.h"

QString RefuseControlCharacters(const QList<SavedText>& texts, int* which)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (HasControlCharacter(texts.at(i).text, texts.at(i).shape)) {
            if (which)
                *which = i;
            return ControlCharacterRefusal(texts.at(i).caption);
        }
    }
    return QString();
}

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
