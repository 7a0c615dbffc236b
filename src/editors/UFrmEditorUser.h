#pragma once
// The user editor: a database user's identification, tablespaces, profile, lock and expiry, and
// the object privileges, roles (each role's own privileges in a pane under the grid), system
// privileges and tablespace quotas granted to it. One background task reads the account, the
// profiles and the privileges in turn; the loaded grids stay in snapshot tables. A new or
// unchanged user gives its CREATE script with every grant; a changed one ALTER USER for the
// account and the GRANT, REVOKE and ALTER USER statements that turn the snapshots into the grids.

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
namespace db { class TMemTableEh; class TDataSource; }
namespace grid { class TDBGridEh; }
namespace vcl {
class TPageControl;
class TTabSheet;
}

class TFrmEditorUser : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorUser(QWidget* owner = nullptr, const QString& ACaption = QString());

    vcl::TPageControl* PCUser;
    vcl::TTabSheet *TSGeneral, *TSObjectPrivileges, *TSRolePrivileges, *TSSystemPrivileges, *TSQuotas;
    QLineEdit *EName, *EPassword;
    QCheckBox *CBIdentifiedExternally, *CBPasswordExpire, *CBAccountLocked;
    QComboBox *CBDefTablespace, *CBTemporyTablespace, *CBProfile;
    QLabel* LLastLogin;
    grid::TDBGridEh *DBGridObjectPrivileges = nullptr, *DBGridRolePrivileges = nullptr, *DBGridSystemPrivileges = nullptr,
                    *DBGridQuotas = nullptr;
    QToolBar *tbarObjPrivs, *tbarRolePrivs, *tbarSystemPrivs, *tbarQuotas;
    QAction *tbObjPrivAdd, *tbObjPrivDel, *tbRolePrivAdd, *tbRolePrivDel, *tbSysPrivAdd, *tbSysPrivDel, *tbQuotasAdd, *tbQuotasDel;
    // Shows or hides the selected role's privileges under the role grid.
    QAction* tbRolePrivDetail;
    db::TMemTableEh *MT_ObjPriv, *MT_RolePriv, *MT_SystemPriv, *MT_Quotas;
    // The snapshots of what was loaded.
    db::TMemTableEh *MT_ObjPriv2, *MT_RolePriv2, *MT_SystemPriv2, *MT_Quotas2;
    // The role detail: a pane under the role grid.
    QWidget* PanelRoleDetail;
    vcl::TPageControl* PCRolePrivs;
    vcl::TTabSheet *TSRoleObjPrivs, *TSRoleSysPrivs, *TSRoleRolePrivs;
    grid::TDBGridEh *DBGridRoleObjPrivs, *DBGridRoleSysPrivs, *DBGridRoleRolePrivs;
    db::TMemTableEh* MTRoleListOfPrivs;
    db::TDataSource* DSRoleListOfPrivs;
    QMenu* PM_RolePriv;
    QAction* miEUOpenRole1;

    void LoadPreferences() override;
    void LoadData(bool bFirst) override;
    void DisableFormControls() override;
    void CheckBeforeGenerateSQL() override;
    bool IsChangedForm() override;
    void GenerateSQL() override;
    TSendFilter SendFilter() override;

    // The privilege part of the script for the user: every grant when Create, else the
    // statements that turn the snapshots into the grids.
    QString CheckChangePrivileges(const QString& AUser, bool Create);
    // A quota's byte count in its largest exact unit: the count ("10") and the unit ("M"); the
    // bytes and no unit when no unit divides them, "0" and no unit for 0.
    static QString ResVal(qint64 Bytes);
    static QString ResVal2(qint64 Bytes);
    // The drop-down lists of the role, privilege and tablespace columns, filled once per editor.
    void FillRoleList();
    void FillSystemPrivilegeList();
    void FillTablespaceList();
    // Reads the privileges of the current role row into the detail pane and shows it.
    void OpenRoleDetail();
    // The number of detail rows of a kind ("TAB", "SYS", "ROLE").
    int GetRecordCountPrivTypes(const QString& AType) const;
    void miEUOpenRole1Click();

    static void Register();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLoaded;
    void LoadPrivs(const TLoaded& Loaded);
    void ApplyRoleDetailFilter();
    // The account state read at load (empty for a new user and without the DBA view).
    QString AUTHENTICATION_TYPE, ACCOUNT_STATUS;
    QString mDefTablespace, mTemporyTablespace, mProfile;
    bool mAccountRead = false;
    // The role the detail shows.
    QString mDetailRole;
};
