#include "browser/UObjectsOperations_Commands.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSet>

#include "browser/UFrmAnalyzeAdvanced.h"
#include "browser/UFrmNewTableName.h"
#include "browser/UFrmRecordCount.h"
#include "browser/UFrmRenameCopy.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace UObjectsOperations {

void DeleteWordFromCache(const QString& AWord)
{
    if (!Prefs().Get(Pref::CBCodeAssistantUseCache) || !DM) return;
    db::TMemTableEh* lists = DM->MT_Cache_Spr;
    db::TMemTableEh* rows = DM->MT_Cache_Data;
    if (!lists->Active() || !rows->Active()) return;
    lists->DisableControls();
    rows->DisableControls();
    const auto enable = qScopeGuard([lists, rows] {
        lists->EnableControls();
        rows->EnableControls();
    });
    // The word's lists go, then in one pass over the whole table their rows and the rows
    // named by the word in other lists.
    QSet<int> ids;
    db::TField* objName = lists->FieldByName(QStringLiteral("ObjName"));
    db::TField* id = lists->FieldByName(QStringLiteral("ID"));
    lists->DeleteRecords([&] {
        if (objName->AsString().compare(AWord, Qt::CaseInsensitive) != 0) return false;
        ids.insert(id->AsInteger());
        return true;
    });
    rows->SetFiltered(false);
    rows->SetFilter(QString());
    db::TField* name = rows->FieldByName(QStringLiteral("Name"));
    db::TField* list = rows->FieldByName(QStringLiteral("ID_Cache_Spr"));
    rows->DeleteRecords([&] { return ids.contains(list->AsInteger()) || name->AsString().compare(AWord, Qt::CaseInsensitive) == 0; });
}

namespace Commands {

bool RenameObject(TObjectTypeIg ft, const QString& AOwner, const QString& AName, QString& ANewName)
{
    ANewName = AName;
    const QString kind = UObjectTypes::GetObjectTypeAsTextLower(ft);
    TFrmRenameCopy dialog(QStringLiteral("New name"), QStringLiteral("Rename ") + kind, AName);
    if (vcl::UI().ExecDialog(&dialog) != vcl::mrOk) return false;
    const QString newName = dialog.ResultName;
    QString sql;
    if (ft == igTable) {
        sql = QStringLiteral("alter table ") + UFunc::GetEngName2(AOwner, AName) + QStringLiteral(" rename to ") + newName;
    } else if (ft == igView) {
        const QString name = DM && AOwner == DM->User ? AName : UFunc::GetEngName2(AOwner, AName);
        sql = QStringLiteral("rename ") + name + QStringLiteral(" to ") + newName;
    } else {
        UFunc::ShowError(QStringLiteral("Command \"Rename\" unsupported for ") + kind);
    }
    UDM::ExecuteSQLCommandDM_Safe(sql);
    ANewName = newName;
    return true;
}

bool CopyObject(TObjectTypeIg ft, const QString& AOwner, const QString& AName, bool CopyWithData)
{
    UDM::CheckMainSessionConn_Abort();
    TFrmNewTableName dialog(UMainWindow::Form());
    const QStringList users = DM_SPR ? DM_SPR->UsersList : QStringList();
    dialog.Prepare(users, AOwner, AName);
    if (vcl::UI().ExecDialog(&dialog) != vcl::mrOk) return false;
    // An owner of the list as it is spelled there; a typed one by the rule that ignores case.
    const QString owner = dialog.CBOwner->currentText().trimmed();
    const QString writtenOwner = users.contains(owner) ? UFunc::GetEngName(owner) : UFunc::AnsiUpperCaseForObjNameIgnoreCase(owner);
    QString sql = QStringLiteral("create table ") + writtenOwner + u'.' + dialog.ResultName + QStringLiteral("\r\nas select * from ")
                  + UFunc::GetEngName2(AOwner, AName);
    if (!CopyWithData) sql += QStringLiteral("\r\nwhere 1=0");
    UDM::ExecuteSQLCommandDM_Safe(sql);
    RefreshObjectType(ft);
    UFunc::ShowInfoMsg(QStringLiteral("Object was copied!"));
    return true;
}

QString DeleteAllRecordsQuestion(const QString& AObjectType, const QString& AOwner, const QString& AName)
{
    return QStringLiteral("Delete all records from ") + AObjectType.toLower() + u' ' + GetFullVariantObjName(AOwner, AName, QString()) + u'?';
}

QString DeleteAllRecordsSQL(const QString& AOwner, const QString& AName)
{
    return QStringLiteral("delete from ") + UFunc::GetEngName2(AOwner, AName);
}

QString DeleteAllRecordsReport(const QString& AObjectType, const QString& AOwner, const QString& AName, qint64 Rows)
{
    return QStringLiteral("All records from ") + AObjectType.toLower() + u' ' + AOwner + u'.' + AName + QStringLiteral(" deleted.\r\n")
           + QString::number(Rows) + QStringLiteral(" record") + (Rows == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" processed.");
}

bool DeleteAllRecordsCmd(const QString& AObjectType, const QString& AOwner, const QString& AName, bool WithCommit,
                         dac::TOraSession* ASession)
{
    UDM::CheckMainSessionConn_Abort();
    if (!UFunc::UserQ(DeleteAllRecordsQuestion(AObjectType, AOwner, AName))) return false;
    dac::TOraQuery* q = DM->QExecSQLCmd;
    dac::TOraSession* session = ASession ? ASession : DM->OraSessionMain;
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    QCoreApplication::processEvents();
    qint64 rows = 0;
    {
        // The shared query goes back to its own session and commit rule.
        const auto restore = qScopeGuard([q, cursor, was = q->Session(), autoCommit = q->AutoCommit()] {
            q->Close();
            q->SetSession(was);
            q->SetAutoCommit(autoCommit);
            vcl::SetScreenCursor(cursor);
        });
        q->SetSession(session);
        q->SetAutoCommit(false);
        q->SetSQL(DeleteAllRecordsSQL(AOwner, AName));
        try {
            q->ExecSQL();
            rows = q->RowsProcessed();
            if (WithCommit) session->Commit();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            UFunc::ShowError(e.Message());
        }
    }
    UFunc::ShowInfoMsg(DeleteAllRecordsReport(AObjectType, AOwner, AName, rows));
    return true;
}

} // namespace Commands

void RegisterCommandRoutes()
{
    TRoutes& r = Routes();
    r.RenameObject = Commands::RenameObject;
    r.CopyObject = Commands::CopyObject;
    r.DeleteAllRecordsCmd = Commands::DeleteAllRecordsCmd;
    r.ShowFrmRecordCount = UFrmRecordCount::ShowFrmRecordCount;
    r.ShowFrmAnalyzeAdvanced = UFrmAnalyzeAdvanced::ShowFrmAnalyzeAdvanced;
}

} // namespace UObjectsOperations
