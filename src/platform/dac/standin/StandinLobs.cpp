// LOB values held by the stand-in.

#include "platform/dac/standin/StandinSessionParts.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace dac::standin {

// ---------------------------------------------------------------------------
// LOBs

TStandinLob::TStandinLob(TOraLobKind kind, std::weak_ptr<TStandinSession> session, bool writable, bool temporary)
    : FKind(kind), FSession(std::move(session)), FWritable(writable), FTemporary(temporary)
{
}

TStandinLob::~TStandinLob()
{
    // A temporary LOB dropped without Free is freed by its session, a call as in Oracle: when
    // another thread's call holds the session, as that call ends.
    if (!FTemporary || FFreed) return;
    auto s = FSession.lock();
    if (!s || s->IsDead()) return;   // the server freed it with the session
    // The job captures a plain pointer, so a job put off until later does not itself keep the
    // session alive.
    TStandinSession* session = s.get();
    s->CallLock().Free([session] { session->Server().CountFreedOnDrop(); });
}

int TStandinLob::TypeCode() const
{
    switch (FKind) {
    case TOraLobKind::Clob: case TOraLobKind::NClob: return OraType::CLOB;
    case TOraLobKind::Blob: return OraType::BLOB;
    case TOraLobKind::BFile: return OraType::BFILE;
    case TOraLobKind::Long: return OraType::LONG;
    case TOraLobKind::LongRaw: return OraType::LONG_RAW;
    }
    return OraType::BLOB;
}

// The first test that fails decides the error, so the order matters: a freed locator gives
// ORA-22275 whatever its kind, and a write to a BFILE gives ORA-22286 before FWritable is looked
// at.
void TStandinLob::Check(bool write)
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (FFreed) Ora(QStringLiteral("ORA-22275: invalid LOB locator specified"));
    if (write && FKind == TOraLobKind::BFile) Ora(QStringLiteral("ORA-22286: insufficient privileges on file or directory to perform FILEWRITE operation"));
    if (write && (FKind == TOraLobKind::Long || FKind == TOraLobKind::LongRaw))
        Ora(QStringLiteral("ORA-03001: unimplemented feature (stand-in server: writing a LONG value through a locator)"));
    if (write && !FWritable) Ora(QStringLiteral("ORA-22920: row containing the LOB value is not locked"));
    // Only a BFILE has to be opened before it is read; the other kinds pass here whether or not
    // Open was called.
    if (!write && FKind == TOraLobKind::BFile && !FOpen)
        Ora(QStringLiteral("ORA-22289: cannot perform FILEREAD operation on an unopened file or LOB"));
}

// Makes its own tests instead of calling Check, so that the length of an unopened BFILE can be
// asked. Character kinds count UTF-16 units: a character outside the BMP counts as 2.
qint64 TStandinLob::Length()
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (FFreed) Ora(QStringLiteral("ORA-22275: invalid LOB locator specified"));
    return IsCharacter() ? Text.size() : Bytes.size();
}

// Small on purpose, so that reads and writes in pieces are exercised by ordinary values.
int TStandinLob::ChunkSize() { return 1024; }

// The offset counts from 0 here, while the functions in namespace lob count from 1. A read across
// the end is cut short: 10 characters read at offset 8 for 5 give 2.
QString TStandinLob::ReadText(qint64 offset, qint64 amount)
{
    Check(false);
    // Counted after Check, so a refused read does not add to the server's count.
    if (auto s = FSession.lock()) s->Server().CountLobRead();
    return Text.mid(static_cast<int>(offset), static_cast<int>(amount));
}

void TStandinLob::WriteText(qint64 offset, const QString& text)
{
    Check(true);
    // A write past the end fills the gap with blanks first, as replace does nothing beyond the
    // end: "abc" written at 5 with "xy" becomes "abc", two blanks, "xy". A write across the end
    // lengthens the value: "abcdef" at 4 with "XYZ" gives "abcdXYZ".
    if (Text.size() < offset) Text += QString(static_cast<int>(offset - Text.size()), u' ');
    Text.replace(static_cast<int>(offset), text.size(), text);
}

QByteArray TStandinLob::ReadBytes(qint64 offset, qint64 amount)
{
    Check(false);
    if (auto s = FSession.lock()) s->Server().CountLobRead();
    // For character kinds offset and amount count characters, not bytes, so the UTF-8 result can
    // be longer than amount: three "é" come back as 6 bytes.
    if (IsCharacter()) return Text.mid(static_cast<int>(offset), static_cast<int>(amount)).toUtf8();
    return Bytes.mid(static_cast<int>(offset), static_cast<int>(amount));
}

void TStandinLob::WriteBytes(qint64 offset, const QByteArray& data)
{
    Check(true);
    if (Bytes.size() < offset) Bytes.append(QByteArray(static_cast<int>(offset - Bytes.size()), '\0'));
    Bytes.replace(static_cast<int>(offset), data.size(), data);
}

// Shortens only: a newLength at or beyond the present length leaves the value as it is.
void TStandinLob::Trim(qint64 newLength)
{
    Check(true);
    if (IsCharacter()) Text.truncate(static_cast<int>(newLength));
    else Bytes.truncate(static_cast<int>(newLength));
}

void TStandinLob::Open(bool readOnly)
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (FOpen) Ora(QStringLiteral("ORA-22293: LOB already opened in the same transaction"));
    // Tested before the mode, so a missing file opened for writing reports ORA-22288, not
    // ORA-22286.
    if (FKind == TOraLobKind::BFile && !FileExists)
        Ora(QStringLiteral("ORA-22288: file or LOB operation FILEOPEN failed"));
    if (!readOnly && FKind == TOraLobKind::BFile)
        Ora(QStringLiteral("ORA-22286: insufficient privileges on file or directory to perform FILEWRITE operation"));
    FOpen = true;
}

void TStandinLob::Close()
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (!FOpen) Ora(QStringLiteral("ORA-22289: cannot perform FILECLOSE operation on an unopened file or LOB"));
    FOpen = false;
}

// May be called again without harm. FFreed also makes the destructor return early, so a LOB freed
// here is not counted as freed on drop.
void TStandinLob::Free()
{
    // Freeing needs no server once the session is gone: the server freed it with the session.
    FFreed = true;
    Text.clear();
    Bytes.clear();
}

// ---------------------------------------------------------------------------
// DBMS_LOB's functions on values

namespace lob {

namespace {

// NULL is an invalid QVariant. An empty string or byte array is a valid one, so GetLength gives 0
// for it, not NULL.
bool Null(const QVariant& v) { return !v.isValid(); }
bool IsBytes(const QVariant& v) { return v.typeId() == QMetaType::QByteArray; }

// A whole-number argument as Oracle converts one to INTEGER (rounded); false when NULL or no number.
bool Whole(const QVariant& v, qint64& out)
{
    if (Null(v)) return false;
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok) Ora(QStringLiteral("ORA-01722: invalid number"));
    // Clamped before rounding, as llround has no defined result outside qint64's range, which ends
    // near 9.22e18. An amount of 1e30 thus becomes the largest qint64.
    if (d >= 9.2e18 || d <= -9.2e18) {
        out = d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return true;
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    out = std::llround(d);
    return true;
}

// A RAW argument given as text is its hexadecimal digits, as Oracle converts a VARCHAR2 to RAW.
QByteArray Bytes(const QVariant& v)
{
    if (IsBytes(v)) return v.toByteArray();
    const QString hex = v.toString();
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]*$"));
    // Tested first because fromHex skips characters that are not hex digits instead of failing.
    if (!digits.match(hex).hasMatch()) Ora(QStringLiteral("ORA-01465: invalid hex number"));
    return QByteArray::fromHex(hex.toLatin1());
}

// A VARCHAR2 argument given as RAW is its bytes in hexadecimal.
QString Text(const QVariant& v)
{
    // A RAW pattern sought in a CLOB is therefore matched as digits: the bytes 41 42 look for
    // "4142", not "AB".
    if (IsBytes(v)) return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    return v.toString();
}

// Gives the 1-based position of the nth match at or after offset, or 0. It expects offset and nth
// of at least 1 and a needle that is not empty, which Instr sees to.
template <class T>
qint64 Find(const T& hay, const T& needle, qint64 offset, qint64 nth)
{
    qint64 at = offset - 1;
    for (;;) {
        if (at > hay.size()) return 0;
        const qint64 found = hay.indexOf(needle, at);
        if (found < 0) return 0;
        if (--nth == 0) return found + 1;
        // Goes on one place after the match's start, so matches may overlap: "aa" in "aaaa" from 1
        // has its second match at 2.
        at = found + 1;
    }
}

} // namespace

QVariant GetLength(const QVariant& lob)
{
    if (Null(lob)) return {};
    return QVariant::fromValue<qint64>(IsBytes(lob) ? lob.toByteArray().size() : lob.toString().size());
}

QVariant Substr(const QVariant& lob, const QVariant& amount, const QVariant& offset)
{
    qint64 n = 0, from = 0;
    // Tested from left to right: with a NULL LOB the numbers are not converted, so a bad one
    // raises nothing.
    if (Null(lob) || !Whole(amount, n) || !Whole(offset, from)) return {};
    if (n < 1 || n > kSubstrAmount || from < 1) return {};
    if (IsBytes(lob)) {
        const QByteArray b = lob.toByteArray();
        if (from > b.size()) return {};
        return b.mid(from - 1, n);
    }
    const QString s = lob.toString();
    // An offset past the end gives NULL, not an empty string. In "hello", offset 4 with amount 3
    // gives "lo", and offset 6 gives NULL.
    if (from > s.size()) return {};
    return s.mid(from - 1, n);
}

QVariant Instr(const QVariant& lob, const QVariant& pattern, const QVariant& offset, const QVariant& nth)
{
    qint64 from = 0, count = 0;
    if (Null(lob) || Null(pattern) || !Whole(offset, from) || !Whole(nth, count)) return {};
    if (from < 1 || count < 1) return {};
    // The LOB's type decides how the pattern is converted, so both sides reach Find as the same
    // type.
    if (IsBytes(lob)) {
        const QByteArray p = Bytes(pattern);
        if (p.isEmpty()) return {};
        return QVariant::fromValue<qint64>(Find(lob.toByteArray(), p, from, count));
    }
    const QString p = Text(pattern);
    if (p.isEmpty()) return {};
    return QVariant::fromValue<qint64>(Find(lob.toString(), p, from, count));
}

QVariant Compare(const QVariant& lob1, const QVariant& lob2, const QVariant& amount, const QVariant& offset1, const QVariant& offset2)
{
    qint64 n = 0, from1 = 0, from2 = 0;
    if (Null(lob1) || Null(lob2) || !Whole(amount, n) || !Whole(offset1, from1) || !Whole(offset2, from2)) return {};
    if (IsBytes(lob1) != IsBytes(lob2))
        Ora(QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call to 'COMPARE'"));
    if (n < 1 || from1 < 1 || from2 < 1) return {};
    // A CLOB's characters compare as the database character set (AL32UTF8) orders them: by their bytes.
    const auto range = [&](const QVariant& v, qint64 from) {
        if (IsBytes(v)) return v.toByteArray().mid(from - 1, n);
        const QString s = v.toString();
        // The range is cut in characters and then encoded, so n limits characters, not bytes. Byte
        // order differs from QString's for characters outside the BMP: U+FF21 sorts before U+1F600
        // in UTF-8, but after it in UTF-16.
        return from > s.size() ? QByteArray() : s.mid(from - 1, n).toUtf8();
    };
    const QByteArray a = range(lob1, from1), b = range(lob2, from2);
    // Where one range begins with the other, the shorter is less: "ab" against "abc" gives -1. Two
    // ranges that both start past the end are empty and compare as 0.
    const int c = a.compare(b);
    return QVariant::fromValue<qint64>(c < 0 ? -1 : c > 0 ? 1 : 0);
}

} // namespace lob

} // namespace dac::standin
