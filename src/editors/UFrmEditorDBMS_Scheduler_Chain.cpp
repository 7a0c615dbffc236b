/*
 * Loads a scheduler chain from the Oracle dictionary into in-memory tables, shows them in grids
 * and writes a PL/SQL block that builds the chain from those tables. LoadData opens four queries
 * through a background load, and LoadCompleted then copies their rows into the tables and adds the
 * joined owner-and-name texts. GenerateSQL posts pending edits, settles the owner and name, and
 * only then calls CreateChainScript, which reads the tables and not the queries. A new chain, or
 * one that is not found, gets a single default row from NewChainRow instead. The tables are thus
 * the shared state: a field that is to reach the script must be filled there first.
 */
#include "editors/UFrmEditorDBMS_Scheduler_Chain.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerFrame.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/ComCtrls.h"

using namespace USchedulerFrame;

namespace {

// Flags are kept as text, as the dictionary views give them. The same constant is the checked key
// of the grid checkboxes and the value the script tests for, by exact match, so the two must stay
// equal.
const QString kTrue = QStringLiteral("TRUE");
// The step flags alter_chain sets, in the order written.
const char* const kStepFlags[] = {"SKIP", "PAUSE", "PAUSE_BEFORE", "RESTART_ON_RECOVERY", "RESTART_ON_FAILURE"};

// Every table value that enters the block passes through here before it is joined to the text; the
// flag names do not, as they are fixed words from kStepFlags.
QString Lit(const QString& text)
{
    return dac::SqlStringLiteral(text);
}

} // namespace

// Builds in the order the parts depend on each other: the memory tables, the grids bound to them,
// then the queries, which are given only their text here and are opened by LoadData.
TFrmEditorDBMS_Scheduler_Chain::TFrmEditorDBMS_Scheduler_Chain(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("FrmEditorDBMS_Scheduler_Chain") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDBMS_Scheduler_Chain"));
    resize(760, 520);
    PanelDBMS_Scheduler_Chain = new QWidget(this);
    PanelDBMS_Scheduler_Chain->setObjectName(QStringLiteral("PanelDBMS_Scheduler_Chain"));
    auto* layout = new QVBoxLayout(PanelDBMS_Scheduler_Chain);
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterChain = new QSplitter(Qt::Vertical, PanelDBMS_Scheduler_Chain);
    SplitterChain->setObjectName(QStringLiteral("SplitterChain"));
    layout->addWidget(SplitterChain);

    // Owner-and-name texts hold two names of 128 and a point.
    MT_Chain = MakeTable(this, "MT_Chain",
                         {{"OWNER", db::ftString, 128}, {"CHAIN_NAME", db::ftString, 257}, {"RULE_SET_OWNER", db::ftString, 128},
                          {"RULE_SET_NAME", db::ftString, 128}, {"ENABLED", db::ftString, 5}, {"COMMENTS", db::ftString, 4000},
                          {"EVALUATION_INTERVAL", db::ftString, 200}, {"USER_RULE_SET", db::ftString, 5}, {"Rule_OwnName", db::ftString, 257}});
    // ProgramOwnName, EventScheduleOwnName and EventQueueOwnName are not columns of the dictionary
    // view. They start empty after a load until LoadCompleted fills them from the owner and name
    // pairs, and the script reads these joined fields, not the pairs.
    MT_Steps = MakeTable(this, "MT_Steps",
                         {{"STEP_NAME", db::ftString, 128},           {"STEP_TYPE", db::ftString, 14},
                          {"ProgramOwnName", db::ftString, 257},      {"PROGRAM_OWNER", db::ftString, 128},
                          {"PROGRAM_NAME", db::ftString, 128},        {"EVENT_SCHEDULE_OWNER", db::ftString, 128},
                          {"EVENT_SCHEDULE_NAME", db::ftString, 128}, {"EventScheduleOwnName", db::ftString, 257},
                          {"EVENT_QUEUE_OWNER", db::ftString, 128},   {"EVENT_QUEUE_NAME", db::ftString, 128},
                          {"EventQueueOwnName", db::ftString, 257},   {"EVENT_QUEUE_AGENT", db::ftString, 128},
                          {"EVENT_CONDITION", db::ftString, 4000},    {"CREDENTIAL_OWNER", db::ftString, 128},
                          {"CREDENTIAL_NAME", db::ftString, 128},     {"DESTINATION", db::ftString, 128},
                          {"SKIP", db::ftString, 5},                  {"PAUSE", db::ftString, 5},
                          {"PAUSE_BEFORE", db::ftString, 5},          {"RESTART_ON_RECOVERY", db::ftString, 5},
                          {"RESTART_ON_FAILURE", db::ftString, 5}});
    MT_Rules = MakeTable(this, "MT_Rules",
                         {{"RULE_OWNER", db::ftString, 128}, {"RULE_NAME", db::ftString, 128}, {"CONDITION", db::ftString, 4000},
                          {"ACTION", db::ftString, 4000}, {"COMMENTS", db::ftString, 4000}});
    MT_Privileges = MakePrivilegesTable(this);

    DBVertGridChain = MakeVertGrid(SplitterChain, "DBVertGridChain", MT_Chain);
    AddRow(DBVertGridChain, "CHAIN_NAME", QStringLiteral("Name"));
    AddFlagRow(DBVertGridChain, "ENABLED", QStringLiteral("Enabled"));
    AddRow(DBVertGridChain, "Rule_OwnName", QStringLiteral("Rule set name"));
    AddRow(DBVertGridChain, "EVALUATION_INTERVAL", QStringLiteral("Evaluation interval"));
    AddRow(DBVertGridChain, "COMMENTS", QStringLiteral("Comments"));
    SplitterChain->addWidget(DBVertGridChain);

    PCJob = new vcl::TPageControl(SplitterChain);
    PCJob->setObjectName(QStringLiteral("PCJob"));
    SplitterChain->addWidget(PCJob);
    // Index 1 is the page control, the second widget added, so the tabs take the extra height when
    // the window grows. Changing the order of the addWidget calls would move the stretch to the
    // other pane.
    SplitterChain->setStretchFactor(1, 1);
    // Each page gets its own layout here, because the grids are later added through the page's
    // layout() without a null check.
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCJob);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCJob);
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        return p;
    };
    TSSteps = page("TSSteps", QStringLiteral("Steps"));
    TSRules = page("TSRules", QStringLiteral("Rules"));
    TSPrivileges = page("TSPrivileges", QStringLiteral("Privileges"));
    DBGridEhSteps = MakeGrid(TSSteps, "DBGridEhSteps", MT_Steps,
                             {{"STEP_NAME", "Step Name"},
                              {"STEP_TYPE", "Step Type"},
                              {"ProgramOwnName", "Program"},
                              {"EventScheduleOwnName", "Event Schedule"},
                              {"EventQueueOwnName", "Event Queue"},
                              {"EVENT_QUEUE_AGENT", "Event Queue Agent"},
                              {"EVENT_CONDITION", "Event Condition"},
                              {"DESTINATION", "DESTINATION"},
                              {"SKIP", "Skip"},
                              {"PAUSE", "Pause"},
                              {"PAUSE_BEFORE", "PAUSE_BEFORE"},
                              {"RESTART_ON_RECOVERY", "Restart On Recovery"},
                              {"RESTART_ON_FAILURE", "RESTART_ON_FAILURE"}});
    // The column found is used without a check, so a name added to kStepFlags also needs a column
    // in this grid and a field in MT_Steps.
    for (const char* flag : kStepFlags)
        DBGridEhSteps->FindFieldColumn(QLatin1String(flag))->SetCheckboxKeys(kTrue, QStringLiteral("FALSE"));
    // Hiding a column changes only the view: PAUSE_BEFORE and RESTART_ON_FAILURE are still read
    // from MT_Steps and scripted when they are TRUE.
    for (const char* hidden : {"DESTINATION", "PAUSE_BEFORE", "RESTART_ON_FAILURE"})
        DBGridEhSteps->FindFieldColumn(QLatin1String(hidden))->SetVisible(false);
    // RULE_OWNER has no column here but must stay in the table, since the script uses it to decide
    // whether a rule name needs its owner.
    DBGridEhRules = MakeGrid(TSRules, "DBGridEhRules", MT_Rules,
                             {{"RULE_NAME", "Name"}, {"CONDITION", "Condition"}, {"ACTION", "Action"}, {"COMMENTS", "Comments"}});
    DBGridEhPrivileges = MakePrivilegesGrid(TSPrivileges, MT_Privileges, false, true);
    TSSteps->layout()->addWidget(DBGridEhSteps);
    TSRules->layout()->addWidget(DBGridEhRules);
    TSPrivileges->layout()->addWidget(DBGridEhPrivileges);
    PCJob->SetActivePage(TSSteps);

    const auto query = [this](const char* name, const QString& sql) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(sql);
        return q;
    };
    // The ALL_ views list only what the connected user may see, so a chain that exists but is not
    // visible to that user yields no row and is handled as not found.
    QChain = query("QChain", QStringLiteral("select *\nfrom sys.all_scheduler_chains\nwhere owner = :o\n  and chain_name = :n"));
    // The script follows the row order of the tables, so sorting here and in the rules query keeps
    // the generated text the same from one load to the next.
    QSteps = query("QSteps", QStringLiteral("select * from sys.all_scheduler_chain_steps\nwhere owner = :o and chain_name = :n\norder by step_name"));
    QRules = query("QRules", QStringLiteral("select * from sys.all_scheduler_chain_rules\nwhere owner = :o and chain_name = :n\n"
                                            "order by rule_owner, rule_name"));
    QPrivileges = query("QPrivileges", PrivilegesSQL());

    // These two calls come last so that hooks such as LoadPreferences, which use the grids
    // directly, find everything already built.
    SetUIObjectControl(PanelDBMS_Scheduler_Chain);
    FormCreate();
}

TFrmEditorDBMS_Scheduler_Chain::~TFrmEditorDBMS_Scheduler_Chain() = default;

void TFrmEditorDBMS_Scheduler_Chain::Register()
{
    UObjectEditors::RegisterEditorClass(igChain, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDBMS_Scheduler_Chain(owner, caption);
    });
}

void TFrmEditorDBMS_Scheduler_Chain::LoadPreferences()
{
    for (grid::TDBGridEh* g : {DBGridEhSteps, DBGridEhRules, DBGridEhPrivileges}) UPreferences::LoadGridPreferences(g);
}

// Recreating all four tables drops rows of an earlier load, so no old steps or rules can slip into
// the script of the new chain. The row is posted at once, which leaves the table out of edit mode.
void TFrmEditorDBMS_Scheduler_Chain::NewChainRow()
{
    for (db::TMemTableEh* t : {MT_Chain, MT_Steps, MT_Rules, MT_Privileges}) TMemTableEhHelper::CloseAndCreateDataSet(t);
    MT_Chain->Append();
    SetStr(MT_Chain, "ENABLED", kTrue);
    MT_Chain->Post();
}

void TFrmEditorDBMS_Scheduler_Chain::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    if (bNewObject) {
        NewChainRow();
        EndLoadData();
        return;
    }
    dac::TOraSession* session = EditorSession();
    // The load works on copies of the names and pointers, so a later change of ObjectOwnerLD or
    // ObjectNameLD does not reach a load already started. It only opens queries; the tables bound
    // to the grids are left to LoadCompleted.
    const QString owner = ObjectOwnerLD, name = ObjectNameLD;
    dac::TOraQuery *chain = QChain, *steps = QSteps, *rules = QRules, *privileges = QPrivileges;
    StartBackgroundLoad(
        [=] {
            for (dac::TOraQuery* q : {chain, steps, rules, privileges}) OpenQuery(q, session, owner, name);
        },
        [this] { LoadCompleted(); });
}

void TFrmEditorDBMS_Scheduler_Chain::LoadCompleted()
{
    const auto closeAll = [this] {
        for (dac::TOraQuery* q : {QChain, QSteps, QRules, QPrivileges}) q->Close();
    };
    // A query that did not open and one without a row both end here. Setting bNewObject makes a
    // later LoadData take the branch for a new chain instead of querying again.
    if (!QChain->Active() || QChain->IsEmpty()) {
        closeAll();
        bNewObject = true;
        NewChainRow();
        UFunc::ShowInfoMsg(QStringLiteral("DBMS_Scheduler.Chain ") + ObjectNameLD + QStringLiteral(" not found in database"));
        return;
    }
    MT_Chain->DisableControls();
    TMemTableEhHelper::LoadFromDS(MT_Chain, QChain);
    MT_Chain->First();
    // Only a rule set of the user's own is named: the one the scheduler made for the chain goes
    // with it, so a block naming it could not create the chain again.
    const QString ruleSet = Str(MT_Chain, "RULE_SET_NAME");
    if (!ruleSet.isEmpty() && Str(MT_Chain, "USER_RULE_SET") == kTrue) {
        const QString ruleSetOwner = Str(MT_Chain, "RULE_SET_OWNER");
        MT_Chain->Edit();
        // For a user SCOTT, rule set RS owned by HR becomes HR.RS, while RS owned by SCOTT or
        // without an owner stays RS. When DM is null there is no user to compare with, so a known
        // owner is written out.
        SetStr(MT_Chain, "Rule_OwnName", ruleSetOwner.isEmpty() || (DM && ruleSetOwner == DM->User) ? ruleSet : ruleSetOwner + u'.' + ruleSet);
        MT_Chain->Post();
    }
    MT_Chain->EnableControls();

    TMemTableEhHelper::LoadFromDS(MT_Rules, QRules);
    TMemTableEhHelper::LoadFromDS(MT_Privileges, QPrivileges);
    MT_Steps->DisableControls();
    TMemTableEhHelper::LoadFromDS(MT_Steps, QSteps);
    // Each record needs its own Edit and Post before Next moves on. Controls are off meanwhile, so
    // the grid does not follow the cursor through the rows.
    for (MT_Steps->First(); !MT_Steps->Eof(); MT_Steps->Next()) {
        MT_Steps->Edit();
        SetStr(MT_Steps, "ProgramOwnName", OwnName(Str(MT_Steps, "PROGRAM_OWNER"), Str(MT_Steps, "PROGRAM_NAME")));
        SetStr(MT_Steps, "EventScheduleOwnName", OwnName(Str(MT_Steps, "EVENT_SCHEDULE_OWNER"), Str(MT_Steps, "EVENT_SCHEDULE_NAME")));
        SetStr(MT_Steps, "EventQueueOwnName", OwnName(Str(MT_Steps, "EVENT_QUEUE_OWNER"), Str(MT_Steps, "EVENT_QUEUE_NAME")));
        MT_Steps->Post();
    }
    MT_Steps->First();
    MT_Steps->EnableControls();
    // The rows now live in the memory tables, so the queries are no longer needed.
    closeAll();
    for (grid::TDBGridEh* g : {DBGridEhSteps, DBGridEhRules, DBGridEhPrivileges}) TDBGridEhHelper::OptimizeAllColsWidthPlus(g, 450);
}

void TFrmEditorDBMS_Scheduler_Chain::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    // A cell still being edited is not yet in its record; posting first lets the script see what
    // the user last typed.
    for (db::TMemTableEh* t : {MT_Chain, MT_Steps, MT_Rules, MT_Privileges}) TMemTableEhHelper::PostIfEdit(t);
    // A name without owner keeps a loaded chain's owner (else it is the connected user's).
    const QString text = Str(MT_Chain, "CHAIN_NAME").trimmed();
    const QString loadedOwner = Str(MT_Chain, "OWNER");
    UFunc::GetObjOwnAndName(text, ObjectOwner, ObjectName);
    // With a chain loaded from HR, typing C2 gives owner HR, while typing SCOTT.C2 gives SCOTT. A
    // new chain has an empty OWNER, so the result of GetObjOwnAndName stands.
    if (!text.contains(u'.') && !loadedOwner.isEmpty()) ObjectOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(loadedOwner);
    // Must follow the owner and name assignments, as CreateChainScript takes the chain's name from
    // FullObjectName().
    InitFullObjectName();
    CreateChainScript();
}

// Relies on posted tables and a current full name, which GenerateSQL prepares. It walks the steps
// and rules with the tables' own cursors and returns both to the first row.
void TFrmEditorDBMS_Scheduler_Chain::CreateChainScript()
{
    const QString chain = Lit(FullObjectName());
    // The width of "  sys.dbms_scheduler.create_chain(", which lines the further arguments up
    // under chain_name.
    const QString pad(34, u' ');
    QString s = QStringLiteral("begin\n  sys.dbms_scheduler.create_chain(chain_name          => ") + chain + QStringLiteral(",\n");
    if (const QString v = Str(MT_Chain, "Rule_OwnName"); !v.isEmpty()) s += pad + QStringLiteral("rule_set_name       => ") + Lit(v) + QStringLiteral(",\n");
    if (const QString v = Str(MT_Chain, "EVALUATION_INTERVAL"); !v.isEmpty())
        s += pad + QStringLiteral("evaluation_interval => ") + Lit(v) + QStringLiteral(",\n");
    if (const QString v = Str(MT_Chain, "COMMENTS"); !v.isEmpty()) s += pad + QStringLiteral("comments            => ") + Lit(v);
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    // Each argument before the comment ends in a comma and a line break, and any of the later ones
    // may be absent. With only a name the text ends in "'C1',\n"; the break and then the comma are
    // cut before the bracket closes. A comma inside a comment is kept, because the literal's
    // closing quote follows it.
    if (s.endsWith(u',')) s.chop(1);
    s += QStringLiteral(");\n");

    // The steps, their flags and the rules, so the block makes the chain whole.
    const QString head = QStringLiteral("(chain_name => ") + chain + QStringLiteral(", step_name => ");
    // Collected apart and appended after the loop, so every step is defined before the first
    // alter_chain names one.
    QStringList flags;
    MT_Steps->DisableControls();
    for (MT_Steps->First(); !MT_Steps->Eof(); MT_Steps->Next()) {
        const QString step = Lit(Str(MT_Steps, "STEP_NAME"));
        const QString type = Str(MT_Steps, "STEP_TYPE");
        if (type == QLatin1String("EVENT_SCHEDULE")) {
            s += QStringLiteral("  sys.dbms_scheduler.define_chain_event_step") + head + step + QStringLiteral(", event_schedule_name => ")
                 + Lit(Str(MT_Steps, "EventScheduleOwnName")) + QStringLiteral(");\n");
        } else if (type == QLatin1String("EVENT_QUEUE")) {
            QString queue = Str(MT_Steps, "EventQueueOwnName");
            // Queue and agent share one argument: queue HR.Q1 with agent A1 gives the single
            // literal 'HR.Q1, A1', and without an agent just 'HR.Q1'.
            if (const QString agent = Str(MT_Steps, "EVENT_QUEUE_AGENT"); !agent.isEmpty()) queue += QStringLiteral(", ") + agent;
            s += QStringLiteral("  sys.dbms_scheduler.define_chain_event_step") + head + step + QStringLiteral(", event_condition => ")
                 + Lit(Str(MT_Steps, "EVENT_CONDITION")) + QStringLiteral(", queue_spec => ") + Lit(queue) + QStringLiteral(");\n");
        } else {
            s += QStringLiteral("  sys.dbms_scheduler.define_chain_step") + head + step + QStringLiteral(", program_name => ")
                 + Lit(Str(MT_Steps, "ProgramOwnName")) + QStringLiteral(");\n");
        }
        // Only flags that are TRUE are written; the others keep the default a newly defined step
        // has. A step with SKIP and PAUSE set adds two calls.
        for (const char* flag : kStepFlags)
            if (Str(MT_Steps, flag) == kTrue)
                flags << QStringLiteral("  sys.dbms_scheduler.alter_chain") + head + step + QStringLiteral(", attribute => '")
                             + QLatin1String(flag) + QStringLiteral("', value => true);\n");
    }
    MT_Steps->First();
    MT_Steps->EnableControls();
    s += flags.join(QString());
    MT_Rules->DisableControls();
    for (MT_Rules->First(); !MT_Rules->Eof(); MT_Rules->Next()) {
        const QString ruleOwner = Str(MT_Rules, "RULE_OWNER");
        // The owner is left out when it matches the chain's owner as loaded or as now entered. If
        // HR.C1 is renamed to SCOTT.C1, HR's rule R1 is written as R1 and does not stay tied to
        // HR, while a rule R2 of OPS becomes OPS.R2.
        const QString rule = ruleOwner.isEmpty() || ruleOwner == ObjectOwnerLD || ruleOwner == ObjectOwner
                                 ? Str(MT_Rules, "RULE_NAME")
                                 : ruleOwner + u'.' + Str(MT_Rules, "RULE_NAME");
        s += QStringLiteral("  sys.dbms_scheduler.define_chain_rule(chain_name => ") + chain + QStringLiteral(", condition => ")
             + Lit(Str(MT_Rules, "CONDITION")) + QStringLiteral(", action => ") + Lit(Str(MT_Rules, "ACTION"))
             + QStringLiteral(", rule_name => ") + Lit(rule);
        if (const QString c = Str(MT_Rules, "COMMENTS"); !c.isEmpty()) s += QStringLiteral(", comments => ") + Lit(c);
        s += QStringLiteral(");\n");
    }
    MT_Rules->First();
    MT_Rules->EnableControls();

    // A chain is created disabled, so this call is needed to turn it on, and it comes last so that
    // the steps and rules are already in place.
    if (Str(MT_Chain, "ENABLED") == kTrue) s += QStringLiteral("  sys.dbms_scheduler.enable(name => ") + chain + QStringLiteral(");\n");
    s += QStringLiteral("end;\n/");
    SMSQLWin->SetText(s);
}
