// The preferences as they reach the shared editor analyzer, the main window's
// editors and hints, and the smaller page controls: colour panels reacting to
// the mouse, the folder condition memos, the client library chooser and the
// statistics grid.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/AutoReplace.h"
#include "platform/editor/ParamCompletion.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/ExtCtrls.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"
#include "support/ScriptedUI.h"
#include "PreferencesFixture.h"

namespace {

// Drives the preferences form through simulated clicks, typing and scripted dialog answers, then
// checks the objects the settings end up in. Values usually go in through Prefs(), are carried
// over by the Apply button or a UPreferences loader, and are read back from the shared analyzer,
// the DM_Pref components, fresh editors and grids, or the saved files. The tests work on global
// objects such as DM, DM_Pref and FrmPreferences, so each one sets the values it depends on or
// remembers the starting one. Answers for colour, file and form dialogs have to be queued in Ui
// before the call that opens the dialog.
class PreferencesPages : public preftest::TPreferencesFixture {
protected:
    // The base constructor has already finished when this flag is set, so it can affect only what
    // the fixture does later, such as in SetUp.
    PreferencesPages() { WithDM = true; }
    static editor::TSyntAnalyzer* Analyzer() { return DM->SyntAnalyzerPLSQL; }
    // The index is a position in the analyzer's format list, and at() does not accept one outside
    // it. The first test pins which name stands at which position, and the numbers used further
    // down rest on that.
    static const editor::TSyntFormat& Format(int i) { return Analyzer()->Formats.at(i); }
    // A real click on the button takes the same path as the user. QTest delivers the events before
    // returning, so expectations can follow directly, and several tests click without having shown
    // the form.
    static void Apply() { QTest::mouseClick(FrmPreferences->tbApply, Qt::LeftButton); }
};

} // namespace

// Fixes the order of the formats and ties the UDM rule globals to the analyzer's rules. If a
// format is inserted or moved, the numeric indices in the other tests point at the wrong style.
TEST_F(PreferencesPages, TheAnalyzerHasItsFormatsAndNamedRules)
{
    const QStringList names = {"Default", "Reserved PL/SQL word", "Datatypes", "Identifier", "String", "Comment",
                               "Symbol", "Number", "Marked block", "Current block", "()", "Section"};
    // This has to stop the test on a mismatch, because the loop below indexes the formats by the
    // length of the name list.
    ASSERT_EQ(Analyzer()->Formats.size(), names.size());
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(Format(i).Name, names[i]);
    EXPECT_EQ(Analyzer()->LexerName, QStringLiteral("PLSQL"));
    EXPECT_EQ(Analyzer()->BlockRules.size(), 39);
    // Compares pointers, not names: the global and the lookup by name must give the very same rule
    // object, so a change made through one is seen through the other.
    EXPECT_EQ(UDM::rGlobFuncSepr, Analyzer()->BlockRuleByName(QStringLiteral("Function Separator")));
    EXPECT_EQ(UDM::rGlobIf->Name, QStringLiteral("if start"));
    EXPECT_EQ(UDM::rGlobLeftScb->Name, QStringLiteral("("));
}

// Applies twice. The second round changes just four preferences and leaves the rest as the first
// round set them, so what switches off there does so although its own option is still on.
TEST_F(PreferencesPages, ApplyGivesTheSharedAnalyzerTheEditorStyles)
{
    Prefs().Set(Pref::CBEditorKeywordCase, 1);
    Prefs().Set(Pref::CBEditorSHEnabled, true);
    Prefs().Set(Pref::CBEditorSHKeywords, true);
    Prefs().Set(Pref::CBEditorSHComments, false);
    // The bytes of this colour all differ, so a swap of channels on the way to the format would
    // show up in the comparison.
    Prefs().Set(Pref::PanelColorUISHTextKeywords, 0x00112233);
    Prefs().Set(Pref::CBEditorSHBoldKeywords, true);
    Prefs().Set(Pref::CBEditorSHItalicKeywords, false);
    Prefs().Set(Pref::CBWordsWithBackground, true);
    // The reference for the background rule: the strings' background equals this value and must
    // become clNone, while the keywords' 0x00445566 differs and must arrive unchanged.
    Prefs().Set(Pref::PanelEditorBackgroundColor, 0x00F0F0F0);
    Prefs().Set(Pref::PanelColorUISHBkgKeywords, 0x00445566);
    // A word background like the editor's own is no background.
    Prefs().Set(Pref::PanelColorUISHBkgStrings, 0x00F0F0F0);
    // One option governs a pair of rules, the start and the end of a user region, and both are
    // checked below.
    Prefs().Set(Pref::CBEditorUseUserRegions, false);
    Prefs().Set(Pref::CBEditorSHFunctionSeparator, true);
    Prefs().Set(Pref::PanelColorUISHBkgFunctionSeparator, 0x00808080);
    Prefs().Set(Pref::SESHFunctionSeparatorWidth, 2);
    // The value is an item index that maps to a pen style: 3 gives DashDot here, and 0 gives Solid
    // in the second round.
    Prefs().Set(Pref::CBSHFunctionSeparatorStyle, 3);
    Prefs().Set(Pref::CBEditorSHMulticoloredBlocksStaples, true);
    Prefs().Set(Pref::CBUISHLC_IF, true);
    // Loop is left out between two enabled kinds, which shows that the staples are switched one by
    // one. Its pen still receives the common width of 3, so the width does not depend on the
    // staple being drawn.
    Prefs().Set(Pref::CBUISHLC_LOOP, false);
    Prefs().Set(Pref::CBUISHLC_Cursor, true);
    Prefs().Set(Pref::SESHMulticoloredBlocksStaples, 3);
    Apply();

    EXPECT_EQ(Format(1).ChangeCase, editor::TChangeCase::Upper);
    EXPECT_EQ(Format(2).ChangeCase, editor::TChangeCase::Upper);
    EXPECT_TRUE(Format(1).Enabled);
    EXPECT_FALSE(Format(5).Enabled);
    EXPECT_EQ(Format(1).FontColor, 0x00112233);
    EXPECT_TRUE(Format(1).Bold);
    EXPECT_FALSE(Format(1).Italic);
    EXPECT_EQ(Format(1).BgColor, 0x00445566);
    EXPECT_EQ(Format(4).BgColor, vcl::clNone);
    EXPECT_FALSE(Analyzer()->BlockRuleByName(QStringLiteral("User_Region"))->Enabled);
    EXPECT_FALSE(Analyzer()->BlockRuleByName(QStringLiteral("User_Region end"))->Enabled);
    EXPECT_TRUE(UDM::rGlobFuncSepr->Enabled);
    EXPECT_EQ(UDM::rGlobFuncSepr->Pen.Color, 0x00808080);
    EXPECT_EQ(UDM::rGlobFuncSepr->Pen.Width, 2);
    EXPECT_EQ(UDM::rGlobFuncSepr->Pen.Style, editor::TPenStyle::DashDot);
    EXPECT_TRUE(UDM::rGlobIf->DrawStaple);
    EXPECT_TRUE(UDM::rGlobIf->UseCustomPen);
    EXPECT_FALSE(UDM::rGlobLoop->DrawStaple);
    EXPECT_FALSE(UDM::rGlobLoop->UseCustomPen);
    EXPECT_TRUE(UDM::rGlobCursor->DrawStaple);
    EXPECT_EQ(UDM::rGlobLoop->Pen.Width, 3);

    // Highlighting off switches every highlighted style, the separator and the staples off.
    Prefs().Set(Pref::CBWordsWithBackground, false);
    Prefs().Set(Pref::CBEditorSHEnabled, false);
    Prefs().Set(Pref::CBSHFunctionSeparatorStyle, 0);
    // The separator colour now equals the editor background set in the first round, so it follows
    // the same rule as the word backgrounds and becomes clNone.
    Prefs().Set(Pref::PanelColorUISHBkgFunctionSeparator, 0x00F0F0F0);
    Apply();
    // Default (0) and Identifier (3) are left out of the list, as are the formats from 8 on. The
    // index is streamed so that a failure names the format.
    for (int i : {1, 2, 4, 5, 6, 7}) EXPECT_FALSE(Format(i).Enabled) << i;
    // The stored keyword background is still 0x00445566; with word backgrounds switched off it no
    // longer reaches the format.
    EXPECT_EQ(Format(1).BgColor, vcl::clNone);
    EXPECT_FALSE(UDM::rGlobFuncSepr->Enabled);
    EXPECT_EQ(UDM::rGlobFuncSepr->Pen.Color, vcl::clNone);
    EXPECT_EQ(UDM::rGlobFuncSepr->Pen.Style, editor::TPenStyle::Solid);
    // CBUISHLC_IF is still true from the first round, so the staple is gone because of the main
    // highlighting switch alone.
    EXPECT_FALSE(UDM::rGlobIf->DrawStaple);
}

// Walks through the items of the keyword case choice and calls the loader directly, without the
// form's Apply.
TEST_F(PreferencesPages, KeywordCaseByItsItem)
{
    struct TCase { int Index; editor::TChangeCase Case; };
    // The index -1 is what a combo box reports with nothing selected; it must act like item 0 and
    // leave the case alone.
    const TCase cases[] = {{0, editor::TChangeCase::None}, {1, editor::TChangeCase::Upper},
                           {2, editor::TChangeCase::Lower}, {3, editor::TChangeCase::Toggle},
                           {4, editor::TChangeCase::Title}, {-1, editor::TChangeCase::None}};
    for (const TCase& c : cases) {
        Prefs().Set(Pref::CBEditorKeywordCase, c.Index);
        UPreferences::LoadSynAnalyzerPreferences();
        EXPECT_EQ(Format(1).ChangeCase, c.Case) << c.Index;
        EXPECT_EQ(Format(2).ChangeCase, c.Case) << c.Index;
        // Format 4 is String. Its case must stay as typed whatever the keywords do, since changing
        // the letters of a literal would change its value.
        EXPECT_EQ(Format(4).ChangeCase, editor::TChangeCase::None);
    }
}

// Choosing a colour previews it in the shared analyzer and in editors already open, before Apply.
// Closing without Apply has to take the preview back everywhere.
TEST_F(PreferencesPages, TheEditorFontColourReachesOpenEditorsAtOnceUntilClosedUnapplied)
{
    editor::TSyntaxMemo open;
    // This memo does not belong to the form; sharing the analyzer is what connects it to the
    // colour change.
    open.SetSyntAnalyzer(Analyzer());
    // Read before the form changes anything, because the end of the test compares the restored
    // colours with it.
    const vcl::TColor stored = Prefs().Get(Pref::PanelEditorFontColor);
    EXPECT_EQ(open.color(), vcl::ColorToQColor(stored));

    FrmPreferences->show();
    EXPECT_EQ(FrmPreferences->SynMemoDemo->SyntAnalyzer(), Analyzer());
    // The answer must be queued before the click, since the colour dialog asks for it while
    // ColorPanelClick is still running.
    Ui.AnswerColor(0x00008000);
    FrmPreferences->ColorPanelClick(QStringLiteral("PanelEditorFontColor"));
    // Default and Identifier both take the editor font colour, so plain text and names change
    // together.
    EXPECT_EQ(Format(0).FontColor, 0x00008000);
    EXPECT_EQ(Format(3).FontColor, 0x00008000);
    EXPECT_EQ(open.color(), vcl::ColorToQColor(0x00008000));
    EXPECT_EQ(FrmPreferences->SynMemoDemo->color(), vcl::ColorToQColor(0x00008000));

    // Apply was not clicked, so closing discards the new colour: the format and the open memo
    // return to the stored value.
    QTest::mouseClick(FrmPreferences->tbClose, Qt::LeftButton);
    EXPECT_EQ(Format(0).FontColor, stored);
    EXPECT_EQ(open.color(), vcl::ColorToQColor(stored));
}

// Checks the editor helpers that live in DM_Pref: the replacement list and the parameter hint both
// take their settings on Apply.
TEST_F(PreferencesPages, ApplyGivesTheEditorsTheAutoReplaceListAndTheHints)
{
    // Each line is one entry. The line break at the end must not add an empty third entry, so the
    // list expected below has exactly two items.
    Prefs().Set(Pref::MUIEditorAutoReplace, QStringLiteral("sf=select * from\nw=where\n"));
    Prefs().Set(Pref::CBUIEditorAutoReplaceEnabled, false);
    Prefs().Set(Pref::CBUIEditorAutoReplaceIgnoreCase, false);
    Prefs().Set(Pref::SEParametersCompletionDelay, 900);
    Prefs().Set(Pref::CBParametersCompletionShadow, true);
    Prefs().Set(Pref::PanelParametersCompletionColor, 0x00ABCDEF);
    vcl::TFont font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Size = 12;
    Prefs().SetFont(pfParamCompletion, font);
    Apply();
    EXPECT_EQ(DM_Pref->SyntAutoReplace1->Items, (QStringList{"sf=select * from", "w=where"}));
    EXPECT_FALSE(DM_Pref->SyntAutoReplace1->Enabled);
    EXPECT_FALSE(DM_Pref->SyntAutoReplace1->IgnoreCase);
    EXPECT_EQ(DM_Pref->ParamCompletion1->Delay, 900);
    EXPECT_TRUE(DM_Pref->ParamCompletion1->Shadow);
    EXPECT_EQ(DM_Pref->ParamCompletion1->Color, 0x00ABCDEF);
    EXPECT_EQ(DM_Pref->ParamCompletion1->Font, font);
}

// The highlighting panels are flat at rest and get an edge while the mouse is over them. Four
// names stand for the text, background, separator and staple colours.
TEST_F(PreferencesPages, EditorColourPanelsShowWhereTheMouseIs)
{
    FrmPreferences->show();
    const QStringList hovering = {"PanelColorUISHTextKeywords", "PanelColorUISHBkgNumbers",
                                  "PanelColorUISHBkgFunctionSeparator", "PanelColorUISHLC7"};
    for (const QString& name : hovering) {
        SCOPED_TRACE(name.toStdString());
        auto* p = qobject_cast<vcl::TColorPanel*>(FrmPreferences->Control(name));
        // The cast gives null both for a missing control and for one of another class, so the
        // assertion covers the name as well as the type.
        ASSERT_TRUE(p);
        // The event is built and sent by hand, so the result does not depend on where the real
        // mouse pointer is.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(p, &enter);
        EXPECT_EQ(p->BevelInner(), vcl::bvLowered);
        EXPECT_EQ(p->BevelOuter(), vcl::bvSpace);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(p, &leave);
        EXPECT_EQ(p->BevelInner(), vcl::bvNone);
        EXPECT_EQ(p->BevelOuter(), vcl::bvNone);
    }
    // Other colour panels keep their edge.
    auto* grid = qobject_cast<vcl::TColorPanel*>(FrmPreferences->Control(QStringLiteral("PanelGridColor1")));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(grid, &enter);
    // This panel rests with a lowered outer edge, not flat like the ones above, and the enter
    // event must not change that.
    EXPECT_EQ(grid->BevelInner(), vcl::bvNone);
    EXPECT_EQ(grid->BevelOuter(), vcl::bvLowered);
}

// Follows a new folder from typing through posting, applying and closing to reading it back. The
// two memos show the fields of the table's current record, so moving in the table changes their
// text.
TEST_F(PreferencesPages, AUserFoldersConditionAndOrderAreEditedAndSaved)
{
    FrmPreferences->show();
    QTest::mouseClick(FrmPreferences->ItemPanel(QStringLiteral("PanelWindowsObjects")), Qt::LeftButton);
    auto* where = FrmPreferences->findChild<QPlainTextEdit*>(QStringLiteral("MemoObjectsWhere"));
    auto* orderBy = FrmPreferences->findChild<QPlainTextEdit*>(QStringLiteral("MemoObjectsOrderBy"));
    auto* tabs = FrmPreferences->findChild<QTabWidget*>(QStringLiteral("PCObjectsWhereOrderBy"));
    ASSERT_TRUE(where && orderBy && tabs);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Where"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("OrderBy"));
    EXPECT_TRUE(FrmPreferences->PCPreferences->currentWidget()->isAncestorOf(where));

    QTest::mouseClick(FrmPreferences->findChild<QPushButton*>(QStringLiteral("tbObjectsAdd")), Qt::LeftButton);
    where->setFocus();
    QTest::keyClicks(where, QStringLiteral("object_name like 'X%'"));
    // The order memo is on the second tab and has to be brought forward before it can take the
    // focus and the keys.
    tabs->setCurrentIndex(1);
    orderBy->setFocus();
    QTest::keyClicks(orderBy, QStringLiteral("created desc"));
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 20));   // moving on posts the new folder
    // The folder with ID 20 has no condition, so an empty memo proves that the text belongs to the
    // new folder and was not simply left standing.
    EXPECT_EQ(where->toPlainText(), QString());
    // The added folder is found under the ID -1, here and again after the reload.
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), -1));
    EXPECT_EQ(where->toPlainText(), QStringLiteral("object_name like 'X%'"));
    EXPECT_EQ(orderBy->toPlainText(), QStringLiteral("created desc"));
    EXPECT_TRUE(DM_Pref->mt_objects_changes);

    // Applied, the folder comes back with its condition after a reload.
    Apply();
    QTest::mouseClick(FrmPreferences->tbClose, Qt::LeftButton);
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), -1));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Where"))->AsString(), QStringLiteral("object_name like 'X%'"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("OrderBy"))->AsString(), QStringLiteral("created desc"));
}

// The button and the library box are hidden on the page, so the handler is called directly instead
// of through a click.
TEST_F(PreferencesPages, TheHiddenClientLibraryButtonChoosesTheLibraryFile)
{
    FrmPreferences->show();
    auto* button = FrmPreferences->findChild<QPushButton*>(QStringLiteral("btnOCIPath"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(FrmPreferences->CBOCILibrary->isVisible());

    // The dialog starts in the folder of the current entry: from this path it takes
    // /opt/client/lib, checked below as InitialDir.
    FrmPreferences->CBOCILibrary->setCurrentText(QStringLiteral("/opt/client/lib/libclntsh.so"));
    Ui.AnswerFile(QStringLiteral("/opt/other/libclntsh.so.19.1"));
    FrmPreferences->btnOCIPathClick();
    EXPECT_EQ(FrmPreferences->CBOCILibrary->currentText(), QStringLiteral("/opt/other/libclntsh.so.19.1"));
    EXPECT_EQ(DM_Dlg->OpenDialog1->InitialDir, QStringLiteral("/opt/client/lib"));
    EXPECT_EQ(DM_Dlg->OpenDialog1->DefaultExt, QStringLiteral("*.dll"));
    EXPECT_EQ(Ui.Last().Kind, QStringLiteral("file"));
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("OCI.dll"));

    // A cancelled dialog must leave the path chosen before in place and not empty the box.
    Ui.CancelFile();
    FrmPreferences->btnOCIPathClick();
    EXPECT_EQ(FrmPreferences->CBOCILibrary->currentText(), QStringLiteral("/opt/other/libclntsh.so.19.1"));
}

// Writes a choice of two statistics to the file the selection form uses, then opens the
// preferences straight on the statistics page and reads the grid.
TEST_F(PreferencesPages, TheStatisticsPageListsTheSavedChoice)
{
    db::TMemTableEh saved;
    saved.FieldDefs().Add("ID", db::ftInteger);
    saved.FieldDefs().Add("Name", db::ftString, 500);
    saved.CreateDataSet();
    saved.AppendRecord({11, QStringLiteral("CPU used by this session")});
    saved.AppendRecord({589, QStringLiteral("bytes received via SQL*Net from client")});
    // The folder may not exist yet in a fresh settings directory, and saving a file does not
    // create its parent folders by itself.
    QDir().mkpath(QFileInfo(TFrmSelectParamsForStatistics::GetStatisticsParamsFile()).absolutePath());
    TMemTableEhHelper::SaveToXMLFile(&saved, TFrmSelectParamsForStatistics::GetStatisticsParamsFile());
    // Created after the file is written, so the saved choice is already there whenever the form
    // loads it.
    FrmSelectParamsForStatistics = new TFrmSelectParamsForStatistics();

    // Starts at -1 so that the check for 2 at the end also fails if the dialog callback never
    // runs.
    int rows = -1;
    // Registered before the form is opened, because the checks run while it is showing. The
    // callback ends by clicking Close, which lets ShowStartWithPanel return.
    Ui.OnDialog([&](QDialog*) {
        grid::TDBGridEh* g = FrmPreferences->DBGridStatistics;
        EXPECT_EQ(FrmPreferences->PCPreferences->currentWidget()->objectName(), QStringLiteral("TSOracleStatistics"));
        EXPECT_EQ(g->DataSource(), FrmSelectParamsForStatistics->DS_StatisticsParamsSaved);
        rows = g->model()->rowCount();
        ASSERT_EQ(g->Columns().Count(), 1);
        EXPECT_EQ(g->Columns()[0]->FieldName(), QStringLiteral("Name"));
        // A column's place in the grid need not be its place in the model, so the model column is
        // looked up before the cell is read. Row 1 is the second record, ID 589.
        const int name = g->ModelColumnOf(g->Columns()[0]);
        EXPECT_EQ(g->model()->index(1, name).data().toString(), QStringLiteral("bytes received via SQL*Net from client"));
        QTest::mouseClick(FrmPreferences->tbClose, Qt::LeftButton);
    });
    FrmPreferences->ShowStartWithPanel(FrmPreferences->PanelOracleStatistics);
    EXPECT_EQ(rows, 2);
    delete FrmSelectParamsForStatistics;
}

TEST_F(PreferencesPages, TheDemoTreeShowsDemoItems)
{
    FrmPreferences->show();
    QTreeWidget* tree = FrmPreferences->TreeViewDemo;
    // These assertions guard the item pointers read below, which would be null in an empty tree.
    ASSERT_GT(tree->topLevelItemCount(), 0);
    ASSERT_GT(tree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Demo item"));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Demo item"));
    auto* profiles = FrmPreferences->findChild<QWidget*>(QStringLiteral("PanelProfiles"));
    ASSERT_TRUE(profiles);
    EXPECT_FALSE(profiles->isVisible());
}

// Saves a set of looks, rebuilds the form and loads them again. The values are checked first
// through the loaders on separate widgets, then in the form's own controls, and finally in the
// files written by Apply.
TEST_F(PreferencesPages, LoadedLooksReachCallersBeforeTheFirstShowAndTheControlsAfterIt)
{
    // What one start saves, the next start loads.
    vcl::TFont gridFont = Prefs().Font(pfDBGridDemo);
    gridFont.Size = 15;
    gridFont.Italic = true;
    vcl::TFont titleFont = Prefs().Font(pfDBGridDemoTitle);
    titleFont.Bold = true;
    vcl::TFont editorFont = Prefs().Font(pfSynMemoDemo);
    editorFont.Size = 17;
    vcl::TFont treeFont = Prefs().Font(pfTreeViewDemo);
    treeFont.Underline = true;
    Prefs().SetFont(pfDBGridDemo, gridFont);
    Prefs().SetFont(pfDBGridDemoTitle, titleFont);
    Prefs().SetFont(pfSynMemoDemo, editorFont);
    Prefs().SetFont(pfTreeViewDemo, treeFont);
    Prefs().Set(Pref::PanelGridBackgroundColor, 0x00336699);
    Prefs().Set(Pref::PanelBrowserBackgroundColor, 0x00EEDDCC);
    Prefs().Set(Pref::PanelEditorBackgroundColor, 0x00DDEEFF);
    Prefs().Set(Pref::PanelEditorFontColor, 0x00008080);
    Prefs().Set(Pref::RBGrid3DStyle, true);
    Prefs().Set(Pref::SynMemoAddToLog, QStringLiteral("log(<cursor>);"));
    Prefs().Set(Pref::CBOCILibrary, QStringLiteral("/opt/client/lib/libclntsh.so"));
    UFrmPreferences::SavePreferences(IniPath());
    // The old form goes away completely, so its controls cannot pass anything on to the new one.
    // The global must point to the new form before the preferences are loaded.
    delete FrmPreferences;
    FrmPreferences = new TFrmPreferences();
    UFrmPreferences::LoadPreferences(IniPath(), true);
    editorFont.Color = 0x00008080;   // the editor font colour panel's, applied last

    // Before the first show: what callers and the appliers read.
    const QColor gridBack = vcl::ColorToQColor(0x00336699);
    const QColor treeBack = vcl::ColorToQColor(0x00EEDDCC);
    const QColor paper = vcl::ColorToQColor(0x00DDEEFF);
    const QColor ink = vcl::ColorToQColor(0x00008080);
    EXPECT_EQ(Prefs().Get(Pref::SynMemoAddToLog), QStringLiteral("log(<cursor>);"));
    EXPECT_EQ(Prefs().Get(Pref::CBOCILibrary), QStringLiteral("/opt/client/lib/libclntsh.so"));
    grid::TDBGridEh g;
    // Grid, memo and tree are plain objects outside the form. They must get the loaded looks
    // although the form has not been shown yet.
    UPreferences::LoadGridPreferences(&g);
    EXPECT_EQ(g.font(), vcl::FontToQFont(gridFont));
    EXPECT_TRUE(g.TitleFont().bold());
    EXPECT_EQ(g.Color(), gridBack);
    EXPECT_TRUE(g.Ctl3D());
    // The 3D option has two effects on a grid, the Ctl3D property and this flag for the fixed
    // cells, and both are expected.
    EXPECT_TRUE(g.OptionsEh() & grid::dghFixed3D);
    editor::TSyntaxMemo m;
    UPreferences::LoadSynMemoPreferences(&m);
    EXPECT_EQ(m.Font(), vcl::FontToQFont(editorFont));
    EXPECT_EQ(m.paper(), paper);
    EXPECT_EQ(m.color(), ink);
    QTreeView t;
    UPreferences::LoadTreeViewPreferences(&t);
    EXPECT_TRUE(t.font().underline());
    EXPECT_EQ(t.palette().color(QPalette::Base), treeBack);

    // After it: the controls show the same.
    FrmPreferences->show();
    auto* log = Find<editor::TSyntaxMemo>("SynMemoAddToLog");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Text(), QStringLiteral("log(<cursor>);"));
    EXPECT_TRUE(FrmPreferences->CBOCILibrary->isEditable());
    EXPECT_EQ(FrmPreferences->CBOCILibrary->currentText(), QStringLiteral("/opt/client/lib/libclntsh.so"));
    auto* demoGrid = Find<grid::TDBGridEh>("DBGridDemo");
    ASSERT_TRUE(demoGrid);
    // Compared with the separate grid from before the show, so the two routes to the same settings
    // cannot drift apart unnoticed. The memo and tree below are compared likewise.
    EXPECT_EQ(demoGrid->font(), g.font());
    EXPECT_EQ(demoGrid->TitleFont(), g.TitleFont());
    EXPECT_EQ(demoGrid->palette().color(QPalette::Base), gridBack);
    EXPECT_TRUE(demoGrid->Ctl3D());
    EXPECT_TRUE(demoGrid->OptionsEh() & grid::dghFixed3D);
    auto* demoMemo = Find<editor::TSyntaxMemo>("SynMemoDemo");
    ASSERT_TRUE(demoMemo);
    EXPECT_EQ(demoMemo->Font(), m.Font());
    EXPECT_EQ(demoMemo->paper(), paper);
    EXPECT_EQ(demoMemo->color(), ink);
    auto* demoTree = Find<QTreeWidget>("TreeViewDemo");
    ASSERT_TRUE(demoTree);
    EXPECT_EQ(demoTree->font(), t.font());
    EXPECT_EQ(demoTree->palette().color(QPalette::Base), treeBack);

    // Apply writes what was loaded and what the user changed in the controls.
    log->SetText(QStringLiteral("changed(<cursor>);"));
    FrmPreferences->CBOCILibrary->setCurrentText(QStringLiteral("/opt/other/libclntsh.so"));
    Click("tbApply");
    // The log template goes to a file of its own in the settings folder, while the other values
    // checked here are in the ini file.
    EXPECT_EQ(rtl::LoadTextFile(UFunc::GetProgramSettingsDir() + UFrmPreferences::const_DefAddToLog),
              QStringLiteral("changed(<cursor>);"));
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Connection"), QStringLiteral("CBOCILibrary")), QStringLiteral("/opt/other/libclntsh.so"));
    EXPECT_EQ(IniValue(QStringLiteral("UI Fonts"), QStringLiteral("RBGrid3DStyle")), QStringLiteral("1"));
    // Nothing touched the grid font after loading, so size 15 shows that Apply writes loaded
    // values back and does not reset them to defaults.
    EXPECT_EQ(IniValue(QStringLiteral("DBGridDemoFont"), QStringLiteral("FontSize")), QStringLiteral("15"));
}

// The pages show their tables as a person reads them: commands with their keys
// as text, folders with their icons, fonts by name beside the buttons choosing them.
TEST_F(PreferencesPages, TablesShowTextsAndIconsNotNumbers)
{
    Open("PanelUIHotKeys");
    grid::TDBGridEh* keys = FrmPreferences->DBGrid_HotKeys;
    ASSERT_EQ(keys->Columns().Count(), 2);
    EXPECT_EQ(keys->Columns()[0]->Title().Caption(), "Items");
    EXPECT_EQ(keys->Columns()[1]->Title().Caption(), "Keys");
    ASSERT_TRUE(DM_Pref->MT_HotKeys->Locate("ID", 29));
    // RecNo counts from 1 and model rows from 0, so the record located at RecNo 5, for example, is
    // row 4.
    const int row = DM_Pref->MT_HotKeys->RecNo() - 1;
    // Takes the position as seen on screen and asks the header for the model column behind it, so
    // the checks follow what the user reads from left to right.
    auto shown = [keys, row](int visual) {
        return keys->model()->index(row, keys->horizontalHeader()->logicalIndex(visual)).data().toString();
    };
    EXPECT_EQ(shown(0), "File / Open");
    EXPECT_EQ(shown(1), "Ctrl+O");
    // The model has more columns than the two meant for the user; from the third visible position
    // on they must be hidden.
    for (int c = 2; c < keys->model()->columnCount(); ++c)
        EXPECT_TRUE(keys->isColumnHidden(keys->horizontalHeader()->logicalIndex(c))) << c;

    Open("PanelWindowsObjects");
    grid::TDBGridEh* folders = FrmPreferences->DBGridObject;
    ASSERT_GE(folders->Columns().Count(), 2);
    EXPECT_EQ(folders->Columns()[0]->Title().Caption(), "Img");
    // Compares addresses: the grid must use the shared object icon list itself, not a copy of it.
    EXPECT_EQ(folders->Columns()[0]->ImageList(), &DM->ImageList16_Object);
    EXPECT_EQ(folders->Columns()[1]->Title().Caption(), "Objects");
    QComboBox* icons = FrmPreferences->CBObjectsIcons;
    EXPECT_TRUE(icons->isVisible());
    ASSERT_EQ(icons->count(), 23);
    for (int i = 0; i < icons->count(); ++i)
        EXPECT_FALSE(icons->itemIcon(i).pixmap(16, 16).isNull()) << icons->itemText(i).toStdString();

    // Starts from the current font and replaces just name and size, the two parts that the label
    // spells out as "DejaVu Sans Mono, 11 pt".
    vcl::TFont f = FrmPreferences->Font(pfSynMemoDemo);
    f.Name = "DejaVu Sans Mono";
    f.Size = 11;
    FrmPreferences->SetFont(pfSynMemoDemo, f);
    EXPECT_EQ(Find<QLabel>("LabelEditorFont")->text(), "Editor font: DejaVu Sans Mono, 11 pt");
    EXPECT_FALSE(FrmPreferences->SynMemoDemo->Text().isEmpty());
}
