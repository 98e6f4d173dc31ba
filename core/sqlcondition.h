#pragma once
// A WHERE fragment together with the values its "?" placeholders stand for.
// Search windows build their conditions as these, so that what an operator
// types is bound and never spliced into the statement.
#include <QString>
#include <QVariant>
#include <QVariantList>

struct SqlCondition {
    QString text;          // SQL with ? placeholders
    QVariantList binds;    // one value per placeholder, in order

    bool isEmpty() const { return text.isEmpty(); }
    // Appends a piece and the values of its placeholders.
    SqlCondition& add(const QString& piece, const QVariantList& values = {})
    {
        text += piece;
        binds += values;
        return *this;
    }
    SqlCondition& add(const SqlCondition& other) { return add(other.text, other.binds); }
    bool operator==(const SqlCondition& o) const { return text == o.text && binds == o.binds; }
};

// Search keywords become bound LIKE patterns in which % and _ keep their
// wildcard meaning (a keyword "%" finds every row with a value in the column);
// every other character, an apostrophe or a backslash included, stands for
// itself. SQLite's LIKE ends a pattern at a NUL, which would make "a<NUL>b"
// find every text ending in "a": a NUL goes into the pattern as U+FFFF, a
// character no stored text holds, so that it finds only what it says.
inline QString LikeKeyword(const QString& typed)
{
    QString k = typed;
    k.replace(QChar(0), QChar(0xFFFF));
    return k;
}

// The bound value of "column like ?" that finds the rows whose column starts with the text.
inline QString StartsWithPattern(const QString& typed) { return LikeKeyword(typed) + QStringLiteral("%"); }

// The bound value of "column like ?" that finds the rows whose column holds the text anywhere.
inline QString ContainsPattern(const QString& typed) { return QStringLiteral("%") + LikeKeyword(typed) + QStringLiteral("%"); }
