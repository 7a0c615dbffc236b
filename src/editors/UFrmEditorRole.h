#pragma once
// The role editor: a role's name, how it is identified, and the object, role and system
// privileges granted to it, read in the background by one privilege query. The loaded privileges
// stay in snapshot tables; a new or unchanged role gives its CREATE script with every grant, a
// changed one ALTER ROLE for a new identification and the GRANT and REVOKE statements that turn
// the snapshot into the grids. A typed password shows masked and is sent as typed.

#include "editors/UFrmTemplateObjectEditor.h"

class QLineEdit;
class QToolBar;
namespace db { class TMemTableEh; }
namespace grid { class TDBGridEh; }
namespace vcl {
class TPageControl;
class TRadioGroup;
class TTabSheet;
}

class TFrmEditorRole : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorRole(QWidget* owner = nullptr, const QString& ACaption = QString());

    vcl::TPageControl* PCRole;
    vcl::TTabSheet *TSGeneral, *TSObjectPrivileges, *TSRolePrivileges, *TSSystemPrivileges;
    QLineEdit* EName;
    vcl::TRadioGroup* RGIdentification;
    QLineEdit* EPassword;
    grid::TDBGridEh *DBGridObjectPrivileges, *DBGridRolePrivileges, *DBGridSystemPrivileges;
    QToolBar *tbarObjPrivs, *tbarRolePrivs, *tbarSystemPrivs;
    QAction *tbObjPrivAdd, *tbObjPrivDel, *tbRolePrivAdd, *tbRolePrivDel, *tbSysPrivAdd, *tbSysPrivDel;
    db::TMemTableEh *MT_ObjPriv, *MT_RolePriv, *MT_SystemPriv;
    // The snapshots of what was loaded.
    db::TMemTableEh *MT_ObjPriv2, *MT_RolePriv2, *MT_SystemPriv2;

    void LoadData(bool bFirst) override;
    void DisableFormControls() override;
    void CheckBeforeGenerateSQL() override;
    bool IsChangedForm() override;
    void GenerateSQL() override;
    TSendFilter SendFilter() override;

    // The GRANT and REVOKE statements that turn the snapshots into the grids (every grant when
    // Create), in blocks of object, role and system privileges.
    QString CheckChangePrivileges(const QString& Role, bool Create);
    // The identification line of the selected item, with the terminator; empty when none.
    QString AddChenges() const;
    // The drop-down lists of the role and privilege columns, filled once per editor.
    void FillRoleList();
    void FillSystemPrivilegeList();

    // The object privileges a row offers, in column order, and their statement words.
    static const QStringList& ObjectPrivilegeFields();

    static void Register();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLoadedPrivs;
    void LoadPrivs(const TLoadedPrivs& Loaded);
    // The identification item that was loaded (0 when nothing was).
    int mRGIdentification = 0;
};
