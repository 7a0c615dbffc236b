// "Execute SQL in Debug Session...": a statement run inside the paused target through
// DBMS_DEBUG.EXECUTE, so it sees and changes the debugged transaction. A query's rows come back
// as one string collection, at most 1000 characters a value, and show read-only in "Dataset
// viewer"; any other statement reports only its error. Every call goes through the window's
// debug worker, on statements of the window's own bound to DEBUG_SESSION.

#include "plsql/UFrmTestWindow.h"

#include <QAction>
#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>

#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UFrmSQLTextEditorExecuteInDebugSession.h"

namespace {

// The text without a closing ";" or a last line holding "/" alone.
QString WithoutTerminator(QString text)
{
    static const QRegularExpression slash(QStringLiteral("\\n[ \\t]*/[ \\t\\r\\n]*$"));
    text.remove(slash);
    text = text.trimmed();
    while (text.endsWith(u';')) text = text.chopped(1).trimmed();
    return text;
}

} // namespace

void TFrmTestWindow::actExecuteSQLInDebugSessionExecute()
{
    if (!FDebugging || FCommandRunning || !FDebugSessionAttached || !DEBUG_SESSION->Connected()) return;
    // 1.
    TFrmSQLTextEditorExecuteInDebugSession* dialog = UFrmSQLTextEditorExecuteInDebugSession::Instance();
    if (vcl::UI().ExecDialog(dialog) != QDialog::Accepted) return;
    // The run may have ended while the dialog was open.
    if (!FDebugging || FCommandRunning || !DEBUG_SESSION->Connected()) return;
    // 2.
    const QString text = WithoutTerminator(dialog->SynMemo1->Text());
    if (text.isEmpty()) return;
    TDMTestWGeneral* dm = TDMTestWGeneral::Get();
    QObject* debug = findChild<QObject*>(QStringLiteral("DebugSessionComponents"), Qt::FindDirectChildrenOnly);
    dac::TOraSQL* s = dm->NewSQL(dm->OraSQL_ExecInDebugSes, debug, DEBUG_SESSION);
    const auto freeSQL = qScopeGuard([s] { s->deleteLater(); });
    const bool query = UFunc::cmdIsSelect(text);
    // The calls are short as a rule: waited for without events first, as a step's are, so that
    // the window's pending paints do not come between them.
    FQuietCalls = true;
    const auto loud = qScopeGuard([this] { FQuietCalls = false; });
    QStringList columns;
    if (query) {
        // 3a. The columns of the query, read without rows.
        dac::TOraQuery* q = dm->NewQuery(dm->OraQueryOnlineDbg, debug, DEBUG_SESSION);
        const auto freeQuery = qScopeGuard([q] { q->deleteLater(); });
        try {
            q->SetSQL(text);
            DebugCall([q] { q->Prepare(); });
            q->SetSQL(QStringLiteral("select * from (") + text + QStringLiteral(") where 1=2"));
            DebugCall([q] { q->Open(); });
            for (int i = 0; i < q->Fields().Count(); ++i) columns << q->Fields().Fields(i)->FieldName();
            DebugCall([q] { q->Close(); });
        } catch (const rtl::Exception& e) {
            try {
                DebugCall([q] { q->Close(); });
            } catch (const rtl::Exception&) {
            }
            UFunc::ShowErrorMsg(e.Message());
            return;
        }
        // 3b.
        const int n = int(columns.size());
        QString block = QStringLiteral("declare i pls_integer := 1; p sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll(); begin for s in (")
                        + text + QStringLiteral(") loop") + QStringLiteral(" p.extend(%1);").arg(n);
        for (int k = 0; k < n; ++k)
            block += QStringLiteral(" p(i + %1) := substr(s.\"%2\", 1, 1000);").arg(k).arg(QString(columns.at(k)).replace(u'"', QStringLiteral("\"\"")));
        block += QStringLiteral(" i := i + %1;").arg(n) + QStringLiteral(" end loop;") + QStringLiteral(" :1 := p;") + QStringLiteral(" end;");
        // 3c.
        s->SetSQL(TDMTestWGeneral::kExecQueryInDebugSesSQL);
        dac::TOraParam* coll = s->ParamByName(QStringLiteral("coll"));
        coll->SetParamType(db::ptOutput);
        coll->SetCollectionTypeName(QStringLiteral("SYS.DBMS_DEBUG_VC2COLL"));
        coll->Clear();
        // 5.
        dac::TOraParam* sql = s->ParamByName(QStringLiteral("sql"));
        sql->SetDataType(db::ftString);
        sql->SetParamType(db::ptInput);
        sql->SetSize(int(block.size()));
        sql->SetValue(block);
    } else {
        // 4. The statement as it stands.
        s->SetSQL(TDMTestWGeneral::kExecStatementInDebugSesSQL);
        dac::TOraParam* sql = s->ParamByName(QStringLiteral("sql"));
        sql->SetDataType(db::ftString);
        sql->SetParamType(db::ptInput);
        sql->SetSize(int(text.size()));
        sql->SetValue(text);
    }
    dac::TOraParam* errm = s->ParamByName(QStringLiteral("errm"));
    errm->SetDataType(db::ftString);
    errm->SetParamType(db::ptInputOutput);
    errm->SetSize(4000);
    errm->Clear();
    // The viewer's window, hidden, is made while the target runs the statement; it is shown only
    // when the rows have come.
    const UResultViews::TRoutes& routes = UResultViews::Routes();
    std::unique_ptr<QWidget> viewer;
    const auto makeViewer = [&viewer, &routes, &columns] {
        viewer.reset(routes.NewDatasetViewer(QStringLiteral("Dataset viewer"), columns));
    };
    const bool view = query && routes.NewDatasetViewer && routes.ShowDatasetViewer;
    try {
        DebugCall([s] { s->Execute(); }, {}, view ? std::function<void()>(makeViewer) : std::function<void()>());
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    // 6.
    const QString error = errm->AsString();
    if (!error.isEmpty()) {
        UFunc::ShowErrorMsg(error);
        return;
    }
    // 7.
    if (viewer) routes.ShowDatasetViewer(viewer.release(), s->ParamByName(QStringLiteral("coll"))->Value());
}
