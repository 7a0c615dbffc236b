// The background load of the current user's objects and synonyms after a logon.

#include "core/UDM.h"

#include <QCheckBox>
#include <QtConcurrent/QtConcurrentRun>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "core/TextsStore.h"
#include "core/UCacheCA.h"
#include "core/UFunc.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"
#include "core/UPreferences.h"

struct TDM::TBackgroundResult {
    int Generation = 0;
    std::unique_ptr<db::TMemTableEh> Objects;
    std::unique_ptr<db::TMemTableEh> Synonyms;
    bool Failed = false;
    QString ErrorClass;
    QString ErrorMessage;
};

namespace {

// The class name of an exception as the error text shows it ("EOraError").
QString ExceptionClassName(const std::exception& e)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
    std::free(name);
    const int colons = result.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? result.mid(colons + 2) : result;
}

} // namespace

void TDM::InitCurrentUserObjects()
{
    MT_CurrentUserObjects->EmptyTable();
    MT_CurrentUserSynonyms->EmptyTable();
    // An older load still running belongs to the previous logon.
    const int generation = ++FLoadGeneration;

    const QString kinds = UDM::ChosenObjectKinds();
    if (kinds.isEmpty()) return;
    const QString sql = TS->GetMinSQL(QStringLiteral("GetObjectForCurrentUser"));

    auto result = std::make_shared<TBackgroundResult>();
    result->Generation = generation;
    result->Objects = std::make_unique<db::TMemTableEh>();
    result->Synonyms = std::make_unique<db::TMemTableEh>();
    DefineUserObjectTables(result->Objects.get(), result->Synonyms.get());
    result->Objects->CreateDataSet();
    result->Synonyms->CreateDataSet();

    // Only the task touches the background session, its query and the private
    // tables until it ends; the result reaches the shared tables on this thread.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, result] {
        watcher->deleteLater();
        BackgroundLoadDone(*result);
    });
    ++FLoadsRunning;
    watcher->setFuture(QtConcurrent::run(&FLoadPool, [this, result, sql, kinds] {
        QMutexLocker lock(&FDopLock);
        dac::TOraSession* session = OraSessionMainDop;
        dac::TOraQuery* q = OraQueryDopSes;
        auto failed = [&result](const rtl::Exception& e) {
            result->Failed = true;
            result->ErrorClass = ExceptionClassName(e);
            result->ErrorMessage = e.Message();
        };
        try {
            session->Disconnect();
            session->Connect();
            // The query is used only while the session is held: a disconnect from
            // another thread (log-off, reconnect, exit) then breaks the running call
            // and waits for the load to let go, instead of closing the query between
            // two of its fetches.
            session->Locked([&] {
                try {
                    LoadUserObjects(q, sql, kinds, *result);
                } catch (const rtl::Exception& e) {
                    failed(e);
                    try {
                        q->Close();
                    } catch (const rtl::Exception&) {
                        UFunc::pNull();
                    }
                }
            });
        } catch (const rtl::Exception& e) {
            failed(e);
        }
        try {
            session->Disconnect();
        } catch (const rtl::Exception&) {
            UFunc::pNull();
        }
    }));
}

void TDM::LoadUserObjects(dac::TOraQuery* q, const QString& sql, const QString& kinds,
                          TBackgroundResult& result)
{
    q->Close();
    q->SetSQL(sql);
    q->MacroByName(QStringLiteral("uo"))->SetValue(kinds);
    q->Open();
    db::TMemTableEh* objects = result.Objects.get();
    for (; !q->Eof(); q->Next()) {
        objects->Append();
        objects->FieldByName(QStringLiteral("Name"))
            ->SetAsString(UFunc::AnsiLowerCaseForObjName(q->Fields().Fields(0)->AsString()));
        objects->FieldByName(QStringLiteral("Type"))->SetAsString(q->Fields().Fields(1)->AsString().toLower());
        objects->FieldByName(QStringLiteral("Comment"))->SetAsString(q->Fields().Fields(2)->AsString());
        objects->Post();
    }
    q->Close();
    q->SetSQL(QStringLiteral("select * from user_synonyms"));
    q->Open();
    TMemTableEhHelper::LoadFromDS(result.Synonyms.get(), q);
    q->Close();
}

bool TDM::BackgroundLoadRunning() const
{
    return FLoadsRunning > 0;
}

void TDM::BackgroundLoadDone(TBackgroundResult& result)
{
    --FLoadsRunning;
    if (result.Generation != FLoadGeneration) {
        emit CurrentUserObjectsLoaded();
        return;
    }
    MT_CurrentUserObjects->LoadFromDataSet(result.Objects.get(), -1, db::lmCopy);
    MT_CurrentUserSynonyms->LoadFromDataSet(result.Synonyms.get(), -1, db::lmCopy);
    if (result.Failed) {
        UFunc::ShowErrorMsg(QStringLiteral("Caught async exception %1: %2")
                                .arg(result.ErrorClass, result.ErrorMessage));
    } else {
        UCacheCA::SaveCodeAssistentDataToCache(User, User, User, QString(), igUser,
                                               MT_CurrentUserObjects);
    }
    emit CurrentUserObjectsLoaded();
}

QString UDM::ChosenObjectKinds()
{
    const std::pair<Pref::TKey<bool>, const char*> kinds[] = {
        {Pref::CBCodeAssistantDescribeUsersTables, "TABLE"},
        {Pref::CBCodeAssistantDescribeUsersViews, "VIEW"},
        {Pref::CBCodeAssistantDescribeUsersMaterializedViews, "MATERIALIZED VIEW"},
        {Pref::CBCodeAssistantDescribeUsersSequences, "SEQUENCE"},
        {Pref::CBCodeAssistantDescribeUsersFunctions, "FUNCTION"},
        {Pref::CBCodeAssistantDescribeUsersProcedures, "PROCEDURE"},
        {Pref::CBCodeAssistantDescribeUsersPackages, "PACKAGE"},
        {Pref::CBCodeAssistantDescribeUsersSynonyms, "SYNONYM"},
        {Pref::CBCodeAssistantDescribeUsersTypes, "TYPE"},
    };
    QStringList list;
    for (const auto& [key, kind] : kinds)
        if (Prefs().Get(key)) list.append(QLatin1Char('\'') + QLatin1String(kind) + QLatin1Char('\''));
    return list.join(QLatin1Char(','));
}
