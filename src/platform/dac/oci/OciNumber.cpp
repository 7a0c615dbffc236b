/*
 * Converts between Oracle's binary NUMBER form and decimal text using only integer and byte work,
 * so no digit passes through floating point or a locale. The binary form is an exponent byte
 * followed by base-100 digits, and both directions go through a string of decimal digits plus the
 * position of the decimal point in it. The two functions share no state. Infinities go one way
 * only: they become "~" and "-~", which the parser rejects because they hold no digit.
 */
#include "platform/dac/oci/OciNumber.h"

#include <vector>

namespace dac::oci {

// Bytes 194, 2, 24 give exponent 1 and the pairs 01 and 23, hence "123". No bytes, or a digit byte
// out of range, give a null string.
QString OraNumberToText(const unsigned char* b, int length)
{
    if (length <= 0) return QString();
    if (length == 1 && b[0] == 0x80) return QStringLiteral("0");
    if (length == 1 && b[0] == 0x00) return QStringLiteral("-~");   // negative infinity
    // No finite value collides with this: 0x65 would stand for the digit 100.
    if (length == 2 && b[0] == 0xFF && b[1] == 0x65) return QStringLiteral("~");
    const bool positive = (b[0] & 0x80) != 0;
    // Negative numbers store the exponent byte complemented, so 62 and 193 both mean exponent 0.
    const int exp100 = positive ? (b[0] & 0x7F) - 65 : ((~b[0]) & 0x7F) - 65;
    QByteArray mantissa;   // two decimal digits per base-100 digit
    for (int i = 1; i < length; ++i) {
        int d;
        if (positive) d = b[i] - 1;
        else {
            // 102 ends a negative mantissa and is not a digit.
            if (b[i] == 102) break;
            d = 101 - b[i];
        }
        if (d < 0 || d > 99) return QString();
        mantissa.append(char('0' + d / 10));
        mantissa.append(char('0' + d % 10));
    }
    // Significant digits and the position of the decimal point among them.
    int point = 2 * (exp100 + 1);
    int start = 0;
    // Each zero dropped in front moves the point left: "05" with point 0 becomes "5" with point
    // -1, printed as 0.05.
    while (start < mantissa.size() && mantissa[start] == '0') { ++start; --point; }
    int end = mantissa.size();
    while (end > start && mantissa[end - 1] == '0') --end;
    const QByteArray digits = mantissa.mid(start, end - start);
    if (digits.isEmpty()) return QStringLiteral("0");

    QByteArray out;
    if (!positive) out.append('-');
    // Length written out in full, counting the zero before the point; 1 followed by 40 zeros needs
    // 41 digits and becomes "1E+40".
    const int plainDigits = point <= 0 ? digits.size() - point + 1
                                       : std::max<int>(digits.size(), point);
    if (plainDigits > 40) {
        out.append(digits[0]);
        if (digits.size() > 1) { out.append('.'); out.append(digits.mid(1)); }
        const int e = point - 1;
        out.append('E');
        out.append(e < 0 ? '-' : '+');
        out.append(QByteArray::number(std::abs(e)));
    } else if (point <= 0) {
        out.append("0.");
        out.append(QByteArray(-point, '0'));
        out.append(digits);
    } else if (point >= digits.size()) {
        out.append(digits);
        out.append(QByteArray(point - digits.size(), '0'));
    } else {
        out.append(digits.left(point));
        out.append('.');
        out.append(digits.mid(point));
    }
    return QString::fromLatin1(out);
}

// On false, bytes is left untouched.
bool TextToOraNumber(const QString& text, QByteArray& bytes)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    bool negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) { negative = t[i] == u'-'; ++i; }
    QByteArray digits;
    int point = -1;
    bool any = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) { digits.append(char(c.unicode())); any = true; }
        else if (c == u'.' && point < 0) point = digits.size();
        else break;
    }
    if (!any) return false;
    if (point < 0) point = digits.size();
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (t[i] == u'-' || t[i] == u'+')) { expNegative = t[i] == u'-'; ++i; }
        int e = 0;
        bool expAny = false;
        for (; i < n && t[i].isDigit() && t[i].unicode() < 128; ++i) {
            // The cap keeps a long exponent from overflowing int; the range checks below still see
            // it as far out of range.
            e = std::min(e * 10 + (t[i].unicode() - '0'), 100000);
            expAny = true;
        }
        if (!expAny) return false;
        point += expNegative ? -e : e;
    }
    if (i != n) return false;
    // Drop leading zeros (they move nothing) and trailing zeros (they change nothing).
    int s = 0;
    while (s < digits.size() && digits[s] == '0') { ++s; --point; }
    digits = digits.mid(s);
    while (!digits.isEmpty() && digits.endsWith('0')) digits.chop(1);
    if (digits.isEmpty()) { bytes = QByteArray(1, char(0x80)); return true; }

    // Pairs must line up with the point: 123.4 becomes 01 23 40 with point 4, so exponent 1.
    if (point % 2 != 0) { digits.prepend('0'); ++point; }
    if (digits.size() % 2 != 0) digits.append('0');
    int exp100 = point / 2 - 1;
    std::vector<int> pairs;
    for (int k = 0; k < digits.size(); k += 2) pairs.push_back((digits[k] - '0') * 10 + digits[k + 1] - '0');
    if (pairs.size() > 20) {
        // Round half up after the 20th base-100 digit, the most the server keeps.
        const size_t keep = 20;
        const bool up = pairs[keep] >= 50;
        pairs.resize(keep);
        if (up) {
            int k = int(keep) - 1;
            for (; k >= 0; --k) {
                if (++pairs[k] < 100) break;
                pairs[k] = 0;
            }
            // The carry ran through all twenty 99s, so the value is now 1 at the next exponent.
            if (k < 0) { pairs.insert(pairs.begin(), 1); pairs.pop_back(); ++exp100; }
        }
    }
    while (!pairs.empty() && pairs.back() == 0) pairs.pop_back();
    // Tested after rounding, since a carry can raise the exponent; 62 gives the top byte value,
    // 255.
    if (exp100 > 62) return false;                  // beyond 9.99...E+125
    // Too small to represent, so it is stored as zero and still succeeds.
    if (exp100 < -65) { bytes = QByteArray(1, char(0x80)); return true; }
    bytes.clear();
    if (!negative) {
        bytes.append(char(193 + exp100));
        for (int p : pairs) bytes.append(char(p + 1));
    } else {
        bytes.append(char(62 - exp100));
        for (int p : pairs) bytes.append(char(101 - p));
        // A full mantissa of 20 digits goes without the terminator.
        if (pairs.size() < 20) bytes.append(char(102));
    }
    return true;
}

} // namespace dac::oci
