/*
 * Makes and checks the values stored in aa_staff.loginpwd. HashPassword joins the scheme,
 * iteration count, base64 salt and base64 PBKDF2 key with '$'. VerifyPassword splits that text
 * again and derives the typed password with the stored salt and count, so g_iterations only
 * affects new hashes. WritePasswordRows wraps a caller's write in secure_delete and a checkpoint.
 */
#include "core/password.h"

#include "core/database.h"
#include "core/errorlog.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Set by SetPasswordHashCost; it is read only when a new hash is made.
int g_iterations = kDefaultPasswordHashCost;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}
}

QString HashPassword(const QString& password)
{
    if (password.isEmpty())
        return QString(QLatin1String(""));
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The 16 salt bytes are filled as four 32-bit words from the system generator, so kSaltBytes
    // must stay a multiple of 4 to fill every byte.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray key = derive(password, salt, g_iterations);
    return kScheme + QLatin1Char('$') + QString::number(g_iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool IsPasswordHash(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    const int it = parts.at(1).toInt(&ok);
    return ok && it > 0 && !parts.at(2).isEmpty() && !parts.at(3).isEmpty();
}

bool VerifyPassword(const QVariant& stored, const QString& typed)
{
    if (stored.isNull())
        return true;
    const QString s = stored.toString();
    if (s.isEmpty())
        return typed.isEmpty();
    if (!IsPasswordHash(s))
        return sameBytes(s.toUtf8(), typed.toUtf8());
    // IsPasswordHash has already checked four parts, a positive count and a non-empty salt and
    // key, so these indexes exist and toInt succeeds.
    const QStringList parts = s.split(QLatin1Char('$'));
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts.at(3).toLatin1());
    // Base64 text that decodes to nothing is refused rather than compared with an empty key.
    if (salt.isEmpty() || key.isEmpty())
        return false;
    return sameBytes(derive(typed, salt, parts.at(1).toInt()), key);
}

// Zero or a negative count falls back to the default: 0 gives 50000.
void SetPasswordHashCost(int iterations) { g_iterations = iterations > 0 ? iterations : kDefaultPasswordHashCost; }


bool WritePasswordRows(Database& db, const std::function<void()>& write)
{
    bool ok = true;
    try {
        // The earlier secure_delete setting is read first and written back after the write,
        // committed or not, so the connection keeps its own mode.
        const int before = db.scalar(QStringLiteral("PRAGMA secure_delete")).toInt();
        db.scalar(QStringLiteral("PRAGMA secure_delete=1"));
        try {
            Transaction t(db);
            write();
            t.commit();
        } catch (const DbError& e) {
            LogCaughtError(e);
            ok = false;
        }
        db.scalar(QStringLiteral("PRAGMA secure_delete=") + QString::number(before));
        // Old pages of the row, in the file and in the log, are overwritten by
        // the checkpoint; TRUNCATE leaves the log empty.
        if (ok)
            db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const DbError& e) {
        LogCaughtError(e);
    }
    return ok;
}
