// The formula evaluator. It follows the rewriting procedure of the receipt
// grid's amount formula (brackets innermost first, then products and
// quotients from the left, then sums and differences from the left). Every
// computed value is replaced by the value of its general number text (15
// significant digits) before the next step, as the rewritten text would hold
// it, so 0.1+0.2-0.3 gives 0; but the value is kept as a value beside its text,
// so an intermediate such as 1E-6 or a negative product never gets re-read as
// operators. Brackets are resolved in
// one pass with an explicit stack, so deep nesting cannot exhaust the call
// stack.
#include "core/formula.h"

#include "core/numtext.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

const QString kEmpty = QStringLiteral("公式错误，公式为空！");
const QString kIllegal = QStringLiteral("公式错误，公式含有非法运算符！");
const QString kNoClosing = QStringLiteral("公式错误，没有配对的\u201D)\u201C！");
const QString kMulDivEnds = QStringLiteral("公式错误，首或尾字符是*/运算符！");
const QString kMulDivOperandEnds = QStringLiteral("公式错误，尾字符是\u201D+-*/\u201D运算符！");
const QString kDivByZero = QStringLiteral("公式错误，除数为零，无意义！");
const QString kAddSubEnds = QStringLiteral("公式错误，尾字符是\u201C+-\u201D运算符！");
const QString kAddSubOperandEnds = QStringLiteral("公式错误，尾字符是+-运算符！");
const QString kError = QStringLiteral("公式错误！");

constexpr int kMaxDepth = 200;

// One element of the working text: a character of the formula, a value that a
// bracket or an operation produced, or the message of a bracket that failed.
struct Atom {
    enum Kind { Char, Value, Error } kind = Char;
    char c = 0;
    double v = 0;
    QString text;   // Value: the value's text; Error: the message
};
using Atoms = std::vector<Atom>;

Atom ValueAtom(double v, const QString& text)
{
    Atom a;
    a.kind = Atom::Value;
    a.v = v;
    a.text = text;
    return a;
}

Atom ErrorAtom(const QString& message)
{
    Atom a;
    a.kind = Atom::Error;
    a.text = message;
    return a;
}

bool IsOperator(const Atom& a)
{
    return a.kind == Atom::Char && (a.c == '+' || a.c == '-' || a.c == '*' || a.c == '/');
}

// Reads a plain decimal number: digits with at most one point and at least one
// digit, optionally followed by an exponent (only computed values carry one).
bool ReadDecimal(std::string s, double* out)
{
    std::size_t i = 0;
    int digits = 0;
    bool point = false;
    bool nonZeroInteger = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (!point && c != '0')
                nonZeroInteger = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    bool hasExponent = false;
    if (i < s.size()) {
        if (s[i] != 'E' && s[i] != 'e')
            return false;
        hasExponent = true;
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j == s.size())
            return false;
        for (; j < s.size(); ++j)
            if (s[j] < '0' || s[j] > '9')
                return false;
    }
    if (s[0] == '.')
        s.insert(s.begin(), '0');
    const auto pointPos = s.find('.');
    if (pointPos != std::string::npos && (pointPos + 1 == s.size() || s[pointPos + 1] < '0' || s[pointPos + 1] > '9'))
        s.insert(pointPos + 1, 1, '0');
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ptr != s.data() + s.size())
        return false;
    if (res.ec == std::errc::result_out_of_range) {
        if (hasExponent || nonZeroInteger)
            return false;   // too large
        v = 0;              // too small to hold: zero
    } else if (res.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// An operand: a run of atoms between operators.
struct Operand {
    Atoms atoms;
    bool empty() const { return atoms.empty(); }
};

// The operand as text, the way the rewriting procedure would see it.
QString OperandText(const Operand& o)
{
    QString t;
    for (const Atom& a : o.atoms)
        t += a.kind == Atom::Char ? QString(QLatin1Char(a.c)) : a.text;
    return t;
}

bool ReadOperand(const Operand& o, double* out)
{
    if (o.atoms.empty())
        return false;
    if (o.atoms.size() == 1 && o.atoms[0].kind == Atom::Value) {
        *out = o.atoms[0].v;
        return true;
    }
    std::string s;
    for (const Atom& a : o.atoms) {
        if (a.kind == Atom::Error)
            return false;
        if (a.kind == Atom::Char)
            s.push_back(a.c);
        else
            s += a.text.toStdString();
    }
    return ReadDecimal(s, out);
}

// A computed value as the rewritten text holds it: the value of its general number text.
double AsWritten(double v)
{
    bool ok = false;
    const double w = ParseNumber(FormatNumber(v), &ok);
    return ok ? w : v;
}

Operand ValueOperand(double v)
{
    Operand o;
    o.atoms.push_back(ValueAtom(AsWritten(v), FormatNumber(v)));
    return o;
}

struct Result {
    bool error = false;
    double v = 0;
    QString text;
};

Result Fail(const QString& message)
{
    Result r;
    r.error = true;
    r.text = message;
    return r;
}

Result Done(double v)
{
    if (!std::isfinite(v))
        return Fail(kError);
    Result r;
    r.v = AsWritten(v);
    r.text = FormatNumber(v);
    return r;
}

// A bracket's value written right next to a number or another bracket is
// joined to it as text, the way the rewritten formula reads: (0-1)8 is -18
// and 3(1-15)7 is 3-147. A value standing alone between operators stays a
// value.
Atoms JoinAdjacentValues(const Atoms& atoms)
{
    Atoms out;
    out.reserve(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const Atom& a = atoms[i];
        const bool joined = a.kind == Atom::Value
                            && ((i > 0 && !IsOperator(atoms[i - 1])) || (i + 1 < atoms.size() && !IsOperator(atoms[i + 1])));
        if (!joined) {
            out.push_back(a);
            continue;
        }
        for (QChar ch : a.text) {
            Atom c;
            c.c = ch.toLatin1();
            out.push_back(c);
        }
    }
    return out;
}

// A flat text cut at its operators: opd[0] op[0] opd[1] ... op[n-1] opd[n].
struct OperatorChain {
    std::vector<Operand> opd;
    std::vector<char> op;
    // The operator at t is the last one and nothing follows it.
    bool isLast(std::size_t t) const { return t + 1 == op.size() && opd[op.size()].empty(); }
};

OperatorChain SplitAtOperators(const Atoms& atoms)
{
    OperatorChain chain;
    chain.opd.resize(1);
    for (const Atom& a : atoms) {
        if (IsOperator(a)) {
            chain.op.push_back(a.c);
            chain.opd.emplace_back();
        } else {
            chain.opd.back().atoms.push_back(a);
        }
    }
    return chain;
}

// Replaces every product and quotient, from the left, by its value; the
// chain then holds only sums and differences. On a fault *failure is set.
bool FoldProductsAndQuotients(OperatorChain& chain, Result* failure)
{
    const std::vector<Operand>& opd = chain.opd;
    const std::vector<char>& op = chain.op;
    const std::size_t n = op.size();
    std::vector<Operand> outOpd{opd[0]};
    std::vector<char> outOp;
    std::size_t t = 0;
    while (t < n) {
        const char c = op[t];
        if (c != '*' && c != '/') {
            outOp.push_back(c);
            outOpd.push_back(opd[t + 1]);
            ++t;
            continue;
        }
        if ((t == 0 && opd[0].empty()) || chain.isLast(t)) {
            *failure = Fail(kMulDivEnds);
            return false;
        }
        std::size_t right = t + 1;
        std::size_t next = t + 1;   // the operator after the right operand
        bool negate = false;
        if (opd[t + 1].empty() && t + 1 < n && op[t + 1] == '-') {
            if (chain.isLast(t + 1)) {
                *failure = Fail(kMulDivOperandEnds);
                return false;
            }
            negate = true;
            right = t + 2;
            next = t + 2;
        }
        if (next < n && chain.isLast(next)) {
            *failure = Fail(kMulDivOperandEnds);
            return false;
        }
        if (c == '/' && OperandText(opd[right]) == QLatin1String("0")) {
            *failure = Fail(kDivByZero);
            return false;
        }
        double a = 0, b = 0;
        if (!ReadOperand(outOpd.back(), &a) || !ReadOperand(opd[right], &b)) {
            *failure = Fail(kError);
            return false;
        }
        if (negate)
            b = -b;
        if (c == '/' && b == 0) {
            *failure = Fail(kError);
            return false;
        }
        const double r = c == '*' ? a * b : a / b;
        if (!std::isfinite(r)) {
            *failure = Fail(kError);
            return false;
        }
        outOpd.back() = ValueOperand(r);
        t = next;
    }
    chain.opd = std::move(outOpd);
    chain.op = std::move(outOp);
    return true;
}

// No sum or difference: the text itself is the result.
Result SingleOperandResult(const Operand& o)
{
    if (o.atoms.size() == 1 && o.atoms[0].kind != Atom::Char) {
        if (o.atoms[0].kind == Atom::Error)
            return Fail(o.atoms[0].text);
        Result r;
        r.v = o.atoms[0].v;
        r.text = o.atoms[0].text;
        return r;
    }
    double v = 0;
    if (!ReadOperand(o, &v))
        return Fail(kError);
    Result r;
    r.v = v;
    r.text = OperandText(o);   // a single number comes back as written
    return r;
}

// Sums and differences, from the left.
Result SumFromLeft(const OperatorChain& chain)
{
    const std::vector<Operand>& opd = chain.opd;
    const std::vector<char>& op = chain.op;
    const std::size_t n = op.size();
    double acc = 0;
    std::size_t j = 0;
    double leftSign = 1;
    if (opd[0].empty()) {
        // A leading sign.
        leftSign = op[0] == '-' ? -1 : 1;
        if (n == 1) {
            double v = 0;
            if (!ReadOperand(opd[1], &v))
                return Fail(kError);
            return Done(leftSign * v);
        }
        j = 1;
    }
    // The first left operand is read after the checks of the first operator.
    bool haveLeft = false;
    while (j < n) {
        if (chain.isLast(j))
            return Fail(kAddSubEnds);
        char c = op[j];
        std::size_t right = j + 1;
        std::size_t next = j + 1;
        if (opd[j + 1].empty() && j + 1 < n) {
            if (chain.isLast(j + 1))
                return Fail(kAddSubOperandEnds);
            if (op[j + 1] == '-') {
                c = c == '+' ? '-' : '+';
                right = j + 2;
                next = j + 2;
            }
        }
        if (next < n && chain.isLast(next))
            return Fail(kAddSubOperandEnds);
        if (!haveLeft) {
            const Operand& left = opd[0].empty() ? opd[1] : opd[0];
            if (!ReadOperand(left, &acc))
                return Fail(kError);
            acc *= leftSign;
            haveLeft = true;
        }
        double b = 0;
        if (!ReadOperand(opd[right], &b))
            return Fail(kError);
        acc = c == '+' ? acc + b : acc - b;
        if (!std::isfinite(acc))
            return Fail(kError);
        acc = AsWritten(acc);
        j = next;
    }
    return Done(acc);
}

// Evaluates a text without brackets (its brackets already replaced by atoms).
Result EvaluateFlat(const Atoms& bracketed)
{
    if (bracketed.empty())
        return Fail(kEmpty);
    OperatorChain chain = SplitAtOperators(JoinAdjacentValues(bracketed));
    Result failure;
    if (!FoldProductsAndQuotients(chain, &failure))
        return failure;
    if (chain.op.empty())
        return SingleOperandResult(chain.opd[0]);
    return SumFromLeft(chain);
}

} // namespace

QString EvalFormula(const QString& formula)
{
    // Blanks are removed; any other character outside the formula alphabet is refused.
    Atoms atoms;
    atoms.reserve(static_cast<std::size_t>(formula.size()));
    for (QChar qc : formula) {
        const char16_t u = qc.unicode();
        if (u == u' ')
            continue;
        const bool ok = (u >= u'0' && u <= u'9') || u == u'.' || u == u'+' || u == u'-' || u == u'*' || u == u'/'
                        || u == u'(' || u == u')' || u == u'[' || u == u']' || u == u'{' || u == u'}';
        if (!ok) {
            // Reported only when the text is not empty after blanks; an illegal
            // character itself makes it non-empty.
            return kIllegal;
        }
        Atom a;
        a.c = static_cast<char>(u == u'[' || u == u'{' ? u'(' : (u == u']' || u == u'}' ? u')' : u));
        atoms.push_back(a);
    }
    if (atoms.empty())
        return kEmpty;

    // Every "(" needs a ")" after it; deeper nesting than kMaxDepth is refused.
    {
        int depth = 0;
        int maxDepth = 0;
        for (const Atom& a : atoms) {
            if (a.c == '(') {
                ++depth;
                if (depth > maxDepth)
                    maxDepth = depth;
            } else if (a.c == ')' && depth > 0) {
                --depth;
            }
        }
        if (depth > 0)
            return kNoClosing;
        if (maxDepth > kMaxDepth)
            return kError;
    }

    // Brackets, innermost first: each bracket's text is evaluated on its own and
    // its result stands in its place. A ")" without a "(" stays as a character
    // and makes its operand unreadable.
    std::vector<Atoms> stack(1);
    for (Atom& a : atoms) {
        if (a.kind == Atom::Char && a.c == '(') {
            stack.emplace_back();
        } else if (a.kind == Atom::Char && a.c == ')' && stack.size() > 1) {
            const Result r = EvaluateFlat(stack.back());
            stack.pop_back();
            stack.back().push_back(r.error ? ErrorAtom(r.text) : ValueAtom(r.v, r.text));
        } else {
            stack.back().push_back(std::move(a));
        }
    }
    return EvaluateFlat(stack[0]).text;
}
