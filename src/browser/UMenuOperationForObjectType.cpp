/*
 * Answers each command question by testing one bit: the command picks a row, the object kind a
 * position in it. The rows are filled together when the first question comes and are only read
 * afterwards. Some rows are computed from others, so the order in which they are filled matters.
 * Two answers need more than the bit: dropping with purge also depends on the server version, and
 * querying from a tree node also looks at the node's extra information.
 */
#include "browser/UMenuOperationForObjectType.h"

#include <array>
#include <bitset>
#include <initializer_list>

#include "browser/UObjectsTreeModel.h"
#include "core/UDM.h"

namespace {

// Row numbers of the table. opCount must stay last, as it gives the number of rows. A command
// added here without a row in BuildTable compiles and answers false for every kind.
enum TOp {
    opNew, opOpen, opDrop, opDropWithPurge, opQuery, opDeleteAllRecords, opTruncate, opCreateSynonym, opTest,
    opRename, opCopyObject, opCopyObjectWithData, opAddDebugInformation, opAddDebugInformationPackage,
    opShowCountInObjectsTree, opCopyOnlyObjName, opLinks, opAnalyze, opExportData, opCreate_dbms_ErrLog_Table,
    opRecordCount, opFindUsage, opCount
};

using TKinds = std::initializer_list<TObjectTypeIg>;
using TSet = std::bitset<ObjectTypeIgCount>;

// The table kinds most rows take as a block. A kind added here reaches every row that names this
// list, deletion and truncation included.
const TKinds kTableKinds = {igTable, igIndOrgTable, igPartitionedTable, igPartitionedIndOrgTable, igExternalTable};

// Unites groups of kinds, so a row can mix kinds listed in place with kTableKinds. A kind given
// twice does no harm, but one outside 0 to ObjectTypeIgCount - 1 makes bitset::set throw.
TSet Set(std::initializer_list<TKinds> parts)
{
    TSet s;
    for (const TKinds& part : parts)
        for (TObjectTypeIg k : part) s.set(size_t(k));
    return s;
}

std::array<TSet, opCount> BuildTable()
{
    std::array<TSet, opCount> t;
    // Takes igViews as well as igView, so New is offered on both.
    t[opNew] = Set({{igDatabase_Links, igDatabase_Link, igChains, igChain, igJobs, igJob, igJob_Classes, igJob_Class,
                     igPrograms, igProgram, igSchedules, igSchedule, igWindows, igWindow, igWindows_Groups,
                     igWindows_Group, igDBMS_Jobs, igDBMS_Job, igDirectories, igDirectory, igFunctions, igFunction,
                     igJava_Sources, igJava_Source, igLibraries, igLibrary, igMaterialized_Views, igMaterialized_View,
                     igMaterialized_Views_Logs, igMaterialized_View_Log, igPackages, igPackage, igPackages_Headers,
                     igPackage_Header, igPackages_Bodies, igPackage_Body, igProcedures, igProcedure, igProfiles,
                     igProfile, igQueue_Tables, igQueue_Table, igQueues, igQueue, igRoles, igRole, igSequences,
                     igSequence, igSynonyms, igSynonym, igTables, igTriggers, igTrigger, igTypes, igType,
                     igType_Bodies, igType_Body, igUsers, igUser, igViews, igView},
                    kTableKinds});
    t[opOpen] = Set({{igColumn, igColumnComment, igCluster, igConstraint, igDatabase_Link, igChain, igJob, igJob_Class,
                      igProgram, igSchedule, igWindow, igWindows_Group, igDBMS_Job, igDirectory, igFunction, igIndex,
                      igJava_Source, igLibrary, igMaterialized_View, igMaterialized_View_Log, igPackage,
                      igPackageProcFunc, igPackageProcFuncResultTable, igPackage_Header, igPackage_Body, igProcedure,
                      igProfile, igQueue_Table, igQueue, igRole, igSequence, igSynonym, igTableComment, igTrigger,
                      igType, igType_Body, igUser, igView},
                     kTableKinds});
    // Derived from the Open row, which must be filled first. A kind added to Open becomes
    // droppable too unless it is also taken out here: igView stays in, igColumn is removed.
    t[opDrop] = t[opOpen] & ~Set({{igColumn, igColumnComment, igCluster, igPackageProcFunc,
                                   igPackageProcFuncResultTable, igTableComment}});
    t[opDropWithPurge] = Set({kTableKinds});
    t[opQuery] = Set({{igMaterialized_View, igPackageProcFuncResultTable, igRecycle_Bin_Table, igView}, kTableKinds});
    // Seven commands share this one set. To give one of them a different range of kinds, take it
    // out of the chain and assign it separately.
    t[opDeleteAllRecords] = t[opTruncate] = t[opRename] = t[opCopyObject] = t[opCopyObjectWithData] = t[opLinks] =
        t[opExportData] = Set({kTableKinds});
    t[opCreateSynonym] = Set({{igFunction, igMaterialized_View, igPackage, igProcedure, igSequence, igType, igView},
                              kTableKinds});
    t[opTest] = Set({{igFunction, igPackageProcFunc, igPackageProcFuncResultTable, igProcedure}});
    t[opAddDebugInformation] = Set({{igFunction, igProcedure, igTrigger}});
    t[opAddDebugInformationPackage] =
        Set({{igPackage, igPackageProcFunc, igPackageProcFuncResultTable, igPackage_Header, igPackage_Body}});
    // Here igTables is in the row and igTable is not, the reverse of most table commands.
    t[opShowCountInObjectsTree] =
        Set({{igColumns, igClusters, igConstraints, igDatabase_Links, igJobs, igJob_Classes, igPrograms, igSchedules,
              igWindows, igWindows_Groups, igDBMS_Jobs, igDirectories, igFunctions, igIndexes, igJava_Classes,
              igJava_Sources, igLibraries, igMaterialized_Views, igPackages, igPackages_Headers, igPackages_Bodies,
              igProcedures, igProfiles, igQueue_Tables, igQueues, igRecent_Objects, igRecycle_Bin, igRoles,
              igSequences, igSynonyms, igSynonymsForObject, igTables, igTablespaces, igTriggers, igTriggersForObject,
              igTypes, igType_Bodies, igUsers, igViews}});
    t[opCopyOnlyObjName] = Set({{igColumn}});
    // Spelled out instead of using kTableKinds, because igExternalTable must stay out of this row
    // and the next one.
    t[opAnalyze] = Set({{igIndex, igTable, igIndOrgTable, igPartitionedTable, igPartitionedIndOrgTable}});
    t[opCreate_dbms_ErrLog_Table] = Set({{igTable, igIndOrgTable, igPartitionedTable, igPartitionedIndOrgTable}});
    // Names igTable alone, so the other table kinds, such as igPartitionedTable, get no record
    // count.
    t[opRecordCount] = Set({{igMaterialized_View, igTable, igView}});
    // Everything that can be opened, plus the igVar kinds, which have no Open. Like Drop, it
    // follows changes to the Open row.
    t[opFindUsage] = t[opOpen] | Set({{igVarCursor, igVarSimpleVariable, igVarRowTypeVariable, igVarTypeVariable,
                                       igVarConstant, igVarProcFunc, igVarLocalType}});
    return t;
}

// The range check comes first because bitset::test throws on a position past the end, and a
// negative kind cast to size_t would be a huge one. Such kinds simply get false. The static table
// is built once, on the first call.
bool Has(TOp op, TObjectTypeIg ft)
{
    static const std::array<TSet, opCount> table = BuildTable();
    return ft >= 0 && ft < ObjectTypeIgCount && table[op].test(size_t(ft));
}

} // namespace

namespace UMenuOperationForObjectType {

bool CheckMenuItem_New(TObjectTypeIg ft) { return Has(opNew, ft); }
bool CheckMenuItem_Open(TObjectTypeIg ft) { return Has(opOpen, ft); }
bool CheckMenuItem_Drop(TObjectTypeIg ft) { return Has(opDrop, ft); }
// The version is asked for only when the kind passes: igView gives false without it, while igTable
// gives false on version 9 and true from 10 on.
bool CheckMenuItem_DropWithPurge(TObjectTypeIg ft) { return Has(opDropWithPurge, ft) && UDM::GetOracleVersion() >= 10; }
bool CheckMenuItem_Query(TObjectTypeIg ft) { return Has(opQuery, ft); }
bool CheckMenuItem_DeleteAllRecords(TObjectTypeIg ft) { return Has(opDeleteAllRecords, ft); }
bool CheckMenuItem_Truncate(TObjectTypeIg ft) { return Has(opTruncate, ft); }
bool CheckMenuItem_CreateSynonym(TObjectTypeIg ft) { return Has(opCreateSynonym, ft); }
bool CheckMenuItem_Test(TObjectTypeIg ft) { return Has(opTest, ft); }
bool CheckMenuItem_Rename(TObjectTypeIg ft) { return Has(opRename, ft); }
bool CheckMenuItem_CopyObject(TObjectTypeIg ft) { return Has(opCopyObject, ft); }
bool CheckMenuItem_CopyObjectWithData(TObjectTypeIg ft) { return Has(opCopyObjectWithData, ft); }
bool CheckMenuItem_AddDebugInformation(TObjectTypeIg ft) { return Has(opAddDebugInformation, ft); }
bool CheckMenuItem_AddDebugInformationPackage(TObjectTypeIg ft) { return Has(opAddDebugInformationPackage, ft); }
bool CheckMenuItem_ShowCountInObjectsTree(TObjectTypeIg ft) { return Has(opShowCountInObjectsTree, ft); }
bool CheckMenuItem_CopyOnlyObjName(TObjectTypeIg ft) { return Has(opCopyOnlyObjName, ft); }
bool CheckMenuItem_Links(TObjectTypeIg ft) { return Has(opLinks, ft); }
bool CheckMenuItem_Analyze(TObjectTypeIg ft) { return Has(opAnalyze, ft); }
bool CheckMenuItem_ExportData(TObjectTypeIg ft) { return Has(opExportData, ft); }
bool CheckMenuItem_Create_dbms_ErrLog_Table(TObjectTypeIg ft) { return Has(opCreate_dbms_ErrLog_Table, ft); }
bool CheckMenuItem_RecordCount(TObjectTypeIg ft) { return Has(opRecordCount, ft); }
bool CheckMenuItem_FindUsage(TObjectTypeIg ft) { return Has(opFindUsage, ft); }

} // namespace UMenuOperationForObjectType

// A null node gives false, so a caller may pass an empty selection. igFunction is not in the Query
// row, so a function passes only through the second test. That text is compared exactly, case
// included, and has to match what is stored in ObjectDopInf, so changing its spelling here alone
// would stop functions from matching.
bool CheckMenuItem_QueryPlus(const TObjNode* Node)
{
    if (!Node) return false;
    const TtnData& d = Node->Data;
    return UMenuOperationForObjectType::CheckMenuItem_Query(d.ObjectType) ||
           (d.ObjectType == igFunction && d.ObjectDopInf.contains(QLatin1String("PIPLINED=YES")));
}
