// Hostile names: arbitrary UTF-16 (lone surrogates, characters outside the
// Basic Multilingual Plane, text GBK cannot hold) and arbitrary GBK bytes.
#include "core/pinyin.h"

#include <QString>
#include <QStringEncoder>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / 2));
    const QString code = MakeNameCode(name);
    if (name.isEmpty() != code.isEmpty())
        std::abort();   // every character gives something, and nothing gives nothing
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(code);
    if (bytes.size() > 255)
        std::abort();

    const QString utf8Name = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringEncoder gbk2("GBK");
    const QByteArray utf8Bytes = gbk2.encode(MakeNameCode(utf8Name));
    if (utf8Bytes.size() > 255)
        std::abort();

    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (PinyinInitialsGbk(raw).size() > 255)
        std::abort();
    return 0;
}
