// Firing triggers: which of a table's enabled triggers an event fires, and running one for a
// statement or a row with its :NEW and :OLD, WHEN clause and INSERTING / UPDATING / DELETING.
// An error leaving a trigger carries its lines and ORA-04088 naming it.

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/plsql/PlsqlStack.h"
#include "platform/rtl/SysUtils.h"

namespace dac::standin::plsql {

// Triggers picks the compiled units for one table, event and timing, ordered by object id, and
// Fire runs one of them in its own TRun. The caller's row vectors are passed by pointer, so an
// assignment to :NEW inside the trigger lands in the caller's newRow. While a trigger runs, FRun
// points at its run, and each way out puts the outer one back.
std::vector<TUnit*> TEngine::Triggers(const QString& tableOwner, const QString& table, const QString& event, const QString& timing, bool rowLevel,
                                      const QStringList& setColumns)
{
    std::vector<TUnit*> out;
    const QString type = timing + (rowLevel ? QStringLiteral(" EACH ROW") : QStringLiteral(" STATEMENT"));
    const auto rows = FHost.Query(QStringLiteral("SELECT T.OWNER, T.TRIGGER_NAME, T.TRIGGERING_EVENT FROM \"KS$TRIGGERS\" T"
                                                 " JOIN \"KS$OBJECTS\" O ON O.OWNER = T.OWNER AND O.OBJECT_NAME = T.TRIGGER_NAME AND O.OBJECT_TYPE = 'TRIGGER'"
                                                 " WHERE T.TABLE_OWNER = ?1 AND T.TABLE_NAME = ?2 AND T.STATUS = 'ENABLED' AND T.TRIGGER_TYPE = ?3"
                                                 " ORDER BY O.OBJECT_ID"),
                                  {tableOwner, table, type});
    for (const QVariantList& r : rows) {
        // The stored event may name several, so "INSERT OR UPDATE" is split and matched by whole
        // names.
        if (!r[2].toString().split(QStringLiteral(" OR ")).contains(event)) continue;
        const QString owner = r[0].toString(), name = r[1].toString();
        TUnit* u = Unit(owner, name, QStringLiteral("TRIGGER"));
        // Raised before the column check, so an invalid trigger stops an UPDATE even of columns it
        // does not list.
        if (!u) throw rtl::EOraError(4098, QStringLiteral("ORA-04098: trigger '%1.%2' is invalid and failed re-validation").arg(owner, name));
        // An empty column list means any UPDATE fires it; otherwise one listed column among those
        // set is enough.
        if (event == QLatin1String("UPDATE") && !u->UpdateColumns.isEmpty()) {
            bool hit = false;
            for (const QString& c : u->UpdateColumns)
                if (setColumns.contains(c)) hit = true;
            if (!hit) continue;
        }
        out.push_back(u);
    }
    return out;
}

void TEngine::Fire(TUnit* trigger, const QString& event, std::vector<QVariant>* newRow, std::vector<QVariant>* oldRow, const QStringList& changed)
{
    if (!OnDeepStack()) {
        RunOnDeepStack([&] { Fire(trigger, event, newRow, oldRow, changed); });
        return;
    }
    TRun run(*this, nullptr, trigger);
    run.New = newRow;
    run.Old = oldRow;
    run.Event = event;
    run.ChangedColumns = changed;
    // A trigger can fire inside another's run; FRun must not be left pointing at this local.
    TRun* outer = FRun;
    FRun = &run;
    TFrame frame;
    frame.Sp = trigger->Main.get();
    frame.Slots.resize(size_t(trigger->Main->Slots));
    try {
        // A WHEN that gives NULL counts as false, and the body is skipped.
        if (!trigger->When || run.Cond(*trigger->When, frame)) run.RunMain(frame);
    } catch (TPlError& e) {
        FRun = outer;
        QString msg = e.Message;
        for (const QString& s : e.Stack) msg += u'\n' + s;
        msg += QStringLiteral("\nORA-04088: error during execution of trigger '%1.%2'").arg(trigger->Owner, trigger->Name);
        // A user-defined exception carries code 1 and leaves as 6510; a code 1 without Exception
        // stays 1.
        throw rtl::EOraError(e.Exception && e.Code == 1 ? 6510 : e.Code, msg);
    } catch (...) {
        FRun = outer;
        throw;
    }
    FRun = outer;
}

} // namespace dac::standin::plsql
