// The preference tables: file kinds, default hot keys and folders, the DBA
// scripts' new rows and numbering.

#include <gtest/gtest.h>

#include "core/UDM_Pref.h"
#include "platform/editor/MacroRecorder.h"
#include "platform/editor/ParamCompletion.h"

namespace {

// Checks what a newly built TDM_Pref holds and how its tables and helpers behave, with a local
// module in each test that needs one, so edits do not carry over between tests. Column is the
// shared reader: it walks a dataset from first row to last, collects one field as text and goes
// back to the first row, so the order of its list is the order in which the dataset presents its
// rows. Tests of single rows use Locate instead, which makes the found row current before its
// fields are read.
QStringList Column(db::TDataSet* t, const char* field)
{
    QStringList out;
    for (t->First(); !t->Eof(); t->Next()) out << t->FieldByName(QString::fromLatin1(field))->AsString();
    t->First();
    return out;
}

} // namespace

TEST(DMPref, ExtensionIdentifiesTheFileKind)
{
    TDM_Pref dm;
    // Upper and lower case are treated alike. Only the file name's own extension counts, so the
    // dot in the folder "dir.sql" is ignored and the result is 1, the same as for no extension, a
    // bare trailing dot or .txt.
    struct { const char* File; int Id; } cases[] = {
        {"C:\\x\\pkg.PCK", 4}, {"a.dbf", 99}, {"a.DBF", 99}, {"readme", 1}, {"a.txt", 1},
        {"a.tst", 10}, {"a.tps", 13}, {"/home/u/dir.sql/file", 1}, {"b.jsp", 12}, {"x.pdc", 11},
        {"trailing.", 1}, {"/tmp/t.tpb", 9},
    };
    for (const auto& c : cases) EXPECT_EQ(dm.GetExtensionID(QString::fromLatin1(c.File)), c.Id) << c.File;
}

TEST(DMPref, DefaultTablesHoldTheirRows)
{
    TDM_Pref dm;
    EXPECT_EQ(dm.MT_HotKeys2->RecordCount(), 33);
    EXPECT_EQ(dm.MT_HotKeys->RecordCount(), 33);
    EXPECT_EQ(dm.MT_FilesExtAndPaths->RecordCount(), 13);
    EXPECT_EQ(dm.MT_Objects->RecordCount(), 0);
    // The count is asserted because the positions used below depend on it: with 29 names, mid(26)
    // is exactly the last three.
    ASSERT_EQ(dm.MT_Objects2->RecordCount(), 29);
    // Sorted by position; "Types" and "Users" share 28 and keep their stored order.
    const QStringList names = Column(dm.MT_Objects2, "Name");
    EXPECT_EQ(names.first(), QStringLiteral("Recent objects"));
    EXPECT_EQ(names.mid(26), (QStringList{"Types", "Users", "Views"}));
    ASSERT_TRUE(dm.MT_Objects2->Locate(QStringLiteral("ID"), 31));
    EXPECT_EQ(dm.MT_Objects2->FieldByName(QStringLiteral("OriginalName"))->AsString(),
              QStringLiteral("Materialized view logs"));
    ASSERT_TRUE(dm.MT_Objects2->Locate(QStringLiteral("ID"), 15));
    EXPECT_EQ(dm.MT_Objects2->FieldByName(QStringLiteral("ImgInd"))->AsInteger(), 9);
    // Hot keys in display order, with their stored shortcuts.
    EXPECT_EQ(Column(dm.MT_HotKeys, "Npp").first(), QStringLiteral("1"));
    ASSERT_TRUE(dm.MT_HotKeys->Locate(QStringLiteral("ID"), 15));
    // The stored number is a key code plus modifier bits: 8192 for Shift and 27 for Esc give 8219,
    // in step with the text in VisibleKeys.
    EXPECT_EQ(dm.MT_HotKeys->FieldByName(QStringLiteral("Keys"))->AsInteger(), 8219);
    EXPECT_EQ(dm.MT_HotKeys->FieldByName(QStringLiteral("VisibleKeys"))->AsString(), QStringLiteral("Shift+Esc"));
    ASSERT_TRUE(dm.MT_HotKeys->Locate(QStringLiteral("ID"), 1));
    // A command without a shortcut holds null here, not zero.
    EXPECT_TRUE(dm.MT_HotKeys->FieldByName(QStringLiteral("Keys"))->IsNull());
    EXPECT_EQ(dm.MT_ForGridDemo->RecordCount(), 2);
}

TEST(DMPref, NewScriptRowsGetDefaultsAndTheNextNumber)
{
    TDM_Pref dm;
    db::TMemTableEh* t = dm.MT_Scripts;
    // The IDs leave a gap on purpose. The next number is the highest plus one, 7 + 1 = 8, whereas
    // counting rows would give 3.
    t->AppendRecord({1, "a", "select 1 from dual", 1, true});
    t->AppendRecord({7, "b", "select 7 from dual", 2, true});
    t->Append();
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("New script"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Script"))->AsString(), QStringLiteral("select * from "));
    EXPECT_TRUE(t->FieldByName(QStringLiteral("Visible"))->AsBoolean());
    // The defaults are there as soon as the row is appended, before Post; the ID is checked only
    // after Post.
    EXPECT_EQ(t->FieldByName(QStringLiteral("Npp"))->AsInteger(), 0);
    t->Post();
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 8);
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("New script"));
    EXPECT_EQ(t->RecordCount(), 3);
    // A row that has an ID keeps it.
    t->Append();
    // 3 lies below the highest ID, 8, so this shows that Post numbers only rows without an ID and
    // does not force the sequence upwards.
    t->FieldByName(QStringLiteral("ID"))->SetAsInteger(3);
    t->Post();
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
}

TEST(DMPref, FirstScriptInAnEmptyTableIsNumberOne)
{
    TDM_Pref dm;
    // With no rows there is no highest ID to build on, and numbering has to start at 1.
    dm.MT_Scripts->Append();
    dm.MT_Scripts->Post();
    EXPECT_EQ(dm.MT_Scripts->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

TEST(DMPref, CalledNamesAreSplitIntoParts)
{
    // Unquoted parts are folded to upper case. Quoted ones keep their case and lose the quotes,
    // and a dot inside quotes does not split, so "Mixed.Case".proc yields two parts, not three.
    // The number of parts is not capped at three.
    struct { const char* Name; QStringList Parts; } cases[] = {
        {"to_char", {"TO_CHAR"}},
        {"scott.pkg.proc", {"SCOTT", "PKG", "PROC"}},
        {"\"Mixed.Case\".proc", {"Mixed.Case", "PROC"}},
        {"\"lower\"", {"lower"}},
        {"a.b.c.d", {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDM_Pref::ParamCompletionNameParts(QString::fromLatin1(c.Name)), c.Parts) << c.Name;
}

TEST(DMPref, NoDeclarationsNoHint)
{
    TDM_Pref dm;
    // An unknown name is an ordinary outcome: Execute returns false and leaves no variants,
    // without raising an error.
    EXPECT_FALSE(dm.ParamCompletion1->Execute(QStringLiteral("no_such_function"), 0));
    EXPECT_TRUE(dm.ParamCompletion1->Variants.isEmpty());
    EXPECT_EQ(dm.ParamCompletion1->Color, 14155775);
    EXPECT_EQ(dm.ParamCompletion1->Font.Name, QStringLiteral("Arial"));
}

TEST(DMPref, HintsHaveTheirLooksAndImages)
{
    TDM_Pref dm;
    // Addresses are compared, not contents: the completion refers to the module's own style and
    // image lists, so it relies on the module staying alive.
    ASSERT_EQ(dm.ParamCompletion1->Styles, &dm.ParameterComplStyles);
    ASSERT_EQ(dm.ParamCompletion1->Images, &dm.imglParams);
    EXPECT_EQ(dm.imglParams.Size(), QSize(11, 14));
    EXPECT_FALSE(dm.imglParams.Image(0).isNull());
    struct TCase { const char* Name; vcl::TColor Color; bool Bold; bool Italic; };
    const TCase cases[] = {{"SelectedParameter", vcl::clWindowText, true, false}, {"Style 1", vcl::clBlue, false, false},
                           {"Style 2", vcl::clGreen, false, false}, {"Style 3", vcl::clWindowText, false, true},
                           {"Style 4", vcl::clMaroon, true, false}};
    // The loop below indexes five styles, so a wrong size has to stop the test here. Position
    // matters as well as name, since style i is compared with case i.
    ASSERT_EQ(dm.ParameterComplStyles.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const editor::TTextStyle& s = dm.ParameterComplStyles[i];
        EXPECT_EQ(s.Name, QString::fromLatin1(cases[i].Name));
        EXPECT_EQ(s.Font.Name, QStringLiteral("Courier New"));
        EXPECT_EQ(s.Font.Color, cases[i].Color) << cases[i].Name;
        EXPECT_EQ(s.Font.Bold, cases[i].Bold) << cases[i].Name;
        EXPECT_EQ(s.Font.Italic, cases[i].Italic) << cases[i].Name;
    }
}

TEST(DMPref, TheMacroRecorderStartsEmpty)
{
    TDM_Pref dm;
    // Asserted, because the checks that follow dereference the pointer.
    ASSERT_TRUE(dm.ecMacroRecorder1);
    EXPECT_EQ(dm.ecMacroRecorder1->objectName(), QStringLiteral("ecMacroRecorder1"));
    EXPECT_EQ(dm.ecMacroRecorder1->Count(), 0);
    EXPECT_FALSE(dm.ecMacroRecorder1->IsRecording());
}
