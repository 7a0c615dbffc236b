// LOB values held by the stand-in.

#include "platform/dac/standin/StandinSessionParts.h"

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

void TStandinLob::Check(bool write)
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (FFreed) Ora(QStringLiteral("ORA-22275: invalid LOB locator specified"));
    if (write && FKind == TOraLobKind::BFile) Ora(QStringLiteral("ORA-22286: insufficient privileges on file or directory to perform FILEWRITE operation"));
    if (write && (FKind == TOraLobKind::Long || FKind == TOraLobKind::LongRaw))
        Ora(QStringLiteral("ORA-03001: unimplemented feature (stand-in server: writing a LONG value through a locator)"));
    if (write && !FWritable) Ora(QStringLiteral("ORA-22920: row containing the LOB value is not locked"));
    if (!write && FKind == TOraLobKind::BFile && !FOpen)
        Ora(QStringLiteral("ORA-22289: cannot perform FILEREAD operation on an unopened file or LOB"));
}

qint64 TStandinLob::Length()
{
    auto s = FSession.lock();
    if (!s || s->IsDead()) Ora(LostMessage(3114));
    if (FFreed) Ora(QStringLiteral("ORA-22275: invalid LOB locator specified"));
    return IsCharacter() ? Text.size() : Bytes.size();
}

// Small on purpose, so that reads and writes in pieces are exercised by ordinary values.
int TStandinLob::ChunkSize() { return 1024; }

QString TStandinLob::ReadText(qint64 offset, qint64 amount)
{
    Check(false);
    if (auto s = FSession.lock()) s->Server().CountLobRead();
    return Text.mid(static_cast<int>(offset), static_cast<int>(amount));
}

void TStandinLob::WriteText(qint64 offset, const QString& text)
{
    Check(true);
    if (Text.size() < offset) Text += QString(static_cast<int>(offset - Text.size()), u' ');
    Text.replace(static_cast<int>(offset), text.size(), text);
}

QByteArray TStandinLob::ReadBytes(qint64 offset, qint64 amount)
{
    Check(false);
    if (auto s = FSession.lock()) s->Server().CountLobRead();
    if (IsCharacter()) return Text.mid(static_cast<int>(offset), static_cast<int>(amount)).toUtf8();
    return Bytes.mid(static_cast<int>(offset), static_cast<int>(amount));
}

void TStandinLob::WriteBytes(qint64 offset, const QByteArray& data)
{
    Check(true);
    if (Bytes.size() < offset) Bytes.append(QByteArray(static_cast<int>(offset - Bytes.size()), '\0'));
    Bytes.replace(static_cast<int>(offset), data.size(), data);
}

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

void TStandinLob::Free()
{
    // Freeing needs no server once the session is gone: the server freed it with the session.
    FFreed = true;
    Text.clear();
    Bytes.clear();
}

} // namespace dac::standin
