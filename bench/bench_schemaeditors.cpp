// The synonym editor: the object-name list of an owner of 20,000 objects filled on entering the
// name box (against the same query fetched by a plain query into a list); entering again for the
// same owner sends nothing (a note). Hidden sequence editors making 1,000 CREATE scripts.

#include <QCoreApplication>
#include <QFocusEvent>

#include <memory>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "editors/UFrmEditorSynonym.h"
#include "editors/UFrmTemplateObjectEditor.h"
#include "platform/editor/SyntaxMemo.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/standin/StandinServer.h"

namespace {

constexpr int kObjects = 20000;
const QString kOwner = QStringLiteral("BENCH_OWNER");

// The initializer runs on the first call only, and the static pointer keeps the server for the
// rest of the run, so the answer is registered once however often it is asked for.
std::shared_ptr<dac::standin::TStandinServer> Server()
{
    static auto server = [] {
        bench::SharedSQLWindow();
        auto s = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        QList<QVariantList> rows;
        // Padding to five digits gives distinct names of equal length: 7 becomes OBJECT_00007 and
        // the last one is OBJECT_19999.
        for (int i = 0; i < kObjects; ++i) rows << QVariantList{QStringLiteral("OBJECT_%1").arg(i, 5, 10, QLatin1Char('0'))};
        // The owner's objects, as the dictionary would list them.
        s->OnMatch(QStringLiteral("object_name not like"),
                   dac::standin::TStandinAnswer::Query({{QStringLiteral("OBJECT_NAME"), QStringLiteral("VARCHAR2")}}, rows));
        // Registered here because both benchmarks reach Server() in their setup, before they ask
        // UObjectEditors for an editor.
        USchemaObjectEditors::Register();
        return s;
    }();
    return server;
}

// sendEvent delivers the event before it returns, so the event can live on the stack and no real
// focus change is needed.
void Enter(TFrmEditorSynonym* e)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(e->CBObjectName, &in);
}

TFrmEditorSynonym* FreshEditor()
{
    Server();
    auto* e = static_cast<TFrmEditorSynonym*>(
        UObjectEditors::OpenObjectEditor(igSynonym, QString(), QString(), QString(), true, false, QString()));
    e->CBObjectOwner->setEditText(kOwner);
    return e;
}

// Set by the third function of rList, used by the first and nulled by the fourth, so it is valid
// only between setup and cleanup.
TFrmEditorSynonym* Current = nullptr;

const bench::TRegister rList(
    "synonym editor: the object-name list of an owner of 20,000 objects (vs the query fetched into a list)",
    [] {
        Enter(Current);
        // Taken between the two entries, so the note counts the statements of the second one only.
        const int before = int(Server()->Statements().size());
        Enter(Current);
        bench::ReportNote(QStringLiteral("%1 items; entering again sent %2 statements")
                              .arg(Current->CBObjectName->count())
                              .arg(int(Server()->Statements().size()) - before));
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetObjectsForSynonym")));
        UDM::SetQueryParams(&q, {QStringLiteral("o")}, {kOwner});
        q.Open();
        QStringList names;
        for (q.First(); !q.Eof(); q.Next()) names << q.Fields().Fields(0)->AsString();
        bench::Keep(names.size());
    },
    [] { Current = FreshEditor(); },
    [] {
        Current->HasCloseQuery = false;
        if (QWidget* sub = Current->parentWidget()) sub->close();
        Current = nullptr;
    });

} // namespace

// ---------------------------------------------------------------------------------------------
// Hidden sequence editors: the CREATE script of 1,000 sequences, as the DDL extraction makes
// them (an owner-less editor each: load, SQL mode, the memo), against the same dictionary row
// read by a plain query per sequence.

namespace {

constexpr int kSequences = 1000;

void MakeSequences()
{
    // The static limits the creation to one run: nothing here drops the sequences, and creating an
    // existing name again would fail.
    static bool made = [] {
        Server();
        // Sequence i starts with i + 1, so bench_seq_0 starts with 1 and bench_seq_999 with 1000.
        for (int i = 0; i < kSequences; ++i)
            DM->OraSessionMain->ExecSQL(QStringLiteral("create sequence bench_seq_%1 start with %2").arg(i).arg(i + 1));
        return true;
    }();
    (void)made;
}

const bench::TRegister rHidden(
    "sequence editor: CREATE scripts of 1,000 sequences by hidden editors (vs the dictionary row read by a query each)",
    [] {
        const int before = int(Server()->Statements().size());
        qsizetype chars = 0;
        for (int i = 0; i < kSequences; ++i) {
            // No parent is passed, and the unique_ptr destroys the editor at the end of each pass,
            // so this loop holds one editor at a time.
            std::unique_ptr<TFrmTemplateObjectEditor> e(UObjectEditors::GetObjectEditorFrm(igSequence, QString(), nullptr));
            e->ObjectOwner = DM->User;
            // The create statements use unquoted lower-case names, which Oracle stores in upper
            // case, so the lookup needs upper case.
            e->ObjectName = QStringLiteral("BENCH_SEQ_%1").arg(i);
            e->ft = igSequence;
            e->LoadData(true);
            // The load has to be finished before the switch to SQL mode, because the script is
            // made from the loaded values.
            e->WaitForLoadData();
            e->bSQLModeClick();
            chars += e->SMSQLWin->Text().size();
        }
        bench::Keep(chars);
        bench::ReportNote(QStringLiteral("%1 statements sent").arg(int(Server()->Statements().size()) - before));
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(QStringLiteral("select to_char(min_value), to_char(max_value), to_char(last_number), to_char(increment_by),"
                                " to_char(cache_size), cycle_flag, order_flag from sys.user_sequences where sequence_name = :n"));
        qsizetype chars = 0;
        for (int i = 0; i < kSequences; ++i) {
            q.Close();
            UDM::SetQueryParams(&q, {QStringLiteral("n")}, {QStringLiteral("BENCH_SEQ_%1").arg(i)});
            q.Open();
            // Fields count from 0, so this is last_number; the other six columns are fetched but
            // not read here.
            chars += q.Fields().Fields(2)->AsString().size();
        }
        bench::Keep(chars);
    },
    [] { MakeSequences(); });

} // namespace
