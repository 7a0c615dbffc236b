// The preferences dialog as the user works it: its pages, Apply / Save / Close,
// the appliers' effect on open grids and editors, the display formats, and the
// page handlers (hot-key capture, folder table, session-mode guard, choosers).

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_DataHelpers.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Menus.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmMain.h"
#include "core/UPreferencesKeys.h"
#include "shell/UFrmPreferences.h"
#include "support/ScriptedUI.h"
#include "PreferencesFixture.h"
#include "support/PreferenceValues.h"

namespace {

// A document window whose preferences put the dialog's look on its grid and editor.
class TLookWindow : public TFrmMDIChild {
public:
    // The window passes itself to all three controls and keeps plain pointers to them, so a test
    // can read the look straight from each control.
    TLookWindow()
        : Grid(new grid::TDBGridEh(this)), VertGrid(new grid::TDBVertGridEh(this)), Memo(new editor::TSyntaxMemo(this))
    {
    }
    // Puts the stored preferences onto the three controls with the same UPreferences loaders that
    // the other tests here call directly. Since it overrides the TFrmMDIChild method, Apply can
    // reach it without knowing this class.
    void LoadPreferences() override
    {
        // The count shows how often the window was told to reload, so a test can tell one Apply
        // from none or from a repeated reload.
        ++Loads;
        UPreferences::LoadGridPreferences(Grid);
        UPreferences::LoadVertGridPreferences(VertGrid);
        UPreferences::LoadSynMemoPreferences(Memo);
    }
    grid::TDBGridEh* Grid;
    grid::TDBVertGridEh* VertGrid;
    editor::TSyntaxMemo* Memo;
    int Loads = 0;
};

// Adds nothing to the shared fixture. It gives the tests their suite name and is the base to which
// PreferencesConnected adds a server.
class PreferencesDialog : public preftest::TPreferencesFixture {};

} // namespace

TEST_F(PreferencesDialog, EveryItemOpensItsPageAndNamesItInTheCaption)
{
    // A plain show, with no panel asked for beforehand, so the page that comes up is the dialog's
    // own choice.
    FrmPreferences->show();
    // The first show opens the connection page.
    EXPECT_EQ(FrmPreferences->PCPreferences->currentWidget()->objectName(), QStringLiteral("TSOracleConnection"));
    // The captions hold two spaces after the second hyphen. The comparison is exact, so keep both
    // when adding or changing a case.
    EXPECT_EQ(FrmPreferences->windowTitle(), QStringLiteral("Preferences - Oracle -  Connection"));

    // One case names the item to click, the page it must open, the full caption, and one control
    // that must lie on that page.
    struct TCase { const char* Panel; const char* Page; const char* Caption; const char* Control; };
    const TCase cases[] = {
        {"PanelOracleOptions", "TSOracleOptions", "Preferences - Oracle -  Options", "CBPingSessionEvery"},
        {"PanelOracleCompiler", "TSOracleCompiler", "Preferences - Oracle -  Compiler", "SEPLSQLOptimizeLevel"},
        {"PanelOracleOutput", "TSOracleOutput", "Preferences - Oracle -  Output", "SynMemoAddToLog"},
        {"PanelUINLSOptions", "TSUINLSOptions", "Preferences - User Interface -  NLS Options", "ENLSDate"},
        {"PanelUIEditor", "TSUIEditor", "Preferences - User Interface -  Editor", "MUIEditorAutoReplace"},
        {"PanelUIFonts", "TSUIFonts", "Preferences - User Interface -  Fonts & Styles", "DBGridDemo"},
        {"PanelUIHotKeys", "TSUIHotKeys", "Preferences - User Interface -  Hotkeys", "DBGrid_HotKeys"},
        {"PanelWindowsObjects", "TSWindowObjects", "Preferences - Windows -  Objects", "DBGridObject"},
        {"PanelFilesExtensionsAndPaths", "TSFilesExtensionsAndPaths", "Preferences - Files -  Extensions & Paths",
         "DBGridFilesExtensionsAndPaths"},
        {"PanelOtherUpdates", "TSOtherUpdates", "Preferences - Other -  Updates", "btnCheckOnlineUpdates"},
        {"PanelOtherPortable", "TSOtherPortable", "Preferences - Other -  Portable", "CBPortableMode"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Panel);
        // A simulated mouse click on the item itself, so the path from the click to the page
        // change is tested as well as the page.
        QTest::mouseClick(FrmPreferences->ItemPanel(QString::fromLatin1(c.Panel)), Qt::LeftButton);
        QWidget* page = FrmPreferences->PCPreferences->currentWidget();
        EXPECT_EQ(page->objectName(), QString::fromLatin1(c.Page));
        EXPECT_EQ(FrmPreferences->windowTitle(), QString::fromLatin1(c.Caption));
        QWidget* control = FrmPreferences->findChild<QWidget*>(QString::fromLatin1(c.Control));
        // An ASSERT, because the next two lines use the pointer and a misspelt control name would
        // otherwise crash the test.
        ASSERT_TRUE(control);
        // Both checks are needed: the first proves the control belongs to the page just opened,
        // the second that it and its parents are really shown.
        EXPECT_TRUE(page->isAncestorOf(control));
        EXPECT_TRUE(control->isVisible());
    }
    // The toolbar-button lists are not there yet: the page shows the comment options only.
    QTest::mouseClick(FrmPreferences->PanelUIToolbar, Qt::LeftButton);
    EXPECT_TRUE(FrmPreferences->PCPreferences->currentWidget()->isAncestorOf(Find<QRadioButton>("RBEveryLineComm")));
}

TEST_F(PreferencesDialog, OpeningOnAPanelShowsThatPageAlsoOnTheFirstShow)
{
    QString caption;
    QString page;
    // Registered before the dialog opens, because the checks after ShowStartWithPanel read what
    // this handler recorded. It notes the caption and page while the dialog is up, then closes it.
    Ui.OnDialog([&](QDialog* d) {
        caption = d->windowTitle();
        page = FrmPreferences->PCPreferences->currentWidget()->objectName();
        d->close();
    });
    FrmPreferences->ShowStartWithPanel(FrmPreferences->PanelWindowsTestWindow);
    EXPECT_EQ(caption, QStringLiteral("Preferences - Windows -  Test Window"));
    EXPECT_EQ(page, QStringLiteral("TSWindowsTestWindow"));
    // The request for a start page is used up by this one show; the flag must be down again when
    // the call returns.
    EXPECT_FALSE(FrmPreferences->bStartWithSetPanel);
}

TEST_F(PreferencesDialog, ApplyWritesTheFileAndCarriesTheLookOntoOpenWindows)
{
    // The MDI area takes the window over, so the test doesn't delete it. It has to be open before
    // Apply is clicked, because the later checks read the look from its controls.
    auto* window = new TLookWindow();
    FrmMain->MdiArea()->addSubWindow(window)->show();

    Open("PanelUIEditor");
    // These calls change the dialog's controls. Nothing is expected in the file or on the open
    // window until Apply is clicked below.
    FrmPreferences->SetValue(QStringLiteral("SEEditorTabsChars"), 7);
    FrmPreferences->SetValue(QStringLiteral("CBEditorTabMode"), 3);
    FrmPreferences->SetChecked(QStringLiteral("CBEditorWrapLines"), true);
    Open("PanelUIFonts");
    Find<QRadioButton>("RBGridFlatStyle")->click();
    // Answers for the choosers are queued first and used up when the chooser opens, so this line
    // has to come before the click on the colour panel.
    Ui.AnswerColor(0x00336699);
    FrmPreferences->ColorPanelClick(QStringLiteral("PanelGridBackgroundColor"));
    // Starts from the current title font and changes two properties, so the name and the other
    // attributes stay as they were.
    vcl::TFont title = FrmPreferences->Font(pfDBGridDemoTitle);
    title.Bold = true;
    title.Size = 14;
    Ui.AnswerFont(title);
    Click("btnSelectTitleGridFont");
    Click("tbApply");

    EXPECT_EQ(IniValue(QStringLiteral("User Interface Editor"), QStringLiteral("SEEditorTabsChars")), QStringLiteral("7"));
    // A ticked check box or radio button is stored as "1", and a number as its decimal text.
    EXPECT_EQ(IniValue(QStringLiteral("User Interface Editor"), QStringLiteral("CBEditorWrapLines")), QStringLiteral("1"));
    EXPECT_EQ(IniValue(QStringLiteral("UI Fonts"), QStringLiteral("RBGridFlatStyle")), QStringLiteral("1"));
    // Colours are stored as plain decimal numbers, not in hexadecimal: 0x00336699 is written as
    // 3368601.
    EXPECT_EQ(IniValue(QStringLiteral("UI Fonts"), QStringLiteral("PanelGridBackgroundColor")),
              QString::number(0x00336699));

    // Exactly one: opening the window did not count as a reload, and one Apply reloads it once
    // although several pages were changed.
    EXPECT_EQ(window->Loads, 1);
    EXPECT_EQ(window->Memo->tabWidth(), 7);
    // Tab mode 3, chosen above, makes the Tab key move the focus instead of typing a tab, and
    // ticking the wrap box gives wrapping at words.
    EXPECT_TRUE(window->Memo->TabMovesFocus());
    EXPECT_EQ(window->Memo->wrapMode(), QsciScintilla::WrapWord);
    EXPECT_TRUE(window->Grid->Flat());
    EXPECT_TRUE(window->Grid->OptionsEh() & grid::dghFixed3D);
    // No step in this test asks for this option, so it comes with the grid look rather than from a
    // value set above.
    EXPECT_TRUE(window->Grid->OptionsEh() & grid::dghDblClickOptimizeColWidth);
    EXPECT_EQ(window->Grid->Color(), vcl::ColorToQColor(0x00336699));
    EXPECT_TRUE(window->Grid->TitleFont().bold());
    // The record view: the grid font, its labels in the title font, the same colour.
    EXPECT_EQ(window->VertGrid->font(), window->Grid->font());
    EXPECT_TRUE(window->VertGrid->LabelColFont().bold());
    EXPECT_EQ(window->VertGrid->Color(), vcl::ColorToQColor(0x00336699));
    // Trees take the browser font and background.
    Ui.AnswerColor(0x00EEDDCC);
    FrmPreferences->ColorPanelClick(QStringLiteral("PanelBrowserBackgroundColor"));
    vcl::TFont browser = FrmPreferences->Font(pfTreeViewDemo);
    browser.Italic = true;
    Ui.AnswerFont(browser);
    Click("btnSelectBrowserFont");
    Click("tbApply");
    QTreeView tree;
    // The tree was created after Apply and belongs to no window, so it is given its look by
    // calling the loader directly. This shows that the loader takes the values just applied.
    UPreferences::LoadTreeViewPreferences(&tree);
    EXPECT_TRUE(tree.font().italic());
    EXPECT_EQ(tree.palette().color(QPalette::Base), vcl::ColorToQColor(0x00EEDDCC));
    // Applying does not close the dialog.
    EXPECT_TRUE(FrmPreferences->isVisible());
}

TEST_F(PreferencesDialog, GridStylesGiveTheirLook)
{
    // The one-record grid is flat for both the "Flat" and the "3D" style.
    struct TCase { const char* Radio; bool Flat; bool Ctl3D; bool Fixed3D; bool VertFlat; };
    // Flat and 3D differ in which of Flat and Ctl3D is set, but both give 3D fixed cells. Solid
    // has neither, and is also the one style whose record view isn't flat.
    for (const TCase& c : {TCase{"RBGridFlatStyle", true, false, true, true},
                           TCase{"RBGridSolidStyle", false, false, false, false},
                           TCase{"RBGrid3DStyle", false, true, true, true}}) {
        SCOPED_TRACE(c.Radio);
        // FindControl gives a pointer into the key table, and subtracting the start of the table
        // turns it into the index SetIntAt takes. This works only for a name that is in the table,
        // so a new case must use an existing control name.
        Prefs().SetIntAt(int(UPreferencesKeys::FindControl(QString::fromLatin1(c.Radio)) - UPreferencesKeys::Keys()), 1);
        grid::TDBGridEh g;
        UPreferences::LoadGridPreferences(&g);
        EXPECT_EQ(g.Flat(), c.Flat);
        EXPECT_EQ(g.Ctl3D(), c.Ctl3D);
        // The cast reduces the masked option to true or false. Without it the comparison would be
        // with the option's own bit value.
        EXPECT_EQ(bool(g.OptionsEh() & grid::dghFixed3D), c.Fixed3D);
        grid::TDBVertGridEh v;
        UPreferences::LoadVertGridPreferences(&v);
        EXPECT_EQ(v.Flat(), c.VertFlat);
        EXPECT_EQ(v.Ctl3D(), c.Ctl3D);
        // On the record view, flat also means that the frame is gone, so the frame style must
        // agree with the Flat column in both directions.
        EXPECT_EQ(v.frameStyle() == QFrame::NoFrame, c.VertFlat);
    }
}

TEST_F(PreferencesDialog, SaveAppliesAndClosesCloseDropsWhatWasNotApplied)
{
    Open("PanelOracleOptions");
    auto* ping = Find<QCheckBox>("CBPingSessionEvery");
    // The starting state is read rather than assumed, so the test holds whether the box is ticked
    // by default or not. Everything below is expressed as stored or its opposite.
    const bool stored = ping->isChecked();
    ping->click();
    Click("tbClose");
    EXPECT_FALSE(FrmPreferences->isVisible());
    // Close puts the control back as well as leaving the file alone, otherwise the dropped change
    // would show up the next time the dialog opens.
    EXPECT_EQ(ping->isChecked(), stored);
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Options"), QStringLiteral("CBPingSessionEvery")), QStringLiteral("<none>"));

    Open("PanelOracleOptions");
    ping->click();
    Click("tbSave");
    EXPECT_FALSE(FrmPreferences->isVisible());
    EXPECT_EQ(ping->isChecked(), !stored);
    // The negated bool becomes an int for QString::number, so the expected text is "1" or "0", the
    // form in which a check box is stored.
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Options"), QStringLiteral("CBPingSessionEvery")), QString::number(!stored));
}

TEST_F(PreferencesDialog, CommandLineChoicesStayAfterTheReload)
{
    // CmdLineParams is shared by the whole program, so the test works on it and puts this copy
    // back at the end. Otherwise later tests would run with session mode 1.
    const TCmdLineParams saved = CmdLineParams;
    CmdLineParams.SessionMode = 1;
    // Lays the command line's choice over the loaded preferences. It runs before the dialog is
    // shown, and neither the show nor the Close below may bring back the stored choice.
    CmdLineParams.ApplyPreferenceOverlay();
    FrmPreferences->show();
    EXPECT_TRUE(FrmPreferences->RBSingleSession->isChecked());
    Click("tbClose");
    EXPECT_TRUE(FrmPreferences->RBSingleSession->isChecked());
    // The checks above are EXPECTs, which don't end the test when they fail, so a failed check
    // still lets this line restore the shared value.
    CmdLineParams = saved;
}

TEST_F(PreferencesDialog, AKeyNoCodeReadsIsShownLoadedAndSaved)
{
    Open("PanelOracleCompiler");
    auto* codeType = Find<QComboBox>("CBPLSQLCodeType");
    EXPECT_TRUE(codeType->isVisible());
    codeType->setCurrentIndex(1);
    Click("tbApply");
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Compiler"), QStringLiteral("CBPLSQLCodeType")), QStringLiteral("1"));
    // Changed but not applied, so Close must return the box to index 1, the value Apply stored,
    // and not to the one it had when the page opened.
    codeType->setCurrentIndex(0);
    Click("tbClose");
    EXPECT_EQ(codeType->currentIndex(), 1);
}

TEST_F(PreferencesDialog, OracleMasksBecomeDisplayFormats)
{
    // Each case pairs two Oracle masks with the formats they become. In dates MONTH turns into
    // mmmm and MON into mmm, while the rest keeps its letter case. In times HH24 loses its 24,
    // minutes become N and the result is in upper case: "hh24:MI:SS" gives "HH:NN:SS", and a
    // single m gives a single N.
    struct TCase { const char* Date; const char* Time; const char* DateFormat; const char* TimeFormat; };
    const TCase cases[] = {
        {"DD MONTH YYYY", "HH24:mi:ss", "DD mmmm YYYY", "HH:NN:SS"},
        {"DD-MON-YY", "hh24:MI:SS", "DD-mmm-YY", "HH:NN:SS"},
        {"dd-mon-yyyy", "HH:MI:SS AM", "dd-mmm-yyyy", "HH:NN:SS AM"},
        {"dd.mm.yyyy", "hh:m:ss", "dd.mm.yyyy", "HH:N:SS"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Date);
        Prefs().Set(Pref::NLSDateUserValue, QString::fromLatin1(c.Date));
        Prefs().Set(Pref::NLSTimeUserValue, QString::fromLatin1(c.Time));
        // Setting the two masks only stores them. This call derives the display formats from them,
        // so it must come after both and before the checks.
        UPreferences::UpdateNLSParams();
        EXPECT_EQ(Prefs().GlobalDateDisplayFormat, QString::fromLatin1(c.DateFormat));
        EXPECT_EQ(Prefs().GlobalTimeDisplayFormat, QString::fromLatin1(c.TimeFormat));
        // The combined format is the date format, one space and the time format.
        EXPECT_EQ(Prefs().GlobalDateTimeDisplayFormat,
                  QString::fromLatin1(c.DateFormat) + u' ' + QString::fromLatin1(c.TimeFormat));
        // The conversion reaches the shared format settings too, which DateToStr and DateTimeToStr
        // depend on further down.
        EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, QString::fromLatin1(c.DateFormat));
        EXPECT_EQ(rtl::FormatSettings().LongTimeFormat, QString::fromLatin1(c.TimeFormat));
    }
    // Hours and minutes show right whatever the case of the mask.
    Prefs().Set(Pref::NLSDateUserValue, QStringLiteral("dd.mm.yyyy"));
    Prefs().Set(Pref::NLSTimeUserValue, QStringLiteral("hh24:MI:SS"));
    UPreferences::UpdateNLSParams();
    // The values are picked to expose mix-ups: hour 14 would show a 12-hour clock, minute 7
    // differs from month 3, and the single digits show that zeros are padded.
    EXPECT_EQ(rtl::DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), QStringLiteral("05.03.2024 14:07:09"));

    // Empty masks fall back to the system's formats instead of blank dates.
    Prefs().Set(Pref::NLSDateUserValue, QString());
    Prefs().Set(Pref::NLSTimeUserValue, QString());
    UPreferences::UpdateNLSParams();
    EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, Prefs().OriginalShortDateFormat);
    EXPECT_EQ(rtl::FormatSettings().LongTimeFormat, Prefs().OriginalLongTimeFormat);
    EXPECT_FALSE(rtl::DateToStr(QDate(2024, 3, 5)).isEmpty());
}

TEST_F(PreferencesDialog, StatementTerminatorsFollowTheSeparatorChoice)
{
    // The two keys get different choices, so reading the wrong one would show. Choice 1 ends a
    // statement with a slash on a line of its own, choice 0 with a semicolon.
    Prefs().Set(Pref::CBSeparatorCharacterForDMLStatements, 1);
    Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, 0);
    EXPECT_EQ(UPreferences::EndDMLChar(), QStringLiteral("\r\n/"));
    EXPECT_EQ(UPreferences::EndDDLChar(), QStringLiteral(";"));
}

TEST_F(PreferencesDialog, TheTableGridsMadeAtTheFirstShowShowWhatWasLoadedBefore)
{
    // The user's key, read by a load before the dialog was ever shown.
    db::TMemTableEh* keys = DM_Pref->MT_HotKeys;
    ASSERT_TRUE(keys->Locate(QStringLiteral("ID"), 14));
    keys->Edit();
    // The shortcut is one number, the Ctrl bit 0x4000 combined with the key code: 'E' is 0x45, so
    // the field gets 0x4045. VisibleKeys holds the same shortcut as text, and the two have to be
    // set together.
    keys->FieldByName(QStringLiteral("Keys"))->SetAsInteger(0x4000 | 'E');
    keys->FieldByName(QStringLiteral("VisibleKeys"))->SetAsString(QStringLiteral("Ctrl+E"));
    // The edit is posted before the table is written out, so the saved file contains the finished
    // row.
    keys->Post();
    TMemTableEhHelper::SaveToXMLFile(keys, UFrmPreferences::GetHotKeysFileName());
    // With the table emptied, a "Ctrl+E" found later can only have come through the file and the
    // load on the next line.
    keys->EmptyTable();
    UFrmPreferences::LoadPreferences(IniPath(), false);
    // Guards the point of the test: the load must happen while the dialog is still hidden, before
    // the first show creates the grids.
    ASSERT_FALSE(FrmPreferences->isVisible());

    struct TCase { const char* Panel; const char* Grid; db::TMemTableEh* Table; };
    const TCase cases[] = {
        {"PanelUIHotKeys", "DBGrid_HotKeys", DM_Pref->MT_HotKeys},
        {"PanelWindowsObjects", "DBGridObject", DM_Pref->MT_Objects},
        {"PanelFilesExtensionsAndPaths", "DBGridFilesExtensionsAndPaths", DM_Pref->MT_FilesExtAndPaths},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Grid);
        Open(c.Panel);
        auto* g = Find<grid::TDBGridEh>(c.Grid);
        ASSERT_TRUE(g && g->isVisible());
        EXPECT_EQ(g->DataSource()->DataSet(), c.Table);
        // Without this check the next one would also pass for an empty table and an empty grid, 0
        // rows against 0.
        EXPECT_GT(c.Table->RecordCount(), 0);
        EXPECT_EQ(g->model()->rowCount(), c.Table->RecordCount());
    }
    // Gathers the text of every cell, so the check depends neither on the column order nor on
    // where row 14 ends up.
    QStringList shown;
    grid::TDBGridEh* g = FrmPreferences->DBGrid_HotKeys;
    for (int row = 0; row < g->model()->rowCount(); ++row)
        for (int col = 0; col < g->model()->columnCount(); ++col)
            shown << g->model()->index(row, col).data().toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Ctrl+E")));
}

TEST_F(PreferencesDialog, HotKeysAreCapturedFromTheKeyboard)
{
    Open("PanelUIHotKeys");
    grid::TDBGridEh* g = FrmPreferences->DBGrid_HotKeys;
    g->setFocus();
    db::TMemTableEh* t = DM_Pref->MT_HotKeys;
    t->First();
    // Both helpers read the current row at the time they are called, so they follow the table's
    // cursor and see each captured key.
    auto keys = [&] { return t->FieldByName(QStringLiteral("Keys"))->AsInteger(); };
    auto text = [&] { return t->FieldByName(QStringLiteral("VisibleKeys"))->AsString(); };

    // Only the release is sent, without a press, because the grid takes the shortcut when the key
    // is let go.
    QTest::keyRelease(g, Qt::Key_F8, Qt::ShiftModifier | Qt::ControlModifier);
    // 119 is the virtual key code of F8, and the modifiers are added to it as bits. The text names
    // Shift before Ctrl.
    EXPECT_EQ(keys(), vcl::scShift | vcl::scCtrl | 119);
    EXPECT_EQ(text(), QStringLiteral("Shift+Ctrl+F8"));
    // Modifiers alone and plain arrows change nothing.
    for (Qt::Key k : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Up, Qt::Key_Down})
        QTest::keyRelease(g, k, Qt::NoModifier);
    EXPECT_EQ(text(), QStringLiteral("Shift+Ctrl+F8"));
    // Delete alone clears; with Shift it is a shortcut; Backspace clears too.
    QTest::keyRelease(g, Qt::Key_Delete, Qt::NoModifier);
    // Clearing leaves the number NULL rather than 0, and the text empty.
    EXPECT_TRUE(t->FieldByName(QStringLiteral("Keys"))->IsNull());
    EXPECT_TRUE(text().isEmpty());
    QTest::keyRelease(g, Qt::Key_Delete, Qt::ShiftModifier);
    // 46 is the virtual key code of Delete. The Shift bit is what separates this shortcut from the
    // clearing key tested just before.
    EXPECT_EQ(keys(), vcl::scShift | 46);
    EXPECT_EQ(text(), QStringLiteral("Shift+Del"));
    QTest::keyRelease(g, Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_TRUE(text().isEmpty());

    // On another page the grid captures nothing.
    Open("PanelUIEditor");
    // The event is sent straight to the grid although its page is hidden, so the handler itself
    // must see that another page is open. The text was cleared above, so a captured F9 would show.
    QTest::keyRelease(g, Qt::Key_F9, Qt::NoModifier);
    EXPECT_TRUE(text().isEmpty());
}

TEST_F(PreferencesDialog, FolderTableAddsRefusesSystemDeletesAndMovesRows)
{
    Open("PanelWindowsObjects");
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    auto id = [&] { return t->FieldByName(QStringLiteral("ID"))->AsInteger(); };
    // Lists the IDs in table order. Walking the rows moves the cursor, so the current ID is
    // remembered and found again afterwards; without that, the next Up or Down click would act on
    // the wrong row.
    auto order = [&] {
        QList<int> ids;
        const QVariant here = t->FieldByName(QStringLiteral("ID"))->Value();
        for (t->First(); !t->Eof(); t->Next()) ids << id();
        t->Locate(QStringLiteral("ID"), here);
        return ids;
    };

    Click("tbObjectsAdd");
    // New folders get negative IDs counting down, -1 and then -2, so two added in one sitting stay
    // apart from each other.
    EXPECT_EQ(id(), -1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("New"));
    // The button leaves the new row open for editing, so the test posts it as the user would by
    // leaving the row.
    t->Post();
    Click("tbObjectsAdd");
    EXPECT_EQ(id(), -2);
    t->Post();
    EXPECT_TRUE(DM_Pref->mt_objects_changes);

    // A system folder is refused, a user folder is deleted after the question.
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 20));
    Click("tbObjectsDel");
    EXPECT_TRUE(Ui.Texts().join(u'|').contains(QStringLiteral("You cannot delete a system folder.")));
    EXPECT_TRUE(t->Locate(QStringLiteral("ID"), 20));
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), -2));
    // The reply is queued before the click, because the question comes up while the click is being
    // handled.
    Ui.Answer(vcl::mrYes);
    Click("tbObjectsDel");
    EXPECT_FALSE(t->Locate(QStringLiteral("ID"), -2));

    // Moving swaps with the neighbour, also when numbers tie or leave gaps.
    for (t->First(); !t->Eof(); t->Next()) {
        t->Edit();
        // Rows 1 to 3 all get 5, and the rest 40, 50 and so on. That gives ties at the top and
        // gaps below, while the numbers never fall from one row to the next, so the order isn't
        // disturbed.
        t->FieldByName(QStringLiteral("Npp"))->SetAsInteger(t->RecNo() <= 3 ? 5 : 10 * t->RecNo());
        t->Post();
    }
    const QList<int> before = order();
    t->SetRecNo(2);
    Click("tbObjectsUp");
    QList<int> expected = before;
    expected.swapItemsAt(0, 1);
    EXPECT_EQ(order(), expected);
    // The cursor goes with the moved row. The following clicks rely on this, since they move
    // whichever row is current.
    EXPECT_EQ(t->RecNo(), 1);
    Click("tbObjectsUp");   // the first row stays
    EXPECT_EQ(order(), expected);
    // With rows A B C, the Up click gave B A C. The first Down restores A B C and the second gives
    // A C B, which is the original list with its second and third entries swapped.
    Click("tbObjectsDown");
    Click("tbObjectsDown");
    expected = before;
    expected.swapItemsAt(1, 2);
    EXPECT_EQ(order(), expected);
    t->Last();
    Click("tbObjectsDown");   // the last row stays
    EXPECT_EQ(order(), expected);
}

TEST_F(PreferencesDialog, AFileTypesFolderIsPickedWithItsCellsButton)
{
    Open("PanelFilesExtensionsAndPaths");
    auto* g = Find<grid::TDBGridEh>("DBGridFilesExtensionsAndPaths");
    ASSERT_TRUE(g && g->isVisible());
    QStringList titles;
    for (const auto& c : g->Columns()) titles << c->Title().Caption();
    EXPECT_EQ(titles, QStringList({QStringLiteral("File type"), QStringLiteral("Extension"), QStringLiteral("Path")}));
    EXPECT_TRUE(g->FieldColumns(QStringLiteral("Name"))->ReadOnly());
    // The folder is chosen inside the cell, so there must be no separate push button for it on the
    // page.
    EXPECT_EQ(FrmPreferences->findChild<QPushButton*>(QStringLiteral("DBGridFilesExtensionsAndPathsPath")), nullptr);

    db::TMemTableEh* t = DM_Pref->MT_FilesExtAndPaths;
    // The model counts rows from 0, so row 3 is record 4. The column is looked up through its
    // field, so the test doesn't depend on the column's position.
    const QModelIndex cell = g->model()->index(3, g->ModelColumnOf(g->FieldColumns(QStringLiteral("Path"))));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(cell).center());
    ASSERT_EQ(t->RecNo(), 4);
    const QRect button = g->EditButtonRect(cell);
    // The centre of an empty rectangle would send the later clicks to some other spot, so the test
    // stops here if the cell has no button.
    ASSERT_FALSE(button.isEmpty());
    const QString before = t->FieldByName(QStringLiteral("Path"))->AsString();
    Ui.CancelFile();   // a cancelled chooser changes nothing
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    EXPECT_EQ(t->FieldByName(QStringLiteral("Path"))->AsString(), before);
    Ui.AnswerFolder(Program.path());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    EXPECT_EQ(t->RecNo(), 4);
    // Back in browse state means the chosen folder was posted at once, with no edit left open on
    // the row.
    EXPECT_EQ(t->State(), db::dsBrowse);
    // Compares only the beginning, which leaves room for something after the folder name, such as
    // a closing separator.
    EXPECT_TRUE(t->FieldByName(QStringLiteral("Path"))->AsString().startsWith(Program.path()));
    // No queued answer may be left over: one click used up the cancel and the other the folder, so
    // the chooser opened exactly once for each.
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(PreferencesDialog, AutoReplaceListLoadsAndSavesThroughTheFileChooser)
{
    Open("PanelUIEditor");
    const QString in = QDir(Program.path()).filePath(QStringLiteral("in.br"));
    const QString out = QDir(Program.path()).filePath(QStringLiteral("out.br"));
    rtl::SaveTextFile(in, QStringLiteral("sf=select * from\nwh=where"), rtl::TTextEncoding::Utf8);
    Ui.AnswerFile(in);
    Click("btnLoadAutoReplace");
    EXPECT_EQ(FrmPreferences->MUIEditorAutoReplace->toPlainText(), QStringLiteral("sf=select * from\nwh=where"));
    Ui.AnswerFile(out);
    Click("btnSaveAutoReplaceAs");
    // The list goes from one file through the memo to another and must arrive unchanged, including
    // its line break and the star.
    EXPECT_EQ(rtl::LoadTextFile(out), QStringLiteral("sf=select * from\nwh=where"));
    // A cancelled chooser changes nothing.
    Ui.CancelFile();
    Click("btnLoadAutoReplace");
    EXPECT_EQ(FrmPreferences->MUIEditorAutoReplace->toPlainText(), QStringLiteral("sf=select * from\nwh=where"));
}

TEST_F(PreferencesDialog, ColourPanelsAndLinesDefault)
{
    Ui.AnswerColor(0x00123456);
    FrmPreferences->ColorPanelClick(QStringLiteral("PanelParametersCompletionColor"));
    EXPECT_EQ(FrmPreferences->Color(QStringLiteral("PanelParametersCompletionColor")), 0x00123456);
    // Cancelling must keep the colour picked just before, not fall back to the default or to
    // black.
    Ui.CancelColor();
    FrmPreferences->ColorPanelClick(QStringLiteral("PanelParametersCompletionColor"));
    EXPECT_EQ(FrmPreferences->Color(QStringLiteral("PanelParametersCompletionColor")), 0x00123456);

    // Sets a colour that differs from the default first, so the reset has something visible to
    // change.
    FrmPreferences->SetColor(QStringLiteral("PanelColorUISHLC3"), 0);
    Ui.Answer(vcl::mrYes);
    FrmPreferences->bSetUIEditorLinesColorsDefaultClick();
    EXPECT_EQ(FrmPreferences->Color(QStringLiteral("PanelColorUISHLC3")), 0x0033CC00);
}

// --- with a server ---------------------------------------------------------

namespace {

class PreferencesConnected : public PreferencesDialog {
protected:
    void SetUp() override
    {
        // The base goes first, because the program folder it prepares is used a few lines below.
        PreferencesDialog::SetUp();
        // Twelve hexadecimal digits of a fresh UUID keep the server names of different tests
        // apart. The sessions find the server by this name, and TearDown destroys it by the same
        // name.
        Name = QStringLiteral("pref") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        Server = dac::standin::TStandinServer::Create(Name);
        DM_SPR = new TDM_SPR();
        DM = new TDM();
        DM->ProgramFolder = Program.path();
        for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual})
            s->SetServer(QStringLiteral("standin:") + Name);
        DM->OraSessionMain->SetUsername(QStringLiteral("scott"));
        DM->OraSessionMain->SetPassword(QStringLiteral("tiger"));
        testsupport::DescribeUserObjects(false);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The sessions go with DM before their server is destroyed, and
        // the global pointers are set to null so nothing can follow them to deleted objects.
        delete DM;
        DM = nullptr;
        delete DM_SPR;
        DM_SPR = nullptr;
        dac::standin::TStandinServer::Destroy(Name);
        PreferencesDialog::TearDown();
    }
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
};

} // namespace

TEST_F(PreferencesConnected, OracleFormatIsTheServersDateFormat)
{
    // Without a session the field keeps its text.
    Open("PanelUINLSOptions");
    FrmPreferences->ENLSDate->setText(QStringLiteral("keep"));
    // With no session there is no format to ask for, so the click has to give one message and
    // leave the text alone. The word "keep" is no date mask, so any overwriting would show.
    FrmPreferences->RBNLSDateOracleFormat->click();
    EXPECT_EQ(FrmPreferences->ENLSDate->text(), QStringLiteral("keep"));
    EXPECT_EQ(Ui.Texts().join(u'|').count(QStringLiteral("You haven't connected to database")), 1);

    DM->OraSessionMain->Connect();
    // Gives the session a format of its own, so the text expected below can only come from asking
    // the server. RRRR is turned into YYYY on the way, and the rest is taken as it is.
    UDM::ExecuteSQLCommandDM(QStringLiteral("alter session set nls_date_format = 'RRRR.MM.DD'"));
    FrmPreferences->RBNLSDateOracleFormat->click();
    EXPECT_EQ(FrmPreferences->ENLSDate->text(), QStringLiteral("YYYY.MM.DD"));
    // The field shows the server's format here, so the user can't type into it while this choice
    // is active.
    EXPECT_FALSE(FrmPreferences->ENLSDate->isEnabled());
}

TEST_F(PreferencesConnected, SessionModeStaysWhileConnected)
{
    Open("PanelOracleConnection");
    // The rest of the test needs multi-session as the starting mode. From single session, the
    // click below would change nothing and prove nothing.
    ASSERT_TRUE(FrmPreferences->RBMultiSession->isChecked());
    DM->OraSessionMain->Connect();
    FrmPreferences->RBSingleSession->click();
    // The click is undone in both buttons: the old mode is selected again and the new one is
    // cleared, with a message telling the user why.
    EXPECT_TRUE(FrmPreferences->RBMultiSession->isChecked());
    EXPECT_FALSE(FrmPreferences->RBSingleSession->isChecked());
    EXPECT_TRUE(Ui.Texts(QStringLiteral("information")).join(u'|').contains(
        QStringLiteral("Please before change Session Mode logoff sessions and close all windows")));

    // The same click works once the session is gone, so the refusal depends on the connection and
    // not on the button.
    DM->OraSessionMain->Disconnect();
    FrmPreferences->RBSingleSession->click();
    EXPECT_TRUE(FrmPreferences->RBSingleSession->isChecked());
}

TEST_F(PreferencesDialog, InputRulesOfThePages)
{
    // "Show my changes" follows the update check before compiling.
    Open("PanelWindowsProgramWindow");
    auto* check = Find<QCheckBox>("CBCheckForUpdatesBeforeCompiling");
    auto* changes = Find<QCheckBox>("CBShowChangesBeforeCompiling");
    // setChecked sends the state change but no click signal, so the second box must follow the
    // state of the first, however it was changed.
    check->setChecked(true);
    EXPECT_TRUE(changes->isVisible());
    check->setChecked(false);
    EXPECT_FALSE(changes->isVisible());

    // The optimize level takes only the digits 0 to 3.
    Open("PanelOracleCompiler");
    auto* level = Find<QSpinBox>("SEPLSQLOptimizeLevel");
    level->setFocus();
    // Selecting the text makes the typed digit replace the number. Otherwise it would be added to
    // the existing digit and a different input would be tested.
    level->selectAll();
    QTest::keyClicks(level, QStringLiteral("7"));
    // The 7 is refused, so the level keeps its earlier value. The test never sets the 2 itself; it
    // is the level the page was loaded with.
    EXPECT_EQ(level->value(), 2);
    level->selectAll();
    QTest::keyClicks(level, QStringLiteral("1"));
    EXPECT_EQ(level->value(), 1);
}

TEST_F(PreferencesDialog, OpenTNSFileOpensTheFileTheClientReads)
{
    // The environment belongs to the whole process, so both variables are remembered here and
    // restored at the end for the tests that follow.
    const QByteArray saved = qgetenv("TNS_ADMIN");
    const QByteArray savedHome = qgetenv("ORACLE_HOME");
    QTemporaryDir admin;
    rtl::SaveTextFile(QDir(admin.path()).filePath(QStringLiteral("tnsnames.ora")),
                      QStringLiteral("X = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521)))\n"),
                      rtl::TTextEncoding::Utf8);
    qputenv("TNS_ADMIN", admin.path().toLocal8Bit());
    Open("PanelOracleConnection");
    // Clears the Oracle home in the dialog, so that TNS_ADMIN is what leads to the file.
    FrmPreferences->CBOracleHome->setCurrentText(QString());
    Click("LabelOpenTNSFile");
    ASSERT_EQ(Ui.OpenedUrls.size(), 1);
    // Both paths are resolved first, because the temporary folder may be reached through a
    // symbolic link and the same file could then have two spellings.
    EXPECT_EQ(QFileInfo(Ui.OpenedUrls.first().toLocalFile()).canonicalFilePath(),
              QFileInfo(QDir(admin.path()).filePath(QStringLiteral("tnsnames.ora"))).canonicalFilePath());

    // No file anywhere: nothing opens.
    qputenv("TNS_ADMIN", QDir(admin.path()).filePath(QStringLiteral("none")).toLocal8Bit());
    // TNS_ADMIN now names a folder that doesn't exist. ORACLE_HOME is removed as well, so that it
    // can't lead to a file instead.
    qunsetenv("ORACLE_HOME");
    // Drops the address recorded by the first click, so the list shows what the second one opened.
    Ui.OpenedUrls.clear();
    Click("LabelOpenTNSFile");
    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
    // qgetenv gives a null array for a variable that was not set, which differs from one set to an
    // empty value. An unset variable is removed again instead of being left empty.
    if (saved.isNull()) qunsetenv("TNS_ADMIN");
    else qputenv("TNS_ADMIN", saved);
    if (!savedHome.isNull()) qputenv("ORACLE_HOME", savedHome);
}

// Under the hot-key grid: who else holds the current row's keys. The editor's key map wins
// in an editor, so a row sharing a key of it says so; two rows with one key say so too.
TEST_F(PreferencesDialog, HotKeysPageNamesWhoElseHoldsTheRowsKeys)
{
    Open("PanelUIHotKeys");
    auto* conflict = Find<QLabel>("LHotKeyConflict");
    ASSERT_TRUE(conflict);
    grid::TDBGridEh* g = FrmPreferences->DBGrid_HotKeys;
    g->setFocus();
    db::TMemTableEh* t = DM_Pref->MT_HotKeys;
    // Three outcomes by row ID: a key the editor also uses, a key that starts one of the editor's
    // two-stroke combinations, and a key without a conflict.
    const struct {
        int Id;
        const char* Says;   // empty: no conflict
    } rows[] = {
        {18, "the editor's \"Insert Tab Char\""},                        // Indent, Ctrl+I
        {29, "begins the editor's two-stroke keys (\"Normal Selection\")"},   // Open, Ctrl+O
        {5, ""},                                                         // Save, Ctrl+S
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Id);
        // Moving the table's cursor is enough to update the label, with no key pressed or cell
        // clicked.
        ASSERT_TRUE(t->Locate(QStringLiteral("ID"), r.Id));
        // The first character of an empty C string is 0, so a row with no expected text must have
        // its label hidden.
        EXPECT_EQ(conflict->isVisibleTo(FrmPreferences), *r.Says != 0);
        // An empty text is contained in any string, so for the row without a conflict this check
        // passes by itself and the visibility check above decides.
        EXPECT_TRUE(conflict->text().contains(QLatin1String(r.Says))) << conflict->text().toStdString();
    }
    // The user gives Save As the keys of Save.
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 6));
    // Row 6 is current and now captures Ctrl+S, which row 5 already holds. The label must change
    // at once, without leaving the row, and name the other row by its menu path.
    QTest::keyRelease(g, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(conflict->isVisibleTo(FrmPreferences));
    EXPECT_TRUE(conflict->text().contains(QLatin1String("is also the key of \"File / Save\""))) << conflict->text().toStdString();
}
