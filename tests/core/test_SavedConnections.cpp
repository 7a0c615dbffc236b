// The saved connections: the table, its file "connections.xml", the server
// string of a row, the typed-logon identity and the connect-mode texts.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <filesystem>

#include "core/UFrmConnections.h"
#include "core/UFunc.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/TextEncoding.h"

namespace {

// Every test here uses the one path GetXMLFileName gives, so the file is removed before and after
// each. A test thus starts with no saved rows and leaves none to the next.
class SavedConnections : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(TSavedConnections::GetXMLFileName()); }
    void TearDown() override { QFile::remove(TSavedConnections::GetXMLFileName()); }

    // The defaults describe a row that connects by its Database name. ConnType 1 marks a direct
    // row, which uses Host, Port and Service instead, with SnOrSID 0 for a service name and 1 for
    // a SID. The tests fill this by position, so the order of the members matters.
    struct TRow {
        QString User, Password, Database;
        int ConnType = 0;
        QString Host = {}, Port = {}, Service = {};
        int SnOrSID = 0;
        QString Mode = QStringLiteral("as Normal");
    };
    // Posts one row and leaves the cursor on it, so tests can read its calculated fields straight
    // away. The ID is not set here, because the table numbers its rows itself.
    static void Add(TSavedConnections& c, const TRow& r)
    {
        db::TMemTableEh* t = c.MT_Connections;
        t->Append();
        t->FieldByName("username")->SetAsString(r.User);
        t->FieldByName("password")->SetAsString(r.Password);
        t->FieldByName("database")->SetAsString(r.Database);
        t->FieldByName("mode")->SetAsString(r.Mode);
        t->FieldByName("ConnType")->SetAsInteger(r.ConnType);
        t->FieldByName("Host")->SetAsString(r.Host);
        t->FieldByName("Port")->SetAsString(r.Port);
        t->FieldByName("ServiceName")->SetAsString(r.Service);
        t->FieldByName("SnOrSID")->SetAsInteger(r.SnOrSID);
        t->FieldByName("ProtectDropCommand")->SetAsInteger(2);
        t->Post();
    }
    // Reads from whichever row the cursor is on.
    static QString S(TSavedConnections& c, const char* f) { return c.MT_Connections->FieldByName(f)->AsString(); }
};

} // namespace

TEST_F(SavedConnections, CalculatedFieldsFollowTheStoredOnes)
{
    TSavedConnections c;
    c.LoadMT();
    // The stored password is the coded form. savepassword is calculated from whether one is
    // present: true here, false for the hr row with its empty password.
    Add(c, {"scott", UFunc::CodePassw("tiger"), "ORCL"});
    EXPECT_EQ(S(c, "DBAndDirect"), "ORCL");
    EXPECT_TRUE(c.MT_Connections->FieldByName("savepassword")->AsBoolean());
    EXPECT_FALSE(c.MT_Connections->FieldByName("favorit")->AsBoolean());
    // Add never sets this field, and it still reads as false and not as null.
    EXPECT_FALSE(c.MT_Connections->FieldByName("favorit")->IsNull());
    EXPECT_EQ(c.MT_Connections->FieldByName("ID")->AsInteger(), 1);

    // For a direct row the Database text plays no part. Host db1, port 1521 and service ORCL with
    // SnOrSID 1 give "db1:1521:sid=ORCL", and the row after it, with 0, gives "sn=" in the same
    // place.
    Add(c, {"hr", "", "ignored", 1, "db1", "1521", "ORCL", 1});
    EXPECT_EQ(S(c, "DBAndDirect"), "db1:1521:sid=ORCL");
    EXPECT_EQ(c.GetDatabaseStringFromMT(), "db1:1521:sid=ORCL");
    EXPECT_FALSE(c.MT_Connections->FieldByName("savepassword")->AsBoolean());
    Add(c, {"hr", "", "", 1, "db2", "1522", "pdb1", 0});
    EXPECT_EQ(c.GetDatabaseStringFromMT(), "db2:1522:sn=pdb1");
}

TEST_F(SavedConnections, FileRoundTripKeepsEveryFieldAndOwnerOnly)
{
    // Declared outside the block so that the time outlives the first object. The second object has
    // only the file to read from.
    QDateTime last;
    {
        TSavedConnections c;
        c.LoadMT();
        Add(c, {"scott", UFunc::CodePassw("tiger"), "ORCL"});
        Add(c, {"sys", "", "", 1, "db1", "1521", "XE", 1, "as SysDBA"});
        // Stamps row 2 and writes the file in the same call. No SaveMT is needed in this block.
        c.AddConnectionInfo(2);
        last = c.MT_Connections->FieldByName("LastConnection")->AsDateTime();
        EXPECT_TRUE(last.isValid());
        EXPECT_EQ(c.MT_Connections->FieldByName("ID")->AsInteger(), 2);
    }
    const QString file = TSavedConnections::GetXMLFileName();
    ASSERT_TRUE(QFile::exists(file));
    // The mask leaves just the read, write and execute bits, so special mode bits cannot upset the
    // comparison. What remains must be read and write for the owner.
    const auto perms = std::filesystem::status(file.toStdString()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const QString text = rtl::LoadTextFile(file);
    EXPECT_TRUE(text.contains("<fieldname>LastConnection</fieldname><datatype>Date</datatype>"));
    EXPECT_TRUE(text.contains("<fieldname>ID</fieldname><datatype>AutoInc</datatype>"));
    EXPECT_TRUE(text.contains("<fieldname>savepassword</fieldname><datatype>Boolean</datatype>"));
    EXPECT_FALSE(text.contains("tiger"));

    TSavedConnections c;
    c.LoadMT();
    ASSERT_EQ(c.MT_Connections->RecordCount(), 2);
    c.MT_Connections->First();
    EXPECT_EQ(S(c, "username"), "scott");
    EXPECT_EQ(UFunc::DecodePassw(S(c, "password")), "tiger");
    EXPECT_TRUE(c.MT_Connections->FieldByName("savepassword")->AsBoolean());
    // Row 1 was never logged on to, and its missing time must come back as null, not as some
    // default date.
    EXPECT_TRUE(c.MT_Connections->FieldByName("LastConnection")->IsNull());
    c.MT_Connections->Next();
    EXPECT_EQ(c.MT_Connections->FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(S(c, "DBAndDirect"), "db1:1521:sid=XE");
    EXPECT_EQ(S(c, "mode"), "as SysDBA");
    EXPECT_EQ(c.MT_Connections->FieldByName("ProtectDropCommand")->AsInteger(), 2);
    // Compared as ISO text, which stops at whole seconds, so a fraction of a second lost in the
    // file does not count as a difference.
    EXPECT_EQ(c.MT_Connections->FieldByName("LastConnection")->AsDateTime().toString(Qt::ISODate),
              last.toString(Qt::ISODate));
    // A file others could read becomes the owner's alone at the next save.
    std::filesystem::permissions(file.toStdString(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                                       | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    c.SaveMT();
    EXPECT_EQ(std::filesystem::status(file.toStdString()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A new row continues after the loaded IDs.
    Add(c, {"new", "", "DB"});
    EXPECT_EQ(c.MT_Connections->FieldByName("ID")->AsInteger(), 3);
}

TEST_F(SavedConnections, LoadKeepsTheRecordNumberAndMissingFileChangesNothing)
{
    TSavedConnections c;
    c.LoadMT();
    EXPECT_TRUE(c.MT_Connections->Active());
    for (const char* u : {"a", "b", "c"}) Add(c, {u, "", "DB"});
    // The table keeps its three unsaved rows, so a load without a file must not empty it first.
    c.LoadMT();   // no file yet
    EXPECT_EQ(c.MT_Connections->RecordCount(), 3);
    c.SaveMT();
    // The reload replaces the rows but goes back to record number 2, which is row "b" again.
    c.MT_Connections->SetRecNo(2);
    c.LoadMT();
    EXPECT_EQ(c.MT_Connections->RecNo(), 2);
    EXPECT_EQ(S(c, "username"), "b");
}

TEST_F(SavedConnections, AddConnectionInfoFindsRowsAFilterHides)
{
    TSavedConnections c;
    c.LoadMT();
    Add(c, {"a", "", "DB1"});
    Add(c, {"b", "", "DB2"});
    // The filter hides row 2, the very row to be stamped. AddConnectionInfo must reach it all the
    // same and then put back the filter and the cursor, so the view still shows one row, "a".
    c.MT_Connections->SetFilter("username = 'a'");
    c.MT_Connections->SetFiltered(true);
    c.AddConnectionInfo(2);
    c.AddConnectionInfo(99);   // unknown: nothing
    EXPECT_TRUE(c.MT_Connections->Filtered());
    EXPECT_EQ(c.MT_Connections->RecordCount(), 1);
    EXPECT_EQ(S(c, "username"), "a");
    // The filter comes off so that Locate can reach both rows, to see that the hidden one was
    // stamped and the visible one was not.
    c.MT_Connections->SetFiltered(false);
    c.MT_Connections->Locate("ID", 2);
    EXPECT_FALSE(c.MT_Connections->FieldByName("LastConnection")->IsNull());
    c.MT_Connections->Locate("ID", 1);
    EXPECT_TRUE(c.MT_Connections->FieldByName("LastConnection")->IsNull());
}

TEST_F(SavedConnections, TypedLogonIdentity)
{
    TSavedConnections c;
    c.LoadMT();
    Add(c, {"Scott", "", "orcl"});
    Add(c, {"hr", "", "", 1, "db1", "1521", "SALES", 0});
    Add(c, {"hr", "", "", 1, "db1", "1521", "HR", 1});

    // A match moves the cursor to its row, which the ID checks rely on. User and database are
    // compared without regard to case, so "SCOTT" and "ORCL" find the row stored as "Scott" and
    // "orcl".
    EXPECT_TRUE(c.LocateTypedLogon("SCOTT", false, "ORCL", "", "", "", 0));
    EXPECT_EQ(c.MT_Connections->FieldByName("ID")->AsInteger(), 1);
    EXPECT_FALSE(c.LocateTypedLogon("scott", false, "other", "", "", "", 0));
    // A direct logon to another service of the same host and port is another row.
    EXPECT_TRUE(c.LocateTypedLogon("HR", true, "", "DB1", "1521", "sales", 0));
    EXPECT_EQ(c.MT_Connections->FieldByName("ID")->AsInteger(), 2);
    // The SID flag is part of the identity. Service HR with flag 1 is row 3, but the same values
    // with flag 0 match nothing.
    EXPECT_TRUE(c.LocateTypedLogon("hr", true, "", "db1", "1521", "HR", 1));
    EXPECT_EQ(c.MT_Connections->FieldByName("ID")->AsInteger(), 3);
    EXPECT_FALSE(c.LocateTypedLogon("hr", true, "", "db1", "1521", "HR", 0));
    EXPECT_FALSE(c.LocateTypedLogon("hr", true, "", "db1", "1521", "PAY", 0));
    // A TNS logon never matches a direct row.
    EXPECT_FALSE(c.LocateTypedLogon("hr", false, "", "", "", "", 0));
}

TEST(ConnectModes, OneListFoundInEverySpellingAndCase)
{
    EXPECT_EQ(USavedConnections::ConnectModeTexts().size(), 7);
    EXPECT_EQ(USavedConnections::ConnectModeTexts().at(4), "as SysBackup");
    // The prefix "as " and the case of the letters are optional. An empty text and an unknown one
    // such as "as root" both fall back to position 0, a normal logon.
    struct {
        const char* Text;
        int Index;
        dac::TConnectMode Mode;
    } cases[] = {
        {"as Normal", 0, dac::cmNormal},  {"as SysDBA", 1, dac::cmSysDBA},   {"AS SYSDBA", 1, dac::cmSysDBA},
        {"SysDBA", 1, dac::cmSysDBA},     {"sysoper", 2, dac::cmSysOper},     {"as sysasm", 3, dac::cmSysASM},
        {"as SYSBACKUP", 4, dac::cmSysBackup}, {"SysDG", 5, dac::cmSysDG},   {"as syskm", 6, dac::cmSysKM},
        {"", 0, dac::cmNormal},           {"as root", 0, dac::cmNormal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(USavedConnections::ConnectModeIndex(c.Text), c.Index) << c.Text;
        // ConnectModeOf takes a position, not a text, so the two functions are chained as a caller
        // would use them. The order of the list and the order of the modes have to agree.
        EXPECT_EQ(USavedConnections::ConnectModeOf(USavedConnections::ConnectModeIndex(c.Text)), c.Mode) << c.Text;
    }
}

TEST_F(SavedConnections, LogonDialogOwnsTheListFromCreation)
{
    {
        // The block ends the first object once the file is written, so the dialog below can get
        // its row only from there. It loads the file as it is created, without a LoadMT call from
        // here.
        TSavedConnections c;
        c.LoadMT();
        Add(c, {"scott", "", "ORCL"});
        c.SaveMT();
    }
    TFrmConnections f;
    // The dialog's table and that of its connection list are one and the same object.
    EXPECT_EQ(f.MT_Connections, f.Connections->MT_Connections);
    EXPECT_EQ(f.MT_Connections->RecordCount(), 1);
    EXPECT_EQ(f.CurrentDBConnectionID, 0);
    // The current ID is shared in the same way: 7 written through the dialog is read back through
    // the list.
    f.CurrentDBConnectionID = 7;
    EXPECT_EQ(f.Connections->CurrentDBConnectionID, 7);
    f.CreateLogonPages();   // the typed logon's fields, as the dialog's show makes them
    EXPECT_EQ(f.CBConnectMode->count(), 7);
}
