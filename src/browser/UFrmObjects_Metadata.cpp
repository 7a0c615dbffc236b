// The object browser's "dbms_metadata" commands: the server's DDL or XML of the selected nodes
// in one new SQL window.

#include "browser/UFrmObjects.h"

#include <QApplication>
#include <QScopeGuard>

#include "browser/UObjectsTreeModel.h"
#include "core/UDM.h"
#include "core/UFrmDBMS_metadata.h"
#include "core/UObjectsOperations.h"
#include "platform/vcl/Forms.h"

void TFrmObjects::CreateDDLFromDBMS_Metadata(const QString& AKind, const QString& ATarget)
{
    Q_UNUSED(ATarget);
    UDM::CheckMainSessionConn_Abort();
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    QApplication::processEvents();
    QString text;
    // A refused object ends the command there: the texts gathered so far go nowhere.
    for (const TObjNode* node : SelectedNodes()) {
        const TtnData& d = node->Data;
        if (AKind == QLatin1String("DDL"))
            text += UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(d.GetObjectTypeStr(), d.ObjectOwner, d.ObjectName) + QStringLiteral("\r\n");
        else if (AKind == QLatin1String("XML"))
            text += UFrmDBMS_metadata::Get_DBMS_Metadata_XML(d.GetObjectTypeStr(), d.ObjectOwner, d.ObjectName) + QStringLiteral("\r\n");
    }
    UObjectsOperations::NewSQLWindowWithText(text, QString());
}

void TFrmObjects::DDL1Click()
{
    CreateDDLFromDBMS_Metadata(QStringLiteral("DDL"), QStringLiteral("SQL Window"));
}

void TFrmObjects::miXML1Click()
{
    CreateDDLFromDBMS_Metadata(QStringLiteral("XML"), QStringLiteral("SQL Window"));
}
