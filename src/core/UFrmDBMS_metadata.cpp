/*
 * Fetches the DDL or XML description of a database object through sys.dbms_metadata and returns it
 * as text. Both public functions pass their own statement text and output parameter to Fetch,
 * which translates the object type with MetadataTypeName. They share DM->OraQuery1, which is
 * closed before and after the work, so a caller must not keep its own result open there.
 */
#include "core/UFrmDBMS_metadata.h"

#include <QScopeGuard>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "platform/dac/OraAccess.h"
#include "platform/rtl/SysUtils.h"

namespace UFrmDBMS_metadata {

// Turns "database link" into DATABASE_LINK and then DB_LINK; a kind outside the table, such as
// "package body", just becomes PACKAGE_BODY.
QString MetadataTypeName(const QString& AObjectType)
{
    const QString t = AObjectType.trimmed().replace(QLatin1Char(' '), QLatin1Char('_')).toUpper();
    // The server's own names where they differ from the kind's text.
    static const struct { const char* Kind; const char* Server; } renamed[] = {
        {"DATABASE_LINK", "DB_LINK"}, {"QUEUE", "AQ_QUEUE"}, {"QUEUE_TABLE", "AQ_QUEUE_TABLE"}, {"DBMS_JOB", "JOB"},
        {"JOB", "PROCOBJ"}, {"JOB_CLASS", "PROCOBJ"}, {"PROGRAM", "PROCOBJ"}, {"CHAIN", "PROCOBJ"},
        {"SCHEDULE", "PROCOBJ"}, {"WINDOW", "PROCOBJ"}, {"WINDOWS_GROUP", "PROCOBJ"}, {"WINDOW_GROUP", "PROCOBJ"},
    };
    // One lookup only: DBMS_JOB gives JOB and must not be looked up again, or it would end as
    // PROCOBJ.
    for (const auto& r : renamed)
        if (t == QLatin1String(r.Kind)) return QString::fromLatin1(r.Server);
    return t;
}

namespace {

QString Fetch(const char* TextName, const char* Out, const char* Function, const QString& AObjectType, const QString& AOwner,
              const QString& AName)
{
    UDM::CheckMainSessionConn_Abort();
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    // Closes the query on each way out, including a rethrown EAbort, and only after the return
    // value has been read from the parameter.
    auto close = qScopeGuard([q] { q->Close(); });
    q->SetSQL(DM->TS->GetMinSQL(QLatin1String(TextName)));
    dac::TOraParam* out = q->ParamByName(QLatin1String(Out));
    out->SetDataType(db::ftOraClob);
    out->SetParamType(db::ptOutput);
    const QString values[] = {MetadataTypeName(AObjectType), AOwner, AName};
    const char* names[] = {"t", "o", "n"};
    for (int i = 0; i < 3; ++i) {
        dac::TOraParam* p = q->ParamByName(QLatin1String(names[i]));
        p->SetDataType(db::ftString);
        p->SetParamType(db::ptInput);
        p->SetSize(128);
        p->SetAsString(values[i]);
    }
    // An abort passes on to the caller silently, while other database errors are shown here with
    // the object's name.
    try {
        q->Execute();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(QStringLiteral("Error sys.dbms_metadata.%1 for ").arg(QLatin1String(Function)) + AObjectType
                         + QLatin1Char(' ') + AOwner + QLatin1Char('.') + AName + QLatin1Char('\n') + e.Message());
    }
    return out->AsString();
}

} // namespace

QString Get_DBMS_Metadata_DDL(const QString& AObjectType, const QString& AOwner, const QString& AName)
{
    return Fetch("dbms_metadata_DDL", "r", "get_ddl", AObjectType, AOwner, AName);
}

QString Get_DBMS_Metadata_XML(const QString& AObjectType, const QString& AOwner, const QString& AName)
{
    return Fetch("dbms_metadata_XML", "x", "get_xml", AObjectType, AOwner, AName);
}

} // namespace UFrmDBMS_metadata
