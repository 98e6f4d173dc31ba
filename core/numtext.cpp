#include "core/numtext.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>

QString FormatNumber(double v)
{
    if (std::isnan(v) || std::isinf(v))
        return QString();
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);   // 15 significant digits, rounded
    // buf: [-]d.dddddddddddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    const int ePos = s.indexOf(QLatin1Char('e'));
    int exp = s.mid(ePos + 1).toInt();
    QString mant = s.left(ePos);
    const bool neg = mant.startsWith(QLatin1Char('-'));
    if (neg)
        mant.remove(0, 1);
    QString digits = mant.left(1) + mant.mid(2);   // 15 digits
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    if (exp >= 15 || exp < -5) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exp);
    } else if (exp >= 0) {
        if (digits.size() <= exp + 1)
            out = digits + QString(exp + 1 - digits.size(), QLatin1Char('0'));
        else
            out = digits.left(exp + 1) + QLatin1Char('.') + digits.mid(exp + 1);
    } else {
        out = QStringLiteral("0.") + QString(-exp - 1, QLatin1Char('0')) + digits;
    }
    return neg ? QLatin1Char('-') + out : out;
}

double ParseNumber(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    bool good = !t.isEmpty();
    for (QChar c : t) {
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E')) {
            good = false;
            break;
        }
    }
    double v = 0;
    if (good) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &good);
        good = good && std::isfinite(v);
    }
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}
