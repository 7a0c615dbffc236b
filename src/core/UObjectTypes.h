#pragma once
// The program-wide vocabulary of object kinds: the kinds, object states, the
// reference to one database object, and the conversions between kinds and words.

#include <QString>

// Kinds of database objects, object-browser folders and code-assistant words.
// The order is part of the program: other tables are indexed by it.
enum TObjectTypeIg : int {
    igUnknown, igColumns, igColumn, igColumnComment, igClusters, igCluster, igConstraints,
    igConstraint, igCursor, igDatabase, igDatabase_Links, igDatabase_Link, igDBMS_Scheduler,
    igChains, igChain, igJobs, igJob, igJob_Classes, igJob_Class, igPrograms, igProgram,
    igSchedules, igSchedule, igWindows, igWindow, igWindows_Groups, igWindows_Group,
    igDBMS_Jobs, igDBMS_Job, igDirectories, igDirectory, igExternal_Database, igGrant,
    igFunctions, igFunction, igIndexes, igIndex, igIndexesForObject, igJava_Classes,
    igJava_Class, igJava_Sources, igJava_Source, igLibraries, igLibrary, igMaterialized_Views,
    igMaterialized_View, igMaterialized_Views_Logs, igMaterialized_View_Log, igPackages,
    igPackage, igPackageProcFunc, igPackageProcFuncResultTable, igPackages_Headers,
    igPackage_Header, igPackages_Bodies, igPackage_Body, igProcedures, igProcedure,
    igProfiles, igProfile, igRollback_Segment, igQueue_Tables, igQueue_Table, igQueues,
    igQueue, igRecent_Objects, igRecycle_Bin, igRecycle_Bin_Table, igRoles, igRole,
    igSequences, igSequence, igSynonyms, igSynonym, igSynonym2, igSynonymsForObject,
    igSchema, igSnapshot, igSnapshot_Log, igTables, igTable, igTableComment, igIndOrgTable,
    igPartitionedTable, igPartitionedIndOrgTable, igTemporaryTable, igExternalTable,
    igTablespaces, igTablespace, igTriggers, igTrigger, igTriggersForObject, igTypes, igType,
    igTypes_Headers, igType_Header, igType_Bodies, igType_Body, igUsers, igUser, igViews,
    igView, igQueryAlias, igSQLFunction, igSPR, igUserDefined, igReferences,
    igForeignKeyReferences, igReferencedBy, igGrantedToUsers, igGrantedToRoles,
    igPrimaryKeyForObject, igUniqueKeysForObject, igForeignKeysForObject, igChecksForObject,
    igTablesForTablespace, igIndexesForTablespace, igClustersForTablespace, igVarCursor,
    igVarSimpleVariable, igVarRowTypeVariable, igVarTypeVariable, igVarConstant,
    igVarProcFunc, igVarLocalType, igCommit, igRollback, igSavePoint, igProcFuncParams,
    igPercentSymbol, igPercentSymbolAfterSQL, igPercentSymbolAfterTableView,
    igPercentSymbolAfterColumn
};

inline constexpr int ObjectTypeIgCount = int(igPercentSymbolAfterColumn) + 1;

// State of a database object or a user account; chooses the icon.
enum TObjectStateIg : int {
    osigNormal, osigInvalid, osigDisable, osigDisableAndInvalid, osigLocked, osigExpired,
    osigLockedAndExpired
};

// One database object.
struct TOraObjectIg {
    QString ObjectOwner;
    QString ObjectName;
    QString ObjectFullName;
    TObjectTypeIg ObjectType = igUnknown;
};

namespace UObjectTypes {

// The text of a kind; empty for a kind that has none. SPECA adds " specification"
// to the specification kinds of packages and types.
QString GetObjectTypeAsText(TObjectTypeIg kind, bool SPECA = false);
QString GetObjectTypeAsTextUpper(TObjectTypeIg kind);
QString GetObjectTypeAsTextLower(TObjectTypeIg kind);
// The text with its first character in upper case and the rest in lower case.
QString GetObjectTypeAsTextInitCapsCase(TObjectTypeIg kind, bool SPECA = false);
// The kind of an object-type word, without regard to case; igUnknown when unknown.
TObjectTypeIg GetObjectTypeFromText(const QString& text);

// The kind of an Oracle object number or a name-resolution code; igUnknown for others.
TObjectTypeIg GetTextObjectType(int code);
// The kind a CREATE, ALTER, DROP or ANALYZE statement with that statement code
// acts on; igUnknown for others.
TObjectTypeIg GetIgObjectTypeFromSQLTypeForCreate(int code);
TObjectTypeIg GetIgObjectTypeFromSQLTypeForAlter(int code);
TObjectTypeIg GetIgObjectTypeFromSQLTypeForDrop(int code);
TObjectTypeIg GetIgObjectTypeFromSQLTypeForAnalyze(int code);
// The item kind of an object-browser folder kind; igUnknown for others.
TObjectTypeIg GetIgObjectChildrens(TObjectTypeIg kind);
// With AReturnCommon the package or type of a specification or body kind;
// otherwise, and for other kinds, the kind unchanged.
TObjectTypeIg GetIgObjectCommon(TObjectTypeIg kind, bool AReturnCommon);
// The specification or body kind of a package or type; other kinds unchanged.
TObjectTypeIg GetIgObjectHeader(TObjectTypeIg kind);
TObjectTypeIg GetIgObjectBody(TObjectTypeIg kind);
// The index of the kind's icon in the state in the object image list; -1 for none.
int GetObjectDefImageIndex(TObjectTypeIg kind, TObjectStateIg state);

} // namespace UObjectTypes
