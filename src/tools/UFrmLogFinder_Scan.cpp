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

#include "platform/rtl/TextEncoding.h"

namespace {

constexpr qsizetype kBufferSize = 1 << 20;

inline bool IsBreak(unsigned char c) { return c == '\r' || c == '\n'; }

bool IsAscii(const char* p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) & 0x80) return false;
    return true;
}

// An ASCII text found in bytes, with or without folding ASCII letters: the C library's search
// when case counts, else Horspool's over folded bytes.
class TByteFinder {
public:
    TByteFinder(const QByteArray& needle, bool fold) : FNeedle(needle), FFold(fold)
    {
        for (int c = 0; c < 256; ++c) FMap[c] = static_cast<unsigned char>(fold && c >= 'a' && c <= 'z' ? c - 32 : c);
        for (char& c : FNeedle) c = static_cast<char>(FMap[static_cast<unsigned char>(c)]);
        const qsizetype m = FNeedle.size();
        FShift.fill(m);
        for (qsizetype i = 0; i + 1 < m; ++i) {
            const unsigned char c = static_cast<unsigned char>(FNeedle[i]);
            FShift[c] = m - 1 - i;
            if (fold && c >= 'A' && c <= 'Z') FShift[c + 32] = m - 1 - i;
        }
    }
    qsizetype Size() const { return FNeedle.size(); }

    // The first occurrence in [p, p + n), or -1.
    qsizetype Find(const char* p, qsizetype n) const
    {
        const qsizetype m = FNeedle.size();
        if (m == 0 || n < m) return -1;
        if (!FFold) {
            const void* hit = memmem(p, size_t(n), FNeedle.constData(), size_t(m));
            return hit ? static_cast<const char*>(hit) - p : -1;
        }
        const auto* s = reinterpret_cast<const unsigned char*>(p);
        const auto* t = reinterpret_cast<const unsigned char*>(FNeedle.constData());
        const unsigned char last = t[m - 1];
        qsizetype i = 0;
        while (i <= n - m) {
            const unsigned char c = s[i + m - 1];
            if (FMap[c] == last) {
                qsizetype k = m - 2;
                while (k >= 0 && FMap[s[i + k]] == t[k]) --k;
                if (k < 0) return i;
            }
            i += FShift[c];
        }
        return -1;
    }

private:
    QByteArray FNeedle;
    bool FFold;
    std::array<unsigned char, 256> FMap;
    std::array<qsizetype, 256> FShift;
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
