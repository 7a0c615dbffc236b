#pragma once
// The preferences: one instance holds every setting the subsystems read.

#include "core/UBaseForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TFrmPreferences : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmPreferences(QWidget* parent = nullptr);
    ~TFrmPreferences() override;

    // Always qualify object names with their owner, also the current user's.
    QCheckBox* CBAlwaysAddOwner;

    // Session mode of document windows (one of the three is ticked).
    QRadioButton* RBSingleSession;
    QRadioButton* RBDualSession;
    QRadioButton* RBMultiSession;
    // The Oracle home used by logons (editable; empty: the default home).
    QComboBox* CBOracleHome;
    // The session NLS_DATE_FORMAT set after logon (empty: the server's).
    QLineEdit* ENLS_DATE_FORMAT;
    // Date display: the server's format, and the mask field.
    QRadioButton* RBNLSDateOracleFormat;
    QLineEdit* ENLSDate;

    // Start: the logon dialog, and the window opened (0 none, 1 SQL, 2 command,
    // 3 test, 4 explain plan).
    QCheckBox* CBShowTheConnectionWindowAtTheStartOfTheApplication;
    QComboBox* CBStartWindow;

    // Exit: what closing the program does.
    QRadioButton* RBShowSaveDialogForEveryScriptWindow;
    QRadioButton* RBCloseTheApplicationImmediatelyWithoutAnySaving;
    QRadioButton* RBSaveSessionWithoutSaveDialog;
    QRadioButton* RBShowDecisionDialog;
    // Keep the text of a closed script window in the closed-window store.
    QCheckBox* CBSaveWindowScript;

    // Backup of the open windows every SEBackupTimeInterval minutes, keep-alive
    // pings every SEPingSessionEvery seconds.
    QCheckBox* CBBackupSaveOnTimeInterval;
    QSpinBox* SEBackupTimeInterval;
    QCheckBox* CBPingSessionEvery;
    QSpinBox* SEPingSessionEvery;

    // The object kinds the background load reads for the code assistant.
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
    // Recomputes the program's date and time display formats.
    void UpdateNLSParams();
};

extern TFrmPreferences* FrmPreferences;
