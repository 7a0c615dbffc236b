// Object utilities of the object menus: a table turned into an index-organised table by a
// script the user reviews, its DML error-log table, a trigger template for a table and the
// plan of a view's query.

#include "core/UObjectsOperations.h"

#include <QApplication>
#include <QHash>
#include <QScopeGuard>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UFunc_Messages.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraAccess.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace UObjectsOperations {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Literal(QString Text) { return QLatin1Char('\'') + Text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

QString Name(const QString& Owner, const QString& Object)
{
    return UFunc::AnsiUpperCaseForObjName(Owner) + QLatin1Char('.') + UFunc::AnsiUpperCaseForObjName(Object);
}

} // namespace

QString ChangeToIOTScript(const QString& AOwner, const QString& AName)
{
    UDM::CheckMainSessionConn_Abort();
    const QString ddl = UPreferences::EndDDLChar(), dml = UPreferences::EndDMLChar();
    // An index-organised table is organised by its primary key.
    const QString keys = UDM::SelectSQLCommandDM_Safe(
        QStringLiteral("select count(*) from sys.all_constraints where owner = :o and table_name = :n and constraint_type = 'P'"),
        {QStringLiteral("o"), QStringLiteral("n")}, {AOwner, AName});
    if (keys.toInt() == 0) {
        UFunc::ShowErrorMsg(QStringLiteral("Table %1 has no primary key, which an index-organized table needs").arg(Name(AOwner, AName)));
        return QString();
    }
    const QString N = Name(AOwner, AName);
    const QString T = Name(AOwner, AName.left(25) + QStringLiteral("_TEMP"));
    QStringList s;
    s << QStringLiteral("-- Create temp table") << QStringLiteral("create table ") + T + QStringLiteral(" as select * from ") + N + ddl
      << QString() << QStringLiteral("-- Drop old table") << QStringLiteral("drop table ") + N + QStringLiteral(" cascade constraints") + ddl
      << QString();
    const QString iot = Routes().TableAsIOTScript ? Routes().TableAsIOTScript(AOwner, AName) : QString();
    if (iot.trimmed().isEmpty()) throw rtl::Exception(QStringLiteral("The table editor gave no script for ") + N);
    QString created = iot;
    created.replace(CRLF, QStringLiteral("\n"));
    s << created.split(QLatin1Char('\n')) << QString();
    s << QStringLiteral("-- Copy data from temp table") << QStringLiteral("insert into ") + N + QStringLiteral(" select * from ") + T + dml
      << QStringLiteral("commit") + dml << QString();

    // Other tables' foreign keys to this table's keys, which the drop took away.
    struct TKey { QString Owner, Table, Name, Status, Deferrable, Deferred, DeleteRule, Referenced; };
    QList<TKey> refs;
    QStringList pairs;
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    auto close = qScopeGuard([q] { q->Close(); });
    q->SetSQL(DM->TS->TextsCollection()->GetText(QStringLiteral("GetConstraintsForChangeTableType")).replace(QStringLiteral("&DBLink"), QString()));
    UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {AOwner, AName});
    q->Open();
    const auto f = [q](const char* n) { return q->FieldByName(QLatin1String(n))->AsString(); };
    for (q->First(); !q->Eof(); q->Next()) {
        refs.append({f("OWNER"), f("TABLE_NAME"), f("CONSTRAINT_NAME"), f("STATUS"), f("DEFERRABLE"), f("DEFERRED"), f("DELETE_RULE"), f("CN")});
        for (const QString& pair : {QLatin1Char('(') + Literal(refs.last().Owner) + QLatin1Char(',') + Literal(refs.last().Name) + QLatin1Char(')'),
                                    QLatin1Char('(') + Literal(AOwner) + QLatin1Char(',') + Literal(refs.last().Referenced) + QLatin1Char(')')})
            if (!pairs.contains(pair)) pairs << pair;
    }
    q->Close();
    if (!refs.isEmpty()) {
        s << QStringLiteral("-- Add foreign keys from other tables");
        QHash<QString, QStringList> columns;
        q->SetSQL(QStringLiteral("select owner, constraint_name, column_name from sys.all_cons_columns where(owner,constraint_name)in(")
                  + pairs.join(QLatin1Char(',')) + QStringLiteral(")order by 1,2,position"));
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            columns[f("OWNER") + QLatin1Char('\n') + f("CONSTRAINT_NAME")] << UFunc::AnsiUpperCaseForObjName(f("COLUMN_NAME"));
        q->Close();
        for (const TKey& k : refs) {
            QStringList st;
            st << QStringLiteral("alter table ") + Name(k.Owner, k.Table);
            st << QStringLiteral("  add constraint ") + UFunc::AnsiLowerCaseForObjName(k.Name) + QStringLiteral(" foreign key (")
                      + columns.value(k.Owner + QLatin1Char('\n') + k.Name).join(QStringLiteral(", ")) + QLatin1Char(')');
            st << QStringLiteral("  references ") + N + QStringLiteral(" (")
                      + columns.value(AOwner + QLatin1Char('\n') + k.Referenced).join(QStringLiteral(", ")) + QLatin1Char(')');
            if (!k.DeleteRule.isEmpty() && k.DeleteRule != QLatin1String("NO ACTION")) st << QStringLiteral("  on delete ") + k.DeleteRule.toLower();
            if (k.Deferrable == QLatin1String("DEFERRABLE"))
                st << QStringLiteral("  deferrable") + (k.Deferred == QLatin1String("DEFERRED") ? QStringLiteral(" initially deferred") : QString());
            if (k.Status == QLatin1String("DISABLED")) st << QStringLiteral("  disable");
            st.last() += ddl;
            s << st << QString();
        }
    }
    // The copy goes only once the rows are seen back: a failed step before keeps it.
    s << QStringLiteral("-- Drop temp table") << QStringLiteral("-- Run after checking the data");
    for (const QString& line : (QStringLiteral("drop table ") + T + ddl).split(CRLF)) s << QStringLiteral("-- ") + line;
    return s.join(CRLF) + CRLF;
}

void ChangeToIOT(const QString& AOwner, const QString& AName)
{
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    QApplication::processEvents();
    // A failure shows no part of the script: run halfway, it would drop the table.
    const QString script = ChangeToIOTScript(AOwner, AName);
    if (!script.isEmpty())
        NewSQLWindowWithText(script, QStringLiteral("SQL Window - Change ") + AName + QStringLiteral(" to IOT"));
}

void Create_dbms_ErrLog_Table(const QString& AObjectOwner, const QString& AObjectName)
{
    const QString name =
        (AObjectOwner.isEmpty() ? QString() : UFunc::GetEngName(AObjectOwner) + QLatin1Char('.')) + UFunc::GetEngName(AObjectName);
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString command = QStringLiteral("begin sys.dbms_errlog.create_error_log('") + quoted + QStringLiteral("'); end;");
    try {
        UDM::ExecuteSQLCommandDM(command);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(command + QStringLiteral("\n\n") + e.Message());
    }
    RefreshObjectType(igTable);
    UFunc::ShowInfoMsg(QStringLiteral("The command dbms_errlog.create_error_log('") + quoted + QStringLiteral("') executed"));
}

void ShowExplainPlanForObject(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                              const QString& AObjectDBLink)
{
    QString text = GetDDLForObj(AObjectType, AObjectOwner, AObjectName, AObjectDBLink);
    // The query alone: the comment statements after it are no part of it.
    const qsizetype comments = text.indexOf(QStringLiteral("\r\n-- Add comments to the view"));
    if (comments >= 0) text.truncate(comments);
    const auto trimRight = [&text] {
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    };
    trimRight();
    if (text.isEmpty()) return;
    // The CREATE header becomes a comment; the terminator goes.
    text.prepend(QStringLiteral("--"));
    if (text.endsWith(QLatin1Char('/'))) text.chop(1);
    trimRight();
    if (text.endsWith(QLatin1Char(';'))) text.chop(1);
    NewExplainPlanWndFromStr(text, QString());
}

} // namespace UObjectsOperations
