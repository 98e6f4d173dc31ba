/*
 * Drives EvalFormula through Qt Test: data rows pair a formula with the exact text it must return,
 * which is either a result or one of the message constants below. The rows show that each
 * intermediate is cut to 15 significant digits before the next step. They also show that adjacent
 * brackets and numbers are joined as text, and that a lone number comes back as typed. Separate
 * slots check the curly quotes in the messages, values past the range of a double, very deep
 * bracket nesting and a long operator chain.
 */
#include "core/formula.h"

#include <QtTest>

namespace {
// Expected outputs compared with QCOMPARE, so each constant must match EvalFormula's message
// character for character.
const QString kEmpty = QStringLiteral("公式错误，公式为空！");
const QString kIllegal = QStringLiteral("公式错误，公式含有非法运算符！");
const QString kNoClosing = QStringLiteral("公式错误，没有配对的\u201D)\u201C！");
const QString kMulDivEnds = QStringLiteral("公式错误，首或尾字符是*/运算符！");
// kMulDivOperandEnds and kAddSubEnds put their curly quotes in opposite orders, and
// kAddSubOperandEnds has none; the rows below pin which formula ending produces which of them.
const QString kMulDivOperandEnds = QStringLiteral("公式错误，尾字符是\u201D+-*/\u201D运算符！");
const QString kDivByZero = QStringLiteral("公式错误，除数为零，无意义！");
const QString kAddSubEnds = QStringLiteral("公式错误，尾字符是\u201C+-\u201D运算符！");
const QString kAddSubOperandEnds = QStringLiteral("公式错误，尾字符是+-运算符！");
const QString kError = QStringLiteral("公式错误！");
}

class TstFormula : public QObject {
    Q_OBJECT
private slots:
    void messagesAreExact()
    {
        // The typographic quotes of three messages, code point by code point.
        QCOMPARE(kNoClosing.mid(10, 3), QString::fromUtf16(u"\u201D)\u201C"));
        QCOMPARE(EvalFormula(QStringLiteral("(2+3")), QString::fromUtf8("公式错误，没有配对的”)“！"));
        QCOMPARE(EvalFormula(QStringLiteral("2*3*")), QString::fromUtf8("公式错误，尾字符是”+-*/”运算符！"));
        QCOMPARE(EvalFormula(QStringLiteral("3+")), QString::fromUtf8("公式错误，尾字符是“+-”运算符！"));
    }

    void evaluate_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("result");
        // values
        QTest::newRow("3*12.5") << "3*12.5" << "37.5";
        QTest::newRow("2*3") << "2*3" << "6";
        // 1/3 shows the 15-significant-digit cut: the double 0.33333… is printed as
        // 0.333333333333333.
        QTest::newRow("1/3") << "1/3" << "0.333333333333333";
        // The double sum 0.30000000000000004 reads as 0.3 once cut to 15 digits.
        QTest::newRow("0.1+0.2") << "0.1+0.2" << "0.3";
        // Each intermediate is replaced by its 15-digit text before the next step.
        QTest::newRow("0.1+0.2-0.3") << "0.1+0.2-0.3" << "0";
        // 0.333333333333333*3 is 0.999999999999999, so the rounding of the first step survives to
        // the result, with or without brackets.
        QTest::newRow("1/3*3") << "1/3*3" << "0.999999999999999";
        QTest::newRow("(1/3)*3") << "(1/3)*3" << "0.999999999999999";
        QTest::newRow("2/3*3") << "2/3*3" << "2";   // 0.666666666666667*3
        QTest::newRow("0.1*3-0.3") << "0.1*3-0.3" << "0";
        QTest::newRow("1-0.9-0.1") << "1-0.9-0.1" << "0";
        QTest::newRow("(0.1+0.2)*10") << "(0.1+0.2)*10" << "3";
        // Spaces are dropped, but a tab counts as an illegal character (see the tab row).
        QTest::newRow("blanks") << " 1 + 2 " << "3";
        // Square, curly and round brackets are interchangeable.
        QTest::newRow("bracket kinds") << "[2+3]*{4}" << "20";
        QTest::newRow("(2+3)*4") << "(2+3)*4" << "20";
        QTest::newRow("-2*5") << "-2*5" << "-10";
        QTest::newRow("10-2*3") << "10-2*3" << "4";
        QTest::newRow("8/4/2") << "8/4/2" << "1";
        QTest::newRow("2-3-4") << "2-3-4" << "-5";
        QTest::newRow("5--2") << "5--2" << "7";
        QTest::newRow("5+-2") << "5+-2" << "3";
        QTest::newRow("2*-5") << "2*-5" << "-10";
        QTest::newRow("2*-5*-1") << "2*-5*-1" << "10";
        QTest::newRow("6/-3*2") << "6/-3*2" << "-4";
        // A signed number is computed and so normalised to -5.5, while a plain number, or one only
        // wrapped in brackets, comes back exactly as typed with its zeros.
        QTest::newRow("-5.50") << "-5.50" << "-5.5";
        QTest::newRow("+5") << "+5" << "5";
        QTest::newRow("5.50 unchanged") << "5.50" << "5.50";
        QTest::newRow("007 unchanged") << "007" << "007";
        QTest::newRow("(5.50) unchanged") << "(5.50)" << "5.50";
        // Brackets next to each other or next to a number are joined as text, not multiplied:
        // (2)(3) gives 23.
        QTest::newRow("joined brackets") << "(2)(3)" << "23";
        QTest::newRow("number and bracket") << "5(3)" << "53";
        QTest::newRow("negative bracket joined") << "(0-1)8" << "-18";
        // 3, the bracket's -14 and 7 join to 3-147, which is -144; a '[' may also be closed by
        // ')'.
        QTest::newRow("negative bracket between numbers") << "3[1-15)7" << "-144";
        // 2 joined with the bracket's -3 gives 2-3*4 = 2-12 = -10.
        QTest::newRow("joined then multiplied") << "2(0-3)*4" << "-10";
        QTest::newRow("negative brackets joined") << "(0-1)(0-2)" << "-3";
        // (1/10000000) evaluates to 1E-7; joined with 5 it becomes 1E-75, and the letter makes the
        // whole formula an error.
        QTest::newRow("joined exponent is no number") << "(1/10000000)5" << kError;
        QTest::newRow("nested") << "((1+2)*(3+4))/7" << "3";
        QTest::newRow("bracket negative") << "2*(1-4)" << "-6";
        QTest::newRow("minus bracket negative") << "2-(1-4)" << "5";
        // ordinary arithmetic where signs follow operators
        QTest::newRow("1+2*-3") << "1+2*-3" << "-5";
        QTest::newRow("1--2+3") << "1--2+3" << "6";
        QTest::newRow("-2*-5") << "-2*-5" << "10";
        QTest::newRow("10-2*-3") << "10-2*-3" << "16";
        // an intermediate in exponent form is a value, never re-read as operators
        QTest::newRow("tiny intermediate") << "1/1000000*20" << "0.00002";
        // The intermediate 1E-7 is carried as a value, so adding 1 gives 1.0000001, and its minus
        // sign is never read as a subtraction.
        QTest::newRow("exponent intermediate") << "1/10000000+1" << "1.0000001";
        QTest::newRow("exponent result") << "1/10000000" << "1E-7";
        QTest::newRow("big result") << "10000000000*1000000000" << "1E19";
        QTest::newRow("point forms") << ".5+5." << "5.5";
        QTest::newRow("quantity times price") << "3*12.50" << "37.5";
        // messages
        QTest::newRow("empty") << "" << kEmpty;
        QTest::newRow("blanks only") << "   " << kEmpty;
        QTest::newRow("()") << "()" << kEmpty;
        QTest::newRow("letter") << "2*a" << kIllegal;
        QTest::newRow("comma") << "1,5*2" << kIllegal;
        // Exponent notation typed by the user is refused, although results may be written in it.
        QTest::newRow("exponent typed") << "1e3*2" << kIllegal;
        QTest::newRow("tab") << "1\t+2" << kIllegal;
        QTest::newRow("full-width digit") << "１+2" << kIllegal;
        QTest::newRow("(2+3") << "(2+3" << kNoClosing;
        // A closing bracket before any opening one counts as unpaired.
        QTest::newRow(")(") << ")(" << kNoClosing;
        QTest::newRow("*2") << "*2" << kMulDivEnds;
        QTest::newRow("2*") << "2*" << kMulDivEnds;
        QTest::newRow("2+3*") << "2+3*" << kMulDivEnds;
        QTest::newRow("2*3*") << "2*3*" << kMulDivOperandEnds;
        QTest::newRow("2*-") << "2*-" << kMulDivOperandEnds;
        QTest::newRow("2*3-") << "2*3-" << kMulDivOperandEnds;
        QTest::newRow("1/0") << "1/0" << kDivByZero;
        QTest::newRow("(1/0)") << "(1/0)" << kDivByZero;
        QTest::newRow("1/-0") << "1/-0" << kDivByZero;
        QTest::newRow("1/(2-2)") << "1/(2-2)" << kDivByZero;
        QTest::newRow("3+") << "3+" << kAddSubEnds;
        QTest::newRow("1+2-") << "1+2-" << kAddSubOperandEnds;
        QTest::newRow("5+-") << "5+-" << kAddSubOperandEnds;
        // The division-by-zero message appears only for the bare formula or a bracket enclosing
        // all of it; 2*(1/0), 1/0.0 and (1/0)+1 give the general kError.
        QTest::newRow("2*(1/0)") << "2*(1/0)" << kError;
        QTest::newRow("1/0.0") << "1/0.0" << kError;
        // After * or / only a minus sign is accepted, and a sign may not be doubled at the start:
        // 2*+5, --5 and 5-+2 fail, while 5--2, 5+-2 and 2*-5 above succeed.
        QTest::newRow("2*+5") << "2*+5" << kError;
        QTest::newRow("--5") << "--5" << kError;
        QTest::newRow("sign alone") << "-" << kError;
        QTest::newRow("5-+2") << "5-+2" << kError;
        QTest::newRow("1.2.3") << "1.2.3" << kError;
        QTest::newRow("stray )") << "1)" << kError;
        QTest::newRow("point alone") << "." << kError;
        QTest::newRow("(1/0)+1") << "(1/0)+1" << kError;
    }
    // Runs each evaluate_data row and requires the exact expected text.
    void evaluate()
    {
        QFETCH(QString, formula);
        QFETCH(QString, result);
        QCOMPARE(EvalFormula(formula), result);
    }

    void overflowIsAnError()
    {
        // 1 followed by 300 zeros is 1E300, so the product 1E600 is past the largest double. Every
        // case here must yield kError rather than a printed infinity or the divide-by-zero
        // message.
        const QString big = QStringLiteral("1") + QString(300, QLatin1Char('0'));
        QCOMPARE(EvalFormula(big + QStringLiteral("*") + big), kError);
        QCOMPARE(EvalFormula(big + QStringLiteral("*") + big + QStringLiteral("-1")), kError);
        QCOMPARE(EvalFormula(QStringLiteral("1") + QString(400, QLatin1Char('0')) + QStringLiteral("+1")), kError);
        QCOMPARE(EvalFormula(QStringLiteral("1/0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1")), kError);
    }

    void deepNesting()
    {
        // 100000 levels must end in an error message, all of which share the same lead-in, rather
        // than crash; 50 levels must still evaluate.
        const int depth = 100000;
        const QString deep = QString(depth, QLatin1Char('(')) + QStringLiteral("1") + QString(depth, QLatin1Char(')'));
        QVERIFY(EvalFormula(deep).startsWith(QStringLiteral("公式错误")));
        const QString ok = QString(50, QLatin1Char('(')) + QStringLiteral("1+1") + QString(50, QLatin1Char(')'));
        QCOMPARE(EvalFormula(ok), QStringLiteral("2"));
        // An unclosed run of 100000 brackets must report the missing closing bracket.
        const QString open = QString(depth, QLatin1Char('(')) + QStringLiteral("1");
        QCOMPARE(EvalFormula(open), kNoClosing);
    }

    void longChains()
    {
        // Twenty thousand repetitions of +1*1 add 20000 to the leading 1, giving 40000 operators
        // in one formula.
        QString f = QStringLiteral("1");
        for (int i = 0; i < 20000; ++i)
            f += QStringLiteral("+1*1");
        QCOMPARE(EvalFormula(f), QStringLiteral("20001"));
    }
};

QTEST_GUILESS_MAIN(TstFormula)
#include "tst_formula.moc"
