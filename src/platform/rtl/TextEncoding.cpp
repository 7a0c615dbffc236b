#include "platform/rtl/TextEncoding.h"

#include <array>
#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <fcntl.h>
#endif

#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/rtl/LargeBuffers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Scan.h"

namespace rtl {


static bool IsAscii(QByteArrayView bytes)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

// The text of UTF-8 bytes; false when they are none. Stateless, so a sequence
// cut off at the very end counts as an error too.
static bool DecodeUtf8(QByteArrayView bytes, QString& out)
{
    if (IsAscii(bytes)) {
        out = QString::fromLatin1(bytes.data(), bytes.size());   // the same letters, read the quickest way
        return true;
    }
    // A U+FEFF at the start is text (a file's byte-order mark is skipped before).
    QStringDecoder dec(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    out = dec.decode(bytes);
    return !dec.hasError();
}

bool Utf8TextOf(QByteArrayView bytes, QByteArrayView& text, bool* ascii)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return false;
    // The same test as the decoder's: Qt's validation follows its UTF-8 decoder.
    const bool plain = IsAscii(bytes);
    if (!plain && !bytes.isValidUtf8()) return false;
    if (ascii) *ascii = plain;
    text = bytes;
    return true;
}

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);   // one character a byte
    QChar* to = out.data();
    for (const char ch : bytes) *to++ = Windows1252Char(static_cast<unsigned char>(ch));
    return out;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) { out += char(u); continue; }
        int found = -1;
        for (int b = 0x80; b <= 0x9F && found < 0; ++b)
            if (Windows1252Char(static_cast<unsigned char>(b)).unicode() == u) found = b - 0x80;   // unassigned bytes round-trip
        out += found >= 0 ? char(0x80 + found) : '?';
    }
    return out;
}

namespace {

// The Unicode characters of the bytes 0x80..0x9F, for the way back.
const std::array<char16_t, 32>& HighControlChars()
{
    static const std::array<char16_t, 32> table = [] {
        std::array<char16_t, 32> t{};
        for (int b = 0; b < 32; ++b) t[b] = Windows1252Char(static_cast<unsigned char>(0x80 + b)).unicode();
        return t;
    }();
    return table;
}

} // namespace

QByteArray Windows1252ToUtf8(QByteArrayView bytes)
{
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);   // at most three bytes a character
    char* to = out.data();
    const auto& high = HighControlChars();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            *to++ = ch;
            continue;
        }
        const char16_t u = b < 0xA0 ? high[b - 0x80] : char16_t(b);
        if (u < 0x800) {
            *to++ = char(0xC0 | (u >> 6));
        } else {
            *to++ = char(0xE0 | (u >> 12));
            *to++ = char(0x80 | ((u >> 6) & 0x3F));
        }
        *to++ = char(0x80 | (u & 0x3F));
    }
    out.truncate(to - out.constData());
    return out;
}

bool Utf8ToWindows1252(QByteArrayView utf8, QByteArray& out)
{
    const qsizetype start = out.size();
    out.resize(start + utf8.size());   // at most one byte a character
    char* to = out.data() + start;
    const auto& high = HighControlChars();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    bool ok = true;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *to++ = char(b);
            ++p;
            continue;
        }
        char32_t u = 0;
        if ((b & 0xE0) == 0xC0 && end - p >= 2) {
            u = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if ((b & 0xF0) == 0xE0 && end - p >= 3) {
            u = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else {
            ok = false;   // four-byte characters and broken bytes have no Windows-1252 form
            break;
        }
        if (u >= 0xA0 && u <= 0xFF) {
            *to++ = char(u);
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32 && found < 0; ++i)
            if (high[i] == u) found = i;
        if (found < 0) {
            ok = false;
            break;
        }
        *to++ = char(0x80 + found);
    }
    out.truncate(to - out.constData());
    return ok;
}

namespace {

// UTF-8 in which a byte that belongs to no well-formed sequence stands for its
// Windows-1252 character. multiByte tells whether any sequence of several
// bytes was found: without one the text is plain Windows-1252.
QString DecodeUtf8WithStrayBytes(QByteArrayView bytes, bool& multiByte)
{
    QString out(bytes.size(), Qt::Uninitialized);   // at most one UTF-16 unit a byte
    const TUtf8Scan scan = ScanUtf8(bytes.data(), bytes.size(), out.data(), out.size());
    multiByte = scan.MultiByte;
    out.truncate(scan.Units);
    return out;
}

} // namespace

TTextEncoding DetectEncoding(const QByteArray& b)
{
    if (b.startsWith("\xEF\xBB\xBF")) return TTextEncoding::Utf8Bom;
    if (b.startsWith("\xFF\xFE")) return TTextEncoding::Utf16LE;
    if (b.startsWith("\xFE\xFF")) return TTextEncoding::Utf16BE;
    if (IsValidUtf8(b)) return TTextEncoding::Utf8;
    bool multiByte = false;
    DecodeUtf8WithStrayBytes(b, multiByte);
    return multiByte ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
}

QString DecodeText(const QByteArray& bytes, TTextEncoding* detected)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!bom) {
        // Decoded once: the decoding is the test.
        QString text;
        if (DecodeUtf8(bytes, text)) {
            if (detected) *detected = TTextEncoding::Utf8;
            return text;
        }
        // One stray byte does not make a UTF-8 file Windows-1252: read so, every
        // character of several bytes would be written back double-encoded.
        bool multiByte = false;
        text = DecodeUtf8WithStrayBytes(bytes, multiByte);
        if (detected) *detected = multiByte ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
        return text;
    }
    const TTextEncoding enc = DetectEncoding(bytes);
    if (detected) *detected = enc;
    // Exactly one byte-order mark is skipped: a U+FEFF after it is text.
    auto decode = [&bytes](QStringConverter::Encoding e, qsizetype bomSize) {
        QStringDecoder dec(e, QStringConverter::Flag::ConvertInitialBom);
        return QString(dec.decode(QByteArrayView(bytes).sliced(bomSize)));
    };
    switch (enc) {
    case TTextEncoding::Utf8Bom: {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(3);
        QString text;
        if (DecodeUtf8(rest, text)) return text;
        bool multiByte = false;
        return DecodeUtf8WithStrayBytes(rest, multiByte);
    }
    case TTextEncoding::Utf16LE: return decode(QStringConverter::Utf16LE, 2);
    case TTextEncoding::Utf16BE: return decode(QStringConverter::Utf16BE, 2);
    case TTextEncoding::Utf8: return decode(QStringConverter::Utf8, 0);
    case TTextEncoding::Windows1252: return DecodeWindows1252(bytes);
    }
    return {};
}

QByteArray EncodeText(const QString& text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8: return text.toUtf8();
    case TTextEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TTextEncoding::Utf16LE: return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
    case TTextEncoding::Utf16BE: return QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text));
    case TTextEncoding::Windows1252: return EncodeWindows1252(text);
    }
    return {};
}

namespace {

constexpr qsizetype kReadBlock = 1 << 20;

// From this size on a file is decoded on several threads: writing its text
// first costs mostly the clearing of fresh pages, which then runs on several
// cores. Blocks that stay in the core's cache between the read and the decode.
constexpr qsizetype kChunkedFile = 8 << 20;
constexpr qsizetype kChunkBlock = 64 << 10;

// Reads up to size bytes, fewer only at the end of the file.
qint64 ReadBlock(QFile& f, char* to, qint64 size, const QString& fileName)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = f.read(to + done, size - done);
        if (got < 0)
            throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
        if (got == 0) break;
        done += got;
    }
    return done;
}

QString ReadWholeFile(QFile& f, const QString& fileName, TTextEncoding* detected)
{
    if (!f.isSequential() && !f.seek(0))
        throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
    return DecodeText(f.readAll(), detected);
}

} // namespace

QByteArray LoadFileBytes(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const qint64 size = f.size();
    if (f.isSequential() || size <= 0) return f.readAll();   // pipes, files that tell no size
    QByteArray bytes(size, Qt::Uninitialized);
    AdviseLargeBuffer(bytes.constData(), size);
    const qint64 got = ReadBlock(f, bytes.data(), size, fileName);
    bytes.truncate(got);
    // A file that grew while being read: the rest too.
    for (char more[4096];;) {
        const qint64 n = ReadBlock(f, more, sizeof more, fileName);
        bytes.append(more, n);
        if (n < qint64(sizeof more)) break;
    }
    return bytes;
}

// A file without byte-order mark (nearly every script) is read block by block
// and decoded as UTF-8 straight into the text's own buffer: no copy of the whole
// file's bytes, and the big text asks for huge pages before it is written. Any
// other file, or one that is no UTF-8 after all, is read whole and decoded by
// DecodeText, so both ways give the same text. A big file without a UTF-16
// byte-order mark is decoded in chunks on several threads (the same text).
QString LoadTextFile(const QString& fileName, TTextEncoding* detected)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const qint64 size = f.size();
    if (f.isSequential() || size <= 0)
        return ReadWholeFile(f, fileName, detected);   // pipes, files that tell no size
    if (size >= kChunkedFile) {
        if (std::optional<QString> text = LoadTextFileInChunks(fileName, detected, 0, kChunkBlock))
            return *std::move(text);
        return ReadWholeFile(f, fileName, detected);
    }

    QString text(size, Qt::Uninitialized);   // UTF-8 gives at most one character a byte
    AdviseLargeBuffer(text.constData(), size * qsizetype(sizeof(QChar)));
    QChar* out = text.data();
    QByteArray block(kReadBlock, Qt::Uninitialized);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    qsizetype carried = 0;
    qint64 total = 0;
    for (;;) {
        const qint64 got = ReadBlock(f, block.data() + carried, kReadBlock - carried, fileName);
        if (total == 0 && got >= 2) {
            const QByteArrayView head(block.constData(), got);
            if (head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
                return ReadWholeFile(f, fileName, detected);
        }
        total += got;
        if (total > size)   // the file grew while being read
            return ReadWholeFile(f, fileName, detected);
        const qsizetype have = carried + qsizetype(got);
        const qsizetype keep = got == 0 ? 0 : IncompleteUtf8Tail(block.constData(), have);
        out = utf8.appendToBuffer(out, QByteArrayView(block.constData(), have - keep));
        if (utf8.hasError())
            return ReadWholeFile(f, fileName, detected);   // Windows-1252
        std::memmove(block.data(), block.constData() + have - keep, size_t(keep));
        carried = keep;
        if (got == 0) break;
    }
    const qsizetype length = out - text.constData();
    text.resize(length);
    if (length < size / 2)
        text.squeeze();   // mostly characters of several bytes: give back what is unused
    if (detected) *detected = TTextEncoding::Utf8;
    return text;
}

qsizetype UnpairedSurrogate(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

void SaveTextFile(const QString& fileName, const QString& text, TTextEncoding encoding, bool ownerOnly)
{
    if (encoding != TTextEncoding::Utf16LE && encoding != TTextEncoding::Utf16BE) {
        // UTF-8 and Windows-1252 have no form for it: said, not written as "?".
        const qsizetype at = UnpairedSurrogate(text);
        if (at >= 0)
            throw EConvertError(QStringLiteral("Cannot write file \"%1\": line %2 holds a lone UTF-16 surrogate (U+%3), "
                                               "which only a UTF-16 file can hold")
                                    .arg(fileName)
                                    .arg(QStringView(text).left(at).count(u'\n') + 1)
                                    .arg(int(text[at].unicode()), 4, 16, QLatin1Char('0')));
    }
    const QByteArray bytes = EncodeText(text, encoding);
    WriteFileAtomically(fileName, [&](QIODevice& to) { WriteAll(to, bytes, fileName); }, ownerOnly);
}

namespace {
// The system's word for the last failure of a file: Qt leaves its own text at "Unknown
// error" when a write was only short or a save file's flush failed.
QString FileErrorText(const QFileDevice& f)
{
    if (f.error() != QFileDevice::NoError && f.errorString() != QLatin1String("Unknown error")) return f.errorString();
    return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : f.errorString();
}
} // namespace

void WriteAll(QIODevice& to, QByteArrayView bytes, const QString& fileName)
{
    // A short write (a disk filling up) is tried again for the rest: the second
    // attempt fails with the system's reason instead of passing for a written file.
    while (!bytes.isEmpty()) {
        errno = 0;
        const qint64 written = to.write(bytes.data(), bytes.size());
        if (written <= 0) {
            const auto* file = qobject_cast<const QFileDevice*>(&to);
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(fileName, file ? FileErrorText(*file) : to.errorString()));
        }
        bytes = bytes.sliced(written);
    }
}

void CommitSaveFile(QSaveFile& f, const QString& fileName)
{
    // QSaveFile renames its temporary file over the target even when the last flush of
    // its buffer failed (a full disk), which would replace the old file by a cut one:
    // the buffer is flushed and checked first.
    errno = 0;
    if (!f.flush())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, FileErrorText(f)));
    errno = 0;
    if (!f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, FileErrorText(f)));
}

void WriteFileAtomically(const QString& fileName, const std::function<void(QIODevice& to)>& write, bool ownerOnly)
{
    // QSaveFile resolves a symbolic link to its target and gives the new file the old
    // one's permissions; a file that cannot be written is refused before anything is.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    // The temporary file becomes the file: restricting it before anything is
    // written leaves no moment in which others could read the content.
    if (ownerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    write(f);   // an exception leaves the temporary file uncommitted: QSaveFile removes it
    CommitSaveFile(f, fileName);
}

void StartWriteBack(QFileDevice& file, qint64 from)
{
#if defined(__linux__)
    if (!file.flush()) return;   // the error shows at the next write or the commit
    if (const int fd = file.handle(); fd >= 0)
        (void)::sync_file_range(fd, from, 0, SYNC_FILE_RANGE_WRITE);   // to the end of the file
#else
    Q_UNUSED(file);
    Q_UNUSED(from);
#endif
}

} // namespace rtl
