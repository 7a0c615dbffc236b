/*
 * Opens a dBASE or FoxPro table through shapelib, turns its records into Qt values and writes
 * edited values back. Opening comes first: it checks the header, locks the file, settles the code
 * page and loads the memo file into memory. Reading cuts a field's bytes out of the raw record at
 * the offset worked out during the header check, then decodes them by type. Writing turns the
 * values into bytes before shapelib gets any of them. Write failures travel through a per-thread
 * error number, which the hooks set and the editing methods clear beforehand and test afterwards.
 */
#include "platform/data/DbfFile.h"

#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <stdio_ext.h>
#include <shapefil.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/data/DB.h"
#include "platform/data/DbfTable.h"
#include "platform/rtl/TextEncoding.h"

namespace db {

namespace {

DBFHandle H(void* h) { return static_cast<DBFHandle>(h); }

// shapelib reports through hooks without a context: the last failed write of this thread.
thread_local int tWriteErrno = 0;

// Every write reaches the file at once, so a failure is seen where it happens; the bytes that
// could not be written are dropped from the stream's buffer, or shapelib's next seek would fail
// quietly and it would read and write the header at the wrong place.
SAOffset WriteHook(void* p, SAOffset size, SAOffset count, SAFile file)
{
    FILE* f = reinterpret_cast<FILE*>(file);
    // Cleared so that an older error is not taken for this write's; if the failure sets no number,
    // EIO stands in.
    errno = 0;
    const size_t n = std::fwrite(p, size_t(size), size_t(count), f);
    if (n != size_t(count) || std::fflush(f) != 0) {
        // The first error is kept, because later ones are often just its consequences.
        if (tWriteErrno == 0) tWriteErrno = errno ? errno : EIO;
        __fpurge(f);
        std::clearerr(f);
    }
    // The count comes from fwrite alone, so a failed flush shows only in tWriteErrno. Callers have
    // to test that as well as shapelib's results.
    return SAOffset(n);
}

int FlushHook(SAFile file)
{
    FILE* f = reinterpret_cast<FILE*>(file);
    errno = 0;
    const int r = std::fflush(f);
    if (r != 0) {
        if (tWriteErrno == 0) tWriteErrno = errno ? errno : EIO;
        __fpurge(f);
        std::clearerr(f);
    }
    return r;
}

// Replaces shapelib's default hook, which prints to stderr; failures are noticed through return
// values and tWriteErrno instead.
void ErrorHook(const char*) {}

// The version bytes of the DBF kinds (dBASE II to 7, FoxPro, Visual FoxPro, with their memo bits).
bool KnownVersion(unsigned char v)
{
    switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x07: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xE5: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

// Little-endian number of up to 4 bytes: 61 00 (hex) gives 0x0061 = 97. The cast to uchar keeps
// bytes from 0x80 up from being sign-extended into the higher bits.
quint32 LE(const char* p, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uchar(p[i]);
    return v;
}
// The same for big-endian numbers, which FoxPro memo files use: 02 00 (hex) gives 512.
quint32 BE(const char* p, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | uchar(p[i]);
    return v;
}

// iconv's name of a page the header's language driver byte names; empty when it names none.
QByteArray PageOfDriver(int driver)
{
    switch (driver) {
    case 0x01: return "CP437";
    case 0x02: return "CP850";
    case 0x03: case 0x57: case 0x58: case 0x59: return "CP1252";
    case 0x26: case 0x65: return "CP866";
    case 0x64: return "CP852";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    default: return QByteArray();
    }
}

// The code-page file's text ("UTF-8", "866", "CP1251", "ANSI 1252") as iconv's name.
QByteArray PageOfCpg(const QByteArray& text)
{
    const QByteArray t = text.trimmed().toUpper();
    if (t == "UTF-8" || t == "UTF8") return "UTF-8";
    QByteArray digits;
    for (char c : t)
        if (c >= '0' && c <= '9') digits += c;
    return digits.isEmpty() ? QByteArray() : "CP" + digits;
}

// Has two modes. Without `failed`, input that cannot be converted is skipped byte by byte and the
// rest is kept, which suits reading. With `failed`, conversion stops at the first such character
// and `failedAt` gets its byte offset in the input, so that writing can refuse the text. A page
// iconv does not know gives an empty result.
QByteArray Convert(const QByteArray& from, const char* fromPage, const char* toPage, bool* failed = nullptr, qsizetype* failedAt = nullptr)
{
    iconv_t cd = iconv_open(toPage, fromPage);
    if (cd == iconv_t(-1)) {
        if (failed) *failed = true;
        return QByteArray();
    }
    QByteArray in = from;
    // Four output bytes for each input byte hold the longest UTF-8 character; the unused tail is
    // cut off at the end.
    QByteArray out(from.size() * 4 + 4, '\0');
    char* pin = in.data();
    size_t inLeft = size_t(in.size());
    char* pout = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // On an error iconv leaves `pin` at the offending input, so the loop can report that place
        // or step over it and go on.
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1)) break;
        if (failed) {
            *failed = true;
            if (failedAt) *failedAt = pin - in.data();
            break;
        }
        // Reading: a byte the page lacks is skipped.
        ++pin;
        --inLeft;
    }
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

TDbfFile::TDbfFile() = default;

TDbfFile::~TDbfFile() { Close(); }

// Throws on every call, so callers use it to end a path and need no return after it.
void TDbfFile::Damaged(const QString& what) const
{
    throw EDamaged(QStringLiteral("File is damaged: %1: %2").arg(FFileName, what));
}

// Fills FFields and FRecordCount from the raw header bytes. It may also set FReadOnly and add a
// warning, so the caller has to reset those before the call.
void TDbfFile::CheckHeader(const QByteArray& head, qint64 fileSize)
{
    if (fileSize == 0) Damaged(QStringLiteral("the file is empty"));
    if (head.size() < 32) Damaged(QStringLiteral("the file is shorter than a DBF header"));
    const unsigned char version = uchar(head[0]);
    if (!KnownVersion(version))
        Damaged(QStringLiteral("the version byte 0x%1 is no DBF's").arg(int(version), 2, 16, QLatin1Char('0')));
    const int headerLength = int(LE(head.constData() + 8, 2));
    const int recordLength = int(LE(head.constData() + 10, 2));
    qsizetype end = -1;
    // Descriptors are 32 bytes each, so the terminator can only stand where the next one would
    // begin: at 32, 64, 96 and so on.
    for (qsizetype at = 32; at < head.size() && at < headerLength; at += 32) {
        if (head[at] == '\x0D') {
            end = at;
            break;
        }
        // A descriptor cut off by the end of the data or of the header ends the search. Every
        // descriptor before `end` is therefore complete, and the next loop can read its bytes
        // without further checks.
        if (at + 32 > head.size() || at + 32 > headerLength) break;
    }
    if (end < 0) Damaged(QStringLiteral("the field descriptors have no terminator"));
    FFields.clear();
    // Starts at 1 because a record begins with its deletion flag. Fields of width 10 and 5 get
    // offsets 1 and 11, and the record length must then be 16.
    int sum = 1;
    for (qsizetype at = 32; at < end; at += 32) {
        const char* d = head.constData() + at;
        TDbfFileField f;
        // A name that fills all 11 bytes has no terminating zero, hence the bounded length.
        f.Name = QString::fromLatin1(d, qsizetype(qstrnlen(d, 11)));
        f.Type = char(QChar::fromLatin1(d[11]).toUpper().toLatin1());
        f.Width = uchar(d[16]);
        f.Decimals = uchar(d[17]);
        // FoxPro keeps a character field's width beyond 255 in the decimals byte.
        if (f.Type == 'C' && version != 0x03 && version != 0x83 && f.Decimals > 0) {
            // Example: a width byte of 44 with a decimals byte of 1 makes 44 + 256 = 300
            // characters.
            f.Width += f.Decimals * 256;
            f.Decimals = 0;
        }
        f.Offset = sum;
        sum += f.Width;
        FFields.push_back(f);
    }
    if (FFields.empty()) Damaged(QStringLiteral("the table has no fields"));
    // The offsets are used later to cut fields out of a raw record, so they have to agree with the
    // length shapelib works with. The check also rules out a zero divisor below, as the sum is at
    // least 1.
    if (sum != recordLength) Damaged(QStringLiteral("the record length %1 is not the fields' sum %2").arg(recordLength).arg(sum));
    if (headerLength < end + 1 || headerLength > fileSize) Damaged(QStringLiteral("the header length %1 does not fit the file").arg(headerLength));
    const qint64 counted = LE(head.constData() + 4, 4);
    // Counts only complete records. With a 97-byte header and 16-byte records, a 1000-byte file
    // holds 903 / 16 = 56; if the header counts 60, 56 are shown.
    const qint64 whole = (fileSize - headerLength) / recordLength;
    FRecordCount = int(qMin(counted, whole));
    if (counted > whole) {
        FReadOnly = true;
        FWarnings << QStringLiteral("The header counts %1 records, the file holds %2 whole ones: they are shown read-only.")
                         .arg(counted)
                         .arg(whole);
    }
}

void TDbfFile::Open(const QString& fileName, bool oem)
{
    Close();
    FFileName = fileName;
    FWarnings.clear();
    FReadOnly = false;
    QFile probe(fileName);
    if (!probe.open(QIODevice::ReadOnly))
        throw rtl::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, probe.errorString()));
    const qint64 size = probe.size();
    // Room for the 32-byte header, 2048 descriptors and the terminator, 65569 bytes at most.
    const QByteArray head = probe.read(qMin<qint64>(size, 32 + 32 * 2048 + 1));
    probe.close();
    // Comes before the lock and the shapelib handle, so a refused header leaves neither to
    // release.
    CheckHeader(head, size);

    FLock.setFileName(fileName);
    if (!FLock.open(QIODevice::ReadOnly))
        throw rtl::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, FLock.errorString()));
    // The lock belongs to FLock's own descriptor, apart from the one shapelib opens, and lasts
    // until Close. LOCK_NB makes a second opener fail at once instead of waiting.
    if (::flock(FLock.handle(), LOCK_EX | LOCK_NB) != 0) {
        FLock.close();
        throw EInUse(QStringLiteral("File is in use: ") + fileName);
    }
    // Only ever raises the flag, since the header check may have set it already. It must be
    // settled here because it picks the open mode below.
    if (::access(QFile::encodeName(fileName).constData(), W_OK) != 0) FReadOnly = true;

    SAHooks hooks;
    // The defaults go in first, so the hooks not replaced below (seek, read, close) still work.
    SASetupDefaultHooks(&hooks);
    hooks.FWrite = WriteHook;
    hooks.FFlush = FlushHook;
    hooks.Error = ErrorHook;
    DBFHandle h = DBFOpenLL(QFile::encodeName(fileName).constData(), FReadOnly ? "rb" : "rb+", &hooks);
    if (!h) {
        FLock.close();
        Damaged(QStringLiteral("the table cannot be read"));
    }
    FHandle = h;

    // The page the file names, else the DOS page with OEM, else the ANSI rule.
    FPage.clear();
    const char* named = DBFGetCodePage(h);
    if (named) {
        const QByteArray n(named);
        // shapelib gives either the code-page file's text or the header's driver byte as "LDID/n".
        // "LDID/201" is driver 0xC9 and gives CP1251.
        FPage = n.startsWith("LDID/") ? PageOfDriver(n.mid(5).toInt()) : PageOfCpg(n);
    }
    if (FPage.isEmpty() && oem) {
        TDbfTable page;
        page.SetCodePage(TDbfTable::OemPageOfLanguage(int(QLocale().language())));
        FPage = "CP" + page.CodePageFileText();
    }
    FDeletedCount = 0;
    // Reads every record once; afterwards MarkDeleted keeps the count up to date.
    for (int r = 0; r < FRecordCount; ++r) FDeletedCount += DBFIsRecordDeleted(h, r) ? 1 : 0;
    FPageName = FPage.isEmpty() ? QStringLiteral("ANSI") : QString::fromLatin1(FPage.startsWith("CP") ? FPage.mid(2) : FPage);

    // The memo file beside the table: .dbt (dBASE) or .fpt (FoxPro), in either letter case.
    FMemo.clear();
    bool hasMemo = false;
    for (const TDbfFileField& f : FFields) hasMemo = hasMemo || f.Type == 'M';
    if (hasMemo) {
        const QFileInfo info(fileName);
        // completeBaseName drops only the last suffix, so "a.b.dbf" looks for "a.b.dbt". The first
        // name that exists wins.
        const QString base = info.path() + u'/' + info.completeBaseName();
        QString memoName;
        for (const char* ext : {".dbt", ".DBT", ".fpt", ".FPT"})
            if (QFile::exists(base + QLatin1String(ext))) {
                memoName = base + QLatin1String(ext);
                break;
            }
        QFile memo(memoName);
        if (memoName.isEmpty() || !memo.open(QIODevice::ReadOnly)) {
            FWarnings << QStringLiteral("The memo file of %1 is missing: memo fields are shown empty.").arg(info.fileName());
        } else {
            FMemo = memo.readAll();
            FFoxMemo = memoName.endsWith(QLatin1String(".fpt"), Qt::CaseInsensitive);
            // FoxPro keeps its block size big-endian in bytes 6 and 7; a file too short to hold it
            // gets 64. dBASE files start from 512.
            FMemoBlock = FFoxMemo ? int(FMemo.size() >= 8 ? BE(FMemo.constData() + 6, 2) : 64) : 512;
            if (!FFoxMemo && FMemo.size() >= 22 && LE(FMemo.constData() + 20, 2) > 0 && uchar(head[0]) != 0x83)
                FMemoBlock = int(LE(FMemo.constData() + 20, 2));   // dBASE IV keeps its block size there
            if (FMemoBlock <= 0) FMemoBlock = 512;
        }
    }
}

// May be called repeatedly: Open and the destructor both rely on that. The table is closed before
// the lock is released, so anything shapelib still has to write goes out while the file is held.
void TDbfFile::Close()
{
    if (FHandle) DBFClose(H(FHandle));
    FHandle = nullptr;
    if (FLock.isOpen()) {
        ::flock(FLock.handle(), LOCK_UN);
        FLock.close();
    }
}

// Ignores letter case; of two fields with the same name the first is found. Gives -1 when there is
// none.
int TDbfFile::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QString TDbfFile::CodePageName() const { return FPageName; }

bool TDbfFile::IsDeleted(int record) const
{
    if (!FHandle || record < 0 || record >= FRecordCount) return false;
    return DBFIsRecordDeleted(H(FHandle), record) != 0;
}

// Without a page, bytes that form valid UTF-8 are read as such and the rest as Windows-1252. This
// matches Encode, which writes UTF-8 in that case.
QString TDbfFile::Decode(const QByteArray& bytes) const
{
    if (FPage.isEmpty()) return rtl::IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : rtl::DecodeWindows1252(bytes);
    if (FPage == "UTF-8") return QString::fromUtf8(bytes);
    return QString::fromUtf8(Convert(bytes, FPage.constData(), "UTF-8"));
}

QString TDbfFile::Memo(const QByteArray& pointer) const
{
    qint64 block = 0;
    if (pointer.size() == 4) block = LE(pointer.constData(), 4);   // Visual FoxPro: a binary number
    else block = pointer.trimmed().toLongLong();
    if (block <= 0 || FMemo.isEmpty()) return QString();
    // The pointer counts blocks: block 3 of 512 bytes starts at offset 1536. Zero or a blank field
    // means no memo.
    const qint64 at = block * FMemoBlock;
    if (at >= FMemo.size()) return QString();
    const char* p = FMemo.constData() + at;
    const qint64 left = FMemo.size() - at;
    if (FFoxMemo) {
        if (left < 8) return QString();
        // A FoxPro memo has an 8-byte head with the text length big-endian in its last four bytes.
        // The length is capped at what the file still holds.
        const qint64 length = qMin<qint64>(BE(p + 4, 4), left - 8);
        return Decode(QByteArray(p + 8, length));
    }
    if (left >= 8 && uchar(p[0]) == 0xFF && uchar(p[1]) == 0xFF && p[2] == 0x08 && p[3] == 0x00) {
        // The dBASE IV length includes the 8-byte head, so a stored 28 means 20 bytes of text. A
        // stored value below 8 gives an empty text.
        const qint64 length = qMin<qint64>(qint64(LE(p + 4, 4)) - 8, left - 8);
        return Decode(QByteArray(p + 8, qMax<qint64>(length, 0)));
    }
    // Without that head the text has no stored length and runs to the 0x1A mark or the end of the
    // file.
    qint64 n = 0;
    while (n < left && p[n] != '\x1A') ++n;
    return Decode(QByteArray(p, n));
}

QVariant TDbfFile::Value(int record, int field) const
{
    if (!FHandle || record < 0 || record >= FRecordCount || field < 0 || field >= int(FFields.size())) return QVariant();
    const char* tuple = DBFReadTuple(H(FHandle), record);
    if (!tuple) return QVariant();
    const TDbfFileField& f = FFields[size_t(field)];
    // Copied at once, because the tuple lies in shapelib's own buffer, which the next record read
    // overwrites.
    const QByteArray raw(tuple + f.Offset, f.Width);
    switch (f.Type) {
    case 'C': {
        qsizetype n = raw.size();
        while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0')) --n;
        return Decode(raw.left(n));
    }
    case 'N': case 'F': {
        const QByteArray t = raw.trimmed();
        // A field full of asterisks marks a number that did not fit, so it reads as null like a
        // blank one. Other numbers stay text, which keeps their digits exact.
        if (t.isEmpty() || t.count('*') == t.size()) return QVariant();
        return QString::fromLatin1(t);
    }
    case 'D': {
        const QByteArray t = raw.trimmed();
        if (t.isEmpty() || t == "00000000") return QVariant();
        const QDate d = QDate::fromString(QString::fromLatin1(t), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case 'L': {
        const char c = raw.isEmpty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return false;
        return QVariant();
    }
    case 'M': return Memo(raw);
    default: return QString::fromLatin1(raw.trimmed());
    }
}

QByteArray TDbfFile::Encode(const QString& text, const TDbfFileField& field) const
{
    if (FPage.isEmpty() || FPage == "UTF-8") {
        const QByteArray u = text.toUtf8();
        // Cuts to the field's width in bytes, then steps back to a character's start. "café" is 5
        // bytes; at width 4 the next byte is the second half of "é", so n drops to 3 and "caf" is
        // stored.
        qsizetype n = qMin<qsizetype>(u.size(), field.Width);
        while (n > 0 && n < u.size() && (uchar(u[n]) & 0xC0) == 0x80) --n;   // never inside a character
        return u.left(n);
    }
    bool failed = false;
    qsizetype at = 0;
    const QByteArray u = text.toUtf8();
    const QByteArray out = Convert(u, "UTF-8", FPage.constData(), &failed, &at);
    if (failed) {
        const QString rest = QString::fromUtf8(u.constData() + at, u.size() - at);
        // A character outside the basic plane takes two QChars, and both are needed to show it in
        // the message.
        throw ECodePage(QStringLiteral("Field %1: the character \"%2\" is not in code page %3")
                            .arg(field.Name, rest.left(!rest.isEmpty() && rest[0].isHighSurrogate() ? 2 : 1), FPageName));
    }
    return out.left(field.Width);
}

QByteArray TDbfFile::FieldBytes(const TDbfFileField& f, const QVariant& value) const
{
    // Starts as blanks, so a null needs no further work; Value reads a blank number, date or
    // logical back as null.
    QByteArray bytes(f.Width, ' ');
    const bool null = !value.isValid() || value.isNull();
    switch (f.Type) {
    case 'C':
        if (!null) {
            const QByteArray t = Encode(value.toString(), f);
            // Fits, because Encode returns at most the field's width in bytes.
            std::memcpy(bytes.data(), t.constData(), size_t(t.size()));
        }
        break;
    case 'N': case 'F':
        if (!null) {
            QString canonical;
            const QString text = value.toString().trimmed();
            if (!Decimal::Normalize(text, canonical))
                throw rtl::Exception(QStringLiteral("Field %1: \"%2\" is not a number").arg(f.Name, text));
            try {
                TDbfTable::FormatNumber(canonical, f.Width, f.Decimals, bytes.data());
            } catch (const TDbfTable::ETooWide& e) {
                // Thrown again with the same type, only to add the field's name to the message.
                throw TDbfTable::ETooWide(QStringLiteral("Field %1: %2").arg(f.Name, e.Message()));
            }
        }
        break;
    case 'D':
        if (!null) {
            const QDate d = value.toDate();
            if (!d.isValid()) throw rtl::Exception(QStringLiteral("Field %1: \"%2\" is not a date").arg(f.Name, value.toString()));
            bytes = d.toString(QStringLiteral("yyyyMMdd")).toLatin1().rightJustified(8, '0');
        }
        break;
    case 'L':
        bytes[0] = null ? ' ' : (value.toBool() ? 'T' : 'F');
        break;
    default:
        throw rtl::Exception(QStringLiteral("Field %1 of type %2 cannot be edited here.").arg(f.Name, QChar::fromLatin1(f.Type)));
    }
    return bytes;
}

// The outcome is left in tWriteErrno, so a caller clears that before its first write and tests it
// after this call.
void TDbfFile::Flush()
{
    // Writes the current record and the header (count and date) and reports a failed write.
    DBFUpdateHeader(H(FHandle));
}

// Changes the given fields of a record, or appends one when `record` is -1, and returns the index
// written. Field indexes outside the table are ignored.
int TDbfFile::Post(int record, const std::vector<std::pair<int, QVariant>>& values)
{
    if (!FHandle) throw rtl::Exception(QStringLiteral("No DBF file is open."));
    if (FReadOnly) throw rtl::Exception(QStringLiteral("File %1 is open read-only.").arg(FFileName));
    if (record >= FRecordCount || record < -1) throw rtl::Exception(QStringLiteral("Record %1 is not in the file.").arg(record + 1));
    // Every value is made first: a refused one writes nothing.
    std::vector<std::pair<int, QByteArray>> bytes;
    for (const auto& [field, value] : values) {
        if (field < 0 || field >= int(FFields.size())) continue;
        bytes.emplace_back(field, FieldBytes(FFields[size_t(field)], value));
    }
    DBFHandle h = H(FHandle);
    const bool append = record < 0;
    // On a writable table FRecordCount equals shapelib's own count, since a header that counts too
    // many makes the table read-only. Writing at that index makes shapelib add a record.
    const int target = append ? FRecordCount : record;
    tWriteErrno = 0;
    if (append) {
        // A new record, every field blank (a blank logical is unknown).
        const char blank[2] = {' ', '\0'};
        if (!DBFWriteAttributeDirectly(h, target, 0, const_cast<char*>(blank)) && tWriteErrno == 0) tWriteErrno = EIO;
    }
    for (const auto& [field, b] : bytes) {
        // shapelib expects a terminated string.
        const QByteArray z = b + '\0';
        if (!DBFWriteAttributeDirectly(h, target, field, const_cast<char*>(z.constData())) && tWriteErrno == 0) tWriteErrno = EIO;
    }
    Flush();
    if (tWriteErrno != 0) {
        // Saved first, because the repair below writes through the same hooks and can set
        // tWriteErrno again.
        const int error = tWriteErrno;
        tWriteErrno = 0;
        if (append && h->nRecords > FRecordCount) {
            // The record did not reach the file: the count stays, and the end mark is put back
            // where a piece of the record may have gone.
            h->nRecords = FRecordCount;
            // Without these two resets shapelib would still hold the failed record as current and
            // modified, and would write it again at the next flush or close.
            h->bCurrentRecordModified = 0;
            h->nCurrentRecord = -1;
            DBFUpdateHeader(h);
            char end = '\x1A';
            // The end mark goes right after the last good record: with a 97-byte header and 56
            // records of 16 bytes, at offset 993.
            h->sHooks.FSeek(h->fp, SAOffset(h->nHeaderLength) + SAOffset(h->nRecordLength) * SAOffset(FRecordCount), SEEK_SET);
            h->sHooks.FWrite(&end, 1, 1, h->fp);
            tWriteErrno = 0;
        }
        throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, QString::fromLocal8Bit(std::strerror(error))));
    }
    // Raised only after a successful write; until then the reading methods refuse the new index.
    if (append) FRecordCount = DBFGetRecordCount(h);
    return target;
}

// Only sets the record's deletion flag: the record stays in the file and the record count does not
// change.
void TDbfFile::MarkDeleted(int record)
{
    if (!FHandle) throw rtl::Exception(QStringLiteral("No DBF file is open."));
    if (FReadOnly) throw rtl::Exception(QStringLiteral("File %1 is open read-only.").arg(FFileName));
    if (record < 0 || record >= FRecordCount) throw rtl::Exception(QStringLiteral("Record %1 is not in the file.").arg(record + 1));
    tWriteErrno = 0;
    // Read before the flag is set, so that marking a deleted record again does not count it twice.
    const bool was = IsDeleted(record);
    DBFMarkRecordDeleted(H(FHandle), record, 1);
    Flush();
    if (tWriteErrno != 0) {
        const int error = tWriteErrno;
        tWriteErrno = 0;
        throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (!was) ++FDeletedCount;
}

} // namespace db
