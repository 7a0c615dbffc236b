// The OCI driver against the fake client library built with the tests: loading, logon, statements,
// binds and defines of every type, fetch arrays, describe, errors, break and lost connections.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <dlfcn.h>
#include <thread>

#include "platform/dac/OraClientLibrary.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/oci/OciApi.h"
#include "platform/dac/oci/OciDriver.h"
#include "platform/dac/oci/OciNumber.h"
#include "OciFakeFixture.h"

using namespace dac;
using db::TCalendarValue;
using namespace ocitest;

namespace {

// ---------------------------------------------------------------------------------------------
// The client library search and its problems

class ClientLibrarySearchTest : public ::testing::Test {
protected:
    // The fixture object is built anew for each test, so the folder and the files written into it
    // never reach another test, and they are removed when the fixture goes.
    QTemporaryDir dir;
    // mkpath creates missing parents too, so "other/lib" makes a complete client home in one call.
    // The full path comes back ready to be put into a search environment.
    QString Folder(const QString& name)
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name);
    }
    // Returns void because ASSERT_TRUE can only be used in a void function; a failure there leaves
    // this helper, not the calling test. The QFile closes as it goes out of scope, so the content
    // is on disk before the next search.
    static void Write(const QString& file, const QByteArray& content)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Builds just enough header for the class check: four magic bytes, the class byte at offset 4
    // (1 for 32-bit, 2 for 64-bit) and 60 zeros. The literal is split after \x7f because E is a
    // hex digit and would otherwise be read as part of the escape.
    static QByteArray Elf(int elfClass) { return QByteArray("\x7f" "ELF") + char(elfClass) + QByteArray(60, '\0'); }
};

// The stages share one set of folders and each adds files to what the stage before left, so their
// order matters: nothing at all, then unusable files, then usable ones, then an explicitly named
// home.
TEST_F(ClientLibrarySearchTest, FindsTheFirst64BitLibraryAndExplainsWhatIsMissing)
{
    const QString home = Folder(QStringLiteral("home"));
    const QString ldPath = Folder(QStringLiteral("ld"));
    const QString instant = Folder(QStringLiteral("instantclient_19_3"));
    TOraEnvironment env;
    env.OratabFile.clear();
    env.OracleHome = home;
    env.LibraryPath = ldPath;
    env.ClientFolders = {instant};

    // Absent everywhere: the file is named with every folder sought and the stand-in is offered.
    TOraClientSearch none = FindOraClientLibrary(env);
    EXPECT_FALSE(none.Found());
    // The search result's Problem() builds an error object without throwing it; that object's own
    // Problem() then gives the enum value, which is why the two calls look alike.
    const EOraClientLibraryError missing = none.Problem();
    EXPECT_EQ(missing.Problem(), TOraClientProblem::NotFound);
    EXPECT_TRUE(missing.Message().contains(QStringLiteral("libclntsh.so")));
    // A home is searched in its lib subfolder while a client folder is searched directly, and the
    // message has to name the places really looked at.
    EXPECT_TRUE(missing.Message().contains(QDir::toNativeSeparators(home + QStringLiteral("/lib"))));
    EXPECT_TRUE(missing.Message().contains(QDir::toNativeSeparators(instant)));
    EXPECT_TRUE(missing.Message().contains(QStringLiteral("\"standin\" needs no client")));

    // A file that is not an ELF object is passed over; a 32-bit one is noted.
    Folder(QStringLiteral("home/lib"));
    // A linker script carries the right file name but is plain text, so a search that went by
    // names alone would wrongly stop here.
    Write(home + QStringLiteral("/lib/libclntsh.so"), "INPUT ( libclntsh.so.19.1 )");
    // One 32-bit library is enough to turn the answer from NotFound into Only32Bit, so the user
    // learns that a client exists but cannot be used.
    Write(ldPath + QStringLiteral("/libclntsh.so.19.1"), Elf(1));
    const TOraClientSearch only32 = FindOraClientLibrary(env);
    EXPECT_FALSE(only32.Found());
    EXPECT_EQ(only32.Problem().Problem(), TOraClientProblem::Only32Bit);
    EXPECT_TRUE(only32.Problem().Message().contains(QStringLiteral("needs a 64-bit Oracle client")));

    // The Instant Client folder's 64-bit library is the one found; the newest version first.
    Write(instant + QStringLiteral("/libclntsh.so.12.1"), Elf(2));
    // Both files are valid 64-bit libraries in the same folder, so the version in the name alone
    // decides: 19.1 wins over 12.1 although 12.1 was written first. The 32-bit file from the stage
    // before is still in place and must not stop the search.
    Write(instant + QStringLiteral("/libclntsh.so.19.1"), Elf(2));
    const TOraClientSearch found = FindOraClientLibrary(env);
    ASSERT_TRUE(found.Found());
    EXPECT_EQ(found.FileName, QFileInfo(instant + QStringLiteral("/libclntsh.so.19.1")).absoluteFilePath());
    // ElfClassOf answers in bits, so the class byte 2 written by Elf(2) is reported as 64.
    EXPECT_EQ(ElfClassOf(found.FileName), 64);

    // The named home's library comes before everything else.
    const QString other = Folder(QStringLiteral("other/lib"));
    Write(other + QStringLiteral("/libclntsh.so"), Elf(2));
    // The second argument is a home given by its path, again searched in its lib subfolder. The
    // Instant Client library of the previous stage still exists, so this result proves precedence
    // and not just a lack of choice.
    EXPECT_EQ(FindOraClientLibrary(env, dir.filePath(QStringLiteral("other"))).FileName,
              QFileInfo(other + QStringLiteral("/libclntsh.so")).absoluteFilePath());
}

TEST(OciLibraryTest, AMissingFunctionIsReportedAsCannotLoadWithItsName)
{
    // In a process of its own: a process keeps the one client library it loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two things are checked: the exit code, 0 for the expected exception and 1 if the load went
    // through, and the text on stderr against a regular expression, in which the bar has to be
    // escaped. The 2 after the bar is the numeric value of Problem().
    EXPECT_EXIT(
        {
            try {
                oci::TOciLibrary::Load(QStringLiteral(KESTRIN_FAKE_OCI_BROKEN_HOME "/lib/libclntsh.so"));
            } catch (const EOraClientLibraryError& e) {
                // The message goes to stderr because that is the stream a death test matches.
                fprintf(stderr, "%s|%d\n", e.what(), int(e.Problem()));
                // _Exit ends the child at once, without static destructors or exit handlers. It
                // need not flush anything here, since stderr is not buffered.
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "cannot load: the function OCIPing is missing\\|2");
}

TEST_F(OciDriverTest, OneClientLibraryPerProcessAndNoLoadBeforeTheFirstLogon)
{
    auto driver = oci::CreateOciDriver(kHome);
    EXPECT_EQ(driver->ClientVersion(), QString());            // nothing loaded yet
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCIEnvNlsCreate")), 0);
    // Attach is the point where the library is loaded and the environment created; creating the
    // driver only remembers the home. The version is therefore empty before this line and known
    // after it.
    auto conn = driver->Attach(QStringLiteral("ORCL"));
    EXPECT_EQ(driver->ClientVersion(), QStringLiteral("19.3.0.0.0"));
    // A threaded environment with UTF-8 for both character sets.
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIEnvNlsCreate")),
              QStringList{QStringLiteral("OCIEnvNlsCreate mode=3 charset=873 ncharset=873")});
    try {
        // This file would also fail for its missing function, and with the same CannotLoad
        // problem, so the message text below is what shows that the refusal comes from the library
        // already held.
        oci::TOciLibrary::Load(QStringLiteral(KESTRIN_FAKE_OCI_BROKEN_HOME "/lib/libclntsh.so"));
        // FAIL records the failure and returns from the test; it does not throw, so the catch
        // below cannot swallow it. The other tests that expect an error use the same pattern.
        FAIL() << "a second client library was loaded";
    } catch (const EOraClientLibraryError& e) {
        EXPECT_EQ(e.Problem(), TOraClientProblem::CannotLoad);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("is already loaded"))) << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Logon

struct TModeCase { TConnectMode Mode; unsigned Flag; };

// The parameter comes in through WithParamInterface because OciDriverTest is already a test
// fixture; deriving from TestWithParam as well would bring in a second testing::Test base.
class OciLogonModeTest : public OciDriverTest, public ::testing::WithParamInterface<TModeCase> {};

TEST_P(OciLogonModeTest, EachConnectModeAndTheProxyFormReachTheSessionBegin)
{
    session.SetConnectMode(GetParam().Mode);
    // The proxy form, a proxy user with the target user in brackets, has to reach the client
    // library unsplit, as the expected call shows.
    session.SetUsername(QStringLiteral("scott[bob]"));
    session.Connect();
    ASSERT_TRUE(session.Connected());
    // The expected text prints the flag in decimal, whereas the table of cases has it in
    // hexadecimal: cmSysASM with 0x8000 is sought as mode=32768. The cred value stays 1 for each
    // mode.
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCISessionBegin")),
              QStringList{QStringLiteral("OCISessionBegin scott[bob] cred=1 mode=%1").arg(GetParam().Flag)});
    EXPECT_EQ(Fake()->LastPassword, QByteArray("tiger"));
    EXPECT_EQ(session.ServerVersion(), QStringLiteral("19.3.0.0.0"));
    EXPECT_TRUE(session.ServerVersionFull().startsWith(QStringLiteral("Oracle Database 19c")));
}

// Each connect mode is run as its own test with the flag it must turn into; cmNormal must add no
// flag at all.
INSTANTIATE_TEST_SUITE_P(Modes, OciLogonModeTest,
                         ::testing::Values(TModeCase{cmNormal, 0}, TModeCase{cmSysDBA, 0x2},
                                           TModeCase{cmSysOper, 0x4}, TModeCase{cmSysASM, 0x8000},
                                           TModeCase{cmSysBackup, 0x20000}, TModeCase{cmSysDG, 0x40000},
                                           TModeCase{cmSysKM, 0x80000}));

// One user passes through the stages wrong password, grace period and expired password. The fake's
// tables are changed between the logons, so each stage depends on the entries that the one before
// set or cleared.
TEST_F(OciDriverTest, LogonErrorsWarningsAndTheExpiredPassword)
{
    {
        // The fake's tables are shared state, so they are changed under its lock. The braces give
        // the lock back before Connect calls into the fake.
        std::lock_guard l(Fake()->Lock);
        // The key is in upper case although the name is sent as "scott", as the password change
        // further down shows.
        Fake()->LogonErrors[QStringLiteral("SCOTT")] = 1017;
        Fake()->AttachErrors[QStringLiteral("NOWHERE")] = 12154;
    }
    try {
        session.Connect();
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 1017);
        EXPECT_EQ(e.Message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
        // The password must not leak into a message that may be shown or logged.
        EXPECT_FALSE(e.Message().contains(QStringLiteral("tiger")));
    }
    EXPECT_FALSE(session.Connected());

    // A second session is used because this failure belongs to an earlier step: attaching to the
    // server fails before any user is looked at, so no user name is set.
    TOraSession other;
    other.SetHomeName(kHome);
    other.SetServer(QStringLiteral("NOWHERE"));
    try {
        other.Connect();
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 12154);
    }

    // The grace period: connected, with the warning kept.
    {
        std::lock_guard l(Fake()->Lock);
        Fake()->LogonErrors.clear();
        // As a warning and not an error, 28002 lets the logon succeed; Connect must not throw, and
        // the code is kept for the caller to show.
        Fake()->LogonWarnings[QStringLiteral("SCOTT")] = 28002;
    }
    session.Connect();
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(session.LastWarning().Code, 28002);
    // The session has to be closed first, so that the next Connect makes a new logon and meets the
    // new entry.
    session.Disconnect();

    // Expired: the password change authenticates and begins the session.
    {
        std::lock_guard l(Fake()->Lock);
        Fake()->LogonWarnings.clear();
        Fake()->LogonErrors[QStringLiteral("SCOTT")] = 28001;
    }
    EXPECT_THROW(session.Connect(), rtl::EOraError);
    // Called on a session that is not connected, straight after the failed logon. The test leaves
    // the 28001 entry in place, so the session must be opened by way of the password change and
    // not by a plain retry.
    session.ChangePassword(QStringLiteral("lion"));
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIPasswordChange")),
              QStringList{QStringLiteral("OCIPasswordChange scott mode=8")});
    EXPECT_EQ(Fake()->LastPassword, QByteArray("tiger"));
    EXPECT_EQ(Fake()->LastNewPassword, QByteArray("lion"));
    // The session takes over the new password for itself; with the old one a later reconnect would
    // be refused.
    EXPECT_EQ(session.Password(), QStringLiteral("lion"));
}

TEST_F(OciDriverTest, DirectModeBecomesEasyConnectAndClientInfoReachesTheSession)
{
    // Direct mode has its own host:port:sn=service notation, which the client library does not
    // know. It is rewritten to the Easy Connect form, so "dbhost:1522:sn=ORCLPDB" becomes
    // "dbhost:1522/ORCLPDB".
    session.SetServer(QStringLiteral("dbhost:1522:sn=ORCLPDB"));
    session.SetDirect(true);
    session.SetModule(QStringLiteral("Kestrin"));
    session.SetClientIdentifier(QStringLiteral("tester"));
    session.Connect();
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIServerAttach")),
              QStringList{QStringLiteral("OCIServerAttach dbhost:1522/ORCLPDB")});
    // Session attributes such as the module travel with the next round trip and have no call of
    // their own, so the values are checked after a Ping.
    session.Ping();
    EXPECT_EQ(Fake()->Module, QByteArray("Kestrin"));
    EXPECT_EQ(Fake()->ClientIdentifier, QByteArray("tester"));
    // The timeout is changed on a session already connected, and must apply to the calls that
    // follow without a new logon.
    session.SetCallTimeout(2500);
    session.Ping();
    EXPECT_EQ(Fake()->CallTimeout, 2500u);
}

// ---------------------------------------------------------------------------------------------
// Statements, defines and fetch arrays

TEST_F(OciDriverTest, EveryColumnTypeIsFetchedWithoutLoss)
{
    fakeoci::TAnswer a;
    // An XMLTYPE column is described as a named type, so the type name is the one thing that tells
    // it from other object types.
    fakeoci::TColumn xml = Col(QStringLiteral("DOC"), OraType::NAMED_TYPE);
    xml.TypeName = QStringLiteral("XMLTYPE");
    fakeoci::TColumn nname = Col(QStringLiteral("NNAME"), OraType::VARCHAR2, 40);
    // National text has the same type code as VARCHAR2. This flag alone makes the described type
    // NVARCHAR2, as checked on column 13 below.
    nname.National = true;
    // The numbers after the type are size, precision and scale. The order of the columns matters:
    // the values in the rows and the indexes in the checks below rely on it.
    a.Columns = {Col(QStringLiteral("N"), OraType::NUMBER, 22, 38, 10), Col(QStringLiteral("NAME"), OraType::VARCHAR2, 30),
                 Col(QStringLiteral("D"), OraType::DATE, 7), Col(QStringLiteral("TS"), OraType::TIMESTAMP, 11, 0, 9),
                 Col(QStringLiteral("TZ"), OraType::TIMESTAMP_TZ, 13, 0, 6), Col(QStringLiteral("TR"), OraType::TIMESTAMP_TZ, 13, 0, 3),
                 Col(QStringLiteral("IV"), OraType::INTERVAL_DS, 11, 2, 6), Col(QStringLiteral("R"), OraType::RAW, 16),
                 Col(QStringLiteral("BD"), OraType::BINARY_DOUBLE, 8), Col(QStringLiteral("RID"), OraType::ROWID, 10),
                 Col(QStringLiteral("C"), OraType::CLOB, 4000), Col(QStringLiteral("B"), OraType::BLOB, 4000),
                 xml, nname, Col(QStringLiteral("L"), OraType::LONG)};
    // The values are picked to show loss. The NUMBER has 28 digits before the point and 10 after
    // it, far more than a double holds. 02:30 on 2024-03-31 does not exist in Central European
    // local time, so a detour through local time would shift it. The RAW starts with a zero byte,
    // which would end a C string. The second row is null in each column.
    a.Rows = {{QStringLiteral("1234567890123456789012345678.0123456789"), QStringLiteral("Grüße €"),
               QStringLiteral("2024-03-31 02:30:00"), QStringLiteral("2024-03-31 02:30:00.123456789"),
               QStringLiteral("2024-01-02 03:04:05.5 -03:30"), QStringLiteral("2024-07-01 12:00:00 Europe/Berlin"),
               QStringLiteral("+01 02:03:04.500000"), QByteArray("\x00\x01\xfe", 3), 0.1,
               QStringLiteral("AAAR3sAAEAAAACXAAA"), QStringLiteral("long text ✓"), QByteArray("\x01\x02", 2),
               QStringLiteral("<a/>"), QStringLiteral("Ωμέγα"), QStringLiteral("a LONG value")},
              {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
               QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    Script(QStringLiteral("select * from t"), a);

    auto conn = Connection();
    auto st = conn->Prepare(QStringLiteral("select * from t"));
    TOraBinds none;
    st->Execute(none);
    // The column list is asked for after Execute here; Describe gives it without running the
    // statement.
    const auto cols = st->Columns();
    ASSERT_EQ(cols.size(), 15u);
    EXPECT_EQ(cols[0].TypeName, QStringLiteral("NUMBER"));
    EXPECT_EQ(cols[0].Precision, 38);
    EXPECT_EQ(cols[0].Scale, 10);
    EXPECT_EQ(cols[12].TypeName, QStringLiteral("XMLTYPE"));
    EXPECT_EQ(cols[13].TypeName, QStringLiteral("NVARCHAR2"));
    std::vector<TOraRow> rows;
    // Ten rows are asked for and two exist, so the short result marks the end in the same call and
    // Eof is true without another Fetch.
    EXPECT_EQ(st->Fetch(10, rows), 2);
    EXPECT_TRUE(st->Eof());
    ASSERT_EQ(rows.size(), 2u);
    const TOraRow& r = rows[0];
    EXPECT_EQ(r[0].toString(), QStringLiteral("1234567890123456789012345678.0123456789"));
    EXPECT_EQ(r[1].toString(), QStringLiteral("Grüße €"));
    const auto date = r[2].value<TCalendarValue>();
    EXPECT_EQ(date.Kind(), TCalendarValue::ckDate);
    EXPECT_EQ(date.ToText(), QStringLiteral("2024-03-31 02:30:00"));
    const auto ts = r[3].value<TCalendarValue>();
    EXPECT_EQ(ts.Nanosecond(), 123456789);
    EXPECT_EQ(ts.ToText(), QStringLiteral("2024-03-31 02:30:00.123456789"));
    const auto tz = r[4].value<TCalendarValue>();
    EXPECT_EQ(tz.Kind(), TCalendarValue::ckTimestampTz);
    // The offset counts minutes and its sign covers both parts: -03:30 is -(3 * 60 + 30) = -210.
    EXPECT_EQ(tz.OffsetMinutes(), -210);
    EXPECT_EQ(tz.Nanosecond(), 500000000);
    // A zone given by name must keep the name. A bare offset would be right for this one moment
    // but would lose the zone's daylight saving rules.
    EXPECT_EQ(r[5].value<TCalendarValue>().Region(), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(r[6].toString(), QStringLiteral("+01 02:03:04.500000"));
    EXPECT_EQ(r[7].toByteArray(), QByteArray("\x00\x01\xfe", 3));
    // Compared exactly on purpose: the same double has to come back, and a float in between would
    // already differ.
    EXPECT_EQ(r[8].toDouble(), 0.1);
    EXPECT_EQ(r[9].toString(), QStringLiteral("AAAR3sAAEAAAACXAAA"));
    const TOraLobRef clob = r[10].value<TOraLobRef>();
    ASSERT_TRUE(clob);
    EXPECT_EQ(clob->Kind(), TOraLobKind::Clob);
    EXPECT_EQ(clob->ReadText(0, clob->Length()), QStringLiteral("long text ✓"));
    const TOraLobRef blob = r[11].value<TOraLobRef>();
    EXPECT_EQ(blob->ReadBytes(0, blob->Length()), QByteArray("\x01\x02", 2));
    // XMLTYPE content is handed out as a LOB too. Asking for more characters than there are is
    // allowed and gives what is there.
    EXPECT_EQ(r[12].value<TOraLobRef>()->ReadText(0, 100), QStringLiteral("<a/>"));
    EXPECT_EQ(r[13].toString(), QStringLiteral("Ωμέγα"));
    EXPECT_EQ(r[14].toString(), QStringLiteral("a LONG value"));
    // Null is an invalid QVariant for each type, LOB columns included, so a caller tests isValid()
    // before taking out a LOB reference.
    for (const QVariant& v : rows[1]) EXPECT_FALSE(v.isValid());
}

TEST_F(OciDriverTest, LongValuesArriveWholeInPiecesOfAnyLength)
{
    // The text is 140003 bytes in UTF-8, so it cannot be expected in one small buffer, and the end
    // of a piece can fall between the two bytes of a character. Converting piece by piece without
    // carrying the odd byte over would spoil the text.
    const QString text = QString(70000, QChar(0x00e9)) + QStringLiteral("end");   // 2 bytes a character
    QByteArray raw(150000, '\x7f');
    // A last byte unlike the rest reveals a lost or misplaced tail, which a uniform value would
    // hide.
    raw[149999] = '\x01';
    fakeoci::TAnswer a;
    a.Columns = {Col(QStringLiteral("TEXT"), OraType::LONG), Col(QStringLiteral("IMG"), OraType::LONG_RAW)};
    // Long, null and short values follow each other in both columns, so that a length or content
    // left over from the row before would show.
    a.Rows = {{text, raw}, {QVariant(), QByteArray("x")}, {QStringLiteral("short"), QVariant()}};
    Script(QStringLiteral("select text, img from views"), a);
    auto conn = Connection();
    // The same script runs in both modes: without deferral the value itself is in the row, with it
    // a LOB object that is read on demand. The content must be equal either way.
    for (const bool deferred : {false, true}) {
        auto st = conn->Prepare(QStringLiteral("select text, img from views"));
        TOraExecOptions o;
        o.DeferLongs = deferred;
        // The options are set before Execute, since they decide in what form the rows are
        // delivered.
        st->SetOptions(o);
        TOraBinds none;
        st->Execute(none);
        std::vector<TOraRow> rows;
        EXPECT_EQ(st->Fetch(10, rows), 3);
        ASSERT_EQ(rows.size(), 3u);
        auto textOf = [&](const QVariant& v) {
            if (!deferred) return v.toString();
            const TOraLobRef lob = v.value<TOraLobRef>();
            EXPECT_EQ(lob->Kind(), TOraLobKind::Long);
            return lob->ReadText(0, lob->Length());
        };
        auto bytesOf = [&](const QVariant& v) {
            if (!deferred) return v.toByteArray();
            const TOraLobRef lob = v.value<TOraLobRef>();
            EXPECT_EQ(lob->Kind(), TOraLobKind::LongRaw);
            return lob->ReadBytes(0, lob->Length());
        };
        EXPECT_EQ(textOf(rows[0][0]), text);
        EXPECT_EQ(bytesOf(rows[0][1]), raw);
        // A null LONG stays an invalid value in deferred mode too; no empty LOB object takes its
        // place.
        EXPECT_FALSE(rows[1][0].isValid());
        EXPECT_EQ(bytesOf(rows[1][1]), QByteArray("x"));
        EXPECT_EQ(textOf(rows[2][0]), QStringLiteral("short"));
        EXPECT_FALSE(rows[2][1].isValid());
    }
}

TEST_F(OciDriverTest, AValueLongerThanItsColumnSaysIsRefusedNotCut)
{
    // A describe that understates the width (a view over a changed table) must not cut text.
    fakeoci::TAnswer a;
    // The describe promises 2 characters while the row holds 10, so a buffer sized by the describe
    // is too small. The fetch has to fail with ORA-01406 instead of handing out a shortened text.
    a.Columns = {Col(QStringLiteral("S"), OraType::VARCHAR2, 2)};
    a.Rows = {{QStringLiteral("0123456789")}};
    Script(QStringLiteral("select s from v"), a);
    auto conn = Connection();
    auto st = conn->Prepare(QStringLiteral("select s from v"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    try {
        st->Fetch(5, rows);
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 1406);
    }
    // No half-filled row may be left behind in the caller's list when the fetch fails.
    EXPECT_TRUE(rows.empty());
}

TEST_F(OciDriverTest, OneFetchCallIsOneRoundTripOfTheFetchSize)
{
    fakeoci::TAnswer a;
    a.Columns = {Col(QStringLiteral("ID"), OraType::NUMBER, 22)};
    for (int i = 1; i <= 5; ++i) a.Rows.push_back({QString::number(i)});
    Script(QStringLiteral("select id from t"), a);

    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select id from t"));
    q.SetFetchRows(2);
    q.Open();
    // Open makes the first fetch itself, and only that one; further rows wait until they are asked
    // for.
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIStmtFetch2")).size(), 1);
    q.FetchAll();
    EXPECT_EQ(q.RecordCount(), 5);
    // Five rows at two a call arrive as 2, 2 and 1. The third call comes back short, which already
    // tells the end, so there is no fourth call just to find nothing.
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIStmtFetch2")),
              (QStringList{QStringLiteral("OCIStmtFetch2 2"), QStringLiteral("OCIStmtFetch2 2"),
                           QStringLiteral("OCIStmtFetch2 2")}));
    q.First();
    EXPECT_EQ(q.Fields()[0]->AsString(), QStringLiteral("1"));
    q.Last();
    EXPECT_EQ(q.Fields()[0]->AsString(), QStringLiteral("5"));
}

TEST_F(OciDriverTest, DescribeOnlyNeverRunsTheStatementAndParseErrorsKeepTheirOffset)
{
    fakeoci::TAnswer a;
    a.Columns = {Col(QStringLiteral("ID"), OraType::NUMBER, 22), Col(QStringLiteral("NAME"), OraType::VARCHAR2, 30)};
    a.Rows = {{QStringLiteral("1"), QStringLiteral("x")}};
    Script(QStringLiteral("select id, name from emp where id = :id"), a);
    fakeoci::TAnswer bad;
    // The error shows up at the describe already. A script that should fail only when run has to
    // clear ErrorAtDescribe, as the array test does.
    bad.ErrorCode = 942;
    bad.ErrorOffset = 14;
    Script(QStringLiteral("select * from nothere"), bad);

    auto conn = Connection();
    auto st = conn->Prepare(QStringLiteral("select id, name from emp where id = :id"));
    const auto cols = st->Describe();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[1].Name, QStringLiteral("NAME"));
    // Bind names are taken from the text without the colon and in upper case, so :id is listed as
    // ID.
    EXPECT_EQ(st->BindNames(), QStringList{QStringLiteral("ID")});
    // The describe does go through OCIStmtExecute, as the next check shows, but with zero
    // iterations. The fake keeps real runs in Executions, and that list must stay empty.
    EXPECT_TRUE(Fake()->Executions.empty());
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIStmtExecute")),
              QStringList{QStringLiteral("OCIStmtExecute select id, name from emp where id = :id iters=0 mode=16")});

    auto wrong = conn->Prepare(QStringLiteral("select * from nothere"));
    try {
        wrong->Describe();
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 942);
        EXPECT_EQ(e.Message(), QStringLiteral("ORA-00942: table or view does not exist"));
    }
    // The offset counts from zero: "select * from " has 14 characters, so 14 points at the first
    // letter of the unknown table.
    EXPECT_EQ(wrong->ParseErrorOffset(), 14);

    // A name of the text left unbound is the server's ORA-01008.
    TOraBinds none;
    try {
        // The statement that was just described is executed without being prepared again.
        st->Execute(none);
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 1008);
    }
}

TEST_F(OciDriverTest, TheParseErrorOffsetCountsCharactersOfTheStatementNotBytes)
{
    // The server counts bytes of the UTF-8 text: "select 'Größe' g from " is 24 bytes, 22 characters.
    const QString sql = QStringLiteral("select 'Größe' g from nothere");
    fakeoci::TAnswer bad;
    bad.ErrorCode = 942;
    // The byte offset is worked out from the text the way the server would do it; ö and ß take two
    // bytes each, which makes 22 + 2 = 24.
    bad.ErrorOffset = int(sql.left(sql.indexOf(QStringLiteral("nothere"))).toUtf8().size());
    // Guards the test itself: if the source were compiled with another encoding, the byte count
    // would differ and the checks below would prove nothing.
    ASSERT_EQ(bad.ErrorOffset, 24);
    Script(sql, bad);
    auto conn = Connection();
    // The error can be found by a describe or by an execution, and both ways have to translate the
    // offset, so each gets a newly prepared statement.
    for (const bool describe : {true, false}) {
        auto st = conn->Prepare(sql);
        TOraBinds none;
        // Both branches of the conditional need the same type; Execute returns nothing, so the
        // result of Describe is cast to void.
        EXPECT_THROW(describe ? (void)st->Describe() : st->Execute(none), rtl::EOraError);
        EXPECT_EQ(st->ParseErrorOffset(), sql.indexOf(QStringLiteral("nothere"))) << (describe ? "describe" : "execute");
    }
}

// ---------------------------------------------------------------------------------------------
// Binds

TOraBind Bind(const QString& name, int type, const QVariant& value, TOraBindDirection dir = TOraBindDirection::Input)
{
    TOraBind b;
    b.Name = name;
    b.TypeCode = type;
    b.Direction = dir;
    b.Value = value;
    // Null follows from an invalid variant. A list for array DML is itself valid, so a null among
    // its elements is marked by that element and not by this flag.
    b.IsNull = !value.isValid();
    return b;
}

// The fake records what arrived for each bind after decoding the client's buffers, so comparing
// with the record checks the conversion on the way out independently of the one for fetched
// values.
TEST_F(OciDriverTest, InputBindsOfEveryTypeReachTheServerExactly)
{
    // The names are in lower case here and in mixed case in the list below; they must be matched
    // without regard to case.
    const QString sql = QStringLiteral(
        "insert into t values (:n, :s, :d, :ts, :tz, :iv, :r, :b, :i, :bd, :c, :bl, :nul, :ns)");
    fakeoci::TAnswer a;
    a.RowCount = 1;
    Script(sql, a);
    auto conn = Connection();
    auto st = conn->Prepare(sql);
    TOraBinds binds = {
        Bind(QStringLiteral("N"), OraType::NUMBER, QStringLiteral("-12345678901234567890123456789012345678")),
        Bind(QStringLiteral("s"), OraType::VARCHAR2, QStringLiteral("Grüße")),
        Bind(QStringLiteral("D"), OraType::DATE, QVariant::fromValue(TCalendarValue::FromText(QStringLiteral("2024-03-31 02:30:00"), TCalendarValue::ckDate))),
        Bind(QStringLiteral("TS"), OraType::TIMESTAMP, QStringLiteral("2024-03-31 02:30:00.000000001")),
        Bind(QStringLiteral("TZ"), OraType::TIMESTAMP_TZ, QStringLiteral("2024-07-01 12:00:00 Europe/Berlin")),
        Bind(QStringLiteral("IV"), OraType::INTERVAL_YM, QStringLiteral("+02-03")),
        Bind(QStringLiteral("R"), OraType::RAW, QByteArray("\x00\xff", 2)),
        Bind(QStringLiteral("B"), OraType::BOOLEAN, true),
        Bind(QStringLiteral("I"), OraType::INTEGER, qint64(1) << 40),
        Bind(QStringLiteral("BD"), OraType::BINARY_DOUBLE, 2.5),
        Bind(QStringLiteral("C"), OraType::CLOB, QStringLiteral("clob ✓")),
        Bind(QStringLiteral("BL"), OraType::BLOB, QByteArray("\x05\x06", 2)),
        Bind(QStringLiteral("NUL"), OraType::NUMBER, QVariant()),
        Bind(QStringLiteral("NS"), OraType::VARCHAR2, QStringLiteral("ж")),
        Bind(QStringLiteral("EXTRA"), OraType::VARCHAR2, QStringLiteral("ignored")),
    };
    // Index 13 is NS, counted from zero, so this line has to be adapted if the list above changes.
    // EXTRA, the last entry, has no place in the statement and must be passed over without an
    // error.
    binds[13].National = true;
    st->Execute(binds);
    EXPECT_EQ(st->RowsProcessed(), 1);
    EXPECT_EQ(st->SqlFunctionCode(), SqlCode::Insert);
    ASSERT_EQ(Fake()->Executions.size(), 1u);
    const fakeoci::TExecution& ex = Fake()->Executions[0];
    // Values holds one entry for each iteration, and a plain Execute has one, hence at(0). The
    // names are looked up in upper case.
    auto seen = [&](const char* name) { return ex.Bind(QString::fromLatin1(name))->Values.at(0); };
    EXPECT_EQ(seen("N").toString(), QStringLiteral("-12345678901234567890123456789012345678"));
    EXPECT_EQ(seen("S").toString(), QStringLiteral("Grüße"));
    EXPECT_EQ(seen("D").toString(), QStringLiteral("2024-03-31 02:30:00"));
    EXPECT_EQ(seen("TS").toString(), QStringLiteral("2024-03-31 02:30:00.000000001"));
    // The fraction comes back written out to nine digits although none was given, while the zone
    // stays a region name and is not turned into +02:00.
    EXPECT_EQ(seen("TZ").toString(), QStringLiteral("2024-07-01 12:00:00.000000000 Europe/Berlin"));
    EXPECT_EQ(seen("IV").toString(), QStringLiteral("+02-03"));
    EXPECT_EQ(seen("R").toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(seen("B").toBool(), true);
    EXPECT_EQ(seen("I").toLongLong(), qint64(1) << 40);
    EXPECT_EQ(seen("BD").toDouble(), 2.5);
    EXPECT_EQ(seen("C").toString(), QStringLiteral("clob ✓"));
    EXPECT_EQ(seen("BL").toByteArray(), QByteArray("\x05\x06", 2));
    EXPECT_FALSE(seen("NUL").isValid());
    EXPECT_TRUE(ex.Bind(QStringLiteral("NS"))->National);
    EXPECT_EQ(ex.Bind(QStringLiteral("B"))->Dty, 252);
    // The temporary LOBs that carried the content are freed after the call.
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobCreateTemporary")), 2);
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobFreeTemporary")), 2);

    // A value that is not a number is refused before the call.
    TOraBinds wrong = {Bind(QStringLiteral("N"), OraType::NUMBER, QStringLiteral("12a"))};
    // The statement's other names are unbound in this list, which would give ORA-01008 if it got
    // as far as the server. Receiving 1722 shows that the conversion comes first.
    try {
        st->Execute(wrong);
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 1722);
    }
}

TEST_F(OciDriverTest, OutBindsAndRefCursorsComeBackConverted)
{
    const QString sql = QStringLiteral("begin p(:n, :s, :ts, :c, :cur, :flag, :nothing); end;");
    fakeoci::TAnswer a;
    // The results are keyed by the bind's name in upper case. The value for CUR is no data: it is
    // the text of another script, registered below, whose rows the cursor delivers.
    a.Out = {{QStringLiteral("N"), QStringLiteral("0.000000000000000000000000000000000001")},
             {QStringLiteral("S"), QStringLiteral("out ✓")},
             {QStringLiteral("TS"), QStringLiteral("1999-12-31 23:59:59.999999999")},
             {QStringLiteral("C"), QStringLiteral("clob out")},
             {QStringLiteral("CUR"), QStringLiteral("cursor rows")},
             {QStringLiteral("FLAG"), true},
             {QStringLiteral("NOTHING"), QVariant()}};
    Script(sql, a);
    fakeoci::TAnswer rows;
    rows.Columns = {Col(QStringLiteral("X"), OraType::VARCHAR2, 10)};
    rows.Rows = {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}};
    Script(QStringLiteral("cursor rows"), rows);

    auto conn = Connection();
    auto st = conn->Prepare(sql);
    // Execute writes the results back into these same elements, so the checks below use the
    // positions in this list. S and NOTHING go both ways and start with a value.
    TOraBinds binds = {Bind(QStringLiteral("N"), OraType::NUMBER, QVariant(), TOraBindDirection::Output),
                       Bind(QStringLiteral("S"), OraType::VARCHAR2, QStringLiteral("in"), TOraBindDirection::InputOutput),
                       Bind(QStringLiteral("TS"), OraType::TIMESTAMP, QVariant(), TOraBindDirection::Output),
                       Bind(QStringLiteral("C"), OraType::CLOB, QVariant(), TOraBindDirection::Output),
                       Bind(QStringLiteral("CUR"), OraType::CURSOR, QVariant(), TOraBindDirection::Output),
                       Bind(QStringLiteral("FLAG"), OraType::BOOLEAN, QVariant(), TOraBindDirection::Output),
                       Bind(QStringLiteral("NOTHING"), OraType::VARCHAR2, QStringLiteral("x"), TOraBindDirection::InputOutput)};
    st->Execute(binds);
    EXPECT_EQ(st->SqlFunctionCode(), SqlCode::PlSqlBlock);
    // The input half of an in/out bind has to be sent as well; a bind treated as pure output would
    // arrive empty.
    EXPECT_EQ(Fake()->Executions[0].Bind(QStringLiteral("S"))->Values[0].toString(), QStringLiteral("in"));
    EXPECT_EQ(binds[0].Value.toString(), QStringLiteral("0.000000000000000000000000000000000001"));
    EXPECT_EQ(binds[1].Value.toString(), QStringLiteral("out ✓"));
    EXPECT_EQ(binds[2].Value.value<TCalendarValue>().Nanosecond(), 999999999);
    EXPECT_EQ(binds[3].Value.value<TOraLobRef>()->ReadText(0, 100), QStringLiteral("clob out"));
    EXPECT_EQ(binds[5].Value.toBool(), true);
    // The "x" passed in must not survive a null coming back: the flag is set and the old value is
    // cleared, so the two agree.
    EXPECT_TRUE(binds[6].IsNull);
    EXPECT_FALSE(binds[6].Value.isValid());
    // A ref cursor is already open when it arrives, so its columns can be read and its rows
    // fetched without an Execute.
    TOraCursorRef cursor = binds[4].Value.value<TOraCursorRef>();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->Columns().at(0).Name, QStringLiteral("X"));
    std::vector<TOraRow> fetched;
    EXPECT_EQ(cursor->Fetch(2, fetched), 2);
    // Two of three rows have been read and the call was filled completely, so the end is not yet
    // reached; the next call brings one row and with it the end.
    EXPECT_FALSE(cursor->Eof());
    EXPECT_EQ(cursor->Fetch(2, fetched), 1);
    EXPECT_TRUE(cursor->Eof());
    // Fetch appends to the caller's list, which is why the single row of the second call is found
    // at index 2.
    EXPECT_EQ(fetched[2][0].toString(), QStringLiteral("c"));
}

TEST_F(OciDriverTest, ArrayDmlWithAndWithoutBatchErrors)
{
    const QString sql = QStringLiteral("insert into t values (:id)");
    fakeoci::TAnswer a;
    a.RowCount = 1;
    a.ErrorCode = 1;
    a.ErrorAtDescribe = false;
    // Iterations are counted from zero, so the second of the three rows fails. The error belongs
    // to the run and not to the parse, hence ErrorAtDescribe is off.
    a.FailingIterations = {1};
    Script(sql, a);
    auto conn = Connection();
    auto st = conn->Prepare(sql);
    // A list as the value gives one element to each iteration: 1, 2 and a null.
    TOraBinds binds = {Bind(QStringLiteral("ID"), OraType::NUMBER, QVariantList{1, 2, QVariant()})};
    try {
        st->ExecuteArray(binds, 3);
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 1);
    }
    EXPECT_EQ(st->RowsProcessed(), 1);       // the iteration before the failing one stays done
    ASSERT_EQ(Fake()->Executions.size(), 1u);
    // All three rows travel in one call, and the failure in the middle is not seen until the
    // server has them.
    EXPECT_EQ(Fake()->Executions[0].Iterations, 3u);
    const auto& values = Fake()->Executions[0].Bind(QStringLiteral("ID"))->Values;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1].toString(), QStringLiteral("2"));
    EXPECT_FALSE(values[2].isValid());

    TOraExecOptions o;
    // With batch errors on, the server carries on past a failing row and the call does not throw.
    // Rows 0 and 2 go in, so the result is 2, and the failure of row 1 is reported through
    // BatchErrors.
    o.BatchErrors = true;
    st->SetOptions(o);
    EXPECT_EQ(st->ExecuteArray(binds, 3), 2);
    ASSERT_EQ(st->BatchErrors().size(), 1u);
    EXPECT_EQ(st->BatchErrors()[0].Iteration, 1);
    EXPECT_EQ(st->BatchErrors()[0].Code, 1);
}

TEST_F(OciDriverTest, CommitOnSuccessImplicitResultsAndWarnings)
{
    fakeoci::TAnswer upd;
    upd.RowCount = 3;
    Script(QStringLiteral("update t set x = 1"), upd);
    fakeoci::TAnswer block;
    // Like a cursor bind, each entry is the text of another script that supplies the rows.
    block.ImplicitResults = {QStringLiteral("r1"), QStringLiteral("r2")};
    Script(QStringLiteral("begin p; end;"), block);
    fakeoci::TAnswer r;
    r.Columns = {Col(QStringLiteral("V"), OraType::NUMBER, 22)};
    r.Rows = {{QStringLiteral("7")}};
    Script(QStringLiteral("r1"), r);
    Script(QStringLiteral("r2"), r);
    fakeoci::TAnswer compile;
    compile.WarningCode = 24344;
    compile.WarningText = QStringLiteral("ORA-24344: success with compilation error");
    Script(QStringLiteral("create procedure p is begin null end;"), compile);

    // A new session commits automatically. The commit is part of the execute call, by its mode,
    // and so costs no round trip of its own and leaves no transaction open.
    EXPECT_EQ(session.ExecSQL(QStringLiteral("update t set x = 1")), 3);
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIStmtExecute update")),
              QStringList{QStringLiteral("OCIStmtExecute update t set x = 1 iters=1 mode=32")});
    EXPECT_FALSE(session.InTransaction());
    // Without automatic commit the same statement leaves a transaction open until Rollback ends
    // it.
    session.SetAutoCommit(false);
    session.ExecSQL(QStringLiteral("update t set x = 1"));
    EXPECT_TRUE(session.InTransaction());
    session.Rollback();
    EXPECT_FALSE(session.InTransaction());

    auto conn = Connection();
    auto st = conn->Prepare(QStringLiteral("begin p; end;"));
    TOraBinds none;
    st->Execute(none);
    int results = 0;
    // Each call hands over the next result as a cursor ready to fetch, and an empty reference ends
    // the loop.
    while (TOraCursorRef c = st->NextImplicitResult()) {
        std::vector<TOraRow> rows;
        EXPECT_EQ(c->Fetch(10, rows), 1);
        EXPECT_EQ(rows[0][0].toString(), QStringLiteral("7"));
        ++results;
    }
    EXPECT_EQ(results, 2);

    auto create = conn->Prepare(QStringLiteral("create procedure p is begin null end;"));
    create->Execute(none);
    // A procedure that compiles with errors is still created, so the call succeeds. The condition
    // is kept as a warning on the statement and on its connection, and a caller who does not look
    // there will not notice it.
    EXPECT_EQ(create->LastWarning().Code, 24344);
    EXPECT_EQ(conn->LastWarning().Message, QStringLiteral("ORA-24344: success with compilation error"));
}

// ---------------------------------------------------------------------------------------------
// Break, lost connections and lifetime

TEST_F(OciDriverTest, BreakFromAnotherThreadEndsTheCallAndTheSessionStaysUsable)
{
    fakeoci::TAnswer slow;
    slow.BlockUntilBreak = true;
    Script(QStringLiteral("begin dbms_lock.sleep(60); end;"), slow);
    session.Connect();
    // A plain int is enough: the worker writes it and the main thread reads it after join, which
    // orders the two.
    int code = 0;
    std::thread worker([&] {
        try {
            session.ExecSQL(QStringLiteral("begin dbms_lock.sleep(60); end;"));
        } catch (const rtl::EOraError& e) {
            code = e.Code();
        }
    });
    // The break must meet a running call, so the test waits until the fake reports one. The
    // counter is changed by the worker's call, hence the lock in the condition.
    ASSERT_TRUE(WaitFor([] {
        std::lock_guard l(Fake()->Lock);
        return Fake()->Running == 1;
    }));
    session.BreakExec();
    worker.join();
    EXPECT_EQ(code, 1013);
    EXPECT_EQ(Fake()->Breaks, 1);
    // After a break OCI wants the connection reset before it is used again; without that the next
    // call would suffer from the cancelled one.
    EXPECT_GE(Fake()->Count(QStringLiteral("OCIReset")), 1);
    EXPECT_TRUE(session.Connected());
    session.ExecSQL(QStringLiteral("update t set x = 1"));

    // A break that arrives just before a call starts ends that call.
    auto conn = Connection();
    conn->Break();
    // The break finds no call to stop and stays pending, so the next call is ended by it. It is
    // used up by that, and the second Ping goes through.
    EXPECT_THROW(conn->Ping(), rtl::EOraError);
    conn->Ping();
}

// Dropping the last reference to a statement or a temporary LOB while another thread's call holds
// the connection returns at once; they are freed as that call ends.
TEST_F(OciDriverTest, DroppingAStatementOrLobDuringAnotherThreadsCallDoesNotWaitForIt)
{
    const QString slowText = QStringLiteral("begin dbms_lock.sleep(60); end;");
    fakeoci::TAnswer slow;
    slow.BlockUntilBreak = true;
    Script(slowText, slow);
    fakeoci::TAnswer q;
    q.Columns = {Col(QStringLiteral("N"), OraType::NUMBER, 22)};
    q.Rows = {{QStringLiteral("1")}, {QStringLiteral("2")}};
    Script(QStringLiteral("select n from t"), q);
    auto conn = Connection();
    // A count taken before the test's own LOB exists lets the later check find a leaked descriptor
    // whatever else is alive.
    const int lobsBefore = Fake()->Live[oci::OCI_DTYPE_LOB];
    auto slowStatement = conn->Prepare(slowText);
    auto dropped = conn->Prepare(QStringLiteral("select n from t"));
    TOraBinds none;
    dropped->Execute(none);
    TOraLobRef lob = conn->CreateTemporaryLob(TOraLobKind::Clob);
    int code = 0;
    std::thread worker([&] {
        try {
            // The worker has binds of its own, so nothing but the connection and the fake is
            // shared between the threads.
            TOraBinds binds;
            slowStatement->Execute(binds);
        } catch (const rtl::EOraError& e) {
            code = e.Code();
        }
    });
    ASSERT_TRUE(WaitFor([] {
        std::lock_guard l(Fake()->Lock);
        return Fake()->Running == 1;
    }));
    dropped.reset();
    lob.reset();
    {
        std::lock_guard l(Fake()->Lock);
        // Had either reset waited for the connection, it could not have returned while the call
        // was still blocked, as nothing has sent a break yet.
        EXPECT_EQ(Fake()->Running, 1) << "the drop waited for the call";
    }
    // Neither object has been freed remotely at this point, since the connection is busy with the
    // worker's call; the release is only noted down.
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobFreeTemporary")), 0);
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCIStmtRelease")), 0);

    conn->Break();
    worker.join();
    EXPECT_EQ(code, 1013);
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobFreeTemporary")), 1);
    // The exact list shows that the dropped statement was released and the one that had just been
    // broken off was not.
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIStmtRelease")), QStringList{QStringLiteral("OCIStmtRelease select n from t")});
    EXPECT_EQ(Fake()->Live[oci::OCI_DTYPE_LOB], lobsBefore);

    // Freed once: the detach gives back only the statement still alive.
    conn->Reset();
    // Dropping the reference detaches the connection, which releases slowStatement's handle
    // although the object itself still lives. That makes two releases in all, and destroying the
    // object below must not add a third.
    conn.reset();
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCIStmtRelease")), 2);
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobFreeTemporary")), 1);
    slowStatement.reset();
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCIStmtRelease")), 2);
}

TEST_F(OciDriverTest, ALostConnectionSurfacesAsItsCodeAndLeftoversStayLocal)
{
    fakeoci::TAnswer q;
    q.Columns = {Col(QStringLiteral("C"), OraType::CLOB, 4000)};
    q.Rows = {{QStringLiteral("text")}};
    Script(QStringLiteral("select c from t"), q);
    fakeoci::TAnswer lose;
    lose.LoseConnection = true;
    Script(QStringLiteral("update lost"), lose);

    session.Connect();
    const int lobsBefore = Fake()->Live[oci::OCI_DTYPE_LOB];
    const int stmtsBefore = Fake()->Live[oci::OCI_HTYPE_STMT];
    // Both are declared outside the block so that they outlive the connection they came from.
    TOraLobRef lob;
    std::unique_ptr<IOraStatement> statement;
    {
        auto conn = Connection();
        statement = conn->Prepare(QStringLiteral("select c from t"));
        TOraBinds none;
        statement->Execute(none);
        std::vector<TOraRow> rows;
        statement->Fetch(1, rows);
        lob = rows[0][0].value<TOraLobRef>();
        EXPECT_EQ(lob->Length(), 4);
    }
    // The connection is gone: its statement and LOB answer ORA-03114 and free nothing remotely.
    const int callsBefore = Fake()->Calls.size();
    try {
        lob->Length();
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 3114);
        EXPECT_EQ(e.Message(), QStringLiteral("ORA-03114: not connected to ORACLE"));
    }
    std::vector<TOraRow> more;
    EXPECT_THROW(statement->Fetch(1, more), rtl::EOraError);
    lob.reset();
    statement.reset();
    EXPECT_EQ(Fake()->Calls.size(), callsBefore);
    EXPECT_EQ(Fake()->Live[oci::OCI_DTYPE_LOB], lobsBefore);
    // The handle count may not lie above its starting value, so the statement's handle went with
    // the connection even though the object was destroyed later.
    EXPECT_LE(Fake()->Live[oci::OCI_HTYPE_STMT], stmtsBefore);

    try {
        session.ExecSQL(QStringLiteral("update lost"));
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        // 3113 reports a connection that broke during the call, unlike the 3114 above for one
        // already gone. The session recognises the code and regards itself as disconnected.
        EXPECT_EQ(e.Code(), 3113);
        EXPECT_TRUE(TOraSession::IsConnectionLostCode(e.Code()));
    }
    EXPECT_FALSE(session.Connected());
}

TEST_F(OciDriverTest, ADataSetReadsLobsOnlyWhenAskedAndFreesItsLocators)
{
    fakeoci::TAnswer q;
    q.Columns = {Col(QStringLiteral("ID"), OraType::NUMBER, 22), Col(QStringLiteral("DOC"), OraType::CLOB, 4000)};
    q.Rows = {{QStringLiteral("1"), QString(20000, u'x')}, {QStringLiteral("2"), QVariant()}};
    Script(QStringLiteral("select id, doc from docs"), q);
    session.Connect();
    const int lobsBefore = Fake()->Live[oci::OCI_DTYPE_LOB];
    {
        TOraQuery query;
        query.SetSession(&session);
        query.SetSQL(QStringLiteral("select id, doc from docs"));
        query.Open();
        // Opening fetches the locators but none of the content, so a large result costs nothing
        // until a field is read.
        EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobRead2")), 0);
        EXPECT_EQ(query.FieldByName(QStringLiteral("DOC"))->AsString(), QString(20000, u'x'));
        EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobRead2")), 1);   // one call for a value that fits one read
        query.Next();
        EXPECT_TRUE(query.FieldByName(QStringLiteral("DOC"))->IsNull());
        query.Close();
    }
    // Checked after the query has been closed and destroyed; the locators of its rows must all be
    // given back while the session stays connected.
    EXPECT_EQ(Fake()->Live[oci::OCI_DTYPE_LOB], lobsBefore);
}

TEST_F(OciDriverTest, LobsAreWrittenInChunksAndFilesAreOpenedToBeRead)
{
    fakeoci::TAnswer files;
    files.Columns = {Col(QStringLiteral("F"), OraType::BFILE, 530)};
    files.Rows = {{QByteArray("file content")}};
    Script(QStringLiteral("select f from files"), files);
    {
        std::lock_guard l(Fake()->Lock);
        // A chunk size this small makes the short texts below span several chunks. It is set
        // before any LOB exists, so the one created later reports it.
        Fake()->ChunkSize = 4;
    }
    session.Connect();
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select f from files"));
    q.Open();
    EXPECT_EQ(q.Fields()[0]->AsString(), QStringLiteral("file content"));
    // A BFILE has to be opened before it can be read and closed afterwards; one of each shows that
    // the pair is kept.
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobOpen 1")), 1);
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobClose")), 1);
    q.Close();

    auto conn = Connection();
    TOraLobRef lob = conn->CreateTemporaryLob(TOraLobKind::NClob);
    EXPECT_TRUE(lob->IsTemporary());
    EXPECT_EQ(lob->ChunkSize(), 4);
    lob->WriteText(0, QStringLiteral("Ωμέγα and more"));
    // Offsets count characters, not bytes: five Greek letters and a space come first, so 6 is the
    // start of "and". In UTF-8 that would be byte 11. The write replaces what is there and inserts
    // nothing.
    lob->WriteText(6, QStringLiteral("AND"));
    EXPECT_EQ(lob->ReadText(0, lob->Length()), QStringLiteral("Ωμέγα AND more"));
    // Trim takes the new length, again in characters, so 5 leaves exactly the Greek word.
    lob->Trim(5);
    EXPECT_EQ(lob->ReadText(0, 100), QStringLiteral("Ωμέγα"));
    // A character LOB refuses raw bytes, since they would bypass the conversion to its character
    // set.
    EXPECT_THROW(lob->WriteBytes(0, QByteArray("x")), rtl::EOraError);
    lob->Free();
    EXPECT_FALSE(lob->IsTemporary());
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCILobFreeTemporary")), 1);
}

// ---------------------------------------------------------------------------------------------
// NUMBER in the server's form

TEST(OciNumberTest, KnownFormsAndRoundTrips)
{
    struct TCase { const char* text; QByteArray bytes; };
    // The digits are base 100. 123.45 splits into 1, 23 and 45, each stored plus one: 02 18 2e. A
    // negative number stores 101 minus the digit and ends with 66, so the same digits become 64 4e
    // 38. The first byte carries the sign and the exponent; 100 is therefore the digit 1 with a
    // higher exponent and no trailing zeros.
    const TCase cases[] = {
        {"0", QByteArray("\x80", 1)},
        {"1", QByteArray("\xc1\x02", 2)},
        {"-1", QByteArray("\x3e\x64\x66", 3)},
        {"100", QByteArray("\xc2\x02", 2)},
        {"123.45", QByteArray("\xc2\x02\x18\x2e", 4)},
        {"0.01", QByteArray("\xc0\x02", 2)},
        {"-123.45", QByteArray("\x3d\x64\x4e\x38\x66", 5)},
    };
    for (const TCase& c : cases) {
        QByteArray bytes;
        ASSERT_TRUE(oci::TextToOraNumber(QString::fromLatin1(c.text), bytes)) << c.text;
        // Compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(bytes.toHex(), c.bytes.toHex()) << c.text;
        EXPECT_EQ(oci::OraNumberToText(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()),
                  QString::fromLatin1(c.text));
    }
    for (const char* text : {"12345678901234567890123456789012345678", "-0.000000000000000000000000000000000001",
                             "9999999999999999999999999999999999999900000", "1E+125", "-5.5E-100", "10.5"}) {
        QByteArray bytes;
        ASSERT_TRUE(oci::TextToOraNumber(QString::fromLatin1(text), bytes)) << text;
        QByteArray back;
        const QString again = oci::OraNumberToText(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
        ASSERT_TRUE(oci::TextToOraNumber(again, back)) << text;
        // The bytes are compared and not the texts, because one number can be written in several
        // ways, with or without an exponent, while its stored form must be the same.
        EXPECT_EQ(back, bytes) << text << " -> " << again.toStdString();
    }
    // Past the 20 base-100 digits the server keeps, values are rounded half up.
    for (const auto& [in, out] : {std::pair{"0.123456789012345678901234567890123456789012345", "0.123456789012345678901234567890123456789"},
                                  std::pair{"0.99999999999999999999999999999999999999999", "1"},
                                  std::pair{"-0.99999999999999999999999999999999999999999", "-1"}}) {
        // Twenty base-100 digits are 40 decimal places here. In the first case the 40th is a 0,
        // which is not printed, and the 12345 after it is rounded away. In the others the nines
        // carry through the whole number, leaving 1, and -1 for the negative one since the sign
        // plays no part in the rounding.
        QByteArray bytes;
        ASSERT_TRUE(oci::TextToOraNumber(QString::fromLatin1(in), bytes)) << in;
        EXPECT_EQ(oci::OraNumberToText(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()),
                  QString::fromLatin1(out));
    }
    QByteArray bytes;
    // 1E+125 is accepted above, so the limit lies between the two; a larger number is refused and
    // not clipped.
    EXPECT_FALSE(oci::TextToOraNumber(QStringLiteral("1e126"), bytes));
    // The decimal separator is a point whatever the locale; a comma is an error and not a group
    // separator.
    EXPECT_FALSE(oci::TextToOraNumber(QStringLiteral("12,5"), bytes));
    EXPECT_FALSE(oci::TextToOraNumber(QString(), bytes));
    // An exponent in the input only shifts the point: 1.25 times 100 comes back as plain 125.
    ASSERT_TRUE(oci::TextToOraNumber(QStringLiteral("1.25E+2"), bytes));
    EXPECT_EQ(oci::OraNumberToText(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()),
              QStringLiteral("125"));
}

} // namespace
