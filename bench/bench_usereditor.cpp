// The user editor: a user of 5,000 object grants (2,500 objects), 300 roles, 200 system privileges
// and 20 quotas opened and loaded (one privilege query, pivoted) against the same query fetched
// into a list; the script of 1,000 changed cells against copying the grid into its snapshot; the
// detail of a role of 2,000 privileges against its query fetched into a list. The dictionary's
// answers come from the stand-in's handlers.

#include <memory>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_DataHelpers.h"
#include "editors/UFrmEditorUser.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/ComCtrls.h"

namespace {

using dac::standin::TStandinAnswer;

constexpr int kObjects = 2500, kRoles = 300, kSysPrivs = 200, kQuotas = 20, kRolePrivs = 2000, kChanged = 1000;

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    static auto server = [] {
        bench::SharedSQLWindow();
        auto s = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        const std::vector<dac::standin::TStandinCol> four{{QStringLiteral("PRIVILEGE")}, {QStringLiteral("OWNER")},
                                                          {QStringLiteral("TABLE_NAME")}, {QStringLiteral("GRANTABLE")}};
        QList<QVariantList> privs;
        for (int i = 0; i < kObjects; ++i)
            for (const char* p : {"SELECT", "INSERT"})
                privs << QVariantList{QLatin1String(p), QStringLiteral("BENCH_OWNER"), QStringLiteral("T_%1").arg(i, 4, 10, QLatin1Char('0')),
                                      QStringLiteral("NO")};
        for (int i = 0; i < kSysPrivs; ++i) privs << QVariantList{QStringLiteral("PRIV_%1").arg(i), QStringLiteral("NO"), QVariant(), QStringLiteral("S")};
        for (int i = 0; i < kRoles; ++i)
            privs << QVariantList{QStringLiteral("ROLE_%1").arg(i), QStringLiteral("NO"), QStringLiteral("YES"), QStringLiteral("R")};
        for (int i = 0; i < kQuotas; ++i) privs << QVariantList{QStringLiteral("TS_%1").arg(i), QStringLiteral("10485760"), QVariant(), QStringLiteral("Q")};
        s->OnMatch(QStringLiteral("sys\\.dba_tab_privs where grantee"), TStandinAnswer::Query(four, privs));
        s->OnMatch(QStringLiteral("sys\\.dba_users where username"),
                   TStandinAnswer::Query({{QStringLiteral("USERNAME")}, {QStringLiteral("ACCOUNT_STATUS")}, {QStringLiteral("DEFAULT_TABLESPACE")},
                                          {QStringLiteral("TEMPORARY_TABLESPACE")}, {QStringLiteral("PROFILE")},
                                          {QStringLiteral("AUTHENTICATION_TYPE")}},
                                         {{QStringLiteral("BENCH_USER"), QStringLiteral("OPEN"), QStringLiteral("USERS"), QStringLiteral("TEMP"),
                                           QStringLiteral("DEFAULT"), QStringLiteral("PASSWORD")}}));
        QList<QVariantList> detail;
        for (int i = 0; i < kRolePrivs; ++i)
            detail << QVariantList{QStringLiteral("TAB"), QStringLiteral("BENCH_OWNER.T_%1").arg(i), QStringLiteral("SELECT"), QStringLiteral("NO")};
        s->OnMatch(QStringLiteral("from role_tab_privs"),
                   TStandinAnswer::Query({{QStringLiteral("TYPE")}, {QStringLiteral("OBJECT")}, {QStringLiteral("PRIVILEGE")}, {QStringLiteral("GRANTABLE")}},
                                         detail));
        USchemaObjectEditors::Register();
        return s;
    }();
    return server;
}

TFrmEditorUser* Current = nullptr;

TFrmEditorUser* OpenUser()
{
    Server();
    auto* e = static_cast<TFrmEditorUser*>(
        UObjectEditors::OpenObjectEditor(igUser, QString(), QStringLiteral("BENCH_USER"), QString(), false, false, QString()));
    e->WaitForLoadData();
    return e;
}

void CloseUser()
{
    if (!Current) return;
    Current->HasCloseQuery = false;
    if (QWidget* sub = Current->parentWidget()) sub->close();
    Current = nullptr;
}

// The query as the editor sends it, fetched into a list.
void FetchQuery(const QString& text, const QString& name)
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(text);
    UDM::SetQueryParams(&q, {QStringLiteral("n")}, {name});
    q.Open();
    QStringList values;
    for (q.First(); !q.Eof(); q.Next())
        for (int i = 0; i < q.Fields().Count(); ++i) values << q.Fields().Fields(i)->AsString();
    bench::Keep(values.size());
}

const bench::TRegister rLoad(
    "user editor: a user of 5,000 object grants, 300 roles, 200 system privileges and 20 quotas opened and loaded (vs its privilege query fetched)",
    [] {
        const int before = int(Server()->Statements().filter(QStringLiteral("dba_tab_privs"), Qt::CaseInsensitive).size());
        Current = OpenUser();
        bench::ReportNote(QStringLiteral("%1 object rows, %2 role rows; %3 privilege queries")
                              .arg(Current->MT_ObjPriv->RecordCount())
                              .arg(Current->MT_RolePriv->RecordCount())
                              .arg(int(Server()->Statements().filter(QStringLiteral("dba_tab_privs"), Qt::CaseInsensitive).size()) - before));
    },
    [] { FetchQuery(DM->TS->GetMinSQL(QStringLiteral("UserPrivsDBA")), QStringLiteral("BENCH_USER")); }, [] { Server(); }, [] { CloseUser(); });

const bench::TRegister rDiff(
    "user editor: the script of 1,000 changed cells (vs copying the object grid into its snapshot)",
    [] {
        Current->DisableFormControls();
        Current->IsChangedForm();
        bench::ReportNote(QStringLiteral("%1 lines").arg(Current->SMSQLWin->Text().count(u'\n') + 1));
    },
    [] {
        db::TMemTableEh copy;
        for (int i = 0; i < Current->MT_ObjPriv->Fields().Count(); ++i)
            copy.CreateField(Current->MT_ObjPriv->Fields().Fields(i)->FieldName(), db::ftString, 100);
        TMemTableEhHelper::CloseAndCreateDataSet(&copy);
        TMemTableEhHelper::LoadFromDS(&copy, Current->MT_ObjPriv);
        bench::Keep(copy.RecordCount());
    },
    [] {
        Current = OpenUser();
        db::TMemTableEh* t = Current->MT_ObjPriv;
        int n = 0;
        for (t->First(); !t->Eof() && n < kChanged; t->Next(), ++n) {
            t->Edit();
            t->FieldByName(QStringLiteral("Update"))->SetAsString(QStringLiteral("YES"));
            t->Post();
        }
        t->First();
    },
    [] { CloseUser(); });

const bench::TRegister rDetail(
    "user editor: the detail of a role of 2,000 privileges shown (vs its query fetched)",
    [] {
        const int before = int(Server()->Statements().filter(QStringLiteral("role_tab_privs"), Qt::CaseInsensitive).size());
        Current->OpenRoleDetail();
        bench::ReportNote(QStringLiteral("%1; %2 queries")
                              .arg(Current->PCRolePrivs->tabText(0))
                              .arg(int(Server()->Statements().filter(QStringLiteral("role_tab_privs"), Qt::CaseInsensitive).size()) - before));
    },
    [] { FetchQuery(DM->TS->GetMinSQL(QStringLiteral("GetRoleListOfPrivs")), QStringLiteral("ROLE_0")); },
    [] {
        Current = OpenUser();
        Current->MT_RolePriv->First();
    },
    [] { CloseUser(); });

} // namespace
