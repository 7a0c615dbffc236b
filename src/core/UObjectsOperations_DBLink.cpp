// The object operations the editors of synonyms, database links and tables reach: the browser's
// owner list, the new synonym and the new trigger (routed), and the database-link test.

#include "core/UObjectsOperations.h"

#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"

namespace UObjectsOperations {

// Index and Text stay as the caller left them, and the result is false, while the route is empty.
bool BrowserOwnerList(int& Index, QString& Text)
{
    return Routes().BrowserOwnerList && Routes().BrowserOwnerList(Index, Text);
}

void CreateNewSynonymForObject(const QString& Owner, const QString& Name)
{
    if (Routes().CreateNewSynonymForObject) Routes().CreateNewSynonymForObject(Owner, Name);
}

// Both the trigger and its table are qualified with the table's owner. The lines are joined by
// bare line feeds and end at "end;", with no "/" after it.
QString CreateTriggerTemplate(const QString& AOwner, const QString& ATableName)
{
    return QStringList{QStringLiteral("CREATE OR REPLACE TRIGGER ") + GetFullVariantObjName(AOwner, QStringLiteral("NEW_TRIGGER"), QString()),
                       QStringLiteral("  before insert or update or delete"),
                       QStringLiteral("  on ") + GetFullVariantObjName(AOwner, ATableName, QString()),
                       QStringLiteral("  for each row"),
                       QStringLiteral("begin"),
                       QStringLiteral("  "),
                       QStringLiteral("end;")}
        .join(u'\n');
}

void OpenCreateTriggerWnd(const QString& AOwner, const QString& ATableName)
{
    if (Routes().OpenNewUnitWithText)
        Routes().OpenNewUnitWithText(igTrigger, AOwner, QStringLiteral("NEW_TRIGGER"), CreateTriggerTemplate(AOwner, ATableName));
}

// An empty result means there was no session to test with. Otherwise the result is a readable
// report, and a failing link is told in its text rather than by an exception.
QString CheckValidDBLink(const QString& DBLinkName)
{
    if (!DM || !DM->OraSessionMain->Connected()) return QString();
    // A query through a link opens a transaction. Rolling back to this savepoint undoes the test
    // and keeps uncommitted work the session already had, which a plain rollback would discard.
    UDM::ExecuteSQLCommandDM_Safe(QStringLiteral("savepoint kestrin_Test_DBLink"));
    dac::TOraQuery* q = DM->OraQuery1;
    QString error, globalName, banner;
    bool read = false;
    try {
        // A link name cannot be a bind variable, so it is written into the text. v$version has
        // several rows, and rownum=1 keeps one.
        q->Close();
        q->SetSQL(QStringLiteral("select g.global_name, v.banner from global_name@") + DBLinkName + QStringLiteral(" g, v$version@")
                  + DBLinkName + QStringLiteral(" v where rownum=1"));
        q->Open();
        if (!q->Eof()) {
            globalName = q->Fields().Fields(0)->AsString();
            banner = q->Fields().Fields(1)->AsString();
            // Stays false when the fallback on dual answers, so a working link may be reported
            // without a name and version.
            read = true;
        }
    } catch (const rtl::Exception& e) {
        // A remote side without those views still answers dual.
        if (e.Message().startsWith(QLatin1String("ORA-00942"))) {
            try {
                q->Close();
                q->SetSQL(QStringLiteral("select 1 from dual@") + DBLinkName);
                q->Open();
            } catch (const rtl::Exception& e2) {
                // Replaces nothing: the first error is dropped, and the link counts as failed just
                // when dual fails too.
                error = e2.Message();
            }
        } else {
            error = e.Message();
        }
    }
    // Closed on both paths, since the query is shared with other operations.
    q->Close();
    UDM::ExecuteSQLCommandDM_Safe(QStringLiteral("rollback to savepoint kestrin_Test_DBLink"));
    QStringList lines;
    lines << QStringLiteral("DBLink name : ") + DBLinkName;
    lines << QStringLiteral("Connection  : ") + (error.isEmpty() ? QStringLiteral("Successful") : QStringLiteral("Failed"));
    if (!error.isEmpty()) lines << QStringLiteral("Error       : ") + error;
    if (read) {
        lines << QStringLiteral("DB Name     : ") + globalName;
        lines << QStringLiteral("DB Version  : ") + banner;
    }
    QString report = lines.join(QStringLiteral("\r\n"));
    while (!report.isEmpty() && report.back().isSpace()) report.chop(1);
    return report;
}

} // namespace UObjectsOperations
