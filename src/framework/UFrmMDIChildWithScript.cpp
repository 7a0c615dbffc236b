#include "framework/UFrmMDIChildWithScript.h"

#include <QRegularExpression>

#include "core/UDM.h"
#include "core/UFunc_SqlText.h"
#include "platform/dac/OraSQL.h"
#include "platform/editor/SyntaxMemo.h"

TFrmMDIChildWithScript::TFrmMDIChildWithScript(QWidget* owner) : TFrmMDIChild(owner) {}

TFrmMDIChildWithScript::~TFrmMDIChildWithScript() = default;

void TFrmMDIChildWithScript::CheckForSave()
{
    // Script files and their saving come with the script windows.
}

editor::TSyntaxMemo* TFrmMDIChildWithScript::GetActiveSynMemo()
{
    const QList<editor::TSyntaxMemo*> editors = findChildren<editor::TSyntaxMemo*>();
    for (editor::TSyntaxMemo* e : editors)
        if (e->hasFocus()) return e;
    return editors.isEmpty() ? nullptr : editors.first();
}

void TFrmMDIChildWithScript::InitSynMemoEvents(editor::TSyntaxMemo* Editor, bool MainEditor)
{
    if (!MainEditor || !DM) return;
    for (const editor::TUserStyle& style : DM->UserStyles) Editor->DefineUserStyle(style);
}

bool TFrmMDIChildWithScript::GetLocalTransactionNeedCommit()
{
    if (!OraSession1 || !OraSession1->Connected()) return false;
    // A block with an output bind asks in one round trip (a query would fetch too); it
    // never commits, which would end the transaction it asks about.
    dac::TOraSQL block;
    block.SetSession(OraSession1);
    block.SetAutoCommit(false);
    block.SetSQL(QStringLiteral("begin:v:=sys.dbms_transaction.local_transaction_id;end;"));
    dac::TOraParam* v = block.ParamByName(QStringLiteral("v"));
    v->SetDataType(db::ftString);
    v->SetParamType(db::ptOutput);
    block.Execute();
    return !v->AsString().isEmpty();
}

bool TFrmMDIChildWithScript::UpdateCanCommitRollbackForCmd(int Kind, const QString& Text)
{
    switch (Kind) {
    case 3: case 5: case 9: case 189: case 33:
        return true;
    case 4: {
        if (FCanCommitRollback) return true;
        static const QRegularExpression forUpdate(QStringLiteral("\\bfor\\s+update\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        return forUpdate.match(Text).hasMatch() && GetLocalTransactionNeedCommit();
    }
    case 0:
        return DM && DM->OraSessionMain->Direct() && UFunc::IsFirstWord(Text, QStringLiteral("merge"));
    default:
        // A block, ALTER SESSION, SAVEPOINT, LOCK TABLE...: the server knows whether a
        // transaction is open, whatever the text begins with (DDL and COMMIT end it).
        return GetLocalTransactionNeedCommit();
    }
}
