#pragma once
// The preferences dialog: a view of the preference store (core/UPreferences).
// It is made at its first show; its controls are filled from the store whenever
// it shows, and written back (the controls the user changed) on Apply and OK,
// which also save the file and tell the store's listeners once. Cancel and
// closing leave the store as it was. LoadPreferences and SavePreferences (below)
// read and write the store, the preferences file and its side files.
//
// The dialog (UFrmPreferencesPages.cpp): item panels of five categories on the
// left, a QStackedWidget PCPreferences of QScrollArea pages on the right. The
// navigation and the key controls (made from the key table, with their parent)
// exist from creation; the pages are made when Page is first asked (the first
// show, or a page chosen before it), and with them the grids of the hot-key,
// folder and file-kind tables (views of DM_Pref's tables, which hold those
// values), the add-to-log editor, the demo editor, grid and tree, and the
// editability of the hidden client-library choice; the key controls move onto
// their pages (section -> page, captions from UPreferencesCaptions.inc). Until
// then Text/SetText keep the texts of the two late controls in FHeldTexts. The
// editor font colour panel recolours the shared analyzer's plain text at once;
// closing unapplied puts the stored colour back.

#include <QHash>
#include <QString>

#include <memory>

#include "core/UBaseForm.h"
#include "core/UPreferences.h"
#include "platform/vcl/Graphics.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeView;
class QTreeWidget;
class QVBoxLayout;

namespace editor { class TSyntaxMemo; }
namespace grid {
class TDBGridEh;
class TDBMemo;
class TDBVertGridEh;
}
namespace rtl { class TIniFile; }

class TFrmPreferences : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmPreferences(QWidget* parent = nullptr);
    ~TFrmPreferences() override;

    // Shows the store on the controls (the layer over it included).
    void FillFromStore();
    // Writes the controls the user changed since the last fill into the store.
    void WriteToStore();

    // The dialog's controls by their names (what they show, not yet applied).
    // The typed accessors raise when the name is unknown.
    QWidget* Control(const QString& name) const;
    bool Checked(const QString& name) const;             // check box or radio button
    void SetChecked(const QString& name, bool value);
    int Value(const QString& name) const;                // spin value, combo or radio-group index
    void SetValue(const QString& name, int value);
    vcl::TColor Color(const QString& name) const;        // colour panel
    void SetColor(const QString& name, vcl::TColor value);
    QString Text(const QString& name) const;             // edit field or combo text
    void SetText(const QString& name, const QString& value);

    const vcl::TFont& Font(TPrefFont which) const { return FFonts[which]; }
    // Sets a font and shows it on its control.
    void SetFont(TPrefFont which, const vcl::TFont& font);

    // Keeps the folder-icon combo on the item of that image index (moving
    // through the folders is no change of a folder).
    void SelectObjectsIcon(int imageIndex);
    void CBObjectsIconsChange(int index);

    // Controls the dialog's handlers name directly.
    QCheckBox* CBAlwaysAddOwner;
    QCheckBox* CBPortableMode;
    QComboBox* CBOracleHome;
    QComboBox* CBOCILibrary;
    QComboBox* CBObjectsIcons;
    // Made with the pages; until then Text/SetText("SynMemoAddToLog") hold its script.
    editor::TSyntaxMemo* SynMemoAddToLog = nullptr;
    QPlainTextEdit* MUIEditorAutoReplace;
    QRadioButton* RBNLSDateUserDef;
    QRadioButton* RBNLSDateWindowsFormat;
    QRadioButton* RBNLSDateOracleFormat;
    QRadioButton* RBNLSTimeUserDef;
    QRadioButton* RBNLSTimeWindowsFormat;
    QLineEdit* ENLSDate;
    QLineEdit* ENLSTime;
    QLabel* PanelLatestUpdate;
    QPushButton* bParamCompletionSelectFont;
    // The demo controls are made with the pages and show the fonts, colours and
    // grid style chosen in the dialog; the appliers read the store, not them.
    QTreeWidget* TreeViewDemo = nullptr;
    grid::TDBGridEh* DBGridDemo = nullptr;
    editor::TSyntaxMemo* SynMemoDemo = nullptr;

    // Controls of the table named by member (bound to the table's controls of
    // the same names).
    QRadioButton* RBSingleSession;
    QRadioButton* RBDualSession;
    QRadioButton* RBMultiSession;
    QLineEdit* ENLS_DATE_FORMAT;
    QCheckBox* CBShowTheConnectionWindowAtTheStartOfTheApplication;
    QComboBox* CBStartWindow;
    QRadioButton* RBShowSaveDialogForEveryScriptWindow;
    QRadioButton* RBCloseTheApplicationImmediatelyWithoutAnySaving;
    QRadioButton* RBSaveSessionWithoutSaveDialog;
    QRadioButton* RBShowDecisionDialog;
    QCheckBox* CBSaveWindowScript;
    QCheckBox* CBBackupSaveOnTimeInterval;
    QSpinBox* SEBackupTimeInterval;
    QCheckBox* CBPingSessionEvery;
    QSpinBox* SEPingSessionEvery;
    QCheckBox* CBCodeAssistantDescribeUsersTables;
    QCheckBox* CBCodeAssistantDescribeUsersViews;
    QCheckBox* CBCodeAssistantDescribeUsersMaterializedViews;
    QCheckBox* CBCodeAssistantDescribeUsersSequences;
    QCheckBox* CBCodeAssistantDescribeUsersFunctions;
    QCheckBox* CBCodeAssistantDescribeUsersProcedures;
    QCheckBox* CBCodeAssistantDescribeUsersPackages;
    QCheckBox* CBCodeAssistantDescribeUsersSynonyms;
    QCheckBox* CBCodeAssistantDescribeUsersTypes;

    // Shows the date format of the server in ENLSDate ("R" read as "Y").
    void RBNLSDateOracleFormatClick();
    void RBNLSDateUserDefClick();
    void RBNLSDateWindowsFormatClick();
    void RBNLSTimeUserDefClick();
    void RBNLSTimeWindowsFormatClick();

    // --- the dialog: categories on the left, one page per item on the right
    QWidget* CategoryPanelGroupPreferences;
    QStackedWidget* PCPreferences;
    QWidget* ToolBar1;
    QPushButton* tbApply;
    QPushButton* tbSave;
    QPushButton* tbClose;
    QLabel* PanelOracleConnection;
    QLabel* PanelOracleStatistics;
    QLabel* PanelUIToolbar;
    QLabel* PanelWindowsTestWindow;
    // An item panel or a page by its name; nullptr when none.
    QLabel* ItemPanel(const QString& name) const;
    QWidget* Page(const QString& name) const;

    bool bFirstRun = true;
    bool bStartWithSetPanel = false;
    bool bToolbarButtonsListChanged = false;

    // Chooses the page of an item panel and names it in the caption.
    void PanelPreferencesClick(QWidget* Sender);
    // Shows the dialog modally on the page of APanel.
    void ShowStartWithPanel(QLabel* APanel);
    // Shows the dialog modally on the page it was left on.
    void ShowModal();
    void tbApplyClick();
    void tbSaveClick();
    void tbCloseClick();

    // Flat, solid or 3D look of the demo grid, by the checked style radio.
    void GridStyleClick();

    // --- page handlers
    // Made with the pages, on the first show.
    grid::TDBGridEh* DBGrid_HotKeys = nullptr;
    grid::TDBGridEh* DBGridObject = nullptr;
    grid::TDBGridEh* DBGridFilesExtensionsAndPaths = nullptr;
    // The condition and order of the current user folder.
    grid::TDBMemo* MemoObjectsWhere = nullptr;
    grid::TDBMemo* MemoObjectsOrderBy = nullptr;
    // The statistics saved for new windows (bound on the first show).
    grid::TDBGridEh* DBGridStatistics = nullptr;
    // A key released in the hot-key grid (Qt key and modifiers).
    void DBGrid_HotKeysKeyUp(int Key, Qt::KeyboardModifiers Shift);
    // Below the grid: who else holds the current row's keys (another row, or the editor's key
    // map, whose key wins in an editor); empty when no one.
    QLabel* LHotKeyConflict = nullptr;
    void UpdateHotKeyConflict();
    void tbObjectsUpClick();
    void tbObjectsDownClick();
    void tbObjectsAddClick();
    void tbObjectsDelClick();
    void RBMultiSessionClick(QRadioButton* Sender);
    void btnLoadAutoReplaceClick();
    void btnSaveAutoReplaceAsClick();
    void LabelOpenTNSFileClick();
    void EBackupAbsolutePathEditButtons0Click();
    void EFileCompareProgramButtonClick();
    void DBGridEh1Columns2EditButtonClick();
    // A colour panel clicked: choose its colour (and the demo control's).
    void ColorPanelClick(const QString& name);
    void SelectFontClick(TPrefFont which);
    void SetSynMemoDemoFontColor(vcl::TColor Color);
    void bSetUIEditorLinesColorsDefaultClick();
    void btnCheckOnlineUpdatesClick();
    void bChangeOracleStatisticsSelectedParamsClick();
    // The client library file of the (hidden) library choice.
    void btnOCIPathClick();

    // --- the Toolbar page's button lists (UFrmPreferencesToolbar.cpp), made with the pages and
    // filled at every show (UMainToolbar). Available: sorted, the toolbars not shown; Selected:
    // the toolbar's order, "Separator" any number of times. Every edit sets
    // bToolbarButtonsListChanged.
    QListWidget* LBAvailableButtons = nullptr;
    QListWidget* LBSelectedButtons = nullptr;
    QLineEdit* EToolbarAvailableButtonsSearch = nullptr;
    QLineEdit* EToolbarSelectedButtonsSearch = nullptr;
    QPushButton* btnToolbarItemToSelected = nullptr;
    QPushButton* btnToolbarItemFromSelected = nullptr;
    QPushButton* btnToolbarAllItemsToSelected = nullptr;
    QPushButton* btnToolbarAllItemsFromSelected = nullptr;
    QPushButton* btnAddSeparator = nullptr;
    void btnToolbarItemToSelectedClick();
    void btnToolbarItemFromSelectedClick();
    void btnToolbarAllItemsToSelectedClick();
    void btnToolbarAllItemsFromSelectedClick();
    void btnAddSeparatorClick();
    // A button press in either list: the place a drag starts from (StartingPoint).
    void LBSelectedButtonsMouseDown(QListWidget* Sender, const QPoint& At);
    // Whether a drag from Source may be dropped on Sender (never the available list onto itself).
    bool LBSelectedButtonsDragOver(QListWidget* Sender, QObject* Source) const;
    // A drop at At of Sender: the item pressed in Source (or its current one) moves there.
    void LBSelectedButtonsDragDrop(QListWidget* Sender, QObject* Source, const QPoint& At);
    // Enter in a list's search field: selects the next item holding the text, wrapping once.
    void EToolbarButtonsSearchEnter(QLineEdit* Search, QListWidget* List);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateFrame();
    void BuildPages();
    void CreateTableGrids();
    void CreateDemoControls();
    void BuildToolbarPage(QVBoxLayout* page);
    void FormShow();
    void FormClose();
    void MoveObjectFolder(bool up);
    bool FPagesBuilt = false;

    template <class T>
    T* Bound(const char* name) const;
    void CreateKeyControls();
    void ApplyFontToControl(TPrefFont which);
    // What a control shows, as text, to tell a change from the last fill.
    QString Shown(const UPreferencesKeys::TPrefKey& k) const;
    // The session radios as the store has them.
    void ShowSessionMode();

    QHash<QString, QWidget*> FControls;
    QHash<QString, QButtonGroup*> FRadioGroups;
    vcl::TFont FFonts[5];
    // What every key's control and the other values showed at the last fill.
    QStringList FFilled;
    vcl::TFont FFilledFonts[5];
    // Texts of the controls made (or made editable) with the pages, until then;
    // Text and SetText read and write them here.
    QHash<QString, QString> FHeldTexts;
    // The labels beside the font buttons, naming the font each chooses and showing it.
    QLabel* FFontLabels[5] = {};
    QString FFontTargets[5];
};

// The dialog once it was first shown; nullptr until then.
extern TFrmPreferences* FrmPreferences;

namespace UFrmPreferences {

using UPreferences::const_DefAddToLog;
using UPreferences::const_DefAutoReplaceFile;

// The dialog, made at the first call.
TFrmPreferences* Form();
// Shows the dialog modally (on the page of APanel, or on the page it was left on).
void ShowModal();

// Reads the file and the side files into the store and the preference tables;
// AFirst only for the first load, which also lists the Oracle homes. The
// command line's layer stays over the values read.
void LoadPreferences(const QString& PreferencesFileName, bool AFirst);
// Writes the store and the preference tables into the file and side files.
// Any failure to write raises, and the file is then left as it was. Another
// running copy may have saved the file since it was loaded: a key not changed
// here since then keeps that copy's value, and keys the store does not write
// stay as the file has them.
void SavePreferences(const QString& PreferencesFileName);
// Reads the preference tables (hot keys, object folders, file kinds) from their
// files again.
void ReloadTables();
// Pushes the store's values into the running program (the store's listener).
void ApplyPreferences();
// The Oracle homes and client libraries the first load listed.
const QStringList& OracleHomes();
const QStringList& OciLibraries();

// The preferences file (UPreferences::FileName).
QString GetPreferencesFileName();
// The file whose presence beside the program makes it portable.
QString GetIsPortableFileName();
bool IsPortableApplication();
QString GetHotKeysFileName();
// The application style is the platform's; both do nothing.
void LoadAppStyle();
void ApplyAppStyle();

} // namespace UFrmPreferences
