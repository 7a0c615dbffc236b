// The log finder's worker: a buffered scan of the file that decodes only the lines it must.
//
// Lines are the runs of bytes between CR and LF bytes (so blank lines are never seen). A search
// text of ASCII characters is found in the bytes themselves: no byte of a multi-byte character or
// of a stray byte decodes to ASCII, so a byte match is a text match. A line holding other bytes is
// decoded once (rtl::DecodeText) when the text could match it only as text: a text with other
// characters, or a search that ignores case (upper-casing is the text's, not only ASCII's).

#include "tools/UFrmLogFinder.h"

#include <QFile>
#include <QMetaObject>

#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/rtl/TextEncoding.h"

namespace {

constexpr qsizetype kBufferSize = 1 << 20;

inline bool IsBreak(unsigned char c) { return c == '\r' || c == '\n'; }

bool IsAscii(const char* p, qsizetype n)
{
    // OR-ed in runs the compiler turns into vector steps; a run with a high bit ends the check.
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    constexpr qsizetype kRun = 256;
    qsizetype i = 0;
    for (; i + kRun <= n; i += kRun) {
        unsigned char acc = 0;
        for (qsizetype k = 0; k < kRun; ++k) acc |= s[i + k];
        if (acc & 0x80) return false;
    }
    unsigned char acc = 0;
    for (; i < n; ++i) acc |= s[i];
    return !(acc & 0x80);
}

// An ASCII text found in bytes, with or without folding ASCII letters. Candidates are the places
// where the text's first and last bytes stand at the right distance, 16 places a step; each is
// then compared whole.
class TByteFinder {
public:
    TByteFinder(const QByteArray& needle, bool fold) : FNeedle(needle)
    {
        for (int c = 0; c < 256; ++c) FMap[c] = static_cast<unsigned char>(fold && c >= 'a' && c <= 'z' ? c - 32 : c);
        for (char& c : FNeedle) c = static_cast<char>(FMap[static_cast<unsigned char>(c)]);
        if (FNeedle.isEmpty()) return;
        // A letter compares in lower case: a byte with 0x20 set, whatever its case.
        const auto edge = [&](unsigned char c, unsigned char& value, unsigned char& orMask) {
            const bool letter = fold && c >= 'A' && c <= 'Z';
            value = letter ? static_cast<unsigned char>(c | 0x20) : c;
            orMask = letter ? 0x20 : 0;
        };
        edge(static_cast<unsigned char>(FNeedle.front()), FFirst, FFirstOr);
        edge(static_cast<unsigned char>(FNeedle.back()), FLast, FLastOr);
    }
    qsizetype Size() const { return FNeedle.size(); }

    // The first occurrence in [p, p + n), or -1.
    qsizetype Find(const char* p, qsizetype n) const
    {
        const qsizetype m = FNeedle.size();
        if (m == 0 || n < m) return -1;
        const auto* s = reinterpret_cast<const unsigned char*>(p);
        qsizetype i = 0;
#ifdef __SSE2__
        const __m128i first = _mm_set1_epi8(static_cast<char>(FFirst));
        const __m128i last = _mm_set1_epi8(static_cast<char>(FLast));
        const __m128i firstOr = _mm_set1_epi8(static_cast<char>(FFirstOr));
        const __m128i lastOr = _mm_set1_epi8(static_cast<char>(FLastOr));
        for (; i + 16 + m - 1 <= n; i += 16) {
            const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), firstOr);
            const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1)), lastOr);
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            while (mask) {
                const int bit = __builtin_ctz(mask);
                if (Same(s + i + bit)) return i + bit;
                mask &= mask - 1;
            }
        }
#endif
        for (; i + m <= n; ++i)
            if (Same(s + i)) return i;
        return -1;
    }

private:
    bool Same(const unsigned char* s) const
    {
        const auto* t = reinterpret_cast<const unsigned char*>(FNeedle.constData());
        for (qsizetype k = 0; k < FNeedle.size(); ++k)
            if (FMap[s[k]] != t[k]) return false;
        return true;
    }

    QByteArray FNeedle;   // folded
    std::array<unsigned char, 256> FMap;
    unsigned char FFirst = 0, FLast = 0, FFirstOr = 0, FLastOr = 0;
};

// Occurrences of needle in hay, each next search after the previous one's end.
int CountText(const QString& hay, const QString& needle)
{
    int n = 0;
    for (qsizetype at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + needle.size())) ++n;
    return n;
}

} // namespace

TLogFileFinderThread::TLogFileFinderThread() = default;

TLogFileFinderThread::~TLogFileFinderThread()
{
    JoinEnd();
}

void TLogFileFinderThread::run()
{
    try {
        Scan();
    } catch (const std::exception& e) {
        ErrStr = QString::fromUtf8(e.what());
    }
    if (FormLink)
        QMetaObject::invokeMethod(
            FormLink, [form = FormLink, id = RunId] { form->HandleThreadCompletion(id); }, Qt::QueuedConnection);
}

void TLogFileFinderThread::Scan()
{
    MatchCount = 0;
    ResultStr.clear();
    ErrStr.clear();
    const QString text = bCaseSensitive ? TextForFind : TextForFind.toUpper();
    // No line holds a line break, so such a text matches nothing, as an empty one.
    if (TextForFind.isEmpty() || TextForFind.contains(u'\r') || TextForFind.contains(u'\n')) return;
    const QByteArray textBytes = TextForFind.toUtf8();
    const bool asciiText = IsAscii(textBytes.constData(), textBytes.size());
    const TByteFinder finder(textBytes, !bCaseSensitive);

    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrStr = file.errorString();
        return;
    }
    bool skipPartial = false;   // dropping the line cut by the start
    bool testSize = BytesRowsLimit > 0;
    if (bFromEnd && BytesRowsLimit > 0) {
        // The start already bounds the bytes read: the end of the file is always reached.
        testSize = false;
        const qint64 size = file.size();
        if (size > BytesRowsLimit) {
            // One byte before the start: a break there means the start begins a line.
            if (!file.seek(size - BytesRowsLimit - 1)) {
                ErrStr = file.errorString();
                return;
            }
            skipPartial = true;
        }
    }

    qint64 linesRead = 0;
    int matchLines = 0;
    qint64 bytesExamined = 0;
    QByteArray buf;
    buf.resize(kBufferSize);
    qsizetype carry = 0;

    // The line [s, e) is complete: true when the scan must stop.
    QString decoded;
    auto matchLine = [&](const char* s, qsizetype n) -> bool {
        int count = 0;
        const bool ascii = (bCaseSensitive && asciiText) || IsAscii(s, n);
        if (ascii) {
            if (!asciiText) return false;
            for (qsizetype at = finder.Find(s, n); at >= 0;) {
                ++count;
                const qsizetype from = at + finder.Size();
                const qsizetype next = finder.Find(s + from, n - from);
                at = next < 0 ? -1 : from + next;
            }
            if (count == 0) return false;
            decoded = rtl::DecodeText(QByteArray::fromRawData(s, n));
        } else {
            decoded = rtl::DecodeText(QByteArray::fromRawData(s, n));
            count = CountText(bCaseSensitive ? decoded : decoded.toUpper(), text);
            if (count == 0) return false;
        }
        MatchCount += count;
        ResultStr += decoded;
        ResultStr += QLatin1String("\r\n");
        ++matchLines;
        return ResultRowsLimit > 0 && matchLines >= ResultRowsLimit;
    };

    for (;;) {
        if (isInterruptionRequested()) return;
        if (carry == buf.size()) buf.resize(buf.size() * 2);   // a line longer than the buffer
        const qint64 got = file.read(buf.data() + carry, buf.size() - carry);
        if (got < 0) {
            ErrStr = file.errorString();
            return;
        }
        const bool eof = got == 0 || file.atEnd();
        const qsizetype n = carry + got;
        bytesExamined += n;
        const char* p = buf.constData();
        qsizetype pos = 0;
        if (skipPartial) {
            while (pos < n && !IsBreak(static_cast<unsigned char>(p[pos]))) ++pos;
            if (pos == n && !eof) {
                carry = 0;
                continue;
            }
            skipPartial = false;
        }
        // The complete lines end at the last break; the rest waits for the next pass.
        qsizetype end = n;
        if (!eof) {
            end = n;
            while (end > pos && !IsBreak(static_cast<unsigned char>(p[end - 1]))) --end;
            if (end == pos) {
                // No break: the whole unfinished line is carried.
                if (pos > 0) std::memmove(buf.data(), p + pos, size_t(n - pos));
                carry = n - pos;
                continue;
            }
        }

        if (LogRowsLimit == 0 && asciiText && (bCaseSensitive || IsAscii(p + pos, end - pos))) {
            // Lines need not be counted: find the text in the whole block and take the lines
            // around each find.
            while (pos < end) {
                if (isInterruptionRequested()) return;
                const qsizetype at = finder.Find(p + pos, end - pos);
                if (at < 0) break;
                qsizetype s = pos + at;
                while (s > pos && !IsBreak(static_cast<unsigned char>(p[s - 1]))) --s;
                qsizetype e = pos + at + finder.Size();
                while (e < end && !IsBreak(static_cast<unsigned char>(p[e]))) ++e;
                if (matchLine(p + s, e - s)) return;
                pos = e;
            }
        } else {
            // Line by line; the next CR and LF are kept so each is looked for once.
            const char* nextCr = nullptr;
            const char* nextLf = nullptr;
            const char* const stop = p + end;
            const char* q = p + pos;
            while (q < stop) {
                if (isInterruptionRequested()) return;
                if (IsBreak(static_cast<unsigned char>(*q))) {
                    ++q;
                    continue;
                }
                if (!nextCr || nextCr < q) {
                    nextCr = static_cast<const char*>(std::memchr(q, '\r', size_t(stop - q)));
                    if (!nextCr) nextCr = stop;
                }
                if (!nextLf || nextLf < q) {
                    nextLf = static_cast<const char*>(std::memchr(q, '\n', size_t(stop - q)));
                    if (!nextLf) nextLf = stop;
                }
                const char* e = nextCr < nextLf ? nextCr : nextLf;
                if (matchLine(q, e - q)) return;
                ++linesRead;
                if (LogRowsLimit > 0 && linesRead >= LogRowsLimit) return;
                q = e;
            }
        }

        if (eof) return;
        if (testSize && BytesRowsLimit < bytesExamined) return;
        carry = n - end;
        if (carry > 0) std::memmove(buf.data(), p + end, size_t(carry));
    }
}
