#include "platform/rtl/Utf8Scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include <QFile>
#include <QtAlgorithms>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/LargeBuffers.h"

namespace rtl {

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes (kept as C1 controls).
const char16_t k1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence of two to four bytes at p
// (no overlong form, no surrogate, nothing above U+10FFFF); 0 when there is none.
qsizetype MultiByteSequence(const unsigned char* p, qsizetype left)
{
    const unsigned char b = p[0];
    auto cont = [&](qsizetype i) { return i < left && IsContinuation(p[i]); };
    if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (b == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (b == 0xED && p[1] > 0x9F) return 0;   // surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (b == 0xF0 && p[1] < 0x90) return 0;   // overlong
        if (b == 0xF4 && p[1] > 0x8F) return 0;   // above U+10FFFF
        return 4;
    }
    return 0;
}

// One loop for counting (Write false) and decoding, so that both always agree.
template <bool Write>
TUtf8Scan Scan(const unsigned char* p, qsizetype n, QChar* to, qsizetype room)
{
    TUtf8Scan r;
    QChar* const first = to;
    QChar* const end = to + room;
    qsizetype units = 0;
    auto put = [&](char16_t u) {
        if constexpr (Write) {
            if (to == end) return false;
            *to++ = QChar(u);
        } else {
            ++units;
        }
        return true;
    };
    for (qsizetype i = 0; i < n;) {
#if defined(__SSE2__)
        // Runs of ASCII, 16 bytes at a time.
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(v) != 0) break;
            if constexpr (Write) {
                if (end - to < 16) break;
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(v, zero));
                to += 16;
            } else {
                units += 16;
            }
            i += 16;
        }
        if (i >= n) break;
#endif
        const unsigned char b = p[i];
        const qsizetype len = b < 0x80 ? 1 : MultiByteSequence(p + i, n - i);
        bool ok;
        if (len == 1) {
            ok = put(char16_t(b));
        } else if (len == 0) {
            r.Stray = true;
            ok = put(Windows1252Char(b).unicode());
        } else {
            r.MultiByte = true;
            char32_t u = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
            for (qsizetype k = 1; k < len; ++k) u = (u << 6) | (p[i + k] & 0x3F);
            if (QChar::requiresSurrogates(u))
                ok = put(QChar::highSurrogate(u)) && put(QChar::lowSurrogate(u));
            else
                ok = put(char16_t(u));
        }
        if (!ok) {
            r.Overflow = true;
            break;
        }
        i += len == 0 ? 1 : len;
    }
    r.Units = Write ? to - first : units;
    return r;
}

constexpr qsizetype kMaxBlockBytes = 64 << 10;

bool ReadFully(QFile& f, char* to, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const qint64 got = f.read(to + done, size - done);
        if (got <= 0) return false;
        done += qsizetype(got);
    }
    return true;
}

// Reads the bytes [from, to) of a file in blocks, handing each block's whole
// characters to scan (a sequence cut off by a block goes with the next one);
// false when the file could not be read so or scan refused.
template <class ScanBlock>
bool ReadChunk(const QString& fileName, qsizetype from, qsizetype to, qsizetype blockBytes, const ScanBlock& scan)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !f.seek(from)) return false;
    // On the stack: a heap buffer per task would make the threads' heaps grow
    // and shrink, and each such change stops every thread of the process.
    char buffer[kMaxBlockBytes + 3];   // and what the last block carried
    char* const block = buffer;
    blockBytes = std::clamp<qsizetype>(blockBytes, 1, kMaxBlockBytes);
    qsizetype carried = 0;
    for (qsizetype pos = from; pos < to;) {
        const qsizetype want = std::min(blockBytes, to - pos);
        if (!ReadFully(f, block + carried, want)) return false;
        pos += want;
        const qsizetype have = carried + want;
        const qsizetype keep = pos < to ? IncompleteUtf8Tail(block, have) : 0;
        if (!scan(static_cast<const char*>(block), have - keep)) return false;
        std::memmove(block, block + have - keep, size_t(keep));
        carried = keep;
    }
    return true;
}

// The first offset at or after x where the decoding of [begin, end) surely
// starts a character: a byte that is no continuation byte, or one with no
// lead byte among the three before it (no sequence reaches back further).
// At most three bytes on.
qsizetype CharacterStart(QFile& f, qsizetype x, qsizetype begin, qsizetype end, bool& ok)
{
    const qsizetype lo = std::max(begin, x - 3);
    const qsizetype hi = std::min(end, x + 3);
    unsigned char w[6];
    if (!f.seek(lo) || !ReadFully(f, reinterpret_cast<char*>(w), hi - lo)) {
        ok = false;
        return x;
    }
    for (qsizetype j = x; j < hi; ++j) {
        if (!IsContinuation(w[j - lo])) return j;
        bool lead = false;
        for (qsizetype k = std::max(lo, j - 3); k < j; ++k) lead = lead || w[k - lo] >= 0xC0;
        if (!lead) return j;
    }
    return hi;
}
} // namespace

QChar Windows1252Char(unsigned char b)
{
    return b >= 0x80 && b <= 0x9F && k1252High[b - 0x80] != 0 ? QChar(k1252High[b - 0x80]) : QChar(char16_t(b));
}

TUtf8Scan ScanUtf8(const char* p, qsizetype n, QChar* to, qsizetype room)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    return to ? Scan<true>(bytes, n, to, room) : Scan<false>(bytes, n, nullptr, 0);
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
#if defined(__SSE2__)
        // Runs of ASCII 16 bytes a step, then straight to the block's first byte above 0x7F.
        while (i + 16 <= n) {
            const auto high = quint32(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
            if (high != 0) {
                i += qCountTrailingZeroBits(high);
                break;
            }
            i += 16;
        }
        if (i >= n) break;
#endif
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const qsizetype len = MultiByteSequence(p + i, n - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

qsizetype FindLoneLineBreak(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    const auto first = [&](qsizetype from, qsizetype to) -> qsizetype {
        for (qsizetype j = from; j < to; ++j) {
            if (p[j] == '\r' && (j + 1 == n || p[j + 1] != '\n')) return j;
            if (p[j] == '\n' && (j == 0 || p[j - 1] != '\r')) return j;
        }
        return -1;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // 32 bytes a step: paired, the line feeds stand one byte after the carriage returns.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const auto mask = [](__m128i v, __m128i ch) { return quint32(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, ch)))); };
    quint64 carry = 0;   // the block before ended with a carriage return
    for (; i + 32 <= n; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        const quint64 c = mask(a, cr) | (quint64(mask(b, cr)) << 16);
        const quint64 l = mask(a, lf) | (quint64(mask(b, lf)) << 16);
        if (l != (((c << 1) | carry) & 0xFFFFFFFFu))
            if (const qsizetype at = first(i - qsizetype(carry), i + 32); at >= 0) return at;
        carry = c >> 31;
    }
    i -= qsizetype(carry);   // that carriage return is checked with the byte after it
#endif
    return first(i, n);
}

qsizetype IncompleteUtf8Tail(const char* p, qsizetype n)
{
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto c = static_cast<unsigned char>(p[n - k]);
        if (IsContinuation(c)) continue;   // look further back
        if (c < 0xC0) return 0;
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return k < length ? k : 0;
    }
    return 0;
}

// Pass one counts each chunk's UTF-16 length on its own thread; pass two
// decodes each chunk straight into its place in the one text. Both passes
// read the file (from the page cache) rather than keep its bytes: the text
// is the only big buffer written, and it is written on several cores.
std::optional<QString> LoadTextFileInChunks(const QString& fileName, TTextEncoding* detected, qsizetype chunkBytes,
                                            qsizetype blockBytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || f.isSequential()) return std::nullopt;
    const qsizetype size = f.size();
    char head[3] = {};
    const qsizetype headSize = std::min<qsizetype>(size, 3);
    if (!ReadFully(f, head, headSize)) return std::nullopt;
    const QByteArrayView start(head, headSize);
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF")) return std::nullopt;
    const qsizetype begin = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;   // exactly one mark is skipped

    if (chunkBytes <= 0)
        chunkBytes = std::max<qsizetype>(1, (size - begin + 31) / 32);   // a few a thread: a busy core holds up less
    std::vector<qsizetype> bounds{begin};
    bool ok = true;
    for (qsizetype x = begin + chunkBytes; x < size && ok; x += chunkBytes) {
        const qsizetype at = CharacterStart(f, x, begin, size, ok);
        if (at > bounds.back() && at < size) bounds.push_back(at);
    }
    if (!ok) return std::nullopt;
    if (bounds.back() < size) bounds.push_back(size);
    const qsizetype chunks = qsizetype(bounds.size()) - 1;

    std::vector<TUtf8Scan> counted(size_t(std::max<qsizetype>(chunks, 0)));
    std::atomic<bool> failed{false};
    RunTasksInParallel(chunks, [&](qsizetype k) {
        TUtf8Scan& c = counted[size_t(k)];
        const bool read = ReadChunk(fileName, bounds[k], bounds[k + 1], blockBytes, [&c](const char* p, qsizetype n) {
            const TUtf8Scan s = ScanUtf8(p, n);
            c.Units += s.Units;
            c.MultiByte = c.MultiByte || s.MultiByte;
            c.Stray = c.Stray || s.Stray;
            return true;
        });
        if (!read) failed = true;
    });
    if (failed) return std::nullopt;

    std::vector<qsizetype> offsets{0};
    bool multiByte = false, stray = false;
    for (const TUtf8Scan& c : counted) {
        offsets.push_back(offsets.back() + c.Units);
        multiByte = multiByte || c.MultiByte;
        stray = stray || c.Stray;
    }
    QString text(offsets.back(), Qt::Uninitialized);
    AdviseLargeBuffer(text.constData(), text.size() * qsizetype(sizeof(QChar)));
    QChar* const out = text.data();
    RunTasksInParallel(chunks, [&](qsizetype k) {
        QChar* to = out + offsets[size_t(k)];
        qsizetype room = counted[size_t(k)].Units;
        TUtf8Scan seen;
        const bool read = ReadChunk(fileName, bounds[k], bounds[k + 1], blockBytes, [&](const char* p, qsizetype n) {
            const TUtf8Scan s = ScanUtf8(p, n, to, room);
            to += s.Units;
            room -= s.Units;
            seen.MultiByte = seen.MultiByte || s.MultiByte;
            seen.Stray = seen.Stray || s.Stray;
            return !s.Overflow;
        });
        // The file changed between the passes: its text is no longer known.
        if (!read || room != 0 || seen.MultiByte != counted[size_t(k)].MultiByte || seen.Stray != counted[size_t(k)].Stray)
            failed = true;
    });
    if (failed) return std::nullopt;
    if (detected)
        *detected = begin > 0                ? TTextEncoding::Utf8Bom   // the mark decides, as in DecodeText
                    : stray && !multiByte ? TTextEncoding::Windows1252
                                          : TTextEncoding::Utf8;
    return text;
}

} // namespace rtl
