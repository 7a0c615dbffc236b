#pragma once
// Which object commands apply to an object kind: one predicate per command, all answered from
// one table of kinds (only DropWithPurge also asks for the server's version).

#include "core/UObjectTypes.h"

struct TObjNode;

namespace UMenuOperationForObjectType {

bool CheckMenuItem_New(TObjectTypeIg ft);
bool CheckMenuItem_Open(TObjectTypeIg ft);
bool CheckMenuItem_Drop(TObjectTypeIg ft);
bool CheckMenuItem_DropWithPurge(TObjectTypeIg ft);
bool CheckMenuItem_Query(TObjectTypeIg ft);
bool CheckMenuItem_DeleteAllRecords(TObjectTypeIg ft);
bool CheckMenuItem_Truncate(TObjectTypeIg ft);
bool CheckMenuItem_CreateSynonym(TObjectTypeIg ft);
bool CheckMenuItem_Test(TObjectTypeIg ft);
bool CheckMenuItem_Rename(TObjectTypeIg ft);
bool CheckMenuItem_CopyObject(TObjectTypeIg ft);
bool CheckMenuItem_CopyObjectWithData(TObjectTypeIg ft);
bool CheckMenuItem_AddDebugInformation(TObjectTypeIg ft);
bool CheckMenuItem_AddDebugInformationPackage(TObjectTypeIg ft);
bool CheckMenuItem_ShowCountInObjectsTree(TObjectTypeIg ft);
bool CheckMenuItem_CopyOnlyObjName(TObjectTypeIg ft);
bool CheckMenuItem_Links(TObjectTypeIg ft);
bool CheckMenuItem_Analyze(TObjectTypeIg ft);
bool CheckMenuItem_ExportData(TObjectTypeIg ft);
bool CheckMenuItem_Create_dbms_ErrLog_Table(TObjectTypeIg ft);
bool CheckMenuItem_RecordCount(TObjectTypeIg ft);
bool CheckMenuItem_FindUsage(TObjectTypeIg ft);

} // namespace UMenuOperationForObjectType

// Query from a browser node: the kind's Query, or a pipelined function.
bool CheckMenuItem_QueryPlus(const TObjNode* Node);
