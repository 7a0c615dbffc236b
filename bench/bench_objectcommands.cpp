// The object commands: a dropped name leaving the code-assistant cache (DeleteWordFromCache) of
// 1,000 lists and 100,000 rows, 100 of them the word's list and 10 more named by it, against
// erasing the same rows from a list of structs by a case-insensitive comparison.

#include <QList>
#include <algorithm>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "browser/UObjectsOperations_Commands.h"
#include "core/UDM.h"
#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"

namespace {

constexpr int kLists = 1000, kRows = 100000;

struct TPeerRow {
    int List;
    QString Name;
};
QList<TPeerRow> PeerRows;

QString RowName(int i) { return QStringLiteral("COLUMN_%1").arg(i); }

void Fill()
{
    bench::SharedSQLWindow();
    Prefs().Set(Pref::CBCodeAssistantUseCache, true);
    db::TMemTableEh* lists = DM->MT_Cache_Spr;
    db::TMemTableEh* rows = DM->MT_Cache_Data;
    lists->EmptyTable();
    rows->EmptyTable();
    lists->DisableControls();
    rows->DisableControls();
    for (int i = 0; i < kLists; ++i) {
        lists->Append();
        lists->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        lists->FieldByName(QStringLiteral("ObjName"))->SetAsString(i == kLists / 2 ? QStringLiteral("CUSTOMERS") : RowName(i));
        lists->FieldByName(QStringLiteral("OnlyDescription"))->SetAsBoolean(false);
        lists->Post();
    }
    PeerRows.clear();
    for (int i = 0; i < kRows; ++i) {
        const int list = i % kLists;
        const QString name = i % 10000 == 1 ? QStringLiteral("customers") : RowName(i);
        rows->Append();
        rows->FieldByName(QStringLiteral("Name"))->SetAsString(name);
        rows->FieldByName(QStringLiteral("ID_Cache_Spr"))->SetAsInteger(list);
        rows->Post();
        PeerRows.append({list, name});
    }
    lists->EnableControls();
    rows->EnableControls();
}

const bench::TRegister rCache(
    "object commands: a dropped name leaves a code-assistant cache of 100,000 rows (peer: the same rows erased from a list of structs)",
    [] { UObjectsOperations::DeleteWordFromCache(QStringLiteral("customers")); },
    [] {
        QList<TPeerRow> rows = PeerRows;
        const QString word = QStringLiteral("customers");
        rows.removeIf([&word](const TPeerRow& r) { return r.List == kLists / 2 || r.Name.compare(word, Qt::CaseInsensitive) == 0; });
        bench::Keep(rows.size());
    },
    Fill,
    [] {
        DM->MT_Cache_Spr->EmptyTable();
        DM->MT_Cache_Data->EmptyTable();
        Prefs().Set(Pref::CBCodeAssistantUseCache, false);
    });

} // namespace
