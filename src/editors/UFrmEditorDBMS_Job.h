#pragma once
// The editor of one job of the older job queue (DBMS_JOB): what it runs, when it first runs, its
// interval expression, the no-parse and broken flags. Apply runs the PL/SQL block that submits a
// new job or changes the loaded one; a submitted job's number comes back through the script's
// output parameter "jobID", under which the window then shows the job.

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace dac { class TOraQuery; }

class TFrmEditorDBMS_Job : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDBMS_Job(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorDBMS_Job() override;

    static void Register();

    // ---- components
    QWidget* PanelDBMS_Job;
    QLineEdit* EJobID;
    QWidget* PanelFirstExecution;
    QRadioButton* RBSpecify;
    QRadioButton* RBUseExpression;
    QWidget* PanelSpecify;
    // The first run when "Specify" is ticked; its lowest value shows empty and means no date.
    QDateTimeEdit* DBDateTimeEdit;
    QComboBox* CBExpression;
    QLineEdit* EExpression;
    editor::TSyntaxMemo* SMScript;
    QPushButton* bEditScript;
    QPushButton* bChooseProcFunc;
    QCheckBox* CBBroken;
    QCheckBox* CBNoParse;
    QLabel* LNLSenv;
    QLineEdit* ENLSenv;
    dac::TOraQuery* QDBMS_Job;

    // ---- the base's hooks
    void LoadPreferences() override;
    void CheckBeforeGenerateSQL() override;
    void AfterSetGeneratedSQL() override;
    void GenerateSQL() override;
    void LoadData(bool bFirst) override;

    // ---- handlers
    void RBSpecifyClick();
    void CBExpressionChange();
    void bEditScriptClick();
    // Lists the procedures of the job's schema; the one chosen is written as a call into What.
    void bChooseProcFuncClick();

    // Empties the date (no first run given).
    void ClearDate();

private:
    // The job's schema: its owner, or the user who submits it.
    QString JobOwner() const;
    // The job as loaded was broken: unticking Broken then mends it.
    bool FLoadedBroken = false;
};
