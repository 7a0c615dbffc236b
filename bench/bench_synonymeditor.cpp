// The synonym editor: the object-name list of an owner of 20,000 objects filled on entering the
// name box (against the same query fetched by a plain query into a list); entering again for the
// same owner sends nothing (a note).

#include <QCoreApplication>
#include <QFocusEvent>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "editors/UFrmEditorSynonym.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/standin/StandinServer.h"

namespace {

// Times what happens in the synonym editor when focus enters its object-name box, beside the same
// query opened and read by hand. The server's answer of 20,000 names is installed once and stays
// for the whole program, while the editor under test sits in Current: the set-up step fills it,
// the timed step uses it and the last step closes its window and clears it. The timed step enters
// the box twice and compares the server's statement count around the second entry.
constexpr int kObjects = 20000;
const QString kOwner = QStringLiteral("BENCH_OWNER");

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    // The static lambda runs on the first call, so the rows, the handler and the editor
    // registration are set up once; later calls return the same server.
    static auto server = [] {
        bench::SharedSQLWindow();
        auto s = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        QList<QVariantList> rows;
        // The number is padded to five digits, so i = 42 gives OBJECT_00042 and text order equals
        // the order of making.
        for (int i = 0; i < kObjects; ++i) rows << QVariantList{QStringLiteral("OBJECT_%1").arg(i, 5, 10, QLatin1Char('0'))};
        // The owner's objects, as the dictionary would list them.
        s->OnMatch(QStringLiteral("object_name not like"),
                   dac::standin::TStandinAnswer::Query({{QStringLiteral("OBJECT_NAME"), QStringLiteral("VARCHAR2")}}, rows));
        USchemaObjectEditors::Register();
        return s;
    }();
    return server;
}

void Enter(TFrmEditorSynonym* e)
{
    // sendEvent delivers the event before it returns, so whatever the box does on entry has run
    // when Enter comes back, without the window holding the real focus.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(e->CBObjectName, &in);
}

TFrmEditorSynonym* FreshEditor()
{
    Server();
    auto* e = static_cast<TFrmEditorSynonym*>(
        UObjectEditors::OpenObjectEditor(igSynonym, QString(), QString(), QString(), true, false, QString()));
    // The owner has to be in place before the name box is entered, because the list belongs to
    // that owner.
    e->CBObjectOwner->setEditText(kOwner);
    return e;
}

TFrmEditorSynonym* Current = nullptr;

const bench::TRegister rList(
    "synonym editor: the object-name list of an owner of 20,000 objects (vs the query fetched into a list)",
    [] {
        Enter(Current);
        // Counted after the first entry, so that the difference in the note is what the second
        // entry alone sent.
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
