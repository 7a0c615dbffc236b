#include "browser/UObjectsOperations_DDL.h"

#include "core/UDM.h"
#include "core/UFrmDBMS_metadata.h"
#include "core/UObjectsOperations.h"
#include "platform/rtl/SysUtils.h"

namespace UObjectsOperations {

namespace {

// Kinds whose window writes no DDL of its own: viewers, editors whose script is empty, and the
// DBMS_JOB editor, whose change block names a number only this database has.
bool ServerWritesDDL(TObjectTypeIg Kind)
{
    switch (Kind) {
    case igQueue: case igQueue_Table: case igJob: case igJob_Class: case igProgram: case igProfile: case igConstraint:
    case igDBMS_Job:
        return true;
    default:
        return false;
    }
}

QString FromServer(TObjectTypeIg Kind, const QString& Owner, const QString& Name)
{
    return UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(UObjectTypes::GetObjectTypeAsTextLower(Kind), Owner, Name);
}

QString TrimRight(QString Text)
{
    while (!Text.isEmpty() && Text.back().isSpace()) Text.chop(1);
    return Text;
}

} // namespace

QString DDLForObj(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink)
{
    UDM::CheckMainSessionConn_Abort();
    if (Kind == igIndex) return GetIndexScript(Owner, Name, DBLink);
    if (Kind == igView) return GetViewScript(Owner, Name, DBLink);
    switch (GetObjectEditorType(Kind)) {
    case oetObjectEditor:
        if (ServerWritesDDL(Kind)) return FromServer(Kind, Owner, Name);
        if (Routes().HasObjectEditor && Routes().HasObjectEditor(Kind) && Routes().HiddenEditorScript)
            return TrimRight(Routes().HiddenEditorScript(Kind, Owner, Name, DBLink)) + QStringLiteral("\r\n\r\n");
        // The server has no DDL of a column alone.
        if (Kind == igColumn)
            throw rtl::Exception(QStringLiteral("At now moment we don't have editor for ") + UObjectTypes::GetObjectTypeAsTextLower(Kind));
        return FromServer(Kind, Owner, Name);
    case oetScriptEditor: {
        QString spec, body;
        if (!Routes().ProgramUnitTexts) return FromServer(Kind, Owner, Name);
        if (!Routes().ProgramUnitTexts(Kind, Owner, Name, DBLink, spec, body)) return QString();
        QString result = EndScriptText(spec);
        if (!body.trimmed().isEmpty()) result = EndScriptText(result + body);
        return result;
    }
    default:
        return QString();
    }
}

void RegisterDDLRoutes()
{
    Routes().GetDDLForObj = DDLForObj;
}

} // namespace UObjectsOperations
