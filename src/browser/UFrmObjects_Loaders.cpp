// The loaders of the schema object folders and the dispatch from a node's kind to its loader.
// Every loader reads the dictionary on the main session into DM.OraQuery1 and adds one child per
// row; without a connection it adds nothing. Below a database link every view name carries the
// link and the user_ views are never read (they would label remote objects with the local user).

#include <QSet>
#include <array>

#include "browser/UFrmObjects.h"
#include "browser/UFrmObjects_Rows.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UPreferences.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraAccess.h"

using namespace UFrmObjectsRows;

namespace {

// The owner column, the owner condition and the order of a loader's own-or-other query.
struct TOwnerParts {
    // True when the rows come from the user_ views. It needs a node outside any database link as
    // well as FuncUseUserView's consent, and the loaders also pick the user or all view prefix by
    // it.
    bool UserView;
    // Text put straight before the word owner in the select list. For the user_ views, which have
    // no owner column, it is the quoted login name, so the select reads as a literal with the
    // alias owner; otherwise it is empty and owner is the view's real column.
    QString OwnerColumn;
    // Stays empty for the user_ views, which need no owner filter. Otherwise it is spliced in
    // after an existing where condition, so it has to bring its own leading "and".
    QString Condition;
    // Refers to select columns by position, so a query that uses it must select the owner first
    // and the name second.
    QString OrderBy;
};

} // namespace

namespace {

// Decides once per load between the user_ views and the wider ones, and hands back the matching
// SQL pieces together. The pieces belong to one decision: mixing the owner column of one case with
// the condition of the other gives a query that fails or filters wrongly.
TOwnerParts OwnerParts(const TFrmObjects* f, const TObjNode* node)
{
    TOwnerParts p;
    p.UserView = node->Data.ObjectDBLink.isEmpty() && f->FuncUseUserView(node);
    if (p.UserView) {
        p.OwnerColumn = Quoted(DM->User) + QLatin1Char(' ');
        // The owner is the same literal on all rows here, so sorting by the name in column 2 is
        // enough.
        p.OrderBy = QStringLiteral("2");
    } else {
        p.Condition = f->GetUsersString(node);
        // The decode gives 0 for the connected user and 1 for others, so the user's own objects
        // come first, then the rest by owner and name. With user B connected, the owners appear as
        // B, A, C.
        p.OrderBy = QStringLiteral("decode(owner, user, 0, 1), 1, 2");
    }
    return p;
}

} // namespace

// Returns true when the node's kind has a loader, even if that loader added no rows or had no
// connection, and false for a leaf. Folder kinds are mapped here to the singular kind that their
// children will carry.
bool TFrmObjects::DispatchLoader(TObjNode* node)
{
    switch (node->Data.ObjectType) {
    case igClusters: LoadObjects(igCluster, node); return true;
    case igJava_Classes: LoadObjects(igJava_Class, node); return true;
    case igJava_Sources: LoadObjects(igJava_Source, node); return true;
    case igLibraries: LoadObjects(igLibrary, node); return true;
    case igMaterialized_Views: LoadObjects(igMaterialized_View, node); return true;
    case igPackages: LoadObjects(igPackage, node); return true;
    // Headers and bodies on their own go through the single-type query of LoadObjects, unlike
    // igPackage, which folds both parts into one row.
    case igPackages_Headers: LoadObjects(igPackage_Header, node); return true;
    case igPackages_Bodies: LoadObjects(igPackage_Body, node); return true;
    case igProcedures: LoadObjects(igProcedure, node); return true;
    case igQueues: LoadObjects(igQueue, node); return true;
    case igSequences: LoadObjects(igSequence, node); return true;
    case igSynonyms: LoadObjects(igSynonym, node); return true;
    case igTriggers: LoadObjects(igTrigger, node); return true;
    case igTypes: LoadObjects(igType, node); return true;
    case igType_Bodies: LoadObjects(igType_Body, node); return true;
    case igViews: LoadObjects(igView, node); return true;
    case igFunctions: Load_Functions(node); return true;
    case igTables: Load_Tables(node); return true;
    case igIndexes: Load_Indexes(node); return true;
    case igConstraints: Load_Constraints(node); return true;
    case igMaterialized_Views_Logs: Load_Materialized_View_Logs(node); return true;
    case igDatabase_Links: Load_Database_Links(node); return true;
    case igDirectories: Load_Directories(node); return true;
    case igQueue_Tables: Load_Queue_Tables(node); return true;
    // This is a single link and not a folder: expanding it fills in the children below that link.
    case igDatabase_Link: Load_DBLinkChildrens(node); return true;
    case igColumns: Load_ColumnsForObject(node); return true;
    // The letter is Oracle's constraint type: P for primary key, U for unique, R for a foreign key
    // and C for a check. One loader serves the four folders.
    case igPrimaryKeyForObject: Load_KeysForObject(node, QStringLiteral("P")); return true;
    case igUniqueKeysForObject: Load_KeysForObject(node, QStringLiteral("U")); return true;
    case igForeignKeysForObject: Load_KeysForObject(node, QStringLiteral("R")); return true;
    case igChecksForObject: Load_KeysForObject(node, QStringLiteral("C")); return true;
    case igIndexesForObject: Load_IndexesForObject(node); return true;
    case igTriggersForObject: Load_TriggersForObject(node); return true;
    case igSynonymsForObject: Load_SynonymsForObject(node); return true;
    case igGrantedToUsers: Load_GrantedToUsersRolesForObject(node, QStringLiteral("GrantedToUsers")); return true;
    case igGrantedToRoles: Load_GrantedToUsersRolesForObject(node, QStringLiteral("GrantedToRoles")); return true;
    case igForeignKeyReferences: Load_ForeignKeyReferences(node); return true;
    case igReferences: Load_References(node); return true;
    case igReferencedBy: Load_ReferencedBy(node); return true;
    // The three tablespace folders share a loader, so the folder's own kind is passed on to tell
    // them apart.
    case igTablesForTablespace: case igIndexesForTablespace: case igClustersForTablespace:
        Load_ObjectsForTablespace(node, node->Data.ObjectType);
        return true;
    case igRecent_Objects: Load_Recent_Objects(node); return true;
    case igRecycle_Bin: Load_Recycle_Bin(node); return true;
    case igUsers: Load_Users(node); return true;
    case igUser: Load_User(node); return true;
    case igRoles: Load_Roles(node); return true;
    case igProfiles: Load_Profiles(node); return true;
    case igTablespaces: Load_Tablespaces(node); return true;
    case igDBMS_Jobs: Load_Dbms_Jobs(node); return true;
    case igDBMS_Scheduler: Load_DBMS_Scheduler(node); return true;
    case igChains: case igJobs: case igJob_Classes: case igPrograms: case igSchedules: case igWindows: case igWindows_Groups:
        Load_SchedulerObjects(node);
        return true;
    case igUserDefined: Load_UserDefined(node); return true;
    default:
        // Reached only by kinds without a case above, so a kind that needs its own loader must get
        // a case; otherwise it is treated as an ordinary object with subfolders or as a leaf.
        if (HasObjectChildren(node->Data.ObjectType)) {
            Load_ObjectChildrens(node);
            return true;
        }
        // Everything else (a column, a key, a grant ...) holds nothing.
        return false;
    }
}

// Generic loader for kinds that can be listed from the objects view alone. It builds the SQL with
// a macro for the view name, opens it on the best view available, and for triggers runs a second
// query, since the objects view does not tell whether a trigger is disabled.
void TFrmObjects::LoadObjects(TObjectTypeIg ft, TObjNode* Node)
{
    if (!MainConnected()) return;
    const TOwnerParts p = OwnerParts(this, Node);
    const QString& link = Node->Data.ObjectDBLink;
    const QString order = QStringLiteral("order by ") + p.OrderBy;
    QString sql;
    // A package has one row for its header and one for its body, so the rows are grouped into one
    // child. min(status) works because 'INVALID' sorts before 'VALID': a valid header with an
    // invalid body yields INVALID. The owner is left out of the grouping for the user view, where
    // it is a literal.
    if (ft == igPackage)
        sql = QStringLiteral("select ") + p.OwnerColumn + QStringLiteral("owner, object_name, min(status) from sys.&view_objects") +
              link + QStringLiteral(" where object_type in ('PACKAGE','PACKAGE BODY')") +
              QStringLiteral(" and object_name not like 'BIN$%' and subobject_name is null ") + p.Condition +
              QStringLiteral("group by ") + (p.UserView ? QString() : QStringLiteral("owner, ")) +
              QStringLiteral("object_name ") + order;
    else
        sql = QStringLiteral("select ") + p.OwnerColumn + QStringLiteral("owner, object_name, status from sys.&view_objects") +
              link + QStringLiteral(" where object_type = :t") +
              QStringLiteral(" and object_name not like 'BIN$%' and subobject_name is null ") + p.Condition + order;

    dac::TOraQuery* q = DM->OraQuery1;
    TCloseQueries closing;
    q->Close();
    q->SetSQL(sql);
    // The package query names its two types in the text and has no :t, so the parameter is bound
    // for the other kinds only. The bound text must match the dictionary's spelling of
    // object_type.
    if (ft != igPackage) {
        q->ParamByName(QStringLiteral("t"))->SetAsString(UObjectTypes::GetObjectTypeAsTextUpper(ft));
        q->ParamByName(QStringLiteral("t"))->SetSize(30);
    }
    auto setView = [q](const char* view) { q->MacroByName(QStringLiteral("view_objects"))->SetValue(QString::fromLatin1(view)); };
    if (p.UserView) {
        setView("user_objects");
        TOraDataSetHelper::OpenSafe(q);
    } else if (UseDBAViews.GetDBA_Objects_available()) {
        setView("dba_objects");
        try {
            q->Open();
        } catch (...) {
            // The DBA view is not readable: the ALL view serves the rest of this logon.
            UseDBAViews.FDBA_Objects_available = false;
            // The failed query is closed before the macro changes. The SQL and the bound type stay
            // as they are, so the fallback lists the same kind under the same conditions.
            q->Close();
            setView("all_objects");
            TOraDataSetHelper::OpenSafe(q);
        }
    } else {
        setView("all_objects");
        TOraDataSetHelper::OpenSafe(q);
    }
    if (q->IsEmpty()) return;

    // Disabled triggers by owner and name: one hash look-up per row, no locate.
    QSet<std::pair<QString, QString>> disabled;
    if (ft == igTrigger) {
        // The second query is needed because OraQuery1 is still open with the trigger rows, which
        // are read further down. It uses the same owner column and condition, so that the owner
        // and name pairs of both results match.
        dac::TOraQuery* q2 = DM->OraQuery2;
        q2->Close();
        q2->SetSQL(QStringLiteral("select ") + p.OwnerColumn + QStringLiteral("owner, trigger_name from sys.") +
                   (p.UserView ? QStringLiteral("user") : QStringLiteral("all")) + QStringLiteral("_triggers") + link +
                   QStringLiteral(" where status = 'DISABLED' ") + p.Condition);
        q2->Open();
        TRows off(q2, 2);
        disabled.reserve(off.Count());
        QString owner;
        while (off.Next()) disabled.insert({off.Shared(0, owner), off.Text(1)});
    }
    TtnData data;
    data.ObjectType = ft;
    TPictures pictures(ft);
    TRows rows(q, 3);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        TObjectStateIg state = rows.Is(2, QLatin1StringView("INVALID")) ? osigInvalid : osigNormal;
        // Combines both facts: a trigger found in the set becomes osigDisableAndInvalid if its
        // status is INVALID, and osigDisable if it is valid. For other kinds the set is empty and
        // the look-up is skipped.
        if (!disabled.isEmpty() && disabled.contains({data.ObjectOwner, data.ObjectName}))
            state = state == osigInvalid ? osigDisableAndInvalid : osigDisable;
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), ft, Node, &data, state, pictures(state));
    }
}

// Has its own query because functions also show whether they are pipelined, which comes from the
// procedures view. The outer join keeps a function without a matching row there; its pipelined
// value is then null and it is listed as an ordinary one.
void TFrmObjects::Load_Functions(TObjNode* Node)
{
    if (!MainConnected()) return;
    // Up to version 9 the plain object list is used, so the children carry no pipelined mark.
    if (UDM::GetOracleVersion() <= 9) {
        LoadObjects(igFunction, Node);
        return;
    }
    const TOwnerParts p = OwnerParts(this, Node);
    QString condition = p.Condition;
    // Both joined views have an owner column, so a bare owner in the condition would be ambiguous.
    // The match relies on a space before the word.
    condition.replace(QStringLiteral(" owner"), QStringLiteral(" o.owner"));
    QString sql = QStringLiteral("select ") + (p.UserView ? Quoted(DM->User) + QStringLiteral(" owner,") : QStringLiteral("o.owner,")) +
                  QStringLiteral("  o.object_name,  o.status,  p.pipelined from  sys.&UserAll_objects&DBLink o,"
                                 "  sys.&UserAll_procedures&DBLink p where  o.object_type = 'FUNCTION'");
    // The user_ views have no owner column, so the owner filter and the owner join are added for
    // the all_ views only.
    if (!p.UserView) sql += condition + QStringLiteral(" and p.owner(+) = o.owner");
    sql += QStringLiteral("  and p.object_name(+) = o.object_name  and p.object_type(+) = o.object_type order by ") +
           (p.UserView ? QStringLiteral("2") : QStringLiteral("1,2"));
    // Done after the text is complete, because each placeholder occurs in both view names. For a
    // local user view sys.&UserAll_objects&DBLink becomes sys.user_objects; a link's text must
    // bring its own @ sign.
    sql.replace(QStringLiteral("&DBLink"), Node->Data.ObjectDBLink);
    sql.replace(QStringLiteral("&UserAll"), p.UserView ? QStringLiteral("user") : QStringLiteral("all"));

    TCloseQueries closing;
    dac::TOraQuery* q = OpenScratch(sql);
    TtnData data;
    TPictures pictures(igFunction);
    const QString pipelined = QStringLiteral("PIPLINED=YES");
    TRows rows(q, 4);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        // Set on both outcomes because data is reused from row to row: without the empty string,
        // an ordinary function after a pipelined one would keep its mark.
        data.ObjectDopInf = rows.Is(3, QLatin1StringView("YES")) ? pipelined : QString();
        const TObjectStateIg state = rows.Is(2, QLatin1StringView("INVALID")) ? osigInvalid : osigNormal;
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igFunction, Node, &data, state, pictures(state));
    }
}

void TFrmObjects::Load_Tables(TObjNode* Node)
{
    if (!MainConnected()) return;
    const TOwnerParts p = OwnerParts(this, Node);
    QString sql = QStringLiteral("select ") + p.OwnerColumn +
                  QStringLiteral("owner, table_name, temporary, iot_type, partitioned, tablespace_name, logging, pct_free, "
                                 "pct_used, ini_trans, max_trans from sys.") +
                  (p.UserView ? QStringLiteral("user") : QStringLiteral("all")) + QStringLiteral("_tables") +
                  Node->Data.ObjectDBLink + QStringLiteral(" where table_name not like 'BIN$%' ");
    // An IOT_Name is filled for the overflow and mapping tables of an index-organized table, which
    // are hidden together with the secondary ones.
    if (!Prefs().Get(Pref::CBShowSecondaryTablesInTablesList)) sql += QStringLiteral("and secondary = 'N' and IOT_Name is null ");
    if (!Prefs().Get(Pref::CBShowNestedTablesInTheTablesList)) sql += QStringLiteral("and nested = 'NO' ");
    sql += p.Condition + QStringLiteral("order by ") + p.OrderBy;

    dac::TOraQuery* q = DM->OraQuery1;
    TCloseQueries closing;
    q->Close();
    q->SetSQL(sql);
    TOraDataSetHelper::MinSQL(q);
    q->Open();
    TtnData data;
    const QLatin1StringView yes("YES"), zero("0");
    // The six pictures, each found once.
    std::array<int, 6> pictures;
    // The order fixes the picture numbers used in the loop below: 0 is a plain table and 5 an
    // external one. Change both together.
    const TObjectTypeIg kinds[6] = {igTable, igTemporaryTable, igIndOrgTable, igPartitionedIndOrgTable, igPartitionedTable,
                                    igExternalTable};
    for (size_t i = 0; i < pictures.size(); ++i) pictures[i] = UObjectTypes::GetObjectDefImageIndex(kinds[i], osigNormal);
    TRows rows(q, 11);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        size_t picture = 0;
        // The order of the tests matters. A partitioned index-organized table must meet the IOT
        // test first to get picture 3; the later partitioned test would give it 4.
        if (rows.Is(2, QLatin1StringView("Y")))
            picture = 1;
        else if (rows.Is(3, QLatin1StringView("IOT")))
            picture = rows.Is(4, yes) ? 3 : 2;
        else if (rows.Is(4, yes))
            picture = 4;
        else if (rows.Empty(3) && rows.Is(4, QLatin1StringView("NO")) && rows.Empty(5) && rows.Is(6, yes) && rows.Is(7, zero) &&
                 rows.Is(8, zero) && rows.Is(9, zero) && rows.Is(10, zero))
            picture = 5;
        // The node's kind is igTable whatever the picture, so commands on the node cannot tell the
        // six sorts apart by its kind.
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igTable, Node, &data, osigNormal,
                    pictures[picture]);
    }
}

void TFrmObjects::Load_Indexes(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = OpenScratch(NamedText("GetIndexesList", GetUsersString(Node), Node->Data.ObjectDBLink));
    TtnData data;
    TPictures pictures(igIndex);
    TRows rows(q, 5);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        // Columns 2 and 3 are joined by a dot, so A and B are kept as A.B.
        data.ObjectDopInf = rows.Text(2) + QLatin1Char('.') + rows.Text(3);
        const TObjectStateIg state = rows.Is(4, QLatin1StringView("INVALID")) ? osigInvalid : osigNormal;
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igIndex, Node, &data, state, pictures(state));
    }
}

void TFrmObjects::Load_Constraints(TObjNode* Node)
{
    if (!MainConnected() || Node->Data.ObjectType != igConstraints) return;
    QString text = DM->TS->GetMinSQL(QStringLiteral("GetConstraintsList"));
    text.replace(QStringLiteral("&DBLink"), Node->Data.ObjectDBLink);
    text.replace(QStringLiteral("&o"), GetUsersString(Node));
    // This folder adds nothing for &t, but the placeholder must still be removed, or it would
    // remain in the SQL.
    text.replace(QStringLiteral("&t"), QString());
    TCloseQueries closing;
    dac::TOraQuery* q = OpenScratch(text);
    TtnData data;
    TPictures pictures(igConstraint);
    TRows rows(q, 5);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        const QString table = rows.Text(2);
        // A constraint lies in the schema of its table, so its own owner also qualifies the
        // parent.
        data.ObjectParent = data.ObjectOwner + QLatin1Char('.') + table;
        data.ObjectDopInf = rows.Text(4) + QLatin1Char('_') + table;
        // The default is the reverse of the INVALID tests elsewhere: a status other than ENABLED,
        // even an empty one, shows the constraint as disabled.
        const TObjectStateIg state = rows.Is(3, QLatin1StringView("ENABLED")) ? osigNormal : osigDisable;
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igConstraint, Node, &data, state, pictures(state));
    }
}

void TFrmObjects::Load_Materialized_View_Logs(TObjNode* Node)
{
    if (!MainConnected()) return;
    QString condition = GetUsersString(Node);
    // The owner column of this list is log_owner, so the common condition is adapted before it
    // goes into the text. The word is matched with a space on both sides.
    condition.replace(QStringLiteral(" owner "), QStringLiteral(" log_owner "));
    TCloseQueries closing;
    dac::TOraQuery* q = OpenScratch(NamedText("GetMVLogsList", condition, Node->Data.ObjectDBLink));
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igMaterialized_View_Log, osigNormal);
    TRows rows(q, 2);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igMaterialized_View_Log, Node, &data,
                    osigNormal, picture);
    }
}

void TFrmObjects::Load_Database_Links(TObjNode* Node)
{
    if (!MainConnected()) return;
    const QString& link = Node->Data.ObjectDBLink;
    const bool userView = link.isEmpty() && FuncUseUserView(Node);
    dac::TOraQuery* q = DM->OraQuery1;
    TCloseQueries closing;
    q->Close();
    q->SetSQL(userView ? QStringLiteral("select db_link from sys.user_db_links order by 1")
                       : NamedText("GetDBLinks", GetUsersString(Node), link));
    TOraDataSetHelper::OpenSafe(q);
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igDatabase_Link, osigNormal);
    // user_db_links gives no owner, so the login name is set once for all rows. The query then has
    // a single column and the name moves from index 1 to 0.
    if (userView) data.ObjectOwner = DM->User;
    TRows rows(q, userView ? 1 : 2);
    while (rows.Next()) {
        if (!userView) rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(userView ? 0 : 1);
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igDatabase_Link, Node, &data, osigNormal, picture);
    }
}

void TFrmObjects::Load_Directories(TObjNode* Node)
{
    if (!MainConnected()) return;
    dac::TOraQuery* q = DM->OraQuery1;
    TCloseQueries closing;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetDirectoriesList")));
    q->MacroByName(QStringLiteral("DBLink"))->SetValue(Node->Data.ObjectDBLink);
    TOraDataSetHelper::OpenSafe(q);
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igDirectory, osigNormal);
    TRows rows(q, 2);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        // The caption is the bare name, and no owner condition is applied, as directories do not
        // belong to individual schemas.
        AddTreeItem(data.ObjectName, igDirectory, Node, &data, osigNormal, picture);
    }
}

void TFrmObjects::Load_Queue_Tables(TObjNode* Node)
{
    if (!MainConnected()) return;
    QString text = DM->TS->GetMinSQL(QStringLiteral("GetQueueTablesList"));
    // The stored text has no placeholder for the link, so it is attached to the view name itself.
    // The match is case-sensitive: the stored SQL must keep this name in lower case, or the link
    // would be dropped.
    text.replace(QStringLiteral("all_queue_tables"), QStringLiteral("all_queue_tables") + Node->Data.ObjectDBLink);
    text.replace(QStringLiteral("&o"), GetUsersString(Node));
    TCloseQueries closing;
    dac::TOraQuery* q = OpenScratch(text);
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igQueue_Table, osigNormal);
    TRows rows(q, 2);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igQueue_Table, Node, &data, osigNormal, picture);
    }
}
