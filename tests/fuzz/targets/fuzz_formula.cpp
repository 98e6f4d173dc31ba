// Hostile formulas: arbitrary UTF-8, and bytes mapped onto the formula's own
// alphabet so that most inputs get past the character check.
#include "core/formula.h"
#include "core/numtext.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    QString formula;
    if (data[0] & 1) {
        static const char alphabet[] = "0123456789.+-*/()[]{} 0.5-*(";
        for (size_t i = 1; i < size; ++i)
            formula += QLatin1Char(alphabet[data[i] % (sizeof alphabet - 1)]);
    } else {
        formula = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    }
    const QString result = EvalFormula(formula);
    if (result.isEmpty())
        std::abort();   // always a value or a message
    if (!result.startsWith(QStringLiteral("公式错误"))) {
        for (QChar c : result) {
            const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
                            || c == QLatin1Char('-') || c == QLatin1Char('E');
            if (!ok)
                std::abort();   // a value is a number, never "inf" or "nan"
        }
    }
    return 0;
}
