// Script files split where their bytes lie (TScriptFile, OraScriptParser.h).
#include "platform/dac/OraScriptParser.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cstring>


#include "platform/dac/OraScriptScan.h"
#include "platform/rtl/FileBytes.h"
#include "platform/rtl/LargeBuffers.h"
#include "platform/rtl/TextEncoding.h"

namespace dac {

namespace {

// The UTF-16 units that the well-formed UTF-8 bytes [p, p + n) decode to: one
// for each byte but the continuation bytes, two for a character of four bytes.
qsizetype Utf16Units(const char* p, qsizetype n)
{
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    qsizetype units = n;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (!(w & kHigh))
            continue;
        units -= std::popcount(w & ~(w << 1) & kHigh);                     // 10xxxxxx
        units += std::popcount(w & (w << 1) & (w << 2) & (w << 3) & kHigh);   // 11110xxx
    }
    for (; i < n; ++i) {
        const unsigned b = static_cast<unsigned char>(p[i]);
        units -= (b & 0xc0) == 0x80;
        units += b >= 0xf0;
    }
    return units;
}

// From this size on the bytes are checked in parts on several threads.
constexpr qsizetype kCheckedInParts = 4 << 20;

} // namespace

QString TScriptFile::Text(qsizetype k) const
{
    const TScriptSpan& span = FSpans[k];
    if (!FBytes)
        return scan::Slice(FText, span.StartPos, span.EndPos - span.StartPos);
    const auto [from, to] = FByteRanges.isEmpty() ? std::pair{span.StartPos, span.EndPos} : FByteRanges[k];
    QString text = rtl::Utf8Value(FUtf8 + from, to - from);
    FBytes->CheckNotCutShort();   // never a statement read from zeros
    return text;
}

TScriptStatement TScriptFile::Statement(qsizetype k) const
{
    const TScriptSpan& span = FSpans[k];
    TScriptStatement st;
    st.Text = Text(k);
    scan::SetSpan(st, span);
    return st;
}

TScriptStatements TScriptFile::Statements() const
{
    TScriptStatements all;
    all.reserve(FSpans.size());
    for (qsizetype k = 0; k < FSpans.size(); ++k)
        all.append(Statement(k));
    return all;
}

QString TScriptFile::ScriptText() const
{
    if (!FBytes)
        return FText;
    QString text = rtl::Utf8Value(FUtf8, FUtf8Size);
    FBytes->CheckNotCutShort();
    return text;
}

TScriptFile TOraScriptParser::ParseFile(const QString& fileName)
{
    return SplitFile(std::make_shared<const rtl::TFileBytes>(fileName));
}

TScriptFile TOraScriptParser::ParseFileBytes(const QByteArray& bytes)
{
    return SplitFile(std::make_shared<const rtl::TFileBytes>(bytes));
}

TScriptFile TOraScriptParser::SplitFile(std::shared_ptr<const rtl::TFileBytes> file)
{
    TScriptFile result;
    const QByteArrayView bytes = file->Bytes();
    const QByteArrayView utf8 = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    std::atomic<bool> valid = true, ascii = true;
    auto check = [&](QByteArrayView part) {
        QByteArrayView text;
        bool plain = false;
        if (!rtl::Utf8TextOf(part, text, &plain))
            valid = false;
        if (!plain)
            ascii = false;
    };
    if (bytes.size() >= INT_MAX) {
        valid = false;   // past the positions' range: split as a text, as before
    } else if (utf8.size() < kCheckedInParts) {
        check(bytes);
        if (valid)
            result.FSpans = scan::SplitSpans(utf8.data(), int(utf8.size()));
    } else {
        // The bytes are split as UTF-8 while other threads check that they are
        // (the split reads any bytes safely): on one thread the check would be
        // a pass over the file of its own. Parts begin at a character, so a
        // text with no stray byte passes in parts as whole; a UTF-16 byte-order
        // mark fails the first part.
        constexpr qsizetype kParts = 7;
        auto partStart = [&](qsizetype part) {
            qsizetype at = utf8.size() * part / kParts;
            for (int more = 3; more > 0 && at > 0 && at < utf8.size() && (utf8[at] & 0xc0) == 0x80; --more)
                ++at;
            return at;
        };
        rtl::RunTasksInParallel(1 + kParts, [&](qsizetype k) {
            if (k == 0)
                result.FSpans = scan::SplitSpans(utf8.data(), int(utf8.size()));
            else
                check(utf8.sliced(partStart(k - 1), partStart(k) - partStart(k - 1)));
        });
    }
    file->CheckNotCutShort();
    if (!valid) {
        // Another coding: decoded by the rule every text file is read by, and split as a text.
        result.FText = rtl::DecodeText(QByteArray::fromRawData(bytes.data(), bytes.size()));
        file->CheckNotCutShort();
        result.FSpans = scan::SplitSpans(result.FText.constData(), int(result.FText.size()));
        return result;
    }
    result.FUtf8 = utf8.data();
    result.FUtf8Size = int(utf8.size());
    if (!ascii) {
        // Positions count UTF-16 units: the bytes between one statement
        // boundary and the next are counted once, in script order.
        result.FByteRanges.reserve(result.FSpans.size());
        int byte = 0;
        qsizetype unit = 0;
        auto toUnits = [&](int& pos) {
            unit += Utf16Units(result.FUtf8 + byte, pos - byte);
            byte = pos;
            pos = int(unit);
        };
        for (TScriptSpan& span : result.FSpans) {
            result.FByteRanges.append({span.StartPos, span.EndPos});
            toUnits(span.StartPos);
            toUnits(span.EndPos);
        }
    }
    result.FBytes = std::move(file);
    return result;
}

} // namespace dac
