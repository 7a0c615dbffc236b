#pragma once
// The database link editor: the link's name and the user and connect string it connects with
// (read from the dictionary in the background), the rest of a CREATE DATABASE LINK statement
// (shared, public, passwords, authenticated-by credentials) and an optional DROP before it. A
// password is never read back: the memo, saved and copied scripts and the error window show
// "identified by ********"; the statement sent carries the typed password in double quotes.

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
namespace UEditorControls { class TLinkLabel; }

class TFrmEditorDB_Link : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDB_Link(QWidget* owner = nullptr, const QString& ACaption = QString());

    QWidget* PanelDBLink;
    QLineEdit* CBOwner;
    QLineEdit* EName;
    QCheckBox *CBShared, *CBPublic, *CBCurrent, *CBAddDropScriptBeforeCreate, *CBShowChars;
    QLineEdit *EConnToUsername, *EConnToPassword, *EConnToDatabase;
    QPushButton* btnEditConnectToDatabase;
    QLineEdit *EAuthenticatedByUsername, *EAuthenticatedByPassword;
    UEditorControls::TLinkLabel* LabelTestConnDBLink;
    UEditorControls::TLinkLabel* LabelShowGNParam;

    void LoadData(bool bFirst) override;
    // Refuses another user's private link and a password holding a double quote; asks before a
    // drop that would lose a password the form does not hold.
    void CheckBeforeGenerateSQL() override;
    void GenerateSQL() override;
    TSendFilter SendFilter() override;

    void CBCurrentClick();
    void btnEditConnectToDatabaseClick();
    void LabelTestConnDBLinkClick();
    void LabelShowGNParamClick();

    static void Register();

private:
    // "Please wait ..." and the silent abort while the load runs.
    void RefuseWhileLoading();
    // The link's name as written in statements (each dotted part by the identifier rule).
    QString LinkName() const;
    // The user agreed to re-create the link without the password the form lacks: the connect-to
    // clause, which needs one, is left out (the link then connects as the session's user).
    bool FWithoutPassword = false;
};
