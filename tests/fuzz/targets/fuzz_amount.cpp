// Hostile amounts: every bit pattern of a double (NaN, infinities, huge and
// tiny values), through the capital amount, the digit places and the formats.
#include "core/amount.h"
#include "core/numtext.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(double))
        return 0;
    double v = 0;
    std::memcpy(&v, data, sizeof v);
    int decimals = 0;
    if (size > sizeof v)
        decimals = static_cast<int>(data[sizeof v] % 10) - 2;   // -2 .. 7

    const QString cn = AmountToChinese(v);
    if (!std::isfinite(v) && !cn.isEmpty())
        std::abort();
    if (!cn.isEmpty() && !cn.endsWith(QStringLiteral("整")) && !cn.endsWith(QStringLiteral("角"))
        && !cn.endsWith(QStringLiteral("分")))
        std::abort();
    if (AmountDigits(v).size() != 10)
        std::abort();
    (void)FormatAmount(v, decimals);
    (void)RoundTwoDecimals(v);
    const QString general = FormatNumber(v);
    if (std::isfinite(v)) {
        bool ok = false;
        const double back = ParseNumber(general, &ok);
        // The general number text reads back, except where rounding to 15
        // digits carries the largest doubles past the double range.
        if (!ok && std::fabs(v) < 1.79769313486231e308)
            std::abort();
        if (ok && v != 0 && std::fabs(back - v) > std::fabs(v) * 1e-14)
            std::abort();
    }
    for (int d = 0; d <= 5; ++d)
        (void)FormatFixed(v, d);
    if (size > sizeof v + 1)
        (void)DigitsToChinese(QString::fromUtf8(reinterpret_cast<const char*>(data) + sizeof v + 1,
                                                static_cast<qsizetype>(size - sizeof v - 1)));
    return 0;
}
