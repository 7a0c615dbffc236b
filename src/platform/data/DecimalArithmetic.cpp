// Exact arithmetic on the canonical decimal texts of Decimal (DB.h): each value
// as its digits and a power of ten, worked on as plain digit strings (the values
// are NUMBER-sized, so schoolbook methods are enough).

#include "platform/data/DB.h"

#include <algorithm>
#include <string>

namespace db::Decimal {

namespace {

// sign * digits * 10^exponent; digits without leading zeros ("" is zero).
struct TParts {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

TParts Split(const QString& canonical)
{
    TParts p;
    qsizetype i = 0;
    if (canonical.startsWith(u'-')) { p.Negative = true; ++i; }
    int fraction = -1;
    for (; i < canonical.size(); ++i) {
        const char16_t c = canonical[i].unicode();
        if (c == u'.') fraction = 0;
        else {
            if (fraction >= 0) ++fraction;
            if (!(p.Digits.empty() && c == u'0')) p.Digits.push_back(char(c));
        }
    }
    p.Exponent = fraction > 0 ? -fraction : 0;
    if (p.Digits.empty()) p.Negative = false;
    return p;
}

QString Join(TParts p)
{
    const size_t lead = p.Digits.find_first_not_of('0');
    if (lead == std::string::npos) return QStringLiteral("0");
    p.Digits.erase(0, lead);
    while (p.Exponent < 0 && p.Digits.back() == '0') { p.Digits.pop_back(); ++p.Exponent; }
    std::string s = p.Digits;
    if (p.Exponent > 0) s.append(size_t(p.Exponent), '0');
    else if (p.Exponent < 0) {
        const size_t point = size_t(-p.Exponent);
        if (s.size() <= point) s.insert(0, point - s.size() + 1, '0');
        s.insert(s.size() - point, 1, '.');
    }
    if (p.Negative) s.insert(0, 1, '-');
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Unsigned digit strings.
int CompareDigits(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string AddDigits(const std::string& a, const std::string& b)
{
    std::string r;
    r.reserve(std::max(a.size(), b.size()) + 1);
    int carry = 0;
    for (size_t k = 0; k < a.size() || k < b.size() || carry; ++k) {
        const int x = k < a.size() ? a[a.size() - 1 - k] - '0' : 0;
        const int y = k < b.size() ? b[b.size() - 1 - k] - '0' : 0;
        const int s = x + y + carry;
        r.push_back(char('0' + s % 10));
        carry = s / 10;
    }
    std::reverse(r.begin(), r.end());
    return r;
}

// a - b for a >= b.
std::string SubtractDigits(const std::string& a, const std::string& b)
{
    std::string r;
    r.reserve(a.size());
    int borrow = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        int d = (a[a.size() - 1 - k] - '0') - borrow - (k < b.size() ? b[b.size() - 1 - k] - '0' : 0);
        borrow = d < 0;
        if (borrow) d += 10;
        r.push_back(char('0' + d));
    }
    while (r.size() > 1 && r.back() == '0') r.pop_back();
    std::reverse(r.begin(), r.end());
    return r;
}

void Align(TParts& a, TParts& b)
{
    if (a.Exponent > b.Exponent) { a.Digits.append(size_t(a.Exponent - b.Exponent), '0'); a.Exponent = b.Exponent; }
    else if (b.Exponent > a.Exponent) { b.Digits.append(size_t(b.Exponent - a.Exponent), '0'); b.Exponent = a.Exponent; }
}

QString Sum(TParts a, TParts b)
{
    if (a.Digits.empty()) return Join(b);
    if (b.Digits.empty()) return Join(a);
    Align(a, b);
    TParts r;
    r.Exponent = a.Exponent;
    if (a.Negative == b.Negative) {
        r.Negative = a.Negative;
        r.Digits = AddDigits(a.Digits, b.Digits);
    } else if (CompareDigits(a.Digits, b.Digits) >= 0) {
        r.Negative = a.Negative;
        r.Digits = SubtractDigits(a.Digits, b.Digits);
    } else {
        r.Negative = b.Negative;
        r.Digits = SubtractDigits(b.Digits, a.Digits);
    }
    return Join(r);
}

// Keeps the first `digits` significant digits, rounding the rest away (halves away from zero).
void RoundParts(TParts& p, int digits)
{
    const size_t lead = p.Digits.find_first_not_of('0');
    if (lead == std::string::npos) { p.Digits.clear(); return; }
    p.Digits.erase(0, lead);
    if (digits <= 0 || p.Digits.size() <= size_t(digits)) return;
    const int cut = int(p.Digits.size()) - digits;
    const bool up = p.Digits[size_t(digits)] >= '5';
    p.Digits.resize(size_t(digits));
    p.Exponent += cut;
    if (up) p.Digits = AddDigits(p.Digits, "1");
}

} // namespace

QString Add(const QString& a, const QString& b) { return Sum(Split(a), Split(b)); }

QString Subtract(const QString& a, const QString& b)
{
    TParts y = Split(b);
    if (!y.Digits.empty()) y.Negative = !y.Negative;
    return Sum(Split(a), y);
}

QString Multiply(const QString& a, const QString& b)
{
    const TParts x = Split(a), y = Split(b);
    if (x.Digits.empty() || y.Digits.empty()) return QStringLiteral("0");
    std::vector<int> acc(x.Digits.size() + y.Digits.size(), 0);
    for (size_t i = x.Digits.size(); i-- > 0;)
        for (size_t j = y.Digits.size(); j-- > 0;) acc[i + j + 1] += (x.Digits[i] - '0') * (y.Digits[j] - '0');
    for (size_t k = acc.size(); k-- > 1;) { acc[k - 1] += acc[k] / 10; acc[k] %= 10; }
    TParts r;
    r.Negative = x.Negative != y.Negative;
    r.Exponent = x.Exponent + y.Exponent;
    for (const int d : acc) r.Digits.push_back(char('0' + d));
    return Join(r);
}

bool Divide(const QString& a, const QString& b, int digits, QString& out)
{
    TParts x = Split(a), y = Split(b);
    if (y.Digits.empty()) return false;
    if (x.Digits.empty()) { out = QStringLiteral("0"); return true; }
    // Long division of x's digits, widened with zeros until the quotient has a digit beyond
    // those kept, for the rounding.
    const int widen = std::max(0, digits + 1 + int(y.Digits.size()) - int(x.Digits.size()));
    x.Digits.append(size_t(widen), '0');
    x.Exponent -= widen;
    TParts q;
    q.Negative = x.Negative != y.Negative;
    q.Exponent = x.Exponent - y.Exponent;
    std::string rest;
    for (const char c : x.Digits) {
        rest.push_back(c);
        rest.erase(0, std::min(rest.find_first_not_of('0'), rest.size() - 1));
        int d = 0;
        while (CompareDigits(rest, y.Digits) >= 0) { rest = SubtractDigits(rest, y.Digits); ++d; }
        q.Digits.push_back(char('0' + d));
    }
    RoundParts(q, digits);
    out = Join(q);
    return true;
}

QString RoundSignificant(const QString& a, int digits)
{
    TParts p = Split(a);
    RoundParts(p, digits);
    return Join(p);
}

QString RoundToScale(const QString& canonical, int scale, bool truncate)
{
    const bool negative = canonical.startsWith(u'-');
    const QString body = negative ? canonical.mid(1) : canonical;
    const qsizetype point = body.indexOf(u'.');
    if (point < 0 || body.size() - point - 1 <= scale) return canonical;
    QString kept = body.left(point) + body.mid(point + 1, scale);
    if (!truncate && body[point + 1 + scale] >= u'5') {
        qsizetype k = kept.size() - 1;
        while (k >= 0 && kept[k] == u'9') kept[k--] = u'0';
        if (k < 0) kept.prepend(u'1');
        else kept[k] = QChar(kept[k].unicode() + 1);
    }
    if (scale > 0) kept.insert(kept.size() - scale, u'.');
    QString out;
    if (!Normalize(negative ? u'-' + kept : kept, out)) out = QStringLiteral("0");
    return out;
}

} // namespace db::Decimal
