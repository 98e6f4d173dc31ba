#pragma once
// Operators' passwords. aa_staff.loginpwd holds a salted PBKDF2-SHA256 hash,
// never the password itself:
//   NULL          no password set: any password is accepted;
//   ''            the empty password: only the empty password is accepted;
//   "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>"  a hash.
// A value of any other form is a clear password left by an older version; it
// is compared as it stands and replaced by its hash at the next good login.
#include <QString>
#include <QVariant>
#include <functional>

class Database;

// PBKDF2 iterations of new hashes. Verifying reads the count stored in each
// hash, so a lower cost (tests set one through SetPasswordHashCost) never
// stops an older hash from matching. 0 restores the default.
inline constexpr int kDefaultPasswordHashCost = 50000;
void SetPasswordHashCost(int iterations);

// The value to store for a new password (the empty password stays '').
QString HashPassword(const QString& password);
// Does the typed password match the stored value (QVariant null = NULL)?
bool VerifyPassword(const QVariant& stored, const QString& typed);
// True when the stored value is a hash of ours.
bool IsPasswordHash(const QString& stored);

// Writes rows that hold passwords (write runs in a transaction of its own) so
// that no earlier text of them stays in the file: SQLite overwrites what the
// write frees (secure_delete) and the write-ahead log is emptied into the
// database file afterwards. False when the write failed (logged).
bool WritePasswordRows(Database& db, const std::function<void()>& write);
