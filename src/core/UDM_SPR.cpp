#include "core/UDM_SPR.h"

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UFunc_OraHelpers.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"

#include <algorithm>

TDM_SPR* DM_SPR = nullptr;

namespace {

dac::TOraQuery* NewQuery(TDM_SPR* owner, const char* name, const QString& sql, const QString& keyFields)
{
    auto* q = new dac::TOraQuery(owner);
    q->setObjectName(QString::fromLatin1(name));
    if (DM) q->SetSession(DM->OraSessionMain);
    // Made before the main data module (as some tests do), a query finds its session at its first open.
    q->BeforeOpen = [q](db::TDataSet*) {
        if (!q->Session() && DM) q->SetSession(DM->OraSessionMain);
    };
    q->SetFetchAll(true);
    q->SetSQL(sql);
    q->SetKeyFields(keyFields);
    return q;
}

db::TMemTableEh* NewTable(TDM_SPR* owner, const char* name, const QList<std::pair<const char*, int>>& fields)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QString::fromLatin1(name));
    for (const auto& [field, size] : fields)
        t->FieldDefs().Add(QString::fromLatin1(field), size ? db::ftString : db::ftInteger, size);
    t->SetFilterOptions(db::foCaseInsensitive);
    t->CreateDataSet();
    return t;
}

// The rows of each query's first column, in query order.
QStringList FirstColumn(dac::TOraQuery* q)
{
    QStringList rows;
    q->First();
    while (!q->Eof()) {
        rows << q->Fields().Fields(0)->AsString();
        q->Next();
    }
    q->First();
    return rows;
}

} // namespace

TDM_SPR::TDM_SPR(QObject* owner) : vcl::TDataModule(owner)
{
    setObjectName(QStringLiteral("DM_SPR"));
    QTablespaces = NewQuery(this, "QTablespaces",
                            QStringLiteral("select tablespace_name, initial_extent, next_extent, min_extents, max_extents, pct_increase "
                                           "from sys.user_tablespaces order by 1"),
                            QStringLiteral("tablespace_name"));
    QUsers = NewQuery(this, "QUsers", QStringLiteral("select username from sys.all_users"), QStringLiteral("username"));
    QUsers->AfterOpen = [this](db::TDataSet*) { QUsersAfterOpen(); };
    QUsers->AfterRefresh = [this](db::TDataSet*) { QUsersAfterRefresh(); };
    const QString installed = DM ? DM->TS->TextsCollection()->GetText(QStringLiteral("UsersFilterWhere")) : QString();
    QString fkWhere = installed;
    fkWhere.replace(QStringLiteral("username not in("), QStringLiteral("t.owner not in('PUBLIC', "));
    QTablesForFK = NewQuery(this, "QTablesForFK",
                            QStringLiteral("select t.owner, t.table_name from sys.all_tables t "
                                           "where (t.owner = user or %1) and t.secondary = 'N' and t.temporary = 'N' "
                                           "and t.iot_name is null order by case when t.owner = user then 0 else 1 end, 1, 2")
                                .arg(fkWhere.isEmpty() ? QStringLiteral("1 = 1") : fkWhere),
                            QStringLiteral("owner;table_name"));
    QColumnsForTable = NewQuery(this, "QColumnsForTable",
                                QStringLiteral("select c.constraint_name, c.constraint_type, cc.column_name "
                                               "from sys.all_constraints c, sys.all_cons_columns cc "
                                               "where c.owner = :o and c.table_name = :n and c.constraint_type in ('P', 'U') "
                                               "and cc.owner = c.owner and cc.constraint_name = c.constraint_name "
                                               "order by decode(c.constraint_type, 'P', 0, 1), c.constraint_name, cc.position"),
                                QStringLiteral("constraint_name;column_name"));
    Qsystem_privilege_map = NewQuery(this, "Qsystem_privilege_map",
                                     QStringLiteral("select name from sys.system_privilege_map order by 1"), QStringLiteral("name"));
    QRolesList = NewQuery(this, "QRolesList", QString(), QString());
    QRolesList->SetFetchRows(200);
    QTestDependency = NewQuery(
        this, "QTestDependency",
        QStringLiteral(
            "select distinct o.owner, o.object_name, o.object_type\n"
            "from sys.all_probe_objects o\n"
            "where o.debuginfo = 'F'\n"
            "  and o.object_type in ('PROCEDURE', 'FUNCTION', 'PACKAGE', 'PACKAGE BODY', 'TRIGGER', 'TYPE BODY')\n"
            "  and o.owner not in ('SYS', 'SYSTEM') and o.object_name <> 'DUAL'\n"
            "  and o.object_id in (select d.referenced_object_id from public_dependency d\n"
            "                      connect by prior d.referenced_object_id = d.object_id\n"
            "                      start with d.object_id in (select object_id from sys.all_objects\n"
            "                                             where owner = :o and object_name = :n and object_type in (:t, :t2)))\n"
            "union\n"
            "select o.owner, o.object_name, o.object_type from sys.all_probe_objects o\n"
            "where o.owner = :o and o.object_name = :n and o.object_type in (:t, :t2) and o.debuginfo = 'F'"),
        QStringLiteral("owner;object_name;object_type"));
    TOraDataSetHelper::MinSQL(QTestDependency);
    QDBLinks = NewQuery(this, "QDBLinks", QStringLiteral("select db_link from sys.all_db_links"), QStringLiteral("db_link"));
    MT_Keywords = NewTable(this, "MT_Keywords", {{"Name", 100}, {"Type", 100}});
    MT_Template = NewTable(this, "MT_Template", {{"Name", 100}, {"Type", 100}, {"Comment", 1000}, {"ImgInd", 0}, {"Template", 1000}});
    MT_DataDictionaryViews = NewTable(this, "MT_DataDictionaryViews", {{"Name", 100}, {"Type", 100}});
    MT_DataTypes = NewTable(this, "MT_DataTypes", {{"Name", 50}, {"Type", 50}});
    MT_SQLFunctions = NewTable(this, "MT_SQLFunctions", {{"Name", 50}, {"Type", 50}, {"Comment", 1000}});
    QDirectories = NewQuery(this, "QDirectories", QStringLiteral("select directory_name from sys.all_directories order by 1"),
                            QString());
    // Names of up to 128 characters: the bind of a short name is sized for them.
    for (dac::TOraQuery* q : {QColumnsForTable, QTestDependency})
        for (int i = 0; i < q->Params().Count(); ++i) {
            q->Params().Items(i)->SetDataType(db::ftString);
            q->Params().Items(i)->SetSize(128);
        }
}

void TDM_SPR::EnsureRows()
{
    if (FRowsWritten) return;
    FRowsWritten = true;
    FillMemoryTables();
}

TDM_SPR::~TDM_SPR()
{
    if (DM_SPR == this) DM_SPR = nullptr;
}

bool TDM_SPR::MainSessionConnected() const
{
    return DM && DM->OraSessionMain->Connected();
}

void TDM_SPR::LoadDBLinksList()
{
    if (QDBLinks->Active() || !MainSessionConnected()) return;
    DBLinksList.clear();
    QDBLinks->SetSession(DM->OraSessionMain);
    TOraDataSetHelper::OpenSafe(QDBLinks);
    DBLinksList = FirstColumn(QDBLinks);
    if (DBLinksList.size() > 1) DBLinksList.sort(Qt::CaseInsensitive);
}

void TDM_SPR::LoadRolesList()
{
    if (!MainSessionConnected()) return;
    QRolesList->Close();
    QRolesList->SetSession(DM->OraSessionMain);
    QRolesList->SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetRoles")));
    try {
        QRolesList->Open();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        if (!e.Message().startsWith(QLatin1String("ORA-00942"))) UFunc::ShowError(e.Message());
        // Without access to the DBA view: the roles granted to the user.
        QRolesList->Close();
        QRolesList->SetSQL(QStringLiteral("select granted_role role from sys.user_role_privs order by 1"));
        TOraDataSetHelper::OpenSafe(QRolesList);
    }
}

void TDM_SPR::QUsersAfterOpen()
{
    UpdateUsersList();
}

void TDM_SPR::QUsersAfterRefresh()
{
    UpdateUsersList();
}

void TDM_SPR::UpdateUsersList()
{
    UsersList.clear();
    if (QUsers->Active()) UsersList = FirstColumn(QUsers);
}

QString TDM_SPR::UsersListWithPublic()
{
    if (!QUsers->Active() || QUsers->RecordCount() == 0) UsersList.clear();
    QString text = UsersList.join(QStringLiteral("\r\n"));
    while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
    text += QStringLiteral("\r\nPUBLIC");
    int i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    return text.mid(i);
}

QString TDM_SPR::GetUsersAndRoles()
{
    if (!MainSessionConnected()) return QString();
    if (!QUsers->Active()) {
        QUsers->SetSession(DM->OraSessionMain);
        QUsers->Open();
    }
    if (!QRolesList->Active()) LoadRolesList();
    QStringList all = FirstColumn(QUsers);
    if (QRolesList->Active()) all += FirstColumn(QRolesList);
    all.sort(Qt::CaseInsensitive);
    return all.join(QStringLiteral("\r\n"));
}

void TDM_SPR::InitMTSpr()
{
    if (FSprInited) return;
    FSprInited = true;
    EnsureRows();
    for (auto [table, kind] : {std::pair{MT_Keywords, "Keyword"}, std::pair{MT_DataTypes, "Data Type"}}) {
        table->First();
        while (!table->Eof()) {
            table->Edit();
            table->FieldByName(QStringLiteral("Type"))->SetAsString(QString::fromLatin1(kind));
            table->Post();
            table->Next();
        }
        table->First();
    }
}

bool TDM_SPR::IsRole(const QString& AWord) const
{
    if (AWord.contains(u'.') || !QRolesList->Active()) return false;
    return QRolesList->Locate(QStringLiteral("role"), AWord, db::loCaseInsensitive);
}

void TDM_SPR::LoadDirectories()
{
    if (QDirectories->Active() || !MainSessionConnected()) return;
    QDirectories->SetSession(DM->OraSessionMain);
    TOraDataSetHelper::OpenSafe(QDirectories);
    DirectoryList = FirstColumn(QDirectories).join(QStringLiteral("\r\n"));
}
