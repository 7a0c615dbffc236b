#include "browser/UObjectsOperations_Commands.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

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

namespace {

// Whether a stored value is the word, case ignored, read where it lies in its row: no QVariant
// and no QString a row. Equal texts have as many letters, case ignored or not.
bool CellIsWord(const db::TCellView& c, const db::TDataSet* t, int row, const db::TField* f, const QString& word)
{
    switch (c.Form) {
    case db::TCellView::Null:
    case db::TCellView::NullText: return word.isEmpty();
    case db::TCellView::Latin1:
        return c.Size == word.size()
               && QLatin1StringView(reinterpret_cast<const char*>(c.Data), c.Size).compare(word, Qt::CaseInsensitive) == 0;
    case db::TCellView::Utf16: {
        if (c.Size != word.size()) return false;
        // The stored letters are not aligned: copied out as bytes.
        QVarLengthArray<char16_t, 128> letters(c.Size);
        std::memcpy(letters.data(), c.Data, size_t(c.Size) * 2);
        return QStringView(letters.data(), c.Size).compare(word, Qt::CaseInsensitive) == 0;
    }
    default: return t->RowText(row, f, false).compare(word, Qt::CaseInsensitive) == 0;
    }
}

qint64 CellInteger(const db::TCellView& c, const db::TDataSet* t, int row, const db::TField* f)
{
    return c.Form == db::TCellView::Integer ? c.Int : t->RowValue(row, f).toLongLong();
}

// Deletes the rows of the table's view that doomed picks by their first count stored cells.
// The cells are read row by row where they lie; DeleteRecords, which asks about the view's rows
// once each in their order, then takes those picked.
void DeleteRowsByCells(db::TMemTableEh* t, int count, const std::function<bool(int, const db::TCellView*)>& doomed)
{
    t->CheckBrowseMode();
    const int rows = t->ViewRowCount();
    std::vector<char> gone(size_t(rows), 0);
    QVarLengthArray<db::TCellView, 8> cells(count);
    for (int r = 0; r < rows; ++r) {
        t->RowCells(r, cells.data(), count);
        gone[size_t(r)] = doomed(r, cells.data());
    }
    int asked = 0;
    t->DeleteRecords([&] { return asked < rows && gone[size_t(asked++)]; });
}

} // namespace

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
    // named by the word in other lists. The names are compared in their cells: a QString a
    // row cost as much as the delete itself.
    QSet<qint64> ids;
    const db::TField* objName = lists->FieldByName(QStringLiteral("ObjName"));
    const db::TField* id = lists->FieldByName(QStringLiteral("ID"));
    DeleteRowsByCells(lists, std::max(objName->Index(), id->Index()) + 1, [&](int row, const db::TCellView* cells) {
        if (!CellIsWord(cells[objName->Index()], lists, row, objName, AWord)) return false;
        ids.insert(CellInteger(cells[id->Index()], lists, row, id));
        return true;
    });
    rows->SetFiltered(false);
    rows->SetFilter(QString());
    const db::TField* name = rows->FieldByName(QStringLiteral("Name"));
    const db::TField* list = rows->FieldByName(QStringLiteral("ID_Cache_Spr"));
    DeleteRowsByCells(rows, std::max(name->Index(), list->Index()) + 1, [&](int row, const db::TCellView* cells) {
        return (!ids.isEmpty() && ids.contains(CellInteger(cells[list->Index()], rows, row, list)))
               || CellIsWord(cells[name->Index()], rows, row, name, AWord);
    });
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
