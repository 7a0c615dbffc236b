#pragma once
// The logon dialog with the saved connections. It owns the saved connections
// (TSavedConnections) and exposes them under their names: MT_Connections,
// CurrentDBConnectionID, LoadMT, SaveMT, AddConnectionInfo and
// GetDatabaseStringFromMT.
//
// The logon (fields, the typed connection string ParseConnectionString,
// Connect / Choose / Test on OraSessionMainDop under DopSessionLock, released
// before its message; the tested password is not left on the session) is
// UFrmConnections.cpp; the editing of saved rows (edit panel, tool bar, colour
// box, Clone, Delete, type list) UFrmConnections_Edit.cpp. The logon text is
// divided by the first blank, "/" and "@" outside closed double quotes
// (TOraScriptParser::QuotedEnd); "user@db" has no password. After a logon from
// the typed fields or "connect=", the password field is emptied with its undo
// steps (UPasswordFields::ForgetText). The alias list always ends with
// "standin". The grid is grouped by type with group and search panels, paints
// rows by RowColor and keeps its layout in "PropStorage.ini"; leaving a row
// still being edited asks "Save?" (OnCheckBrowseMode).
// From creation: the saved rows, the user and password fields, the check
// boxes, Connect and Test, the grid's menu. Made when the dialog is about to
// show or first used: the "TNS" and "Direct" pages (CreateLogonPages, by every
// routine that reads the typed logon), the grid, its tool bar and the edit
// panel (CreateRowsPanels, by New and Edit); saving a typed logon before the
// show makes only the edit panel (CreateEditPanel), since making the grid then
// would re-sort the table in the middle of the edit.

#include "core/UFileNotificationSimple.h"
#include "core/UBaseForm.h"
#include "core/USavedConnections.h"

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolBar;
namespace vcl {
class TColorBox;
}

namespace db {
class TDataSource;
}
namespace grid {
class TDBGridEh;
}

// Whether the logon dialog connects or only picks a saved row.
enum TChooseType { ctConnect = 0, ctChoose = 1 };

namespace UFrmConnections {

// A logon typed as one text: user/password@database, optionally followed by a
// blank and "as sysdba" or "as sysoper". The first blank, "/" and "@" (after
// the "/") outside double quotes divide it, so a quoted user name or password
// may hold them; a quote that is never closed quotes nothing. "user@database"
// gives no password; a text without "/" or such an "@" is no connection string.
struct TTypedLogon {
    bool Changed = false;   // false: the text is no connection string, nothing changes
    QString Username, Password, Database, Host, Port, ServiceName;
    bool HasPassword = false, HasDatabase = false, HasHost = false, HasPort = false;
    int PasswordStart = -1;   // where the password stands in the text
    int ModeIndex = 0;
};
// Reads the text as the user-name field holds it; Direct splits the database
// part into host, port and service name (host:port/service).
TTypedLogon ParseConnectionString(const QString& Text, bool Direct);

// The TNS aliases of the client (errors ignored), then "standin".
void GetServerList(QStringList& List);
// The TNS names file of the chosen Oracle home; empty when there is none.
QString GetCurrentTNSFilePath();

} // namespace UFrmConnections

class TFrmConnections : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmConnections(QWidget* owner = nullptr);
    ~TFrmConnections() override;
    void setVisible(bool visible) override;

    // The saved connections, usable without the dialog's widgets.
    TSavedConnections* const Connections;
    db::TMemTableEh* const MT_Connections;
    int& CurrentDBConnectionID;

    // The page by the direct-mode preference, and the grid preferences.
    void LoadPreferences();
    // The saved rows' grid, its tool bar and the edit panel are made at the
    // first show or the first editing of a row (CreateRowsPanels); the user name
    // and password fields, the check boxes and the grid's menu exist from creation.
    grid::TDBGridEh* DBGridConnections = nullptr;
    QToolBar* TBConnBtns = nullptr;
    QAction* TBNewConnection = nullptr;
    QAction* TBEditConnection = nullptr;
    QAction* TBDelConnection = nullptr;
    QAction* TBeditNewConnection = nullptr;
    db::TDataSource* DSConnections;
    QMenu* PopupMenu;
    QLineEdit* EUsername;
    QLineEdit* EPassword;
    QCheckBox* CBSavePassword;
    QCheckBox* CBDirectMode;
    QStackedWidget* NotebookConnectionMode;   // pages "TNS" and "Direct"
    // The pages' fields are made at the first show or the first use of the typed logon
    // (CreateLogonPages); until then the logon they would hold is the empty one.
    QComboBox* CBDataBaseList = nullptr;
    QComboBox* CBConnectMode = nullptr;
    QLineEdit* EHost = nullptr;
    QLineEdit* EPort = nullptr;
    QRadioButton* RBServiceName = nullptr;
    QRadioButton* RBSID = nullptr;
    QLineEdit* EServiceName = nullptr;
    QComboBox* CBConnectMode2 = nullptr;
    void CreateLogonPages();
    QCheckBox* CBSaveRec;
    QPushButton* bConnect;
    QLabel* LTest;
    QLabel* LOpenTNSFile = nullptr;
    // The grid menu's "Edit": opens the editing of the current saved connection.
    QAction* miEdit1;
    QAction* miConnect;
    QAction* miTest;
    QAction* miNew;
    QAction* miDelete;
    QAction* miClone;

    // The edit panel of one saved row, shown in place of the grid.
    QWidget* SBConnAddProps = nullptr;
    QLineEdit* EConnectionNote = nullptr;
    QComboBox* CBType = nullptr;
    vcl::TColorBox* ColorBox1 = nullptr;
    QComboBox* CBProtectDropCmd = nullptr;
    QComboBox* CBProtectExecProgCmd = nullptr;
    QComboBox* CBProtectExecSQLTestCmd = nullptr;
    QWidget* PanelConnSaveCancelBtn = nullptr;
    QPushButton* BtnConnSave = nullptr;
    QPushButton* BtnConnCancel = nullptr;
    // Makes the grid, its tool bar and the edit panel once.
    void CreateRowsPanels();

    void TBNewConnectionClick();
    void TBeditNewConnectionClick();
    void TBEditConnectionClick();
    void TBDelConnectionClick();
    void CloneConnection();
    void BtnConnSaveClick();
    void VisibleEditConnMode(bool Visible);
    // "Development", "Test", "Production", then the other types in use.
    void UpdateConnTypeListInCBox();

    TChooseType ChooseType() const { return FChooseType; }
    void SetChooseType(TChooseType Value);

    // Empties the typed logon; connect mode "as Normal".
    void ClearAllFields();
    // Empties the password field and wipes what it held (UPasswordFields::ForgetText).
    void ForgetTypedPassword();

    static QString GetXMLFileName() { return TSavedConnections::GetXMLFileName(); }
    void LoadMT() { Connections->LoadMT(); }
    void SaveMT() { Connections->SaveMT(); }
    void AddConnectionInfo(int ID) { Connections->AddConnectionInfo(ID); }
    QString GetDatabaseStringFromMT() const { return Connections->GetDatabaseStringFromMT(); }

    // Offers the saved connections for logon (modal).
    void ShowLogonDialog();

    QString GetDatabaseString();
    bool IsEmptyConnParams();
    void UsernameIsConnectionString();
    void bConnectClick();
    void ConnectByGridRow();
    void DoConnectFromGrid();
    void DoConnectFromButton();
    void DoChooseFromButton();
    bool SaveConnectionInfoFromControls();
    void TestConnect(bool FromGrid);
    // Fills the alias list again: the client's aliases, then "standin".
    void FillServerList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LinkLook(QLabel* l);   // a text that acts as a link
    void CreatePopupMenu();
    void CreateEditPanel();
    void CreateToolBar();
    // Leaving a row that is still being edited asks whether to keep it.
    void AskSaveBeforeLeavingRow();
    QString GridLayoutSection() const;
    void SetUpGridColumns();
    TFileInfo FTNSFileInfo;   // the TNS file last read and its snapshot
    void SaveEditPanelToDS();
    void WriteRowColor();
    void SaveFromControlToDS();
    QWidget* FLogonPanel = nullptr;
    QHBoxLayout* FMainLayout = nullptr;   // rows panels, edit panel, logon fields
    bool FEditModeInsert = false;
    bool IsDirectPage() const;
    void SetDirectMode(bool Direct);
    TChooseType FChooseType = ctConnect;
};

extern TFrmConnections* FrmConnections;
