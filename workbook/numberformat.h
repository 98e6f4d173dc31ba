#pragma once
// A cell's number format as a spreadsheet program applies it to a number, so
// that a number reads as the sheet shows it: "000123" for 123 in "000000",
// "S0103" for 103 in "S"0000 or \S0000 (as LibreOffice saves a literal),
// "123-4567" in 000-0000, "12.50" in 0.00, "50%" in 0%, "¥5.00" in
// [$¥-804]0.00. The format language's literals are all read: quoted text,
// backslash-escaped characters, the characters that stand for themselves
// ($ - + / ( ) : ! ^ & ' ~ { } < > = and blanks, letters that are no code,
// Chinese text), "_x" as a blank and "*x" (a fill) as nothing, colours and
// locales in brackets left out. Dates are told apart (isDate) and shown by
// the reader from the date serial.
//
// Sections chosen by a condition ("[<=9999]0000;00000") are chosen as a
// spreadsheet program does: the first whose condition holds, else the one
// without a condition after them.
//
// Formats this reader does not show digit by digit (fractions, exponents,
// Chinese numerals, "@" used for a number) show the general number text
// instead.
#include <QList>
#include <QString>
#include <QStringList>

class NumberFormat {
public:
    NumberFormat() = default;   // the general format
    explicit NumberFormat(const QString& code);
    // The built-in format of that id (the ids a file may use without naming
    // the code); general for ids that name none or one shown by the locale.
    static NumberFormat builtIn(int id);

    bool isDate() const { return m_date; }
    bool isGeneral() const { return m_general; }
    // What the sheet shows of v (not a date; see isDate).
    QString text(double v) const;

private:
    struct Token {
        enum Kind : quint8 { Literal, Zero, Hash, Question, Point, General } kind;
        QString literal;
    };
    // A section's condition in brackets ("[<=9999]").
    struct Condition {
        enum Op : quint8 { None, Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual } op = None;
        double value = 0;
        bool holds(double v) const;
        // Does it hold for negative numbers only (their minus is then left out)?
        bool onlyNegative() const;
    };
    struct Section {
        QList<Token> tokens;
        Condition condition;
        bool grouping = false;
        int percent = 0;      // each % multiplies by 100
        int thousands = 0;    // each "," after the last digit divides by 1000
        bool shown = true;    // false: the format cannot be shown digit by digit here
    };
    static Section parseSection(const QString& code);
    static void appendLiteral(Section& s, const QString& text);
    static int readBracket(Section& s, const QString& code, int i);
    static bool readCondition(const QString& inner, Condition* out);
    // The section that shows v, and whether v's minus is shown; null when none does.
    const Section* sectionFor(double v, bool* minus) const;
    static int readComma(Section& s, const QString& code, int i, bool afterPoint);
    static QString render(const Section& s, double magnitude, bool minus);
    static void fillWholePart(const Section& s, const QList<int>& intTokens, const QString& intDigits, QStringList& pieces);
    static void fillDecimals(const Section& s, const QList<int>& fracTokens, const QString& fracDigits, QStringList& pieces);

    bool m_general = true;
    bool m_date = false;
    QList<Section> m_sections;
};

// Does a number format code show a date or a time (d, m, y, h or s outside
// quotes, escapes and brackets, or an elapsed time [h], [mm], [ss])?
bool IsDateFormatCode(const QString& code);
bool IsBuiltInDateFormat(int numFmtId);
