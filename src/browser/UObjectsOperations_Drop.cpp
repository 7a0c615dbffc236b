// Dropping an object: the statement its kind needs, on the main session. The callers ask
// the question and check the connection's drop protection first. Names are written by the
// identifier rule (quoted when needed, no owner prefix for an empty owner). A referenced table,
// a constraint with dependants and a user owning objects are dropped with what holds them after
// a question; a package that is only a body drops as its body; any other refusal is shown.

#include "browser/UObjectsOperations_Drop.h"

#include <QHash>
#include <QScopeGuard>

#include "browser/UMenuOperationForObjectType.h"
#include "browser/UObjectsOperations_Commands.h"
#include "browser/UObjectsOperations_Words.h"
#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

// The scheduler and queue kinds drop through a package call that takes the name as a string.
QString PackageDrop(TObjectTypeIg Kind)
{
    switch (Kind) {
    case igChain: return QStringLiteral("DBMS_SCHEDULER.DROP_CHAIN");
    case igJob: return QStringLiteral("DBMS_SCHEDULER.DROP_JOB");
    case igJob_Class: return QStringLiteral("DBMS_SCHEDULER.DROP_JOB_CLASS");
    case igProgram: return QStringLiteral("DBMS_SCHEDULER.DROP_PROGRAM");
    case igWindow: return QStringLiteral("DBMS_SCHEDULER.DROP_WINDOW");
    case igWindows_Group: return QStringLiteral("DBMS_SCHEDULER.DROP_WINDOW_GROUP");
    case igQueue_Table: return QStringLiteral("DBMS_AQADM.DROP_QUEUE_TABLE");
    case igQueue: return QStringLiteral("DBMS_AQADM.DROP_QUEUE");
    case igSchedule: return QStringLiteral("DBMS_SCHEDULER.DROP_SCHEDULE");
    default: return QString();
    }
}

// The table variants only choose a node's picture: they drop as tables.
TObjectTypeIg DropKind(TObjectTypeIg Kind)
{
    switch (Kind) {
    case igIndOrgTable: case igPartitionedTable: case igPartitionedIndOrgTable: case igTemporaryTable: case igExternalTable:
        return igTable;
    default:
        return Kind;
    }
}

} // namespace

namespace UObjectsOperations {

QString DropObjectStatement(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject,
                            bool Purge)
{
    Kind = DropKind(Kind);
    const QString type = UObjectTypes::GetObjectTypeAsTextUpper(Kind);
    const QString full = UFunc::GetEngName2(Owner, Name);
    const QString name = UFunc::GetEngName(Name);
    if (Kind == igConstraint)
        return QStringLiteral("alter table ") + UFunc::GetEngName2(Owner, SubObject.mid(2)) + QStringLiteral(" drop constraint ")
               + name;
    if (Kind == igDatabase_Link)
        return (Owner == QLatin1String("PUBLIC") ? QStringLiteral("drop public ") : QStringLiteral("drop ")) + type
               + QLatin1Char(' ') + name;
    if (Kind == igDirectory) return QStringLiteral("drop ") + type + QLatin1Char(' ') + name;
    // A DBMS_JOB job is its number.
    if (Kind == igDBMS_Job) return QStringLiteral("begin DBMS_JOB.REMOVE(") + Name + QStringLiteral("); end;");
    // The name goes to the package as a bind (:name, the written owner.name).
    const QString call = PackageDrop(Kind);
    if (!call.isEmpty()) return QStringLiteral("begin ") + call + QStringLiteral(" (:name); end;");
    if (Kind == igMaterialized_View_Log) return QStringLiteral("drop ") + type + QStringLiteral(" ON ") + full;
    QString sql = QStringLiteral("drop ") + type + QLatin1Char(' ') + full;
    if (Purge && UMenuOperationForObjectType::CheckMenuItem_DropWithPurge(Kind)) sql += QStringLiteral(" purge");
    return sql;
}

bool DropObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject, bool Purge)
{
    if (Kind == igUnknown || Name.isEmpty()) return false;
    // "drop database link" drops the connected user's own link of that name.
    if (Kind == igDatabase_Link && !Owner.isEmpty() && Owner != QLatin1String("PUBLIC") && DM && Owner != DM->User)
        UFunc::ShowError(QStringLiteral("Database link ") + Owner + u'.' + Name + QStringLiteral(" belongs to another user"));
    const QString sql = DropObjectStatement(Kind, Owner, Name, SubObject, Purge);
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    QString message;
    try {
        if (PackageDrop(DropKind(Kind)).isEmpty()) {
            UDM::ExecuteSQLCommandDM(sql);
        } else {
            dac::TOraQuery* q = DM->QExecSQLCmd;
            const auto close = qScopeGuard([q] { q->Close(); });
            q->Close();
            q->SetSession(DM->OraSessionMain);
            q->SetSQL(sql);
            UDM::SetQueryParams(q, {QStringLiteral("name")}, {UFunc::GetEngName2(Owner, Name)});
            q->ExecSQL();
        }
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        message = e.Message();
    }
    if (!message.isEmpty()) {
        // The answers a second statement can overcome, after a question where it drops more.
        const QString prefix = Owner.isEmpty() ? QString() : UFunc::GetEngName(Owner) + u'.';
        const QString name = UFunc::GetEngName(Name);
        const bool table = DropKind(Kind) == igTable;
        QString second;
        if (table && message.contains(QLatin1String("ORA-02449"))) {
            if (!UFunc::UserQ(QStringLiteral("Unique/primary keys in ") + name + QStringLiteral(" referenced by foreign keys.\r\nDrop ") + name
                              + QStringLiteral(" and referencing foreign keys?")))
                return false;
            second = QStringLiteral("drop TABLE ") + prefix + name + QStringLiteral(" cascade constraints")
                     + (Purge ? QStringLiteral(" purge") : QString());
        } else if (Kind == igConstraint && message.contains(QLatin1String("ORA-02273"))) {
            if (!UFunc::UserQ(prefix + name + QStringLiteral(" is referenced by some foreign keys.\r\nDrop ") + prefix + name
                              + QStringLiteral(" and referencing foreign keys?")))
                return false;
            second = sql + QStringLiteral(" cascade");
        } else if (Kind == igPackage && message.contains(QLatin1String("ORA-04043"))) {
            // A body whose specification does not exist.
            second = QStringLiteral("drop PACKAGE BODY ") + prefix + name;
        } else if (Kind == igUser && message.contains(QLatin1String("ORA-01922"))) {
            if (!UFunc::UserQ(QStringLiteral("User ") + name + QStringLiteral(" owns one or more objects.\r\nDrop ") + name
                              + QStringLiteral(" and its objects?")))
                return false;
            second = QStringLiteral("drop user ") + name + QStringLiteral(" cascade");
        } else {
            UFunc::ShowError(message);
        }
        try {
            UDM::ExecuteSQLCommandDM(second);
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            UFunc::ShowError(e.Message());
        }
    }
    DeleteWordFromCache(Name);
    return true;
}

void RegisterObjectMenuRoutes()
{
    TRoutes& r = Routes();
    r.DropObject = DropObject;
    r.GetSynonymObject = GetSynonymObject;
    r.CheckMenuItem = [](const QString& Check, TObjectTypeIg Kind) {
        using namespace UMenuOperationForObjectType;
        static const QHash<QString, bool (*)(TObjectTypeIg)> checks = {
            {QStringLiteral("Open"), CheckMenuItem_Open},
            {QStringLiteral("Query"), CheckMenuItem_Query},
            {QStringLiteral("Drop"), CheckMenuItem_Drop},
            {QStringLiteral("DropWithPurge"), CheckMenuItem_DropWithPurge},
            {QStringLiteral("DeleteAllRecords"), CheckMenuItem_DeleteAllRecords},
            {QStringLiteral("Truncate"), CheckMenuItem_Truncate},
            {QStringLiteral("Links"), CheckMenuItem_Links},
            {QStringLiteral("Analyze"), CheckMenuItem_Analyze},
            {QStringLiteral("CreateSynonym"), CheckMenuItem_CreateSynonym},
            {QStringLiteral("Rename"), CheckMenuItem_Rename},
            {QStringLiteral("CopyObject"), CheckMenuItem_CopyObject},
            {QStringLiteral("CopyObjectWithData"), CheckMenuItem_CopyObjectWithData},
            {QStringLiteral("Create_dbms_ErrLog_Table"), CheckMenuItem_Create_dbms_ErrLog_Table},
            {QStringLiteral("RecordCount"), CheckMenuItem_RecordCount},
            {QStringLiteral("Test"), CheckMenuItem_Test},
            {QStringLiteral("AddDebugInformation"), CheckMenuItem_AddDebugInformation},
            {QStringLiteral("AddDebugInformationPackage"), CheckMenuItem_AddDebugInformationPackage},
            {QStringLiteral("FindUsage"), CheckMenuItem_FindUsage},
        };
        const auto check = checks.value(Check);
        return check && check(Kind);
    };
}

} // namespace UObjectsOperations
