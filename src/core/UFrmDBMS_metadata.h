#pragma once
// An object's definition from the server's DBMS_METADATA: its DDL with the dependent comments,
// indexes, constraints and grants, or its XML. Both run on the main session (DM->OraQuery1).

#include <QString>

namespace UFrmDBMS_metadata {

// The server's type name for a kind text in any case ("package body" gives PACKAGE_BODY,
// "database link" DB_LINK, a queue AQ_QUEUE, scheduler objects PROCOBJ, "dbms_job" JOB).
QString MetadataTypeName(const QString& AObjectType);
// The text; "You haven't connected to database" while not connected. A refusal shows "Error
// sys.dbms_metadata.get_ddl for " (get_xml for the XML), the type text as given, owner.name and
// the server's message, and ends the action.
QString Get_DBMS_Metadata_DDL(const QString& AObjectType, const QString& AOwner, const QString& AName);
QString Get_DBMS_Metadata_XML(const QString& AObjectType, const QString& AOwner, const QString& AName);

} // namespace UFrmDBMS_metadata
