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
// Exponents ("0.00E+00") and fractions ("# ?/?") are shown as a spreadsheet
// shows them. Formats this reader does not show digit by digit (Chinese
// numerals, "@" used for a number) show the general number text instead.
#include <QDate>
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
    // What the sheet shows of a date serial in this date format ("2019年9月3日"
    // in yyyy"年"m"月"d"日", "14:24" in h:mm); for a built-in date format (one
    // the locale shows) the date as "yyyy-mm-dd", with " hh:mm:ss" for a time
    // of day, "hh:mm:ss" alone below one day. Empty when out of range.
    QString dateText(double serial, bool date1904) const;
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
        // A number with an exponent ("0.00E+00", "##0.0E+0") or as a fraction
        // ("# ?/?", "# ??/??", "?/100"): the parts of its code.
        enum Shape : quint8 { Digits, Exponent, Fraction } shape = Digits;
        QString prefix, suffix;   // literal text before and after the number
        int wholeDigits = 0;      // Exponent: placeholders before the point; Fraction: of the whole part (0: none)
        bool wholeHash = false;   // Exponent: the mantissa starts with "#" (an exponent in steps of wholeDigits)
        int decimals = 0;         // Exponent: placeholders after the point
        bool exponentPlus = false;
        int exponentDigits = 0;
        int numeratorDigits = 0;   // Fraction: placeholders of the numerator
        int denominatorDigits = 0; // Fraction: placeholders of the denominator (0: fixed)
        int denominator = 0;       // Fraction: the fixed denominator
    };
    static bool parseShape(Section& s, const QString& code);
    static QString renderShape(const Section& s, double magnitude, bool minus);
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
    QString m_dateCode;   // the code of a date format the file names
    QList<Section> m_sections;
};

// The date and time of day of a date serial (whole seconds), in the 1900
// date system (serial 60 the 29 February 1900 that never was) or the 1904
// one; false when out of range. `days` is the whole days of the serial.
bool SerialDateTime(double serial, bool date1904, QDate* date, int* seconds, qint64* days);

// Does a number format code show a date or a time (d, m, y, h or s outside
// quotes, escapes and brackets, or an elapsed time [h], [mm], [ss])?
bool IsDateFormatCode(const QString& code);
bool IsBuiltInDateFormat(int numFmtId);
