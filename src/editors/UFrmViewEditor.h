#pragma once
// The view editor: owner, name and comment; the view's header and query; its columns with their
// comments, its constraints (shown only), its object grants and its triggers; its rows on the
// Data page.
//
// A new view gives the CREATE script with its comments, constraints and grants. An existing one
// (its owner and name fixed) gives what changed: dropped or switched triggers, the view re-created
// when its header or query changed (Oracle drops its INSTEAD OF triggers then, so the triggers
// kept in the grid follow as they were read), grants and revokes, comments. Apply of an unchanged
// view sends nothing; SQL mode shows the CREATE script.
//
// Everything is read in the background on the main session (the editor connects none of its own).

#include <QHash>
#include <memory>

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class TSelectResultView;
namespace db { class TMemTableEh; }
namespace grid { class TDBGridEh; }
namespace vcl { class TPageControl; class TTabSheet; }
namespace UEditorControls { class TOwnerComboBox; }

class TFrmViewEditor : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmViewEditor(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmViewEditor() override;

    // ---- components
    QWidget* PanelView;
    QWidget* PanelHeader;
    UEditorControls::TOwnerComboBox* CBOwner;
    QLineEdit* EViewName;
    QLineEdit* EViewComment;
    QMenu* PM_TableName;
    QAction *tnQuery1, *tnRename1, *tnCreateSynonym1, *tnDrop1;
    vcl::TPageControl* PCEditView;
    vcl::TTabSheet *TSQuery, *TSColumns, *TSKeys, *TSPrivileges, *TSTriggers, *TSData;
    QWidget* PanelViewHead;
    QCheckBox *CBAddFieldsListIntoViewScript, *CBForce;
    editor::TSyntaxMemo *SMQueryHead, *SMQuery;
    grid::TDBGridEh *DBGridColumns, *DBGridKeys, *DBGridPrivileges, *DBGridTriggers, *DBGridErr1;
    QToolBar *tBarPrivileges, *tbTriggers;
    QAction *tbEditTableAddPrivilege, *tbEditTableDelPrivilege, *tbEditTableAddTrigger, *tbEditTableDelTrigger, *tbEditTableOpenTrigger;
    db::TMemTableEh *MT_Columns, *MT_Columns1, *MT_Keys, *MT_Privileges, *MT_Privileges1, *MT_Triggers, *MT_Triggers1, *MT_Err;

    // The state as loaded: what the ALTER script compares with.
    QString FViewComment, Fview_type_text, Fview_oid_text, FViewScriptOld;

    // ---- the base's hooks
    void LoadData(bool bFirst) override;
    void DisableFormControls() override;
    void GenerateSQL() override;
    bool IsChangedForm() override;
    void ErrorApplyScenario() override;
    editor::TSyntaxMemo* GetActiveSynMemo() override;

    // ---- scripts
    void LoadViewHead();
    void CreateViewScript();
    void DropTriggers();
    void ModifyTriggers();
    void Add_Modify_Drop_Privileges();
    void Columns_Add_Modify_Comments();
    void ModifyViewComment();
    void ShowError1();
    // The header and query as the re-create rule compares them: FORCE does not count.
    QString NormalisedViewScript() const;

    // ---- commands
    void tnQuery1Click();
    void tnRename1Click();
    void tnCreateSynonym1Click();
    void tnDrop1Click();
    void CBAddFieldsListIntoViewScriptClick();
    void tbEditTableAddPrivilegeClick();
    void tbEditTableDelPrivilegeClick();
    void tbEditTableAddTriggerClick();
    void tbEditTableDelTriggerClick();
    void tbEditTableOpenTriggerClick();
    void PCEditViewChange();

    static void Register();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SetNewView();
    void AppendLines(const QStringList& Lines);
    // The CREATE OR REPLACE TRIGGER texts of the view's triggers as read, by OWNER.TRIGGER_NAME
    // in grid spelling: what follows a re-created view.
    QHash<QString, QString> FTriggerTexts;
    std::unique_ptr<TSelectResultView> FrmData;
};

namespace UFrmViewEditor {

// Key "ViewEditor_CBAddFieldsListIntoViewScript" of section "ViewEditor" in the
// preferences file; false when missing.
bool ReadAddFieldsListIntoViewScript();
// Writes the key, keeping everything else the file holds.
void WriteAddFieldsListIntoViewScript(bool value);

} // namespace UFrmViewEditor
