#pragma once
// An object editor for tests: a view's name and query in a form, CREATE for a new view and an
// ALTER clause the test chooses for an existing one, loaded from ALL_VIEWS in the background.
// Every hook records its call.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QVBoxLayout>

#include <memory>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "editors/UFrmTemplateObjectEditor.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"

namespace testsupport {

class TTestViewEditor : public TFrmTemplateObjectEditor {
public:
    TTestViewEditor(QWidget* owner, const QString& caption, bool assignForm = true)
        : TFrmTemplateObjectEditor(owner, caption)
    {
        auto* form = new QWidget(this);
        form->setObjectName(QStringLiteral("PanelForm"));
        auto* l = new QVBoxLayout(form);
        EName = new QLineEdit(form);
        EName->setObjectName(QStringLiteral("EName"));
        MText = new QPlainTextEdit(form);
        MText->setObjectName(QStringLiteral("MText"));
        l->addWidget(EName);
        l->addWidget(MText);
        if (assignForm) SetUIObjectControl(form);
        QViewQuery = new dac::TOraQuery(this);
        FormCreate();
    }

    QLineEdit* EName;
    QPlainTextEdit* MText;
    dac::TOraQuery* QViewQuery;
    QStringList Calls;
    QStringList Hints;
    // The clause of "alter view NAME ..." for an existing view.
    QString AlterClause = QStringLiteral("compile");
    bool RefuseGenerate = false;
    // The load's worker waits for a release when set (a slow server).
    std::shared_ptr<QSemaphore> Hold;
    // The text the last load read.
    QString LoadedText;

    void CheckBeforeGenerateSQL() override
    {
        Calls << QStringLiteral("CheckBeforeGenerateSQL");
        if (RefuseGenerate) UFunc::ShowError(QStringLiteral("The view needs a name"));
    }
    void AfterSetGeneratedSQL() override { Calls << QStringLiteral("AfterSetGeneratedSQL"); }
    bool IsChangedForm() override
    {
        Calls << QStringLiteral("IsChangedForm");
        if (!bNewObject && MText->toPlainText() == LoadedText) return TFrmTemplateObjectEditor::IsChangedForm();
        WriteScript();
        return !SMSQLWin->Text().isEmpty();
    }
    void DisableFormControls() override { Calls << QStringLiteral("DisableFormControls"); }
    void EnableFormControls() override { Calls << QStringLiteral("EnableFormControls"); }
    void ErrorApplyScenario() override { Calls << QStringLiteral("ErrorApplyScenario"); }
    void GenerateSQL() override
    {
        Calls << QStringLiteral("GenerateSQL");
        WriteScript();
    }
    void LocateOpenObject(const QString& Hint) override { Hints << Hint; }
    void LoadData(bool bFirst) override
    {
        TFrmTemplateObjectEditor::LoadData(bFirst);
        Calls << QStringLiteral("LoadData");
        if (bNewObject) {
            EndLoadData();
            return;
        }
        EName->setText(ObjectNameLD);
        QViewQuery->SetSession(EditorSession());
        auto text = std::make_shared<QString>();
        const std::shared_ptr<QSemaphore> hold = Hold;
        const QString owner = ObjectOwnerLD, name = ObjectNameLD;
        dac::TOraQuery* q = QViewQuery;
        StartBackgroundLoad(
            [q, text, hold, owner, name] {
                if (hold) hold->acquire();
                q->Close();
                q->SetSQL(QStringLiteral("select text from all_views where owner = :o and view_name = :n"));
                q->ParamByName(QStringLiteral("o"))->SetAsString(owner);
                q->ParamByName(QStringLiteral("n"))->SetAsString(name);
                q->Open();
                *text = q->Eof() ? QString() : q->Fields().Fields(0)->AsString();
                q->Close();
            },
            [this, text] {
                LoadedText = *text;
                MText->setPlainText(*text);
            });
    }

private:
    void WriteScript()
    {
        if (bNewObject) {
            ObjectName = EName->text();
            if (ObjectOwner.isEmpty()) ObjectOwner = DM->User;
            SMSQLWin->SetText(QStringLiteral("create view ") + EName->text() + QStringLiteral(" as\n") + MText->toPlainText()
                              + QStringLiteral(";\n"));
        } else {
            SMSQLWin->SetText(QStringLiteral("alter view ") + ObjectName + QLatin1Char(' ') + AlterClause + QStringLiteral(";\n"));
        }
    }
};

} // namespace testsupport
