#pragma once
// The preferences: one instance holds every setting the subsystems read. Its
// controls are the live store (and, for the few controls made with the pages, the
// texts and fonts held until then); the preferences file and its side files are
// their persistent form, read by LoadPreferences and written by SavePreferences.

#include <QHash>
#include <QString>

#include <memory>

#include "core/UBaseForm.h"
#include "platform/vcl/Graphics.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeView;
class QTreeWidget;

namespace editor { class TSyntaxMemo; }
namespace grid {
class TDBGridEh;
class TDBMemo;
class TDBVertGridEh;
}
namespace rtl { class TIniFile; }

// The fonts the preferences keep, one per font section of the file.
enum TPrefFont : int { pfParamCompletion, pfTreeViewDemo, pfDBGridDemo, pfDBGridDemoTitle, pfSynMemoDemo };

class TFrmPreferences : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmPreferences(QWidget* parent = nullptr);
    ~TFrmPreferences() override;

    // Copies the file and the side files into the controls and preference
    // tables; AFirst only for the first load, which also lists the Oracle homes.
    void LoadPreferences(const QString& PreferencesFileName, bool AFirst);
    // Copies the controls and preference tables into the file and side files.
    // Any failure to write raises, and the file is then left as it was. Another
    // running copy may have saved the file since it was loaded: a key whose
    // control was not changed since then keeps that copy's value, and keys this
    // dialog does not write stay as the file has them.
    void SavePreferences(const QString& PreferencesFileName);

    // Controls by their names. The typed readers raise when the name is unknown,
    // so a misspelt preference fails loudly instead of reading false.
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

    // The object-folder table changed since it was last loaded or saved.
    bool mt_objects_changes = false;

    // Keeps the folder-icon combo on the item of that image index (moving
    // through the folders is no change of a folder).
    void SelectObjectsIcon(int imageIndex);
    void CBObjectsIconsChange(int index);

    // Controls the rest of the program names directly.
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
    // grid style held by the preferences; the appliers read those values, not them.
    QTreeWidget* TreeViewDemo = nullptr;
    grid::TDBGridEh* DBGridDemo = nullptr;
    editor::TSyntaxMemo* SynMemoDemo = nullptr;

    // Controls of the table that other units reach by member (bound to the
    // table's controls of the same names).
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

    // Reads the date format of the server into ENLSDate ("R" read as "Y").
    void RBNLSDateOracleFormatClick();
    void RBNLSDateUserDefClick();
    void RBNLSDateWindowsFormatClick();
    void RBNLSTimeUserDefClick();
    void RBNLSTimeWindowsFormatClick();
    // Recomputes the program's date and time display formats.
    void UpdateNLSParams();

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
    QString OriginalShortDateFormat;
    QString OriginalLongTimeFormat;
    QString GlobalDateDisplayFormat;
    QString GlobalTimeDisplayFormat;
    QString GlobalDateTimeDisplayFormat;

    // Chooses the page of an item panel and names it in the caption.
    void PanelPreferencesClick(QWidget* Sender);
    // Shows the dialog modally on the page of APanel.
    void ShowStartWithPanel(QLabel* APanel);
    // Shows the dialog modally on the page it was left on.
    void ShowModal();
    void tbApplyClick();
    void tbSaveClick();
    void tbCloseClick();

    // Pushes the current settings into the running program.
    void ApplyPreferences();
    void LoadSynAnalyzerPreferences();
    // Copy the look chosen here onto a control of another window.
    void LoadGridPreferences(grid::TDBGridEh* Grid);
    void LoadVertGridPreferences(grid::TDBVertGridEh* Grid);
    void LoadSynMemoPreferences(editor::TSyntaxMemo* SynMemo);
    void LoadTreeViewPreferences(QTreeView* TreeView);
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
    void tbObjectsUpClick();
    void tbObjectsDownClick();
    void tbObjectsAddClick();
    void tbObjectsDelClick();
    void RBMultiSessionClick(QRadioButton* Sender);
    void btnLoadAutoReplaceClick();
    void btnSaveAutoReplaceAsClick();
    void LabelOpenTNSFileClick();
    void EBackupAbsolutePathEditButtons0Click();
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

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateFrame();
    void BuildPages();
    void CreateTableGrids();
    void CreateDemoControls();
    void FormShow();
    void FormClose();
    void MoveObjectFolder(bool up);
    bool FPagesBuilt = false;
    bool FReloading = false;

    template <class T>
    T* Bound(const char* name) const;
    void CreateKeyControls();
    void ReadSection(rtl::TIniFile& ini, const QString& section);
    void WriteSection(rtl::TIniFile& ini, const QString& section);
    // Every key a save writes, in the order of the file's sections.
    void WritePreferenceKeys(rtl::TIniFile& ini);
    void ReadRadioGroup(rtl::TIniFile& ini, const QString& section, const QString& group);
    void LoadObjectFolders();
    void ApplyFontToControl(TPrefFont which);
    void CopySideFilesTo(const QString& oldSettings, const QString& folder, const QString& iniFrom);

    QHash<QString, QWidget*> FControls;
    QHash<QString, QButtonGroup*> FRadioGroups;
    vcl::TFont FFonts[5];
    QString FLatestUpdate;
    // The file as the last load read it or the last save wrote it, and what a
    // save would write from the controls unchanged since: a save tells the
    // user's changes from them.
    std::unique_ptr<rtl::TIniFile> FIniRead;
    std::unique_ptr<rtl::TIniFile> FIniUnchanged;
    // Texts of the controls made (or made editable) with the pages, until then;
    // Text and SetText read and write them here.
    QHash<QString, QString> FHeldTexts;
};

extern TFrmPreferences* FrmPreferences;

namespace UFrmPreferences {

// Names of the two text side files.
extern const QString const_DefAddToLog;
extern const QString const_DefAutoReplaceFile;

// The preferences file: the "preffile=" path of the command line when one was
// given, else "default.ini" in the settings folder.
QString GetPreferencesFileName();
// The file whose presence beside the program makes it portable.
QString GetIsPortableFileName();
bool IsPortableApplication();
QString GetHotKeysFileName();

// The display format of an Oracle date or time mask (tokens in any case):
// MONTH and MON become month names, MI and a lone M minutes, HH24 hours.
QString NLSDateMaskToDisplayFormat(const QString& mask);
QString NLSTimeMaskToDisplayFormat(const QString& mask);
// What generated DML and DDL statements end with: CR LF "/" or ";".
QString EndDMLChar();
QString EndDDLChar();
// The application style is the platform's; both do nothing.
void LoadAppStyle();
void ApplyAppStyle();

// One font per section: face, colour, size and the four style flags; a key the
// section lacks keeps the font's present value.
void SaveFont(const QString& Section, rtl::TIniFile& IniFile, const vcl::TFont& Font);
void LoadFont(const QString& Section, rtl::TIniFile& IniFile, vcl::TFont& Font);

} // namespace UFrmPreferences
