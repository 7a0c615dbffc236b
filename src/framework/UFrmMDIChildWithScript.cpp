#include "framework/UFrmMDIChildWithScript.h"

#include "core/UFileNotificationSimple.h"

#include <QRegularExpression>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "platform/dac/OraSQL.h"
#include "platform/editor/SyntaxMemo.h"

// Up to five lines per call. A line joins :s while it fits in 32767 characters;
// from the first that does not, the lines of the call go to :s1 .. :s5 in order
// (each marked by its digit), so no line overtakes another, and the loop ends.
// An empty line counts as length 0.
const QString TFrmMDIChildWithScript::DBMSOutputBlock = QStringLiteral(
    "declare\n"
    "  l sys.dbms_output.chararr;\n"
    "begin\n"
    "  :s := null; :s1 := null; :s2 := null; :s3 := null; :s4 := null; :s5 := null;\n"
    "  while :s1 is null and :n = 5 loop\n"
    "    sys.dbms_output.get_lines(lines => l, numlines => :n);\n"
    "    for i in 1 .. :n loop\n"
    "      if :s1 is null and (:s is null or length(:s) + nvl(length(l(i)), 0) < 32767) then\n"
    "        :s := :s || chr(10) || l(i);\n"
    "      elsif :s1 is null then :s1 := '1' || l(i);\n"
    "      elsif :s2 is null then :s2 := '2' || l(i);\n"
    "      elsif :s3 is null then :s3 := '3' || l(i);\n"
    "      elsif :s4 is null then :s4 := '4' || l(i);\n"
    "      else :s5 := '5' || l(i);\n"
    "      end if;\n"
    "    end loop;\n"
    "  end loop;\n"
    "end;");

TFrmMDIChildWithScript::TFrmMDIChildWithScript(QWidget* owner) : TFrmMDIChild(owner)
{
    FileInfo = new TFileInfo(this);
    WatchApplicationActivation();
    Q_DBMS_Output = new dac::TOraSQL(this);
    Q_DBMS_Output->setObjectName(QStringLiteral("Q_DBMS_Output"));
    Q_DBMS_Output->SetAutoCommit(false);
    Q_DBMS_Output->SetSQL(DBMSOutputBlock);
    for (const char* name : {"s", "s1", "s2", "s3", "s4", "s5"}) {
        dac::TOraParam* p = Q_DBMS_Output->ParamByName(QLatin1String(name));
        p->SetDataType(db::ftString);
        p->SetSize(32767);
        p->SetParamType(db::ptOutput);
    }
    dac::TOraParam* n = Q_DBMS_Output->ParamByName(QStringLiteral("n"));
    n->SetDataType(db::ftInteger);
    n->SetParamType(db::ptInputOutput);
}

void TFrmMDIChildWithScript::LoadDBMS_Output_ToSynMemo(editor::TSyntaxMemo* Editor)
{
    Q_DBMS_Output->SetSession(OraSession1);
    dac::TOraParam* n = Q_DBMS_Output->ParamByName(QStringLiteral("n"));
    n->SetAsInteger(5);
    QStringList lines;
    while (n->AsInteger() == 5) {
        try {
            Q_DBMS_Output->Execute();
        } catch (const rtl::Exception& e) {
            UFunc::ShowErrorMsg(e.Message());
            break;
        }
        for (const char* name : {"s", "s1", "s2", "s3", "s4", "s5"}) {
            const QString value = Q_DBMS_Output->ParamByName(QLatin1String(name))->AsString();
            if (!value.isEmpty()) lines << value.mid(1);
        }
    }
    if (lines.isEmpty()) return;
    // The editor's lines gain the text: a new line after what it already holds.
    const QString add = lines.join(QLatin1Char('\n'));
    const QString old = Editor->Text();
    Editor->SetText(old.isEmpty() ? add : old + QLatin1Char('\n') + add);
}

TFrmMDIChildWithScript::~TFrmMDIChildWithScript()
{
    delete std::exchange(FileInfo, nullptr);
}

QString TFrmMDIChildWithScript::ScriptFileName() const
{
    return FileInfo ? FileInfo->FFileName : QString();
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
    // 1. The shared SQL and PL/SQL analyzer colours, folds and marks the text.
    if (DM && Editor) Editor->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);

    if (MainEditor && DM)
        for (const editor::TUserStyle& style : DM->UserStyles) Editor->DefineUserStyle(style);
    // 7. Coding and line breaks.
    InitSynMemoCoding(Editor);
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
