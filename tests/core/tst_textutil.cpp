/*
 * Table-driven QtTest cases for two text helpers: one reduces a typed phone entry to an
 * eleven-digit mobile number or an empty string, and the other percent-encodes text once as UTF-8
 * and once in GBK. Each _data slot adds named rows that the slot of the same name fetches and
 * compares, so another case is one more newRow line.
 */
#include "core/textutil.h"

#include <QtTest>

class TstTextUtil : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the rule. Blanks are dropped, and text after eleven digits is cut off. Any
    // other character within the first eleven gives an empty string, and so do a second digit of 2
    // or 4, a country code, fewer than eleven digits and digits from other scripts.
    void normalizeMobile_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("blanks") << "130 0000 0001" << "13000000001";
        QTest::newRow("trailing name") << "13000000001张三" << "13000000001";
        QTest::newRow("ten digits") << "1300000000" << "";
        QTest::newRow("prefix 14") << "14500000001" << "";
        QTest::newRow("prefix 12") << "12000000001" << "";
        QTest::newRow("dashes") << "130-0000-0001" << "";
        QTest::newRow("country code") << "8613000000001" << "";
        QTest::newRow("plus country code") << "+8613000000001" << "";
        QTest::newRow("19") << "19900000001" << "19900000001";
        QTest::newRow("15") << "15912345678" << "15912345678";
        QTest::newRow("16") << "16612345678" << "16612345678";
        QTest::newRow("17") << "17712345678" << "17712345678";
        QTest::newRow("18") << "18812345678" << "18812345678";
        QTest::newRow("longer is cut") << "1881234567890" << "18812345678";
        QTest::newRow("sign after prefix") << "13-000000001" << "";
        QTest::newRow("plus after prefix") << "13+000000001" << "";
        QTest::newRow("full-width digits") << "13０００００００01" << "";
        QTest::newRow("arabic-indic digits") << "13\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "           " << "";
        QTest::newRow("letter inside") << "1300000a001" << "";
    }
    void normalizeMobile()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(NormalizeMobile(in), out);
    }

    // Each row is checked against both encoders. Reserved marks such as = and & stay as they are.
    // A character GBK cannot hold becomes %3F on its own, and the characters after it still
    // encode, as the Hangul and emoji rows show.
    void urlEncode_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("utf8");
        QTest::addColumn<QString>("ansi");
        QTest::newRow("张") << "张" << "%E5%BC%A0" << "%D5%C5";
        QTest::newRow("query kept") << "a=b&c" << "a=b&c" << "a=b&c";
        QTest::newRow("blank") << "a b" << "a%20b" << "a%20b";
        QTest::newRow("kept marks") << "/?:!$'(),-.;@_~" << "/?:!$'(),-.;@_~" << "/?:!$'(),-.;@_~";
        QTest::newRow("encoded marks") << "*<>#%\"{}|\\^[]`+" << "%2A%3C%3E%23%25%22%7B%7D%7C%5C%5E%5B%5D%60%2B"
                                       << "%2A%3C%3E%23%25%22%7B%7D%7C%5C%5E%5B%5D%60%2B";
        QTest::newRow("control") << "a\nb\t" << "a%0Ab%09" << "a%0Ab%09";
        QTest::newRow("DEL kept") << "\x7F" << "\x7F" << "\x7F";
        QTest::newRow("GBK trail byte in ASCII range") << "丂" << "%E4%B8%82" << "%81%40";
        QTest::newRow("full-width comma") << "，" << "%EF%BC%8C" << "%A3%AC";
        QTest::newRow("outside BMP") << "😀" << "%F0%9F%98%80" << "%3F";
        // A character GBK cannot hold does not spoil the ones after it.
        QTest::newRow("not in GBK, then Chinese") << "ë张" << "%C3%AB%E5%BC%A0" << "%3F%D5%C5";
        QTest::newRow("Hangul between") << "张ㅑ张" << "%E5%BC%A0%E3%85%91%E5%BC%A0" << "%D5%C5%3F%D5%C5";
        QTest::newRow("empty") << "" << "" << "";
    }
    void urlEncode()
    {
        QFETCH(QString, in);
        QFETCH(QString, utf8);
        QFETCH(QString, ansi);
        QCOMPARE(UrlEncodeUtf8(in), utf8);
        QCOMPARE(UrlEncodeAnsi(in), ansi);
    }
};

QTEST_GUILESS_MAIN(TstTextUtil)
#include "tst_textutil.moc"
