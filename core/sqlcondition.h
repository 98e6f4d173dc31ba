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

// The operator's text for a LIKE pattern: \, % and _ stand for themselves
// (the statement must say escape '\').
inline QString LikeEscaped(const QString& typed)
{
    QString r;
    r.reserve(typed.size());
    for (const QChar c : typed) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

// The bound value of "column like ? escape '\'" that finds the rows whose
// column starts with the text.
inline QString StartsWithPattern(const QString& typed) { return LikeEscaped(typed) + QStringLiteral("%"); }

// The bound value of a "contains" test: "column like ? escape '\'" (kLikeEscape)
// with this value finds the rows whose column holds the text anywhere, the
// text's %, _ and \ included as themselves.
inline QString ContainsPattern(const QString& typed)
{
    return QStringLiteral("%") + LikeEscaped(typed) + QStringLiteral("%");
}

// The ESCAPE clause that goes after every "like ?" bound to these patterns.
inline const QString kLikeEscape = QStringLiteral(" escape '\\'");
