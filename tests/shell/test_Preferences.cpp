// The preferences file and its side files: defaults, a full round trip of every
// key, what a save keeps, the value rules, the table merges and the portable
// switch.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UDM_Pref.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "editors/UFrmViewEditor.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextEncoding.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "core/UPreferencesKeys.h"
#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"
#include "support/ScriptedUI.h"
#include "tools/UFrmConfigScripts.h"

using UPreferencesKeys::TPrefKey;

namespace {

// Checks the preferences against real files: a test writes an ini file or sets values in the
// store, saves, restarts the store and loads again, then looks at the values, the tables, the
// menus or the file. The key table drives the broad tests, where Comparable, SetOtherValue and
// Snapshot treat each key by its type and its index in the table. The fixture gives each test its
// own program folder and an emptied settings folder. The store, the main window, the tables and
// the command line parameters are global, so the fixture builds and resets them in a fixed order.
QString ReadAll(const QString& file)
{
    return rtl::LoadTextFile(file);
}

void WriteAll(const QString& file, const QString& text)
{
    // The settings folder may not exist yet, because SetUp removes it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    rtl::SaveTextFile(file, text, rtl::TTextEncoding::Utf8);
}

// One program folder and an empty per-user settings folder per test, and the
// shared objects the preferences work with.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The per-user folder is decided once per run: each test starts it empty.
        UFunc::SetProgramDir(Program.path());
        QDir(UFunc::GetProgramSettingsDir()).removeRecursively();
        FrmMain = new TFrmMain();
        DM_Pref = new TDM_Pref();
    }
    void TearDown() override
    {
        // Objects go in the reverse of the order in which they were made. The pointer is null when
        // no test made the dialog, and deleting null does nothing.
        delete FrmPreferences;   // made by the tests that show it
        delete DM_Pref;
        delete FrmMain;
        // What a test saved must not reach the tests that run after it.
        QDir(UFunc::GetProgramSettingsDir()).removeRecursively();
        // Must follow the removal above, which still has to find this test's settings folder.
        UFunc::SetProgramDir(QString());
        // IniPath returns this file whenever it is set, so a value left behind would send the next
        // test to a file of this one.
        CmdLineParams.PrefFile.clear();
    }

    // A fresh store over fresh tables, as at the next start.
    void Restart()
    {
        // Table pointers taken from DM_Pref before this call are dead afterwards; a test has to
        // fetch them again. The main window stays, and with it the actions that carry shortcuts.
        delete DM_Pref;
        DM_Pref = new TDM_Pref();
        // The values live apart from DM_Pref and would outlast it. Without the reset a round trip
        // would pass on what is still in memory, even if the file held nothing.
        Prefs().Reset();
    }

    QString Settings() const { return UFunc::GetProgramSettingsDir(); }
    // Asked anew at each call, since the path changes with the command line file and with the
    // portable switch.
    QString IniPath() const { return UFrmPreferences::GetPreferencesFileName(); }
    void Load() { UFrmPreferences::LoadPreferences(IniPath(), true); }
    void Save() { UFrmPreferences::SavePreferences(IniPath()); }

    // Holds the scripted answers and records messages in place of real dialogs.
    testsupport::TScriptedUI Ui;
    QTemporaryDir Config;
    // Members are destroyed after TearDown, so the folder still exists while the program objects
    // are taken down.
    QTemporaryDir Program;
};

// Tells which keys the tests over the whole table can compare with a fixed default. Left out are
// keys without a control, those flagged pfCode or pfWriteOnly, and CBOracleHome, whose value is
// kept only if the machine lists that home; it has a test of its own.
bool Comparable(const TPrefKey& k)
{
    using namespace UPreferencesKeys;
    return k.Control && !(k.Flags & (pfCode | pfWriteOnly)) && QLatin1String(k.Key) != QLatin1String("CBOracleHome");
}

// A value for the key (at that position of the table) that differs from its default.
void SetOtherValue(int i, const TPrefKey& k)
{
    TPreferences& p = Prefs();
    switch (k.Type) {
    case UPreferencesKeys::ptBool:
        // Radio buttons are passed over, because turning one on or off changes its group; the
        // round trip chooses one per group afterwards.
        if (!k.IsRadio()) p.SetIntAt(i, !k.Default);
        break;
    case UPreferencesKeys::ptInt:
        // Goes one up, or one down when the default is already the highest value. With a default
        // of 25 and room above it gives 26; with a default equal to Max it gives Max - 1.
        if (k.HasRange()) p.SetIntAt(i, k.Default + 1 <= k.Max ? k.Default + 1 : k.Default - 1);
        else p.SetIntAt(i, (k.Default + 1) % int(k.ItemList().size()));
        break;
    // Adding the index gives each colour key its own value, so two keys that were swapped in the
    // file show up.
    case UPreferencesKeys::ptColor: p.SetIntAt(i, 0x102030 + i); break;
    // The key name makes the text unique. The rest tries what an ini file can spoil: letters
    // outside ASCII, a blank, an equals sign inside the value and a semicolon at its end.
    case UPreferencesKeys::ptString: p.SetTextAt(i, QStringLiteral("%1 ä€ =;").arg(k.KeyName())); break;
    }
}

// Brings a value of any type to text, so that one list can hold them all.
QString Snapshot(int i, const TPrefKey& k)
{
    return k.Type == UPreferencesKeys::ptString ? Prefs().TextAt(i) : QString::number(Prefs().IntAt(i));
}

} // namespace

TEST_F(Preferences, WithoutAFileEveryKeyHasItsDefault)
{
    Load();
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (!Comparable(k)) continue;
        SCOPED_TRACE(k.Key);
        switch (k.Type) {
        // Compared as true or false, so any number other than 0 counts as on.
        case UPreferencesKeys::ptBool: EXPECT_EQ(Prefs().IntAt(i) != 0, k.Default != 0); break;
        case UPreferencesKeys::ptInt:
        case UPreferencesKeys::ptColor: EXPECT_EQ(Prefs().IntAt(i), k.Default); break;
        case UPreferencesKeys::ptString: EXPECT_EQ(Prefs().TextAt(i), k.DefaultString()); break;
        }
    }
    EXPECT_EQ(Prefs().Get(Pref::CBStartWindow), 1);
    EXPECT_TRUE(Prefs().Get(Pref::RBMultiSession));
    EXPECT_EQ(Prefs().Get(Pref::SERecordsPerPage), 25);
    EXPECT_EQ(Prefs().Get(Pref::PanelGridBackgroundColor), vcl::clWindow);
    EXPECT_TRUE((Prefs().Get(Pref::NLSDate) == 2));
    EXPECT_TRUE((Prefs().Get(Pref::NLSTime) == 2));
    EXPECT_EQ(Prefs().Get(Pref::PanelLatestUpdate), QStringLiteral("Never"));
    EXPECT_EQ(Prefs().Get(Pref::SynMemoAddToLog), QStringLiteral("dbms_output.put_line('' || <cursor>);"));
    EXPECT_EQ(Prefs().Get(Pref::MUIEditorAutoReplace), QStringLiteral("s*f=select * from"));
    // This list belongs to the refresh dialog and not to the store, yet the same load fills it.
    EXPECT_EQ(UFrmConfigRefreshGridDataSet::v_RefreshDelayList, QStringLiteral("1, 2, 3, 5, 10, 15, 20, 30, 45, 60"));
    EXPECT_FALSE(Prefs().Get(Pref::CBPortableMode));
    EXPECT_EQ(Prefs().Font(pfSynMemoDemo).Name, QStringLiteral("Courier New"));
    EXPECT_EQ(Prefs().Font(pfSynMemoDemo).Color, vcl::clNavy);
    // First start: the default hot keys and folders, each folder with its icon.
    EXPECT_EQ(DM_Pref->MT_HotKeys->RecordCount(), 33);
    EXPECT_EQ(DM_Pref->MT_Objects->RecordCount(), 29);
    ASSERT_TRUE(DM_Pref->MT_Objects->Locate(QStringLiteral("ID"), 15));
    // The folder's icon is part of the defaults; the dialog test further down finds this same row
    // showing "Trash".
    EXPECT_EQ(DM_Pref->MT_Objects->FieldByName(QStringLiteral("ImgInd"))->AsInteger(), 9);
    // Filling the table with defaults must not count as a change by the user, or the next save
    // would write the folders without need.
    EXPECT_FALSE(DM_Pref->mt_objects_changes);
    EXPECT_FALSE(QFileInfo::exists(IniPath()));   // loading writes nothing
}

TEST_F(Preferences, EveryKeyComesBackAfterASave)
{
    Load();
    QStringList expected;
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (Comparable(k)) SetOtherValue(i, k);
    }
    // Radio groups: the last radio of each group, which is never its default here.
    for (const char* rb : {"RBSingleSession", "RBEveryLineComm", "RBCloseTheApplicationImmediatelyWithoutAnySaving",
                           "RBGrid3DStyle", "RBHeadBodyPackageSavingSeparately", "RBBackupFilesSaveInAbsolutePath",
                           "RBEOLFormatMacintosh", "RBDefaultEncodingSwappedUnicode", "RBByteCharPrecisionNever",
                           "RBOnlineUpdatesNever"})
        Prefs().SetIntAt(int(UPreferencesKeys::FindControl(QString::fromLatin1(rb)) - UPreferencesKeys::Keys()), 1);
    // The choice has to be 1, the user's own format, because the format text is saved only with
    // that choice.
    Prefs().Set(Pref::NLSDate, 1);
    Prefs().Set(Pref::NLSDateUserValue, QStringLiteral("dd.mm.yyyy"));
    Prefs().Set(Pref::NLSTime, 1);
    Prefs().Set(Pref::NLSTimeUserValue, QStringLiteral("hh24:mi"));
    vcl::TFont f;
    f.Name = QStringLiteral("DejaVu Sans Mono");
    f.Size = 14;
    f.Color = vcl::clWindow;
    f.Bold = f.Underline = true;
    for (int i = 0; i < 5; ++i) {
        // Sizes 9 to 13, one per font, so a font read from another font's section is noticed.
        f.Size = 9 + i;
        Prefs().SetFont(TPrefFont(i), f);
    }
    // The line break matters: this text and the replacement list below are kept in side files,
    // where they can have several lines.
    Prefs().Set(Pref::SynMemoAddToLog, QStringLiteral("log('ü' || <cursor>);\nsecond"));
    Prefs().Set(Pref::MUIEditorAutoReplace, QStringLiteral("a=b\nsf=select * from"));
    // Taken only after all values are set, because choosing a radio button also changes the others
    // of its group.
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (Comparable(k)) expected << Snapshot(i, k);
    }
    Save();

    // From here on the values can come only from the files.
    Restart();
    Load();
    int n = 0;
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (!Comparable(k)) continue;
        // n counts the comparable keys alone and moves in step with the first pass, which used the
        // same filter and order.
        EXPECT_EQ(Snapshot(i, k), expected.value(n)) << k.Key;
        if (!k.IsRadio()) {
            // Guards the test itself: a key that still had its default would come back right even
            // if it were never saved. Radio buttons are excused, since those not chosen may well
            // be at their default.
            EXPECT_NE(Snapshot(i, k), k.Type == UPreferencesKeys::ptString ? k.DefaultString()
                                                                                      : QString::number(k.Default))
            << "unchanged: " << k.Key; }
        ++n;
    }
    EXPECT_TRUE((Prefs().Get(Pref::NLSDate) == 1));
    EXPECT_EQ(Prefs().Get(Pref::NLSDateUserValue), QStringLiteral("dd.mm.yyyy"));
    EXPECT_TRUE((Prefs().Get(Pref::NLSTime) == 1));
    EXPECT_EQ(Prefs().Get(Pref::NLSTimeUserValue), QStringLiteral("hh24:mi"));
    for (int i = 0; i < 5; ++i) {
        f.Size = 9 + i;
        // The editor's font colour is the editor font colour panel's, which the load applies last.
        f.Color = i == pfSynMemoDemo ? Prefs().Get(Pref::PanelEditorFontColor) : vcl::clWindow;
        EXPECT_EQ(Prefs().Font(TPrefFont(i)), f) << i;
    }
    // Makes the colour check above mean something: were the panel colour clWindow as well, the two
    // cases could not be told apart.
    EXPECT_NE(Prefs().Get(Pref::PanelEditorFontColor), vcl::clWindow);
    EXPECT_EQ(Prefs().Get(Pref::SynMemoAddToLog), QStringLiteral("log('ü' || <cursor>);\nsecond"));
    EXPECT_EQ(Prefs().Get(Pref::MUIEditorAutoReplace), QStringLiteral("a=b\nsf=select * from"));

    // A new file lists its sections in the order a save first writes them.
    QStringList sections;
    rtl::TIniFile(IniPath()).ReadSections(sections);
    EXPECT_EQ(sections.mid(0, 4), (QStringList{"Oracle Connection", "Oracle Options", "Oracle Compiler", "Oracle Output"}));
    const int pc = int(sections.indexOf(QStringLiteral("Parameters Completion")));
    // If the section were not found, pc would be -1 and this would look at the first section,
    // "Oracle Connection", so the check fails in that case too.
    EXPECT_EQ(sections.value(pc + 1), QStringLiteral("ParametersCompletionFont"));
    const int uf = int(sections.indexOf(QStringLiteral("UI Fonts")));
    EXPECT_EQ(sections.mid(uf + 1, 4),
              (QStringList{"TreeViewDemoFont", "DBGridDemoFont", "DBGridDemoTitleFont", "SynMemoDemoFont"}));
    EXPECT_EQ(sections.last(), QStringLiteral("Check online updates interval"));
    const rtl::TIniFile ini(IniPath());
    // The file holds the font's own colour, clWindow, as a signed number. It is only the load that
    // puts the panel's colour over it.
    EXPECT_EQ(ini.ReadString("SynMemoDemoFont", "FontColor", ""), QStringLiteral("-16777211"));
    EXPECT_EQ(ini.ReadString("SynMemoDemoFont", "FontStyleUnderline", ""), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("SynMemoDemoFont", "FontStyleItalic", ""), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("UI NLS options", "NLSDate", ""), QStringLiteral("1"));
}

TEST_F(Preferences, ASaveKeepsWhatItDoesNotWrite)
{
    // Three kinds of foreign content: an unknown key in a section the program writes, a value the
    // user does not edit, and a whole section the program does not know.
    WriteAll(IniPath(), QStringLiteral("[Objects]\nMyOwnKey=kept\nCBAlwaysAddOwner=1\n"
                                       "[Check online updates interval]\nLatest update=2026-01-02\n"
                                       "[Somebody Else]\nx=1, 2, 3\n"));
    // This call and the next write sections of their own straight into the file, before the load.
    // The save must leave both alone.
    UFrmConfigRefreshGridDataSet::SaveRefreshDelays(QStringLiteral("5, 10"));
    UFrmViewEditor::WriteAddFieldsListIntoViewScript(true);
    Load();
    EXPECT_TRUE(Prefs().Get(Pref::CBAlwaysAddOwner));
    EXPECT_EQ(UFrmConfigRefreshGridDataSet::v_RefreshDelayList, QStringLiteral("5, 10"));
    EXPECT_EQ(Prefs().Get(Pref::PanelLatestUpdate), QStringLiteral("2026-01-02"));
    // Changing a key beside MyOwnKey proves that the save really rewrote the [Objects] section and
    // did not just skip it.
    Prefs().Set(Pref::CBAlwaysAddOwner, false);
    Save();
    const rtl::TIniFile ini(IniPath());
    // Section and key are asked for in small letters on purpose: names in the file are matched
    // without regard to case.
    EXPECT_EQ(ini.ReadString("objects", "myownkey", ""), QStringLiteral("kept"));
    EXPECT_EQ(ini.ReadString("Objects", "CBAlwaysAddOwner", ""), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("Check online updates interval", "Latest update", ""), QStringLiteral("2026-01-02"));
    EXPECT_EQ(ini.ReadString("Somebody Else", "x", ""), QStringLiteral("1, 2, 3"));
    EXPECT_EQ(ini.ReadString("ConfigRefreshGridDataSet", "RefreshDelays", ""), QStringLiteral("5, 10"));
    EXPECT_TRUE(UFrmViewEditor::ReadAddFieldsListIntoViewScript());
    // The date choice is still its default, 2, so no user format is written.
    EXPECT_FALSE(ini.ValueExists("UI NLS options", "NLSDateUserValue"));
}

TEST_F(Preferences, ValuesAreClampedAndBadTextReadsAsDefault)
{
    WriteAll(IniPath(), QStringLiteral("[SQL Window]\nSERecordsPerPage=0\n"
                                       "[Oracle Compiler]\nSEPLSQLOptimizeLevel=9\n"
                                       "[Oracle Output]\nSEOracleOutputBufferSize=-5\n"
                                       "[Backup Files]\nSEBackupTimeInterval=abc\nCBSaveWindowScript=x\nEBackupRelativePath=\n"
                                       "[User Interface Options]\nCBStartWindow=-1\n"
                                       "[Oracle Connection]\nCBLogoffWithOpenTransaction=7\n"
                                       "[Toolbar]\nCBCommentBlankLines=5\n"));
    Load();
    // A number out of range moves to the nearest limit: 0 becomes 1 here, and below 9 becomes 3
    // and -5 becomes 0.
    EXPECT_EQ(Prefs().Get(Pref::SERecordsPerPage), 1);
    EXPECT_EQ(Prefs().Get(Pref::SEPLSQLOptimizeLevel), 3);
    EXPECT_EQ(Prefs().Get(Pref::SEOracleOutputBufferSize), 0);
    // "abc" is no number, so the default is used; a limit would make no sense for it.
    EXPECT_EQ(Prefs().Get(Pref::SEBackupTimeInterval), 2);
    // "x" is no truth value and gives the default, while the 5 of the next key is a number other
    // than 0 and reads as true.
    EXPECT_TRUE(Prefs().Get(Pref::CBSaveWindowScript));
    EXPECT_TRUE(Prefs().Get(Pref::CBCommentBlankLines));
    // A key that is present but empty is an empty text, not a reason for the default.
    EXPECT_EQ(Prefs().Get(Pref::EBackupRelativePath), QString());
    EXPECT_EQ(Prefs().Get(Pref::CBStartWindow), -1);
    // Item 7 does not exist in the list. A choice is not moved to the last item, as a number would
    // be, but becomes -1, nothing chosen.
    EXPECT_EQ(Prefs().Get(Pref::CBLogoffWithOpenTransaction), -1);
    Save();
    const rtl::TIniFile ini(IniPath());
    // Only some choices are written as 0 when nothing is chosen.
    EXPECT_EQ(ini.ReadString("User Interface Options", "CBStartWindow", ""), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("Oracle Connection", "CBLogoffWithOpenTransaction", ""), QStringLiteral("-1"));
    EXPECT_EQ(ini.ReadString("SQL Window", "SERecordsPerPage", ""), QStringLiteral("1"));
}

TEST_F(Preferences, RadioGroupsAlwaysEndWithOneChoice)
{
    WriteAll(IniPath(), QStringLiteral("[Oracle Connection]\nRBMultiSession=1\nRBDualSession=1\n"
                                       "[User Interface Options]\nRBShowSaveDialogForEveryScriptWindow=0\n"
                                       "RBShowDecisionDialog=0\nRBSaveSessionWithoutSaveDialog=0\n"
                                       "RBCloseTheApplicationImmediatelyWithoutAnySaving=0\n"
                                       "[Toolbar]\nRBMultipleLinesComm=0\nRBEveryLineComm=0\n"
                                       "[Files Format]\nRBEOLFormatDefault=0\nRBEOLFormatUnix=1\n"
                                       "RBDefaultEncodingANSI=0\n"));
    Load();
    // Both buttons stand as 1 in the file; the one read later wins and switches the other off.
    EXPECT_TRUE(Prefs().Get(Pref::RBDualSession));
    EXPECT_FALSE(Prefs().Get(Pref::RBMultiSession));
    EXPECT_TRUE(Prefs().Get(Pref::RBShowDecisionDialog));   // the program can still close
    // With every button of the group at 0 the load picks one itself, so the code that asks the
    // group never finds it empty.
    EXPECT_TRUE(Prefs().Get(Pref::RBMultipleLinesComm));
    // Here the file names a choice, and it must win over the default, which is at 0.
    EXPECT_TRUE(Prefs().Get(Pref::RBEOLFormatUnix));
    EXPECT_FALSE(Prefs().Get(Pref::RBEOLFormatDefault));
    // Only this button is mentioned, as 0, so the group falls back to its default, which is this
    // same button.
    EXPECT_TRUE(Prefs().Get(Pref::RBDefaultEncodingANSI));
    // Groups do not reach into each other.
    EXPECT_TRUE(Prefs().Get(Pref::RBBackupFilesSaveInSameDirectory));
}

TEST_F(Preferences, TimeFormatChoiceIsWrittenAndTheOldMaskStays)
{
    WriteAll(IniPath(), QStringLiteral("[UI NLS options]\nNLSDate=1\nNLSDateUserValue=yyyy-mm-dd\n"
                                       "NLSTime=1\nNLSTimeUserValue=hh:mi\n"));
    Load();
    EXPECT_TRUE((Prefs().Get(Pref::NLSDate) == 1));
    EXPECT_EQ(Prefs().Get(Pref::NLSDateUserValue), QStringLiteral("yyyy-mm-dd"));
    // Choice 2 needs no format text, so the save writes the choice and leaves the old text in the
    // file, ready for a return to choice 1.
    Prefs().Set(Pref::NLSTime, 2);
    Save();
    const rtl::TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("UI NLS options", "NLSTime", ""), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString("UI NLS options", "NLSTimeUserValue", ""), QStringLiteral("hh:mi"));
    Restart();
    Load();
    EXPECT_TRUE((Prefs().Get(Pref::NLSTime) == 2));
    EXPECT_TRUE((Prefs().Get(Pref::NLSDate) == 1));
}

TEST_F(Preferences, ColoursKeepSystemValues)
{
    WriteAll(IniPath(), QStringLiteral("[SQL Window]\nPanelGridColor1=-16777211\nPanelGridColor2=255\n"));
    Load();
    // The negative number names a system colour and must stay that name. Turned into the colour of
    // the moment, it would no longer follow the desktop's scheme.
    EXPECT_EQ(Prefs().Get(Pref::PanelGridColor1), vcl::clWindow);
    EXPECT_EQ(Prefs().Get(Pref::PanelGridColor2), vcl::clRed);
    Prefs().Set(Pref::PanelGridColor2, vcl::clBtnFace);
    Save();
    const rtl::TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("SQL Window", "PanelGridColor1", ""), QStringLiteral("-16777211"));
    // A system colour set by the program is written in the same signed form that the load reads.
    EXPECT_EQ(ini.ReadString("SQL Window", "PanelGridColor2", ""), QStringLiteral("-16777201"));
}

TEST_F(Preferences, HotKeysKeepTheUsersKeysAndGainNewDefaults)
{
    // A file of an older version: two rows, one with the user's own key.
    db::TMemTableEh* t = DM_Pref->MT_HotKeys;
    t->EmptyTable();
    // The key is a modifier bit joined with the letter: 0x4000 + 0x45 is 16453, Ctrl+E. In the
    // next row 0x4000 + 0x53 is the 16467 of Ctrl+S.
    t->AppendRecord({14, 202, "Session / Execute", 0x4000 | 'E', "Ctrl+E", QVariant()});
    t->AppendRecord({5, 6, "File / Save", 16467, "Ctrl+S", QVariant()});
    TMemTableEhHelper::SaveToXMLFile(t, UFrmPreferences::GetHotKeysFileName());
    // These belong to the main window, which Restart leaves alone, so the pointers stay good
    // through the reload.
    QAction* execute = FrmMain->findChild<QAction*>(QStringLiteral("actExecute"));
    QAction* rollback = FrmMain->findChild<QAction*>(QStringLiteral("actRollback"));
    ASSERT_TRUE(execute && rollback);
    Restart();
    Load();
    // Restart deleted the table t pointed to; t has to be set to the new one before it is used
    // again.
    EXPECT_EQ(t = DM_Pref->MT_HotKeys, DM_Pref->MT_HotKeys);
    // The two rows of the file are completed with the defaults whose IDs it lacks: 2 + 31 = 33.
    EXPECT_EQ(t->RecordCount(), 33);
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 14));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Keys"))->AsInteger(), 0x4000 | 'E');
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 15));
    // ID 15 was not in the file, so its key can only be the default.
    EXPECT_EQ(t->FieldByName(QStringLiteral("Keys"))->AsInteger(), 8219);
    // The main window's actions carry the table's shortcuts.
    EXPECT_EQ(execute->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(rollback->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F10));
    // A save writes the table and puts the keys on the actions again.
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 17));
    t->Edit();
    // A key of 0 means no shortcut. Row 17 belongs to actRollback, whose shortcut is gone after
    // the save.
    t->FieldByName(QStringLiteral("Keys"))->SetAsInteger(0);
    t->Post();
    Save();
    EXPECT_TRUE(rollback->shortcut().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(Settings() + "MT_HotKeys.xml"));
}

TEST_F(Preferences, FolderTableMergesAndIsSavedOnlyWhenChanged)
{
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    // The rows are now posted without a handler running. The restart further down replaces this
    // table anyway.
    t->AfterPost = nullptr;
    // Differs from the default row of the same ID in its name and in being hidden, so the merge
    // has something of the user's to keep.
    t->AppendRecord({20, "My tables", "Tables", false, 1, 5, QVariant(), QVariant(), QVariant()});
    t->AppendRecord({6, "Functions", "Functions", true, 8, QVariant(), QVariant(), QVariant(), QVariant()});
    // The ID -1 is not among the defaults; it stands for a folder the user made.
    t->AppendRecord({-1, "Mine", "", true, 40, 72, QVariant(), "owner = user", "object_name"});
    const QString file = Settings() + "MT_Objects.xml";
    TMemTableEhHelper::SaveToXMLFile(t, file);
    // The content is kept for comparison with the file after a save that should not touch it.
    const QByteArray before = ReadAll(file).toUtf8();
    Restart();
    Load();
    t = DM_Pref->MT_Objects;
    // The 29 defaults and the one folder with ID -1. The rows 20 and 6 have default IDs and add
    // nothing.
    EXPECT_EQ(t->RecordCount(), 30);
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 20));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("My tables"));
    EXPECT_FALSE(t->FieldByName(QStringLiteral("Visible"))->AsBoolean());
    EXPECT_EQ(t->FieldByName(QStringLiteral("ImgInd"))->AsInteger(), 5);
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 6));
    EXPECT_FALSE(t->FieldByName(QStringLiteral("ImgInd"))->IsNull());   // an empty icon is filled
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), -1));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Where"))->AsString(), QStringLiteral("owner = user"));
    // Filling in missing rows and icons is the program's work and does not mark the folders as
    // changed.
    EXPECT_FALSE(DM_Pref->mt_objects_changes);

    Save();   // nothing changed in the folders: the file is untouched
    EXPECT_EQ(ReadAll(file).toUtf8(), before);
    t->Edit();
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Mine, renamed"));
    t->Post();
    EXPECT_TRUE(DM_Pref->mt_objects_changes);
    Save();
    // The save takes the mark back, so another save would leave the file alone again.
    EXPECT_FALSE(DM_Pref->mt_objects_changes);
    EXPECT_TRUE(ReadAll(file).contains(QStringLiteral("Mine, renamed")));
}

TEST_F(Preferences, FileKindsAreSavedAlwaysAndReadWhenPresent)
{
    Load();
    db::TMemTableEh* t = DM_Pref->MT_FilesExtAndPaths;
    // After the load the table already has its default rows, so the test edits one and does not
    // add its own.
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 4));
    t->Edit();
    t->FieldByName(QStringLiteral("Path"))->SetAsString(QStringLiteral("/home/u/packages"));
    t->Post();
    Save();
    Restart();
    Load();
    ASSERT_TRUE(DM_Pref->MT_FilesExtAndPaths->Locate(QStringLiteral("ID"), 4));
    EXPECT_EQ(DM_Pref->MT_FilesExtAndPaths->FieldByName(QStringLiteral("Path"))->AsString(), QStringLiteral("/home/u/packages"));
}

TEST_F(Preferences, AFailedWriteRaisesAndLeavesTheFileAlone)
{
    Load();
    const QString blocked = Config.filePath("no/such/folder/default.ini");
    // The save does not make missing folders for the ini file; it raises an error, so a wrong path
    // does not pass as a finished save.
    EXPECT_THROW(UFrmPreferences::SavePreferences(blocked), rtl::Exception);
    EXPECT_FALSE(QFileInfo::exists(blocked));
    // A side file that cannot be written ends the save before the ini file is written.
    QFile::remove(Settings() + "DefAddToLog.sql");
    ASSERT_TRUE(QDir().mkpath(Settings() + "DefAddToLog.sql"));   // a folder where the file should go
    EXPECT_THROW(Save(), rtl::Exception);
    EXPECT_FALSE(QFileInfo::exists(IniPath()));
}

TEST_F(Preferences, PrefFileOnTheCommandLineIsUsedByEveryReader)
{
    const QString other = Program.filePath("other.ini");
    CmdLineParams.PrefFile = other;
    // From here both the save and the helpers that write single sections must end up in this one
    // file.
    EXPECT_EQ(IniPath(), other);
    UFrmConfigRefreshGridDataSet::SaveRefreshDelays(QStringLiteral("7"));
    UFrmViewEditor::WriteAddFieldsListIntoViewScript(true);
    Load();
    Save();
    const rtl::TIniFile ini(other);
    EXPECT_EQ(ini.ReadString("ConfigRefreshGridDataSet", "RefreshDelays", ""), QStringLiteral("7"));
    EXPECT_TRUE(ini.ReadBool("ViewEditor", "ViewEditor_CBAddFieldsListIntoViewScript", false));
    // A section written by the main save stands in the same file as the two from the helpers, so
    // neither writer replaced the other's work.
    EXPECT_TRUE(ini.SectionExists("Oracle Connection"));
    // The side files stay in the settings folder.
    EXPECT_TRUE(QFileInfo::exists(Settings() + "MT_HotKeys.xml"));
    // Had any reader or writer ignored the command line, a default.ini would have appeared here.
    EXPECT_FALSE(QFileInfo::exists(Settings() + "default.ini"));
}

TEST_F(Preferences, PortableSwitchTakesTheSettingsAlong)
{
    // Noted before the switch, because Settings() gives another folder as soon as the marker file
    // exists.
    const QString userFolder = Settings();
    Load();
    Prefs().Set(Pref::SERecordsPerPage, 77);
    Prefs().Set(Pref::SynMemoAddToLog, QStringLiteral("my log"));
    Prefs().Set(Pref::CBPortableMode, true);
    // The path is worked out before the call, so it still names the per-user file. The save itself
    // has to bring the settings to the program folder.
    UFrmPreferences::SavePreferences(IniPath());
    EXPECT_TRUE(QFileInfo::exists(Program.filePath("portable.ini")));
    const QString portableFolder = Settings();
    EXPECT_EQ(QDir(portableFolder), QDir(Program.path()));
    for (const char* f : {"default.ini", "MT_HotKeys.xml", "MT_FilesExtAndPaths.xml", "DefAddToLog.sql", "DefAutoReplaceFile.br"})
        EXPECT_TRUE(QFileInfo::exists(portableFolder + f)) << f;
    // The reload when the dialog closes reads the new folder and loses nothing.
    Restart();
    Load();
    EXPECT_TRUE(Prefs().Get(Pref::CBPortableMode));
    EXPECT_EQ(Prefs().Get(Pref::SERecordsPerPage), 77);
    EXPECT_EQ(Prefs().Get(Pref::SynMemoAddToLog), QStringLiteral("my log"));

    // Back: the marker goes, the per-user folder gets the present settings.
    Prefs().Set(Pref::SERecordsPerPage, 88);
    Prefs().Set(Pref::CBPortableMode, false);
    Save();
    EXPECT_FALSE(QFileInfo::exists(Program.filePath("portable.ini")));
    EXPECT_EQ(Settings(), userFolder);
    Restart();
    Load();
    EXPECT_FALSE(Prefs().Get(Pref::CBPortableMode));
    EXPECT_EQ(Prefs().Get(Pref::SERecordsPerPage), 88);
    // Side files the per-user folder already had are not overwritten.
    EXPECT_EQ(Prefs().Get(Pref::SynMemoAddToLog), QStringLiteral("my log"));
}

TEST_F(Preferences, DBAMenuIsBuiltFromTheScriptsFile)
{
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    t->AppendRecord({1, "Sessions", "select * from v$session", 1, true});
    t->AppendRecord({2, "Hidden", "select 2 from dual", 2, false});
    t->AppendRecord({3, "Locks", "select * from v$lock", 3, true});
    QDir().mkpath(Program.filePath("Templates"));
    TMemTableEhHelper::SaveToXMLFile(t, Program.filePath("Templates/DBAScripts.xml"));
    // The table is emptied so that the menu entries below can come only from the file.
    t->EmptyTable();

    // Counted before the update, because the scripts are put in front of the items the menu
    // already has.
    const int fixedItems = int(FrmMain->DBA1->actions().size());
    UFrmConfigScripts::UpdateDBAMenu();
    UFrmConfigScripts::UpdateDBAMenu();   // rebuilt, not added twice
    // The update made the user's file, although only the template was there before.
    EXPECT_TRUE(QFileInfo::exists(UFrmConfigScripts::GetDBAScriptsFile()));
    const QList<QAction*> items = FrmMain->DBA1->actions();
    // Two and not three: "Hidden" has Visible off. The table itself still holds all three rows.
    ASSERT_EQ(items.size(), fixedItems + 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Sessions"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Locks"));
    EXPECT_EQ(items[1]->data().toInt(), 3);
    EXPECT_TRUE(items[0]->objectName().startsWith(QStringLiteral("NDBA___item")));
    EXPECT_NE(items[0]->objectName(), items[1]->objectName());
    // The first fixed item is a separator, which sets the scripts apart from the rest of the menu.
    EXPECT_EQ(items[2]->isSeparator(), true);
    EXPECT_EQ(DM_Pref->MT_Scripts->RecordCount(), 3);

    // The user's own file wins over the template once it exists.
    t->Locate(QStringLiteral("ID"), 2);
    t->Edit();
    t->FieldByName(QStringLiteral("Visible"))->SetAsBoolean(true);
    t->Post();
    TMemTableEhHelper::SaveToXMLFile(t, UFrmConfigScripts::GetDBAScriptsFile());
    UFrmConfigScripts::UpdateDBAMenu();
    // Three entries now. Had the template been read again, "Hidden" would still be left out.
    EXPECT_EQ(FrmMain->DBA1->actions().size(), fixedItems + 3);
}

TEST_F(Preferences, FolderIconFollowsTheRowWithoutCountingAsAChange)
{
    Load();
    // The icon box follows the row only while the dialog is visible, so it has to be shown and not
    // just made.
    UFrmPreferences::Form()->show();
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 15));   // "Recycle bin": the trash icon
    EXPECT_EQ(FrmPreferences->CBObjectsIcons->currentText(), QStringLiteral("Trash"));
    EXPECT_FALSE(DM_Pref->mt_objects_changes);
    // Choosing an icon changes the folder.
    FrmPreferences->CBObjectsIcons->setCurrentIndex(FrmPreferences->CBObjectsIcons->findText(QStringLiteral("Heart")));
    EXPECT_EQ(t->FieldByName(QStringLiteral("ImgInd"))->AsInteger(), 18);
    EXPECT_TRUE(DM_Pref->mt_objects_changes);
    // An image index no item has leaves the combo where it was.
    t->Edit();
    t->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(999);
    t->Post();
    // Leaving the row and coming back makes the dialog look at it afresh. The box shows "Folder"
    // after the first row, and 999 matches no item, so it stays there.
    t->First();
    t->Locate(QStringLiteral("ID"), 15);
    EXPECT_EQ(FrmPreferences->CBObjectsIcons->currentText(), QStringLiteral("Folder"));
    // While the dialog is hidden the combo is not touched.
    FrmPreferences->hide();
    // Moves to another row with the dialog hidden, to show that a row change alone is not enough
    // to update the box.
    t->Locate(QStringLiteral("ID"), 20);
    EXPECT_EQ(FrmPreferences->CBObjectsIcons->currentText(), QStringLiteral("Folder"));
}

TEST_F(Preferences, EveryKeyHasItsControl)
{
    EXPECT_EQ(UPreferencesKeys::KeyCount(), 215);
    QStringList seen;
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        // Compared in small letters because the ini file ignores case: two keys that differed only
        // in case would share one entry and overwrite each other.
        const QString id = k.SectionName().toLower() + u'/' + k.KeyName().toLower();
        EXPECT_FALSE(seen.contains(id)) << "twice: " << k.Key;
        seen << id;
        if (!k.Control) continue;
        UFrmPreferences::Form();
        QWidget* w = FrmPreferences->Control(k.ControlName());
        // The dialog's own lookup must give the same widget as Qt's search by object name; an
        // unknown name would give null there.
        EXPECT_EQ(w, FrmPreferences->findChild<QWidget*>(k.ControlName())) << k.Key;
    }
    // Here the key in the file and the control are spelled differently. The key table has to join
    // them, so that the old spelling in users' files keeps working.
    EXPECT_EQ(FrmPreferences->Control(QStringLiteral("CBDescribeStandardFunctions")),
              FrmPreferences->Control(UPreferencesKeys::FindKey("Code Assistant", "cbdescribdstandardfunctions")->ControlName()));
    // An unknown name raises an error instead of reading as unchecked, and so does asking a check
    // box for a colour below.
    EXPECT_THROW(FrmPreferences->Checked(QStringLiteral("CBNoSuchPreference")), rtl::Exception);
    EXPECT_THROW(FrmPreferences->Color(QStringLiteral("CBAlwaysAddOwner")), rtl::Exception);
}

TEST_F(Preferences, OracleHomeIsChosenAmongTheListedHomes)
{
    // The test's program folder serves as the home, because it is sure to exist on the machine
    // that runs the test.
    const QString home = QDir(Program.path()).absolutePath();
    WriteAll(IniPath(), QStringLiteral("[Oracle Connection]\nCBOracleHome=%1\nCBOCILibrary=/opt/lib/libclntsh.so\n").arg(home));
    Load();
    EXPECT_EQ(Prefs().Get(Pref::CBOracleHome), home);
    // The library path is taken as written, without the check for existence that the home goes
    // through.
    EXPECT_EQ(Prefs().Get(Pref::CBOCILibrary), QStringLiteral("/opt/lib/libclntsh.so"));
    // A home that is no folder at all is not offered, so nothing is chosen.
    WriteAll(IniPath(), QStringLiteral("[Oracle Connection]\nCBOracleHome=/no/such/home\n"));
    Restart();
    Load();
    EXPECT_EQ(Prefs().Get(Pref::CBOracleHome), QString());
    EXPECT_FALSE(UFrmPreferences::OracleHomes().contains(QStringLiteral("/no/such/home")));
}
