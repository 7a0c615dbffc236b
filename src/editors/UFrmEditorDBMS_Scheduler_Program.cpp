/*
 * Fills a form about one scheduler program from three queries, by way of three in-memory tables
 * bound to a vertical grid and two tabbed grids. The constructor makes the tables before the grids
 * that show them and hands the finished panel to the base form at the end. LoadData either
 * prepares a blank row or starts a background load, and LoadCompleted then copies the rows into
 * the tables, reshapes the arguments and closes the queries. GenerateSQL settles pending edits and
 * takes the owner and name from the Name row.
 */
#include "editors/UFrmEditorDBMS_Scheduler_Program.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerFrame.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/ComCtrls.h"

using namespace USchedulerFrame;

TFrmEditorDBMS_Scheduler_Program::TFrmEditorDBMS_Scheduler_Program(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Editor DBMS_Scheduler_Program") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDBMS_Scheduler_Program"));
    resize(760, 420);
    PanelDBMS_Scheduler_Program = new QWidget(this);
    PanelDBMS_Scheduler_Program->setObjectName(QStringLiteral("PanelDBMS_Scheduler_Program"));
    auto* layout = new QVBoxLayout(PanelDBMS_Scheduler_Program);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, PanelDBMS_Scheduler_Program);
    layout->addWidget(splitter);

    // ProgramOwnName is not filled by the query: LoadCompleted builds it from OWNER and
    // PROGRAM_NAME, and GenerateSQL splits it again. Its 257 characters hold two names of 128 and
    // a point.
    MT_Program = MakeTable(this, "MT_Program",
                           {{"OWNER", db::ftString, 128}, {"PROGRAM_NAME", db::ftString, 128}, {"PROGRAM_TYPE", db::ftString, 16},
                            {"PROGRAM_ACTION", db::ftString, 4000}, {"NUMBER_OF_ARGUMENTS", db::ftFloat}, {"ENABLED", db::ftString, 5},
                            {"DETACHED", db::ftString, 5}, {"PRIORITY", db::ftFloat}, {"WEIGHT", db::ftFloat}, {"MAX_RUNS", db::ftFloat},
                            {"MAX_FAILURES", db::ftFloat}, {"NLS_ENV", db::ftString, 4000}, {"COMMENTS", db::ftString, 240},
                            {"ProgramOwnName", db::ftString, 257}});
    // DataType has no counterpart in QArguments; LoadCompleted fills it. ARGUMENT_TYPE first
    // receives the dictionary's data type and is then overwritten with Normal or Metadata, so it
    // needs the width of a full type name.
    MT_Arguments = MakeTable(this, "MT_Arguments",
                             {{"ARGUMENT_NAME", db::ftString, 128}, {"ARGUMENT_POSITION", db::ftFloat}, {"ARGUMENT_TYPE", db::ftString, 257},
                              {"METADATA_ATTRIBUTE", db::ftString, 19}, {"DataType", db::ftString, 257},
                              {"DEFAULT_VALUE", db::ftString, 4000}, {"OUT_ARGUMENT", db::ftString, 5}});
    MT_Privileges = MakePrivilegesTable(this);

    DBVertGridJob = MakeVertGrid(splitter, "DBVertGridJob", MT_Program);
    AddRow(DBVertGridJob, "ProgramOwnName", QStringLiteral("Name"));
    AddFlagRow(DBVertGridJob, "ENABLED", QStringLiteral("Enabled"));
    SetProgramTypeList(AddRow(DBVertGridJob, "PROGRAM_TYPE", QStringLiteral("Type")));
    AddRow(DBVertGridJob, "PROGRAM_ACTION", QStringLiteral("Action"));
    AddRow(DBVertGridJob, "COMMENTS", QStringLiteral("Comments"));
    // Shown, not written.
    DBVertGridJob->SetReadOnly(true);
    splitter->addWidget(DBVertGridJob);

    PCJob = new vcl::TPageControl(splitter);
    PCJob->setObjectName(QStringLiteral("PCJob"));
    splitter->addWidget(PCJob);
    splitter->setStretchFactor(1, 1);
    // Each page gets its own layout here, because the grids are added later through layout(),
    // which would be null without it.
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCJob);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCJob);
        (new QVBoxLayout(p))->setContentsMargins(0, 0, 0, 0);
        return p;
    };
    TSArguments = page("TSArguments", QStringLiteral("Arguments"));
    TSPrivileges = page("TSPrivileges", QStringLiteral("Privileges"));
    DBGridEhArguments = MakeGrid(TSArguments, "DBGridEhArguments", MT_Arguments,
                                 {{"ARGUMENT_NAME", "Name"}, {"ARGUMENT_TYPE", "Argument type"}, {"DataType", "Data type"},
                                  {"DEFAULT_VALUE", "Default"}});
    grid::TColumnEh* argumentType = DBGridEhArguments->FindFieldColumn(QStringLiteral("ARGUMENT_TYPE"));
    argumentType->SetPickList({QStringLiteral("Normal"), QStringLiteral("Metadata")});
    // A choice in this column changes what the neighbouring Data type column offers, so the
    // handler needs both columns to exist already.
    argumentType->OnUpdateData = [this](grid::TColumnEh*, const QString& text, bool&) { ArgumentTypeUpdateData(text); };
    DBGridEhPrivileges = MakePrivilegesGrid(TSPrivileges, MT_Privileges, false, false);
    TSArguments->layout()->addWidget(DBGridEhArguments);
    TSPrivileges->layout()->addWidget(DBGridEhPrivileges);
    PCJob->SetActivePage(TSArguments);

    // Only the SQL text is set here. The session, owner and name are supplied when LoadData opens
    // the query.
    const auto query = [this](const char* name, const QString& sql) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(sql);
        return q;
    };
    QProgram = query("QProgram", QStringLiteral("select *\nfrom sys.all_scheduler_programs\nwhere owner = :o\n  and program_name = :n"));
    // The metadata attribute too: what a metadata argument stands for.
    QArguments = query("QArguments", QStringLiteral("select ARGUMENT_NAME, ARGUMENT_POSITION, ARGUMENT_TYPE, METADATA_ATTRIBUTE, DEFAULT_VALUE, "
                                                    "OUT_ARGUMENT\nfrom sys.all_scheduler_program_args\n"
                                                    "where owner = :o and program_name = :n\norder by argument_position"));
    QPrivileges = query("QPrivileges", PrivilegesSQL());

    // The panel is handed over once its grids, pages and queries exist, since LoadPreferences and
    // LoadData use them without null checks.
    SetUIObjectControl(PanelDBMS_Scheduler_Program);
    FormCreate();
}

TFrmEditorDBMS_Scheduler_Program::~TFrmEditorDBMS_Scheduler_Program() = default;

void TFrmEditorDBMS_Scheduler_Program::Register()
{
    UObjectEditors::RegisterNoDDLClass(igProgram);
    // A factory is stored, not a form: each call of it makes a new editor with the given owner and
    // caption.
    UObjectEditors::RegisterEditorClass(igProgram, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDBMS_Scheduler_Program(owner, caption);
    });
}

void TFrmEditorDBMS_Scheduler_Program::LoadPreferences()
{
    UPreferences::LoadGridPreferences(DBGridEhArguments);
}

// The comparison is exact and case-sensitive: "Normal" gives four data types, "Metadata" five
// attributes, and "normal" an empty list. The two words must match the pick list set in the
// constructor and the texts LoadCompleted writes.
QStringList TFrmEditorDBMS_Scheduler_Program::DataTypesOf(const QString& ArgumentType)
{
    if (ArgumentType == QLatin1String("Normal"))
        return {QStringLiteral("VARCHAR2"), QStringLiteral("CHAR"), QStringLiteral("DATE"), QStringLiteral("NUMBER")};
    if (ArgumentType == QLatin1String("Metadata"))
        return {QStringLiteral("JOB_NAME"), QStringLiteral("JOB_OWNER"), QStringLiteral("JOB_START"), QStringLiteral("WINDOW_START"),
                QStringLiteral("WINDOW_END")};
    return {};
}

// Only the offered list is replaced; a DataType value already in the row stays as it is.
void TFrmEditorDBMS_Scheduler_Program::ArgumentTypeUpdateData(const QString& Text)
{
    DBGridEhArguments->FindFieldColumn(QStringLiteral("DataType"))->SetPickList(DataTypesOf(Text));
}

// A new program is finished within this call. For an existing one the call only starts the load,
// so the tables get their rows later, in LoadCompleted.
void TFrmEditorDBMS_Scheduler_Program::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    if (bNewObject) {
        for (db::TMemTableEh* t : {MT_Program, MT_Arguments, MT_Privileges}) TMemTableEhHelper::CloseAndCreateDataSet(t);
        MT_Program->Append();
        // A new program starts as enabled; its other fields stay empty.
        SetStr(MT_Program, "ENABLED", QStringLiteral("TRUE"));
        MT_Program->Post();
        EndLoadData();
        return;
    }
    // Session, names and query pointers are copied into locals, so the first callback works with
    // the values of this moment even if the form's members change while it runs.
    dac::TOraSession* session = EditorSession();
    const QString owner = ObjectOwnerLD, name = ObjectNameLD;
    dac::TOraQuery *program = QProgram, *arguments = QArguments, *privileges = QPrivileges;
    StartBackgroundLoad(
        [=] {
            for (dac::TOraQuery* q : {program, arguments, privileges}) OpenQuery(q, session, owner, name);
        },
        [this] { LoadCompleted(); });
}

void TFrmEditorDBMS_Scheduler_Program::LoadCompleted()
{
    const auto closeAll = [this] {
        for (dac::TOraQuery* q : {QProgram, QArguments, QPrivileges}) q->Close();
    };
    // The tables are emptied before the result is checked, so a program that is not found leaves
    // blank grids and not the rows of the one shown before.
    for (db::TMemTableEh* t : {MT_Program, MT_Arguments, MT_Privileges}) TMemTableEhHelper::CloseAndCreateDataSet(t);
    // No row means the program is gone or not visible to this user. The form then goes on as one
    // for a new object.
    if (!QProgram->Active() || QProgram->IsEmpty()) {
        closeAll();
        bNewObject = true;
        UFunc::ShowInfoMsg(QStringLiteral("DBMS_Scheduler.Program ") + ObjectNameLD + QStringLiteral(" not found in database"));
        return;
    }
    // Controls stay detached while the row is loaded and edited, so the grid does not redraw at
    // each step. Each DisableControls needs its EnableControls.
    MT_Program->DisableControls();
    TMemTableEhHelper::LoadFromDS(MT_Program, QProgram);
    MT_Program->First();
    if (const QString name = Str(MT_Program, "PROGRAM_NAME"); !name.isEmpty()) {
        MT_Program->Edit();
        SetStr(MT_Program, "ProgramOwnName", OwnName(Str(MT_Program, "OWNER"), name));
        MT_Program->Post();
    }
    MT_Program->EnableControls();
    // The argument's kind in "Argument type" and what it holds in "Data type": the data type of a
    // normal argument, the attribute a metadata one stands for.
    MT_Arguments->DisableControls();
    TMemTableEhHelper::LoadFromDS(MT_Arguments, QArguments);
    for (MT_Arguments->First(); !MT_Arguments->Eof(); MT_Arguments->Next()) {
        const QString attribute = Str(MT_Arguments, "METADATA_ATTRIBUTE");
        MT_Arguments->Edit();
        // The order of these two writes matters: DataType must take the old ARGUMENT_TYPE before
        // the next line replaces it. An argument of type VARCHAR2 without an attribute becomes
        // Normal and VARCHAR2; one with the attribute JOB_NAME becomes Metadata and JOB_NAME.
        SetStr(MT_Arguments, "DataType", attribute.isEmpty() ? Str(MT_Arguments, "ARGUMENT_TYPE") : attribute);
        SetStr(MT_Arguments, "ARGUMENT_TYPE", attribute.isEmpty() ? QStringLiteral("Normal") : QStringLiteral("Metadata"));
        MT_Arguments->Post();
    }
    MT_Arguments->First();
    MT_Arguments->EnableControls();
    TMemTableEhHelper::LoadFromDS(MT_Privileges, QPrivileges);
    // The queries can be closed only now, after the last of the three has been copied.
    closeAll();
    for (grid::TDBGridEh* g : {DBGridEhArguments, DBGridEhPrivileges}) TDBGridEhHelper::OptimizeAllColsWidthPlus(g, 450);
}

void TFrmEditorDBMS_Scheduler_Program::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    // A cell still being edited is posted first, so that the Name row is read with its latest
    // text.
    for (db::TMemTableEh* t : {MT_Program, MT_Arguments, MT_Privileges}) TMemTableEhHelper::PostIfEdit(t);
    // The results go straight into ObjectOwner and ObjectName, the form's own identity, not into
    // locals.
    UFunc::GetObjOwnAndName(Str(MT_Program, "ProgramOwnName"), ObjectOwner, ObjectName);
    CreateProgramScript();
}
