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

// The value to store for a new password (the empty password stays '').
QString HashPassword(const QString& password);
// Does the typed password match the stored value (QVariant null = NULL)?
bool VerifyPassword(const QVariant& stored, const QString& typed);
// True when the stored value is a hash of ours.
bool IsPasswordHash(const QString& stored);
