// Dropping an object: the statement its kind needs, on the main session. The callers ask
// the question and check the connection's drop protection first. Names are written by the
// identifier rule (quoted when needed, no owner prefix for an empty owner). What the server
// answers is shown as it comes; the follow-up questions of a referenced table, a constraint
// with dependants and a user owning objects come with the browser's drop command.

#include "browser/UObjectsOperations_Drop.h"

#include <QHash>

#include "browser/UMenuOperationForObjectType.h"
#include "browser/UObjectsOperations_Words.h"
#include "core/UDM.h"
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
    default: return QString();
    }
}

} // namespace

namespace UObjectsOperations {

QString DropObjectStatement(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject,
                            bool Purge)
{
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
    const QString call = PackageDrop(Kind);
    if (!call.isEmpty()) return QStringLiteral("begin ") + call + QStringLiteral(" ('") + full + QStringLiteral("'); end;");
    if (Kind == igMaterialized_View_Log) return QStringLiteral("drop ") + type + QStringLiteral(" ON ") + full;
    QString sql = QStringLiteral("drop ") + type + QLatin1Char(' ') + full;
    if (Purge && UMenuOperationForObjectType::CheckMenuItem_DropWithPurge(Kind)) sql += QStringLiteral(" purge");
    return sql;
}

bool DropObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject, bool Purge)
{
    if (Kind == igUnknown || Name.isEmpty()) return false;
    const QString sql = DropObjectStatement(Kind, Owner, Name, SubObject, Purge);
    vcl::SetScreenCursor(vcl::crSQLWait);
    try {
        UDM::ExecuteSQLCommandDM(sql);
    } catch (const rtl::Exception& e) {
        vcl::SetScreenCursor(vcl::crDefault);
        UFunc::ShowError(e.Message());
    }
    vcl::SetScreenCursor(vcl::crDefault);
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
