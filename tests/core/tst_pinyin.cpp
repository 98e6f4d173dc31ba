/*
 * Checks the name code made from a name. Each Chinese character in the rows that carry an initial
 * becomes one upper-case letter or "[", other characters that GBK can encode are copied, and a
 * character GBK cannot encode becomes one "?". MakeNameCode works on a QString, while
 * PinyinInitialsGbk does the same work on GBK bytes; one test checks that MakeNameCode equals
 * encoding to GBK, applying the byte function and decoding back. DerivedNameCode first drops
 * invisible characters. The result is capped at 255 GBK bytes, and a two-byte character is never
 * split.
 */
#include "core/pinyin.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

class TstPinyin : public QObject {
    Q_OBJECT
private slots:
    void makeNameCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("张三") << "张三" << "ZS";
        // ASCII after Chinese characters is copied with its case.
        QTest::newRow("李四abc") << "李四abc" << "LSabc";
        QTest::newRow("欧阳") << "欧阳" << "OY";
        QTest::newRow("鑫") << "鑫" << "X";
        QTest::newRow("亍丌兀") << "亍丌兀" << "CJW";
        // Some characters give "[" and not a letter; the exhaustive test below accepts either.
        QTest::newRow("丨丿") << "丨丿" << "[[";
        QTest::newRow("啊 (1601)") << "啊" << "A";
        QTest::newRow("座 (5589)") << "座" << "Z";
        QTest::newRow("row 56 start") << "亍丌兀丐廿卅丕亘丞鬲孬噩丨禺丿匕乇夭爻卮" << "CJWGNSPGCGNE[Y[BTYYZ";
        QTest::newRow("ascii keeps case") << "Zhang 3" << "Zhang 3";
        QTest::newRow("mixed case") << "aB张c" << "aBZc";
        // Full-width letters, digits and punctuation are encodable in GBK but carry no initial, so
        // they are copied unchanged.
        QTest::newRow("full-width") << "ＡＢ１" << "ＡＢ１";
        QTest::newRow("punctuation") << "，。" << "，。";
        QTest::newRow("symbols only") << "※★" << "※★";
        // A GBK character outside GB2312 is copied as well.
        QTest::newRow("GBK outside GB2312") << "彧" << "彧";
        // A character outside the basic plane is one surrogate pair in QString but gives a single
        // "?".
        QTest::newRow("not in GBK") << "a😀b" << "a?b";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "张" << "?Z";
        QTest::newRow("latin with accent") << "é" << "é";
        // A character GBK cannot hold does not spoil the ones after it.
        QTest::newRow("not in GBK, then Chinese") << "Zoë张三" << "Zo?ZS";
        QTest::newRow("Hangul between") << "李ㅑ四ＡＢ" << "L?SＡＢ";
        QTest::newRow("two not in GBK") << "ëë张" << "??Z";
        // One character per initial; the output skips A, I, U and V.
        QTest::newRow("first letters") << "八才大峨发嘎哈击喀垃妈拿哦啪期然撒塌挖昔压匝" << "BCDEFGHJKLMNOPQRSTWXYZ";
    }
    void makeNameCode()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(MakeNameCode(name), code);
    }

    // The code derived from a name leaves out what no code may hold, before
    // the code is made: no "?" stands for an invisible character.
    void derivedNameCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << "张老师" << "ZLS";
        // An invisible character is dropped before the code is made, so it leaves no "?".
        QTest::newRow("zero-width space") << "张\u200B老师" << "ZLS";
        QTest::newRow("byte order mark and line separator") << "\uFEFF张\u2028三" << "ZS";
        // Tabs and line breaks are dropped as well.
        QTest::newRow("tab and line break") << "a\tb\nc" << "abc";
        // DerivedNameCode drops a lone surrogate, where MakeNameCode turns it into "?".
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "张" << "Z";
        // A visible character outside the basic plane is kept whole and still turns into one "?".
        QTest::newRow("outside the basic plane, whole") << "a😀b" << "a?b";
        QTest::newRow("only invisible") << "\u200B\u200C" << "";
    }
    void derivedNameCode()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(DerivedNameCode(name), code);
    }

    // The name code is the byte function applied to the name in GBK.
    void nameCodeAgreesWithTheByteFunction()
    {
        // The name mixes initial characters, characters GBK cannot encode, full-width text, a
        // character outside GB2312, ASCII and a "[" character.
        const QString name = QStringLiteral("王ë小ㅑ明，ＡＢ彧 x丨");
        QStringEncoder enc("GBK");
        QStringDecoder dec("GBK");
        QCOMPARE(MakeNameCode(name), dec.decode(PinyinInitialsGbk(enc.encode(name))));
    }

    // The cap counts GBK bytes of the result: an initial is 1 byte, and a copied two-byte
    // character is kept only if both of its bytes fit.
    void resultHoldsAtMost255Bytes()
    {
        // 255 ASCII characters fit, the 256th is dropped.
        QCOMPARE(MakeNameCode(QString(300, QLatin1Char('a'))), QString(255, QLatin1Char('a')));
        // Copied two-byte characters are never split: 127 of them are 254 bytes.
        const QString wide(200, QChar(0xFF21));   // full-width A
        QCOMPARE(MakeNameCode(wide), QString(127, QChar(0xFF21)));
        // With one leading ASCII byte, 1 + 127 × 2 = 255 bytes fit exactly.
        QCOMPARE(MakeNameCode(QStringLiteral("a") + wide), QStringLiteral("a") + QString(127, QChar(0xFF21)));
        // Initials count one byte each.
        QCOMPARE(MakeNameCode(QString(300, QChar(0x5F20))), QString(255, QLatin1Char('Z')));
        const QString code = MakeNameCode(QStringLiteral("a") + wide);
        QStringEncoder enc("GBK");
        const QByteArray bytes = enc.encode(code);
        // Re-encoding the result checks the byte count directly.
        QVERIFY(bytes.size() <= 255);
    }

    void initialsOnBytes_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("张三") << QByteArray("\xD5\xC5\xC8\xFD") << QByteArray("ZS");
        QTest::newRow("row 56 cell 1") << QByteArray("\xD8\xA1") << QByteArray("C");
        // Row 55 ends at cell 89 for initials; from cell 90 on, the pair is copied as two bytes.
        QTest::newRow("row 55 cell 90 copied") << QByteArray("\xD7\xFA") << QByteArray("\xD7\xFA");
        QTest::newRow("symbol copied") << QByteArray("\xA1\xA3") << QByteArray("\xA1\xA3");
        // A pair whose lead byte lies below the GB2312 range is copied unchanged.
        QTest::newRow("GBK extension copied") << QByteArray("\x81\x40") << QByteArray("\x81\x40");
        // A lead byte with no byte after it is copied and not dropped.
        QTest::newRow("lead byte at end") << QByteArray("a\xD5") << QByteArray("a\xD5");
        QTest::newRow("ascii") << QByteArray("Ab 1!") << QByteArray("Ab 1!");
    }
    void initialsOnBytes()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(PinyinInitialsGbk(in), out);
    }

    // 'a' plus 200 two-byte pairs is 401 bytes in; 1 + 127 × 2 = 255 fits. Without the 'a', 127
    // pairs give 254, because a 128th pair would make 256. 400 ASCII bytes give exactly 255.
    void bytesAreCutOnCharacterBoundary()
    {
        QByteArray in = QByteArray("a");
        for (int i = 0; i < 200; ++i)
            in += QByteArray("\xA3\xC1");
        const QByteArray out = PinyinInitialsGbk(in);
        QCOMPARE(out.size(), 255);
        QCOMPARE(PinyinInitialsGbk(in.mid(1)).size(), 254);
        QCOMPARE(PinyinInitialsGbk(QByteArray(400, 'x')).size(), 255);
    }

    // Every first- and second-level character gives one upper-case letter or "[".
    void everyGb2312CharacterHasAnInitial()
    {
        QStringDecoder decoder("GBK");
        // Row r and cell c become the bytes 0xA0 + r and 0xA0 + c, so rows 16 to 87 give lead
        // bytes 0xB0 to 0xF7.
        for (int row = 16; row <= 87; ++row) {
            for (int cell = 1; cell <= 94; ++cell) {
                // Cells 90 to 94 of row 55 are skipped because they are copied and give no
                // initial, as the byte test above shows.
                if (row == 55 && cell >= 90)
                    continue;
                QByteArray b;
                b.append(static_cast<char>(0xA0 + row));
                b.append(static_cast<char>(0xA0 + cell));
                const QByteArray r = PinyinInitialsGbk(b);
                QCOMPARE(r.size(), 1);
                QVERIFY((r[0] >= 'A' && r[0] <= 'Z') || r[0] == '[');
                const QString ch = decoder.decode(b);
                // The decoded character through MakeNameCode must give the same single letter as
                // the bytes.
                QCOMPARE(MakeNameCode(ch), QString::fromLatin1(r));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstPinyin)
#include "tst_pinyin.moc"
