#pragma once
// The scanning steps of the script splitter (OraScriptParser.cpp), for the two
// forms a script comes in: a text (UTF-16, QChar) and the UTF-8 bytes of a
// script file (char), scanned where they lie. Both forms give the same
// statements: a character of several UTF-8 bytes is taken whole, and asked
// what QChar asks of the one UTF-16 unit it is (a character beyond U+FFFF is
// two surrogates there, neither a letter nor a space, so it is neither here).

#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dac/OraScriptParser.h"

namespace dac::scan {

// A statement's place and kind from its span (its text is the caller's).
inline void SetSpan(TScriptStatement& st, const TScriptSpan& span)
{
    st.StartPos = span.StartPos;
    st.EndPos = span.EndPos;
    st.StartLine = span.StartLine;
    st.EndLine = span.EndLine;
    st.IsPLSQL = span.IsPLSQL;
    st.IsSqlPlus = span.IsSqlPlus;
    st.Terminator = span.Terminator;
}

inline char16_t Unit(QChar c) { return c.unicode(); }
inline char16_t Unit(char c) { return static_cast<unsigned char>(c); }

// A character of the text: its code (what QChar's tests are asked of) and how
// many units it takes.
struct TChar {
    char32_t Code;
    int Length;
};

inline TChar CharAt(const QChar* d, int /*n*/, int i) { return {d[i].unicode(), 1}; }
inline TChar CharBefore(const QChar* d, int i) { return {d[i - 1].unicode(), 1}; }

// A byte that belongs to no sequence (none in text that passed validation)
// counts as a character of its own that is neither a letter nor a space.
inline TChar CharAt(const char* d, int n, int i)
{
    const unsigned b = static_cast<unsigned char>(d[i]);
    if (b < 0x80)
        return {b, 1};
    const int length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    if (length == 1 || i + length > n)
        return {0xfffd, 1};
    if (length == 4)
        return {0xd800, 4};   // a surrogate pair in UTF-16
    char32_t code = b & (length == 2 ? 0x1f : 0x0f);
    for (int k = 1; k < length; ++k)
        code = code << 6 | (static_cast<unsigned char>(d[i + k]) & 0x3f);
    return {code, length};
}

inline TChar CharBefore(const char* d, int i)
{
    int start = i - 1;
    while (start > 0 && i - start < 4 && (static_cast<unsigned char>(d[start]) & 0xc0) == 0x80)
        --start;
    const TChar c = CharAt(d, i, start);
    return start + c.Length == i ? c : TChar{0xfffd, 1};
}

inline bool IsSpace(TChar c) { return c.Length < 4 && QChar::isSpace(c.Code); }

// ASCII characters that can neither end a statement nor open a comment or a
// quoted text (what most of a script is): the scan takes runs of them, blanks
// included, at once (Run: the characters a run goes on over). The "q" or "n"
// that opens a quoted text is told at its quote, by the letters before it.
struct TPlainTable {
    bool Plain[128] = {};
    bool Ident[128] = {};
    bool Run[128] = {};
    constexpr TPlainTable()
    {
        for (int c = 0x21; c < 0x7f; ++c) Plain[c] = true;
        for (char c : {'-', '/', ';', '\'', '"'}) Plain[int(c)] = false;
        for (int c = '0'; c <= '9'; ++c) Ident[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) Ident[c] = Ident[c - 32] = true;
        for (char c : {'_', '$', '#'}) Ident[int(c)] = true;
        for (int c = 0; c < 128; ++c) Run[c] = Plain[c] || c == ' ' || c == '\t';
    }
};
inline constexpr TPlainTable kChars;

inline bool IsIdent(TChar c)
{
    return c.Code < 128 ? kChars.Ident[c.Code] : c.Length < 4 && QChar::isLetterOrNumber(c.Code);
}

// The scans below look at 8 UTF-16 units or 16 bytes at a time where the
// machine has SSE2 (every x86-64), one at a time for the rest of the text and
// elsewhere: most of a script is passed over by them.
#if defined(__SSE2__)
inline __m128i Load16(const void* d)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(d));
}

inline __m128i Equal(__m128i v, QChar c)
{
    return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(c.unicode())));
}

inline __m128i Equal(__m128i v, char c)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

// The offset of the first unit a 16-bit mask of _mm_movemask_epi8 marks.
inline int FirstMarked(unsigned mask, const QChar*) { return std::countr_zero(mask) >> 1; }
inline int FirstMarked(unsigned mask, const char*) { return std::countr_zero(mask); }
#endif

template <typename Ch>
constexpr int kPerLoad = int(16 / sizeof(Ch));

// The first c in [from, to), or to.
inline int NextChar(const QChar* d, int from, int to, char16_t c)
{
    int j = from;
#if defined(__SSE2__)
    for (; j + 8 <= to; j += 8)
        if (const unsigned m = unsigned(_mm_movemask_epi8(Equal(Load16(d + j), QChar(c)))))
            return j + FirstMarked(m, d);
#endif
    while (j < to && d[j] != c)
        ++j;
    return j;
}

inline int NextChar(const char* d, int from, int to, char16_t c)
{
    if (from >= to || c >= 0x100)
        return to;
#if defined(__SSE2__)
    // Most quotes are short: their first 16 bytes are looked at here, the rest by memchr.
    if (from + 16 <= to)
        if (const unsigned m = unsigned(_mm_movemask_epi8(Equal(Load16(d + from), char(c)))))
            return from + FirstMarked(m, d);
#endif
    const void* at = std::memchr(d + from, int(c), size_t(to - from));
    return at ? int(static_cast<const char*>(at) - d) : to;
}

// The first CR or LF in [from, to), or to.
template <typename Ch>
int NextLineBreak(const Ch* d, int from, int to)
{
    int j = from;
#if defined(__SSE2__)
    for (; j + kPerLoad<Ch> <= to; j += kPerLoad<Ch>) {
        const __m128i v = Load16(d + j);
        if (const unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(Equal(v, Ch(u'\n')), Equal(v, Ch(u'\r'))))))
            return j + FirstMarked(m, d);
    }
#endif
    while (j < to && d[j] != Ch(u'\n') && d[j] != Ch(u'\r'))
        ++j;
    return j;
}

// The first unit in [from, n) that a plain run stops at (kChars.Run), or n.
template <typename Ch>
int PlainRunEnd(const Ch* d, int from, int n)
{
    int j = from;
#if defined(__SSE2__)
    // Printable ASCII by signed compares: UTF-16 units moved by 0x8000 into
    // unsigned order; bytes from 0x80 on are negative as they are.
    const bool wide = sizeof(Ch) == 2;
    const __m128i flip = wide ? _mm_set1_epi16(static_cast<short>(0x8000)) : _mm_setzero_si128();
    const __m128i afterControls = wide ? _mm_set1_epi16(static_cast<short>(0x1f ^ 0x8000)) : _mm_set1_epi8(0x1f);
    const __m128i beforeDelete = wide ? _mm_set1_epi16(static_cast<short>(0x7f ^ 0x8000)) : _mm_set1_epi8(0x7f);
    for (; j + kPerLoad<Ch> <= n; j += kPerLoad<Ch>) {
        const __m128i v = Load16(d + j);
        const __m128i f = _mm_xor_si128(v, flip);
        const __m128i printable = wide ? _mm_and_si128(_mm_cmpgt_epi16(f, afterControls), _mm_cmplt_epi16(f, beforeDelete))
                                       : _mm_and_si128(_mm_cmpgt_epi8(f, afterControls), _mm_cmplt_epi8(f, beforeDelete));
        const __m128i go = _mm_or_si128(printable, Equal(v, Ch(u'\t')));
        const __m128i special = _mm_or_si128(_mm_or_si128(Equal(v, Ch(u'-')), Equal(v, Ch(u'/'))),
                                             _mm_or_si128(_mm_or_si128(Equal(v, Ch(u';')), Equal(v, Ch(u'\''))), Equal(v, Ch(u'"'))));
        if (const unsigned stop = (unsigned(_mm_movemask_epi8(go)) ^ 0xffffu) | unsigned(_mm_movemask_epi8(special)))
            return j + FirstMarked(stop, d);
    }
#endif
    while (j < n && Unit(d[j]) < 128 && kChars.Run[Unit(d[j])])
        ++j;
    return j;
}

// The first "*/" at or after from, or -1.
inline int CommentClose(const QChar* d, int n, int from)
{
    return int(QStringView(d, n).indexOf(u"*/", from));
}

inline int CommentClose(const char* d, int n, int from)
{
    for (int j = from; (j = NextChar(d, j, n - 1, u'*')) < n - 1; ++j)
        if (d[j + 1] == '/')
            return j;
    return -1;
}

// The text [pos, pos + len) of a script as a slice of the script's own buffer:
// no copy and no allocation per statement. A slice keeps that buffer alive and
// is copied the first time it is changed while the buffer is shared, as any
// shared QString is. A script without a buffer of its own (raw data) is copied.
inline QString Slice(const QString& s, int pos, int len)
{
    QString::DataPointer slice = s.data_ptr();   // one more reference to the buffer
    if (!slice.d || len <= 0)
        return s.mid(pos, len);
    slice.ptr += pos;
    slice.size = len;
    return QString(std::move(slice));
}

// The statements of a text or of valid UTF-8 bytes (OraScriptParser.cpp), with
// positions in the units of their form.
QList<TScriptSpan> SplitSpans(const QChar* text, int size);
QList<TScriptSpan> SplitSpans(const char* bytes, int size);

} // namespace dac::scan
