#pragma once
// The editor of a scheduler chain: its name, Enabled, rule set, evaluation interval and comment
// in a one-record grid over the tabs of its steps, rules and privileges. Its script is always the
// block that creates the chain whole: the chain, every step with its flags, every rule, then the
// enable. Steps, rules and privileges are shown, not edited; privileges are not scripted.

#include "editors/UFrmTemplateObjectEditor.h"

class QSplitter;
namespace db { class TMemTableEh; }
namespace dac { class TOraQuery; }
namespace grid {
class TDBGridEh;
class TDBVertGridEh;
}
namespace vcl {
class TPageControl;
class TTabSheet;
}

class TFrmEditorDBMS_Scheduler_Chain : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDBMS_Scheduler_Chain(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorDBMS_Scheduler_Chain() override;

    static void Register();

    // ---- components
    QWidget* PanelDBMS_Scheduler_Chain;
    grid::TDBVertGridEh* DBVertGridChain;
    QSplitter* SplitterChain;
    vcl::TPageControl* PCJob;
    vcl::TTabSheet *TSSteps, *TSRules, *TSPrivileges;
    grid::TDBGridEh *DBGridEhSteps, *DBGridEhRules, *DBGridEhPrivileges;
    db::TMemTableEh *MT_Chain, *MT_Steps, *MT_Rules, *MT_Privileges;
    dac::TOraQuery *QChain, *QSteps, *QRules, *QPrivileges;

    // ---- the base's hooks
    void LoadPreferences() override;
    void LoadData(bool bFirst) override;
    void GenerateSQL() override;

    // Writes the create block of the form into SMSQLWin.
    void CreateChainScript();

private:
    // The chain's row of a new chain: Enabled ticked, nothing else.
    void NewChainRow();
    void LoadCompleted();
};
