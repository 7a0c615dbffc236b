/*
 * Shows one Oracle scheduler job class in a read-only property grid next to a tab with its grants.
 * LoadData fixes the owner to SYS, tries to fill the list of consumer groups, and then either
 * shows a blank row for a new class or starts a background load of the class and its privileges.
 * LoadCompleted copies both results into memory tables and closes the queries. Unlike an editor
 * that reads tabs on demand, this one loads its single tab together with the class.
 */
#include "editors/UFrmEditorDBMS_Scheduler_Job_class.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerFrame.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"

using namespace USchedulerFrame;

// Tables are made before the grids bound to them, and the queries get no session until they are
// opened. Handing the panel to the base class and calling FormCreate come last, when the members
// are set.
TFrmEditorDBMS_Scheduler_Job_class::TFrmEditorDBMS_Scheduler_Job_class(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Editor DBMS_Scheduler_Job_class") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDBMS_Scheduler_Job_class"));
    resize(700, 360);
    PanelDBMS_Scheduler_JobClass = new QWidget(this);
    PanelDBMS_Scheduler_JobClass->setObjectName(QStringLiteral("PanelDBMS_Scheduler_JobClass"));
    auto* layout = new QVBoxLayout(PanelDBMS_Scheduler_JobClass);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, PanelDBMS_Scheduler_JobClass);
    layout->addWidget(splitter);

    MT_JobClass = MakeTable(this, "MT_JobClass",
                            {{"OWNER", db::ftString, 128}, {"JOB_CLASS_NAME", db::ftString, 128},
                             {"RESOURCE_CONSUMER_GROUP", db::ftString, 128}, {"SERVICE", db::ftString, 64},
                             {"LOGGING_LEVEL", db::ftString, 11}, {"LOG_HISTORY", db::ftFloat}, {"COMMENTS", db::ftString, 240}});
    MT_Privileges = MakePrivilegesTable(this);
    DBVertGridJobClass = MakeVertGrid(splitter, "DBVertGridJobClass", MT_JobClass);
    AddRow(DBVertGridJobClass, "JOB_CLASS_NAME", QStringLiteral("Name"));
    AddRow(DBVertGridJobClass, "RESOURCE_CONSUMER_GROUP", QStringLiteral("Resource consumer group"));
    AddRow(DBVertGridJobClass, "SERVICE", QStringLiteral("Service"));
    // The two lists pair up by position: the stored value comes first and the text shown for it
    // second, so "FAILED RUNS" appears as "Failed runs". A new level has to be added at the same
    // place in both.
    AddRow(DBVertGridJobClass, "LOGGING_LEVEL", QStringLiteral("Logging level"))
        ->SetLookupList({QStringLiteral("OFF"), QStringLiteral("RUNS"), QStringLiteral("FAILED RUNS"), QStringLiteral("FULL")},
                        {QStringLiteral("Off"), QStringLiteral("Runs"), QStringLiteral("Failed runs"), QStringLiteral("Full")});
    AddRow(DBVertGridJobClass, "LOG_HISTORY", QStringLiteral("Log history (days)"));
    AddRow(DBVertGridJobClass, "COMMENTS", QStringLiteral("Comments"));
    // Shown, not written.
    DBVertGridJobClass->SetReadOnly(true);
    splitter->addWidget(DBVertGridJobClass);

    PCJob = new vcl::TPageControl(splitter);
    PCJob->setObjectName(QStringLiteral("PCJob"));
    splitter->addWidget(PCJob);
    splitter->setStretchFactor(1, 1);
    TSPrivileges = new vcl::TTabSheet(PCJob);
    TSPrivileges->setObjectName(QStringLiteral("TSPrivileges"));
    TSPrivileges->SetCaption(QStringLiteral("Privileges"));
    TSPrivileges->SetPageControl(PCJob);
    auto* page = new QVBoxLayout(TSPrivileges);
    page->setContentsMargins(0, 0, 0, 0);
    DBGridEhPrivileges = MakePrivilegesGrid(TSPrivileges, MT_Privileges, true, true);
    page->addWidget(DBGridEhPrivileges);
    PCJob->SetActivePage(TSPrivileges);

    const auto query = [this](const char* name, const QString& sql) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(sql);
        return q;
    };
    // Has a bind for the name and none for an owner, which is why LoadData passes a blank owner to
    // OpenQuery for it, while the privileges query is given SYS.
    QJobClass = query("QJobClass", QStringLiteral("select *\nfrom sys.all_scheduler_job_classes\nwhere job_class_name = :n"));
    QPrivileges = query("QPrivileges", PrivilegesSQL());
    Qrsrc_consumer_groups = query("Qrsrc_consumer_groups", QStringLiteral("select consumer_group\nfrom sys.dba_rsrc_consumer_groups"));

    SetUIObjectControl(PanelDBMS_Scheduler_JobClass);
    FormCreate();
}

TFrmEditorDBMS_Scheduler_Job_class::~TFrmEditorDBMS_Scheduler_Job_class() = default;

void TFrmEditorDBMS_Scheduler_Job_class::Register()
{
    UObjectEditors::RegisterNoDDLClass(igJob_Class);
    UObjectEditors::RegisterEditorClass(igJob_Class, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDBMS_Scheduler_Job_class(owner, caption);
    });
}

void TFrmEditorDBMS_Scheduler_Job_class::LoadPreferences()
{
    UPreferences::LoadGridPreferences(DBGridEhPrivileges);
}

void TFrmEditorDBMS_Scheduler_Job_class::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    // Job classes are SYS's.
    ObjectOwner = ObjectOwnerLD = QStringLiteral("SYS");
    // A user who may not read the consumer groups gets no list.
    if (!Qrsrc_consumer_groups->Active()) {
        // Runs while the query is not open, so a list that was read once is reused by later loads
        // of the form. After a refusal the query is closed, and the next load tries again.
        try {
            Qrsrc_consumer_groups->SetSession(EditorSession());
            Qrsrc_consumer_groups->Open();
            Qrsrc_consumer_groups->FetchAll();
        } catch (const rtl::EAbort&) {
            // A cancel must end the load, so it is passed on before the general handler can turn
            // it into a missing list.
            throw;
        } catch (const rtl::Exception&) {
            // Makes sure the Active() test below fails after an error, so the pick list is left
            // alone and the class itself still loads.
            Qrsrc_consumer_groups->Close();
        }
    }
    if (Qrsrc_consumer_groups->Active()) {
        // Rebuilt on each load from the rows already held; First() is needed because the previous
        // pass left the query at its end.
        QStringList groups;
        for (Qrsrc_consumer_groups->First(); !Qrsrc_consumer_groups->Eof(); Qrsrc_consumer_groups->Next())
            groups << Qrsrc_consumer_groups->Fields().Fields(0)->AsString();
        groups.sort();
        DBVertGridJobClass->Rows().FindFieldRow(QStringLiteral("RESOURCE_CONSUMER_GROUP"))->SetPickList(groups);
    }
    if (bNewObject) {
        for (db::TMemTableEh* t : {MT_JobClass, MT_Privileges}) TMemTableEhHelper::CloseAndCreateDataSet(t);
        // One blank record gives the property grid a row to show. EndLoadData is called here
        // because no background load follows.
        MT_JobClass->AppendRecord({});
        EndLoadData();
        return;
    }
    dac::TOraSession* session = EditorSession();
    // Local copies for the background step, which therefore does not touch the form's members.
    const QString name = ObjectNameLD;
    dac::TOraQuery *jobClass = QJobClass, *privileges = QPrivileges;
    StartBackgroundLoad(
        [=] {
            OpenQuery(jobClass, session, QString(), name);
            OpenQuery(privileges, session, QStringLiteral("SYS"), name);
        },
        [this] { LoadCompleted(); });
}

// Recreates both tables before looking at the result, so nothing of an earlier class stays visible
// when this one is not found. A query that failed to open and one without rows both lead to the
// message and to bNewObject being set.
void TFrmEditorDBMS_Scheduler_Job_class::LoadCompleted()
{
    for (db::TMemTableEh* t : {MT_JobClass, MT_Privileges}) TMemTableEhHelper::CloseAndCreateDataSet(t);
    if (!QJobClass->Active() || QJobClass->IsEmpty()) {
        // The queries are closed by hand on both ways out; a further early return added here would
        // need the same two calls.
        QJobClass->Close();
        QPrivileges->Close();
        bNewObject = true;
        UFunc::ShowInfoMsg(QStringLiteral("DBMS_Scheduler.Job class ") + ObjectName + QStringLiteral(" not found in database"));
        return;
    }
    TMemTableEhHelper::LoadFromDS(MT_JobClass, QJobClass);
    MT_JobClass->First();
    TMemTableEhHelper::LoadFromDS(MT_Privileges, QPrivileges);
    // Closing is possible now because the rows have been copied and the grids read the memory
    // tables, not the queries.
    QJobClass->Close();
    QPrivileges->Close();
    TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridEhPrivileges, 450);
}
