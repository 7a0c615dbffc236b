// Two running copies of the program saving "connections.xml": each writes its
// own additions, changes and deletions onto what the other saved.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/USavedConnections.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "shell/UFrmMain.h"
#include "support/TwoCopies.h"
#include "support/ScriptedUI.h"
#include "support/FileBytes.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Gives the field of the row the cursor is on, so the caller positions the table first.
db::TField* F(TSavedConnections& c, const char* name)
{
    return c.MT_Connections->FieldByName(QString::fromLatin1(name));
}

// Leaves the cursor on the new row. Its ID comes from the table's own counter, which knows nothing
// of rows another copy has added since the load.
void Add(TSavedConnections& c, const QString& user)
{
    c.MT_Connections->Append();
    F(c, "username")->SetAsString(user);
    F(c, "database")->SetAsString(QStringLiteral("DB"));
    c.MT_Connections->Post();
}

// Changes the table in memory and does not save. A failed ASSERT leaves this helper but not the
// calling test, which goes on with the row unchanged.
void Edit(TSavedConnections& c, int id, const char* field, const QString& value)
{
    ASSERT_TRUE(c.MT_Connections->Locate(QStringLiteral("ID"), id));
    c.MT_Connections->Edit();
    F(c, field)->SetAsString(value);
    c.MT_Connections->Post();
}

void Delete(TSavedConnections& c, int id)
{
    ASSERT_TRUE(c.MT_Connections->Locate(QStringLiteral("ID"), id));
    c.MT_Connections->Delete();
}

// The rows of the file in its order: "ID user note", a "*" after a row with a logon time.
QString FileRows()
{
    // Reads through an object of its own, so the result is what was saved and not what a copy
    // still holds in memory. An empty note leaves its separating space, which is why expected rows
    // such as "1 scott " end in a blank.
    TSavedConnections c;
    c.LoadMT();
    QStringList rows;
    for (c.MT_Connections->First(); !c.MT_Connections->Eof(); c.MT_Connections->Next())
        rows << QStringLiteral("%1 %2 %3%4")
                    .arg(F(c, "ID")->AsInteger())
                    .arg(F(c, "username")->AsString(), F(c, "note")->AsString(),
                         F(c, "LastConnection")->IsNull() ? QString() : QStringLiteral("*"));
    return rows.join(QStringLiteral("; "));
}

class SavedConnectionsCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleaning first lets the numbering start at 1, so scott, hr and sys get the IDs 1, 2 and
        // 3 that the tests use as literals.
        Clean();
        TSavedConnections c;
        c.LoadMT();
        for (const char* u : {"scott", "hr", "sys"}) Add(c, QString::fromLatin1(u));
        c.SaveMT();
    }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        // The pattern takes in everything whose name begins with that of the connections file, so
        // copies kept aside as ".damaged-" go as well.
        const QFileInfo file(TSavedConnections::GetXMLFileName());
        for (const QString& name : file.dir().entryList({file.fileName() + QStringLiteral("*")}, QDir::Files))
            QFile::remove(file.dir().filePath(name));
    }

    testsupport::TScriptedUI Ui;
};

} // namespace

TEST_F(SavedConnectionsCopies, EachCopySavesItsOwnChangesOntoTheOthers)
{
    using TSteps = std::function<void(TSavedConnections&)>;
    // One scenario: the steps of both copies and the rows the file must hold after them, in the
    // form FileRows gives.
    struct TCase {
        const char* What;
        TSteps A, B;   // A saves first, then B, each from what it loaded at the start
        QString Expected;
    };
    const TCase cases[] = {
        {"a logon recorded by B keeps the row A added",
         [](TSavedConnections& a) {
             Add(a, QStringLiteral("new"));
             a.SaveMT();
         },
         [](TSavedConnections& b) { b.AddConnectionInfo(2); }, "1 scott ; 2 hr *; 3 sys ; 4 new "},
        {"rows both added are both kept, the later under the next ID",
         [](TSavedConnections& a) {
             Add(a, QStringLiteral("from_a"));
             a.SaveMT();
         },
         [](TSavedConnections& b) {
             // B loaded three rows, so its counter gives this row ID 4, the number A has already
             // saved. On B's save the file's row keeps 4 and B's moves to 5.
             Add(b, QStringLiteral("from_b"));
             b.SaveMT();
         },
         "1 scott ; 2 hr ; 3 sys ; 4 from_a ; 5 from_b "},
        {"a row A deleted does not come back with B's save",
         [](TSavedConnections& a) {
             // B still holds row 1 in memory but has not changed it. Its absence from the file is
             // therefore A's deletion and not something to be restored.
             Delete(a, 1);
             a.SaveMT();
         },
         [](TSavedConnections& b) { b.AddConnectionInfo(2); }, "2 hr *; 3 sys "},
        {"a row both edited is the last saver's, A's edit of another row stays",
         [](TSavedConnections& a) {
             // Changes are merged by whole rows, not by fields. B alters just the user name of row
             // 2, yet A's note "a2" is gone afterwards, while row 3, which B left untouched, keeps
             // "a3".
             Edit(a, 2, "note", QStringLiteral("a2"));
             Edit(a, 3, "note", QStringLiteral("a3"));
             a.SaveMT();
         },
         [](TSavedConnections& b) {
             Edit(b, 2, "username", QStringLiteral("hr_b"));
             b.SaveMT();
         },
         "1 scott ; 2 hr_b ; 3 sys a3"},
        {"a row B deletes goes, though A edited it",
         [](TSavedConnections& a) {
             Edit(a, 3, "note", QStringLiteral("a3"));
             a.SaveMT();
         },
         [](TSavedConnections& b) {
             // A deletion made by the later saver wins over an edit the other copy saved before
             // it.
             Delete(b, 3);
             b.SaveMT();
         },
         "1 scott ; 2 hr "},
        {"a row B edits after A deleted it is B's again",
         [](TSavedConnections& a) {
             Delete(a, 2);
             a.SaveMT();
         },
         [](TSavedConnections& b) {
             // An edit counts as a wish to keep the row. It returns under its old ID 2 but is
             // added at the end, after row 3.
             Edit(b, 2, "note", QStringLiteral("b2"));
             b.SaveMT();
         },
         "1 scott ; 3 sys ; 2 hr b2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case needs the three starting rows again, since the one before has rewritten the
        // file.
        SetUp();
        TSavedConnections a, b;
        // Both copies load before either one saves. B then works from a state that lacks A's
        // changes, which is the situation under test.
        a.LoadMT();
        b.LoadMT();
        c.A(a);
        c.B(b);
        EXPECT_EQ(FileRows(), c.Expected);
    }
}

TEST_F(SavedConnectionsCopies, ANewRowRenumberedOnSaveIsStillTheCurrentConnection)
{
    TSavedConnections a, b;
    a.LoadMT();
    b.LoadMT();
    Add(a, QStringLiteral("from_a"));
    a.SaveMT();
    Add(b, QStringLiteral("from_b"));
    // The ID that B's table gave the new row, as if B were logged on through it. In the file, 4
    // already belongs to from_a.
    b.CurrentDBConnectionID = 4;
    b.SaveMT();
    // The save renumbers the row in B's own table too, and the cursor stays on it. The current ID
    // must follow to 5, or it would point at from_a.
    EXPECT_EQ(F(b, "ID")->AsInteger(), 5);
    EXPECT_EQ(F(b, "username")->AsString(), QStringLiteral("from_b"));
    EXPECT_EQ(b.CurrentDBConnectionID, 5);
    // The next row of B goes after it, and B's later saves keep A's row.
    Add(b, QStringLiteral("next_b"));
    EXPECT_EQ(F(b, "ID")->AsInteger(), 6);
    // Recording the logon writes all pending changes, so next_b reaches the file without a SaveMT
    // of its own.
    b.AddConnectionInfo(5);
    EXPECT_EQ(FileRows(), "1 scott ; 2 hr ; 3 sys ; 4 from_a ; 5 from_b *; 6 next_b ");
}

TEST_F(SavedConnectionsCopies, AloneTheSaveWritesWhatTheTableHolds)
{
    TSavedConnections c;
    c.LoadMT();
    // Sorting by user name makes the order in which the table shows its rows differ from the order
    // of their IDs, so the comparison below covers the row order as well.
    c.MT_Connections->SetIndexFieldNames(QStringLiteral("username"));
    Edit(c, 2, "note", QStringLiteral("changed"));
    Delete(c, 1);
    Add(c, QStringLiteral("added"));
    c.AddConnectionInfo(3);
    TMemTableEhHelper::TXMLFileOptions options;
    // The saved file names this field's type Date, so the plain export must be told the same or
    // the two files would differ in that entry.
    options.TypeNames.insert(QStringLiteral("LastConnection"), QStringLiteral("Date"));
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.xml"));
    TMemTableEhHelper::SaveToXMLFile(c.MT_Connections, plain, options);
    // With no other copy involved, merging must add nothing: the file equals a direct export of
    // the table byte for byte.
    EXPECT_EQ(ReadBytes(TSavedConnections::GetXMLFileName()), ReadBytes(plain));
}

TEST_F(SavedConnectionsCopies, ADamagedFileIsKeptAsideBeforeTheSaveWritesIt)
{
    // Empties the list of noted files first, so that entries left by earlier tests do not count
    // below.
    rtl::TakeDamagedFiles();
    TSavedConnections b;
    b.LoadMT();
    const QString file = TSavedConnections::GetXMLFileName();
    QByteArray cut = ReadBytes(file);
    // Cutting the last 30 bytes removes the closing end of the XML. The copy b loaded the file
    // before that and still holds all three rows.
    cut.chop(30);
    WriteBytes(file, cut);
    b.AddConnectionInfo(2);

    const QFileInfo info(file);
    const QStringList copies = info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadBytes(info.dir().filePath(copies[0])), cut);
    // Noted for the one message that names damaged files and their copies.
    const QList<rtl::TDamagedFile> noted = rtl::TakeDamagedFiles();
    ASSERT_EQ(noted.size(), 1);
    EXPECT_EQ(noted[0].FileName, file);
    EXPECT_EQ(noted[0].KeptAs, info.dir().filePath(copies[0]));
    // Nothing can be merged from the cut file, so the new one is written from b's table, with the
    // logon time on row 2.
    EXPECT_EQ(FileRows(), "1 scott ; 2 hr *; 3 sys ");
}

// ---------------------------------------------------------------------------
// Two processes at once: this test binary runs twice as the copies.

namespace {

// The parent test hands these names to RunTwoCopies, and each child process reads its folder and
// its name, A or B, from them.
const char* const kCopyDir = "KESTRIN_TEST_COPY_DIR";
const char* const kCopyName = "KESTRIN_TEST_COPY_NAME";
// Both processes share this number: the child adds that many rows, and the parent expects twice as
// many plus the shared one.
constexpr int kSaves = 25;

QString ReadyFile(const QString& dir, const QString& name)
{
    return QDir(dir).filePath(name + QStringLiteral(".ready"));
}

} // namespace

// One copy: run only by SavedConnectionsTwoProcesses.SavesAtOnceLoseNothing.
TEST(SavedConnectionsTwoProcesses, DISABLED_OneCopy)
{
    // The DISABLED_ prefix keeps GoogleTest from running this test in an ordinary run. If it is
    // started without the two variables, it stops at the assertion below before touching any file.
    const QString dir = qEnvironmentVariable(kCopyDir);
    const QString name = qEnvironmentVariable(kCopyName);
    ASSERT_FALSE(dir.isEmpty() || name.isEmpty());
    UFunc::SetProgramDir(dir);   // portable: the settings folder is dir
    TSavedConnections c;
    c.LoadMT();
    const QString iniName = QDir(dir).filePath(QStringLiteral("default.ini"));
    // Two states of the same settings: "read" is what was last known to be in the file, "mine"
    // carries this copy's edits. SaveIniChanges gets both, so it can tell this copy's changes from
    // keys it merely loaded.
    rtl::TIniFile read(iniName);
    rtl::TIniFile mine = read;

    // Both copies have loaded before either saves.
    WriteBytes(ReadyFile(dir, name), "");
    const QString other = ReadyFile(dir, name == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"));
    // Looks for the other copy's marker every 5 ms and fails once the waits add up to 30000 ms, so
    // a copy that never started cannot hang this one.
    for (int waited = 0; !QFile::exists(other); waited += 5) {
        ASSERT_LT(waited, 30000);
        QThread::msleep(5);
    }
    for (int i = 0; i < kSaves; ++i) {
        Add(c, name + QString::number(i));
        c.SaveMT();
        // True for i = 0, 5, 10, 15 and 20. Both processes thus keep changing the same row 1 while
        // they add rows of their own.
        if (i % 5 == 0) c.AddConnectionInfo(1);
        // As the preferences dialog saves: its own keys onto the file, then what
        // it wrote counts as read.
        mine.WriteInteger(QStringLiteral("Copies"), name + QString::number(i), i);
        // Both copies write this one key, so either name may be left at the end. The numbered keys
        // belong to one copy each.
        mine.WriteString(QStringLiteral("Copies"), QStringLiteral("Last"), name);
        rtl::SaveIniChanges(read, mine);
        read = mine;
    }
    UFunc::SetProgramDir(QString());
}

TEST(SavedConnectionsTwoProcesses, SavesAtOnceLoseNothing)
{
    QTemporaryDir dir;
    WriteBytes(QDir(dir.path()).filePath(QStringLiteral("portable.ini")), "");
    // Neither copy touches the key "keep", so its survival shows that saving one's own keys leaves
    // the others in place.
    WriteBytes(QDir(dir.path()).filePath(QStringLiteral("default.ini")), "[Start]\nkeep=1\n");
    {
        UFunc::SetProgramDir(dir.path());
        TSavedConnections c;
        c.LoadMT();
        // The first row of a new list gets ID 1, the row that both copies then stamp.
        Add(c, QStringLiteral("shared"));
        c.SaveMT();
        UFunc::SetProgramDir(QString());
    }

    testsupport::RunTwoCopies(dir.path(), kCopyDir, kCopyName, QStringLiteral("SavedConnectionsTwoProcesses.DISABLED_OneCopy"), 120000);

    // The program folder matters while LoadMT finds the file. It is put back at once, so that an
    // assertion failing further down cannot leave it set for later tests.
    UFunc::SetProgramDir(dir.path());
    TSavedConnections c;
    c.LoadMT();
    UFunc::SetProgramDir(QString());
    QSet<int> ids;
    QStringList users;
    for (c.MT_Connections->First(); !c.MT_Connections->Eof(); c.MT_Connections->Next()) {
        ids << F(c, "ID")->AsInteger();
        users << F(c, "username")->AsString();
    }
    // A set drops repeated values, so two rows under one ID would make it smaller than the list of
    // users.
    EXPECT_EQ(ids.size(), users.size());
    // The shared row and 25 from each copy make 51. A save that overwrote the other copy's rows
    // would leave fewer.
    EXPECT_EQ(users.size(), 1 + 2 * kSaves);
    ASSERT_TRUE(c.MT_Connections->Locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(F(c, "username")->AsString(), QStringLiteral("shared"));
    EXPECT_FALSE(F(c, "LastConnection")->IsNull());

    const rtl::TIniFile ini(QDir(dir.path()).filePath(QStringLiteral("default.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Start"), QStringLiteral("keep"), QString()), QStringLiteral("1"));
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")})
        for (int i = 0; i < kSaves; ++i) {
            EXPECT_TRUE(users.contains(name + QString::number(i))) << (name + QString::number(i)).toStdString();
            // The default -1 lies outside 0 to 24, so a lost key cannot pass for a written one.
            EXPECT_EQ(ini.ReadInteger(QStringLiteral("Copies"), name + QString::number(i), -1), i);
        }
    EXPECT_TRUE(QStringList({QStringLiteral("A"), QStringLiteral("B")})
                    .contains(ini.ReadString(QStringLiteral("Copies"), QStringLiteral("Last"), QString())));
}
