// The editor's text as a file: coding, byte-order mark and line breaks on load and save.
// The document's own UTF-8 buffer is what is read into and written from: a UTF-8 file
// goes in and out without a QString, other codings are converted chunk by chunk.

#include "platform/editor/SyntaxMemo.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace editor {

namespace {

constexpr qint64 kLargestFile = qint64(2) << 30;   // 2 GB: Scintilla's positions end there
constexpr qsizetype kWriteChunk = 1 << 20;

QsciScintilla::EolMode EolOfFormat(TTextFormat f)
{
    switch (f) {
    case tfCR_NL: return QsciScintilla::EolWindows;
    case tfCR: return QsciScintilla::EolMac;
    default: return QsciScintilla::EolUnix;
    }
}

// The mode of the first line break of a text; LF when it has none.
QsciScintilla::EolMode FirstLineBreak(QByteArrayView text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    for (; p < end; ++p) {
        if (*p == '\n') return QsciScintilla::EolUnix;
        if (*p == '\r') return p + 1 < end && p[1] == '\n' ? QsciScintilla::EolWindows : QsciScintilla::EolMac;
    }
    return QsciScintilla::EolUnix;
}

// Every CR LF, lone CR and lone LF of the part as eol. A part never ends between
// the CR and LF of one break (the writer cuts its chunks so).
void ConvertLineBreaks(QByteArrayView part, QByteArrayView eol, QByteArray& out)
{
    out.clear();
    out.reserve(part.size() + part.size() / 8);
    const char* p = part.data();
    const char* end = p + part.size();
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
        out.append(p, stop - p);
        if (stop == end) break;
        out.append(eol.data(), eol.size());
        p = stop + ((*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1);
    }
}

} // namespace

void TSyntaxMemo::SetTextCoding(TTextCoding value)
{
    // A text that becomes UTF-8 is written with the mark.
    if (value == tcUTF8 && FTextCoding != tcUTF8) FUtf8Bom = true;
    FTextCoding = value;
}

void TSyntaxMemo::SetTextFormat(TTextFormat value)
{
    FTextFormat = value;
    if (value != tfDefault) setEolMode(EolOfFormat(value));
    else if (length() == 0) setEolMode(EolUnix);
}

void TSyntaxMemo::LoadFromFile(const QString& FileName)
{
    const QFileInfo info(FileName);
    if (info.exists() && info.size() >= kLargestFile)
        throw rtl::EFOpenError(QStringLiteral("Cannot open file \"%1\": it holds 2 GB or more.").arg(FileName));
    const QByteArray bytes = rtl::LoadFileBytes(FileName);
    if (bytes.size() >= kLargestFile)
        throw rtl::EFOpenError(QStringLiteral("Cannot open file \"%1\": it holds 2 GB or more.").arg(FileName));

    TTextCoding coding = tcAnsi;
    qsizetype bom = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) coding = tcUTF8, bom = 3;
    else if (bytes.startsWith("\xFF\xFE")) coding = tcUnicode, bom = 2;
    else if (bytes.startsWith("\xFE\xFF")) coding = tcSwapUnicode, bom = 2;
    const TTextCoding marked = coding;
    if (OnCheckTextCoding) OnCheckTextCoding(this, bytes, coding);
    if (coding != marked) bom = 0;   // the check read the mark's bytes as text
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom);

    QByteArray converted;
    QByteArrayView text;
    bool replaced = false;
    switch (coding) {
    case tcUTF8:
        if (body.isValidUtf8()) {
            text = body;
        } else {
            converted = QString::fromUtf8(body).toUtf8();   // each broken sequence as U+FFFD
            text = converted;
            replaced = true;
        }
        break;
    case tcAnsi:
        converted = rtl::Windows1252ToUtf8(body);
        text = converted;
        break;
    case tcUnicode:
    case tcSwapUnicode: {
        QStringDecoder dec(coding == tcUnicode ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
        // An odd last byte is half a character: a replacement character.
        const bool odd = body.size() % 2 != 0;
        QString s = dec.decode(odd ? body.chopped(1) : body);
        if (odd) s += QChar(QChar::ReplacementCharacter);
        replaced = odd || dec.hasError();
        converted = s.toUtf8();
        text = converted;
        break;
    }
    }

    const bool ro = isReadOnly();
    if (ro) setReadOnly(false);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    ReserveText(text.size() + 1);
    // With its length: NUL bytes are text too.
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    FRangesEdits.clear();
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0L);
    if (ro) setReadOnly(true);

    FTextCoding = coding;
    FUtf8Bom = coding != tcUTF8 || bom > 0;
    FLoadReplacedBytes = replaced;
    setEolMode(FTextFormat == tfDefault ? FirstLineBreak(text) : EolOfFormat(FTextFormat));
}

bool TSyntaxMemo::TextFitsCoding() const { return TextFitsCoding(FTextCoding); }

bool TSyntaxMemo::TextFitsCoding(TTextCoding coding) const
{
    if (coding != tcAnsi) return true;
    const auto length = qsizetype(SendScintilla(SCI_GETLENGTH));
    const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    QByteArray scratch;
    for (qsizetype at = 0; at < length;) {
        qsizetype end = std::min(length, at + (qsizetype(64) << 10));
        while (end < length && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
        scratch.clear();
        if (!rtl::Utf8ToWindows1252(QByteArrayView(bytes + at, end - at), scratch)) return false;
        at = end;
    }
    return true;
}

void TSyntaxMemo::SaveToFile(const QString& FileName, const TSyntaxMemo* Next)
{
    const auto documentOf = [](const TSyntaxMemo* memo) {
        const auto length = qsizetype(memo->SendScintilla(SCI_GETLENGTH));
        return QByteArrayView(static_cast<const char*>(memo->SendScintillaPtrResult(SCI_GETCHARACTERPOINTER)), length);
    };
    // The parts in order: this document, then "/" on a line of its own and the next one.
    QList<QByteArrayView> parts{documentOf(this)};
    QByteArray separator;
    if (Next) {
        const QByteArray lineBreak = eolMode() == EolWindows ? QByteArray("\r\n")
                                     : eolMode() == EolMac   ? QByteArray("\r")
                                                             : QByteArray("\n");
        const QByteArrayView first = parts.first();
        if (!first.isEmpty() && !first.endsWith('\n') && !first.endsWith('\r')) separator += lineBreak;
        separator += '/';
        separator += lineBreak;
        parts << QByteArrayView(separator) << documentOf(Next);
    }
    const QByteArrayView eol = FTextFormat == tfCR_NL ? QByteArrayView("\r\n")
                               : FTextFormat == tfCR  ? QByteArrayView("\r")
                               : FTextFormat == tfNL  ? QByteArrayView("\n")
                                                      : QByteArrayView();
    const TTextCoding coding = FTextCoding;
    rtl::WriteFileAtomically(FileName, [&](QIODevice& to) {
        auto put = [&](QByteArrayView b) { rtl::WriteAll(to, b, FileName); };
        if (coding == tcUTF8 && FUtf8Bom) put("\xEF\xBB\xBF");
        else if (coding == tcUnicode) put("\xFF\xFE");
        else if (coding == tcSwapUnicode) put("\xFE\xFF");
        QByteArray lines;
        QByteArray encoded;
        QStringEncoder utf16(coding == tcSwapUnicode ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        for (const QByteArrayView text : parts) {
            const qsizetype length = text.size();
            const char* bytes = text.data();
            if (coding == tcUTF8 && eol.isEmpty()) {
                put(text);   // straight from the document
                continue;
            }
            for (qsizetype at = 0; at < length;) {
                // Chunks end at a character's start and never inside a CR LF.
                qsizetype end = std::min(length, at + kWriteChunk);
                while (end < length && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
                if (end < length && bytes[end - 1] == '\r' && bytes[end] == '\n') ++end;
                QByteArrayView part = text.sliced(at, end - at);
                if (!eol.isEmpty()) {
                    ConvertLineBreaks(part, eol, lines);
                    part = lines;
                }
                switch (coding) {
                case tcUTF8: put(part); break;
                case tcAnsi:
                    encoded.clear();
                    if (!rtl::Utf8ToWindows1252(part, encoded))
                        throw rtl::EConvertError(QStringLiteral("The text holds characters that ANSI cannot store."));
                    put(encoded);
                    break;
                case tcUnicode:
                case tcSwapUnicode: put(QByteArray(utf16.encode(QString::fromUtf8(part)))); break;
                }
                at = end;
            }
        }
    });
}

} // namespace editor
