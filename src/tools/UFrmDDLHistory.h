#pragma once
// "DDL History": installs the pair of system-event triggers that record DDL and other events
// into the table ddl_history, removes them, shows those that exist, and lists the recorded rows.
//
// The triggers, the table and its sequence all go into the trigger owner's schema (the current
// user at database level, the schema at schema level), and the trigger body names table and
// sequence with that owner, so that the insert finds them whoever's DDL fires it. A trigger that
// compiles invalid would fail every DDL (or logon) of its scope: it is dropped at once and its
// errors shown. Names typed into the boxes are checked against the users (or the identifier
// rules) and written through the program's name quoting; typed text never becomes SQL.

#include <QString>
#include <QStringList>

#include "framework/UFrmMDIChild.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;
namespace db { class TDataSource; }
namespace grid { class TDBGridEh; }

class TFrmDDLHistory : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmDDLHistory(QWidget* owner = nullptr);
    ~TFrmDDLHistory() override;

    QTabWidget* PCDDLHistory;
    QWidget* TSOptions;
    QWidget* TSJournal;
    QRadioButton* RBLevelDatabase;
    QRadioButton* RBLevelSchema;
    QComboBox* CBLevelSchemaUsersList;
    QPushButton* bShowExistingTriggers;
    QWidget* PanelEvents;
    QCheckBox* CBAlter;
    QCheckBox* CBCreate;
    QCheckBox* CBDrop;
    QCheckBox* CBGrant;
    QCheckBox* CBRevoke;
    QCheckBox* CBLogOn;
    QCheckBox* CBLogOff;
    QCheckBox* CBAnalyze;
    QCheckBox* CBComment;
    QCheckBox* CBRename;
    QCheckBox* CBTruncate;
    QCheckBox* CBServerError;
    QCheckBox* CBStartup;
    QCheckBox* CBShutdown;
    QPushButton* btnAll;
    QPushButton* btnNone;
    QPushButton* btnInvert;
    QCheckBox* CBIgnoreSystemAndTemporaryOperations;
    QToolButton* bIgnoreSystemAndTemporaryOperations;
    QWidget* PanelUsersForMonitoring;
    QListWidget* CheckListBoxUsersForMonitoring;
    QWidget* PanelSaveHistoryIntoTableOwnedBy;
    QComboBox* CBDDLHistoryTableOwner;
    QLabel* LabelShowSQL;
    QPushButton* bCreateTrigger;
    QPushButton* bDropTrigger;
    QPushButton* bDropDDLHistoryTable;
    QComboBox* CBDDLJournalOwner;
    QToolButton* bRefresh;
    QPushButton* Button1;
    grid::TDBGridEh* DBGridDDLHistory;
    dac::TOraQuery* Q_DDLHistory;
    db::TDataSource* DS_DDLHistory;

    static const QString TriggerBefore;   // "trg_ddl_history_before"
    static const QString TriggerAfter;    // "trg_ddl_history_after"

    // The fourteen event boxes in the order of the form.
    QList<QCheckBox*> EventBoxes() const;
    bool NeedTriggerAfter() const;
    bool NeedTriggerBefore() const;
    void SetEventsCheckeds(bool Value);
    void InvertEvents();
    void RBLevelDatabaseSchemaClick();
    // The trigger owner as SQL writes it (quoted where the name needs it); refuses a schema that
    // is no user, naming it.
    QString GetTriggersOwner() const;
    // The same owner as the dictionary spells it (for lookups, bound).
    QString GetTriggersOwnerName() const;
    // The journal owner as SQL writes it; refuses a name that is neither a user nor an identifier.
    QString GetJournalOwner() const;
    // The whole script: the table and sequence when the owner has no ddl_history table, then
    // the triggers (before first, "/" between).
    QString GenerateTriggersScript();

    // ---- commands
    void LabelShowSQLClick();
    void bIgnoreSystemAndTemporaryOperationsClick();
    void bCreateTriggerClick();
    void bDropTriggerClick();
    void bDropDDLHistoryTableClick();
    void bShowExistingTriggersClick();
    void ShowDDLHistory();
    void Button1Click();
    void DDLScriptEditButtonClick();
    void LoadPreferences() override;
    void FormClose() override;

private:
    // The main session is connected and the window's own has ended its background connect.
    void ReadySession();
    // The history triggers that exist for the owner (dictionary names), in name order.
    QStringList ExistingTriggers(const QString& OwnerName);
    // Drops the owner's triggers that compiled invalid; their errors, or an empty text.
    QString DropInvalidTriggers(const QString& Owner, const QString& OwnerName);
    void SaveLayout();
    void RestoreLayout();
};

namespace UFrmDDLHistory {
// The main window's DBA › DDL History.
TFrmDDLHistory* NewDDLHistoryWindow();
} // namespace UFrmDDLHistory
