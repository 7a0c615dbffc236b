/*
 * Shows one scheduler window group in two panes and turns what the user changes there into a
 * PL/SQL block. Two memory tables sit between the dictionary views and the grids: one holds the
 * single group row, the other a row per window with its tick. LoadData fills the member table at
 * once and leaves the group row to a background query, which LoadCompleted finishes. Both stages
 * also keep a snapshot of the loaded values. GenerateSQL compares the tables with that snapshot,
 * so it depends on the member rows staying in the order in which they were loaded.
 */
#include "editors/UFrmEditorDBMS_Scheduler_Window_group.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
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

// The memory tables are made before the grids because the grids are bound to them on creation.
// FormCreate comes last, when the panel and both queries exist.
TFrmEditorDBMS_Scheduler_Window_group::TFrmEditorDBMS_Scheduler_Window_group(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Editor DBMS_Scheduler_Window_group") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDBMS_Scheduler_Window_group"));
    resize(620, 360);
    PanelDBMS_Scheduler_Window_Group = new QWidget(this);
    PanelDBMS_Scheduler_Window_Group->setObjectName(QStringLiteral("PanelDBMS_Scheduler_Window_Group"));
    auto* layout = new QVBoxLayout(PanelDBMS_Scheduler_Window_Group);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, PanelDBMS_Scheduler_Window_Group);
    layout->addWidget(splitter);
    MT_WindowGroup = MakeTable(this, "MT_WindowGroup",
                               {{"OWNER", db::ftString, 128}, {"WINDOW_GROUP_NAME", db::ftString, 128}, {"ENABLED", db::ftString, 5},
                                {"NUMBER_OF_WINDOWS", db::ftFloat}, {"NEXT_START_DATE", db::ftString, 64}, {"COMMENTS", db::ftString, 500}});
    MT_MemberWindows = MakeTable(this, "MT_MemberWindows", {{"H", db::ftInteger}, {"Window_name", db::ftString, 128}});
    DBVertGridWindowGroup = MakeVertGrid(splitter, "DBVertGridWindowGroup", MT_WindowGroup);
    AddRow(DBVertGridWindowGroup, "WINDOW_GROUP_NAME", QStringLiteral("Name"));
    AddFlagRow(DBVertGridWindowGroup, "ENABLED", QStringLiteral("Enabled"));
    AddRow(DBVertGridWindowGroup, "COMMENTS", QStringLiteral("Comments"));
    // Read-only because GenerateSQL never writes this value: an edit here would be lost.
    AddRow(DBVertGridWindowGroup, "NEXT_START_DATE", QStringLiteral("Next start date"))->SetReadOnly(true);
    splitter->addWidget(DBVertGridWindowGroup);
    PCWindowGroup = new vcl::TPageControl(splitter);
    PCWindowGroup->setObjectName(QStringLiteral("PCWindowGroup"));
    splitter->addWidget(PCWindowGroup);
    splitter->setStretchFactor(1, 1);
    TSMemberWindows = new vcl::TTabSheet(PCWindowGroup);
    TSMemberWindows->setObjectName(QStringLiteral("TSMemberWindows"));
    TSMemberWindows->SetCaption(QStringLiteral("Member windows"));
    TSMemberWindows->SetPageControl(PCWindowGroup);
    auto* page = new QVBoxLayout(TSMemberWindows);
    page->setContentsMargins(0, 0, 0, 0);
    // Ticks only: no rows are added or deleted, the names are not edited.
    DBGridEhMemberWindows = MakeGrid(TSMemberWindows, "DBGridEhMemberWindows", MT_MemberWindows, {{"H", ""}, {"Window_name", ""}}, false);
    // The check box stores the same texts "1" and "0" that the member query yields, so an
    // untouched tick compares equal to its loaded value in GenerateSQL.
    DBGridEhMemberWindows->FindFieldColumn(QStringLiteral("H"))->SetCheckboxKeys(QStringLiteral("1"), QStringLiteral("0"));
    DBGridEhMemberWindows->FindFieldColumn(QStringLiteral("Window_name"))->SetReadOnly(true);
    DBGridEhMemberWindows->SetOptions(DBGridEhMemberWindows->Options() & ~(grid::dgTitles | grid::dgIndicator));
    page->addWidget(DBGridEhMemberWindows);

    QWindowGroup = new dac::TOraQuery(this);
    QWindowGroup->setObjectName(QStringLiteral("QWindowGroup"));
    QWindowGroup->SetSQL(QStringLiteral("select *\nfrom sys.all_scheduler_window_groups\nwhere window_group_name = :n"));
    QMemberWindows = new dac::TOraQuery(this);
    QMemberWindows->setObjectName(QStringLiteral("QMemberWindows"));
    // Lists every visible window, not just the members. The outer join marks (+) are needed on
    // both conditions: with windows A and B and only A in the group, the rows are A 1 and B 0.
    // Without the mark on the group name, B would vanish and could not be ticked. A name that
    // matches no group gives 0 throughout.
    QMemberWindows->SetSQL(QStringLiteral("select\n  nvl2(wm.window_name, 1, 0) h,\n  w.window_name\nfrom\n  sys.all_scheduler_windows w,\n"
                                          "  sys.all_scheduler_wingroup_members wm\nwhere\n  w.window_name = wm.window_name(+)\n"
                                          "  and wm.window_group_name(+) = :n\norder by 2"));
    SetUIObjectControl(PanelDBMS_Scheduler_Window_Group);
    FormCreate();
}

TFrmEditorDBMS_Scheduler_Window_group::~TFrmEditorDBMS_Scheduler_Window_group() = default;

// Ties the window group type to a factory, so the form can be created without its caller naming
// this class.
void TFrmEditorDBMS_Scheduler_Window_group::Register()
{
    UObjectEditors::RegisterEditorClass(igWindows_Group, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDBMS_Scheduler_Window_group(owner, caption);
    });
}

void TFrmEditorDBMS_Scheduler_Window_group::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    // Window groups are SYS's.
    ObjectOwner = ObjectOwnerLD = QStringLiteral("SYS");
    dac::TOraSession* session = EditorSession();
    // The windows are read before the new-object exit below, since a new group also needs a list
    // to tick.
    OpenQuery(QMemberWindows, session, QString(), ObjectNameLD);
    TMemTableEhHelper::LoadFromDS(MT_MemberWindows, QMemberWindows);
    QMemberWindows->Close();
    MT_MemberWindows->First();
    // The snapshot holds ticks without window names. GenerateSQL pairs them with rows by position.
    FLoadedTicks.clear();
    for (MT_MemberWindows->First(); !MT_MemberWindows->Eof(); MT_MemberWindows->Next()) FLoadedTicks << Str(MT_MemberWindows, "H");
    MT_MemberWindows->First();
    // Gives the grid one blank row to edit. A new group keeps it, and a loaded one has it replaced
    // in LoadCompleted.
    TMemTableEhHelper::CloseAndCreateDataSet(MT_WindowGroup);
    MT_WindowGroup->Append();
    SetStr(MT_WindowGroup, "OWNER", QStringLiteral("SYS"));
    MT_WindowGroup->Post();
    // Cleared so that a reload does not compare with the values of the previous load.
    FLoadedEnabled = FLoadedComments = QString();
    grid::TFieldRowEh* nameRow = DBVertGridWindowGroup->Rows().FindFieldRow(QStringLiteral("WINDOW_GROUP_NAME"));
    nameRow->SetReadOnly(!bNewObject);
    // The handler asks the row for its state at each call, so the grey goes away when
    // LoadCompleted makes the name editable again.
    DBVertGridWindowGroup->OnGetCellParams = [nameRow, this](grid::TDBVertGridEh*, grid::TVertGridCellParamsEh& p) {
        // A loaded group's name is fixed: grey.
        if (p.Row == nameRow && nameRow->ReadOnly()) p.FontColor = QColor(0x80, 0x80, 0x80);
    };
    if (bNewObject) {
        EndLoadData();
        return;
    }
    // Name, query and session are copied into the worker's lambda, so the worker reads no fields
    // of the form. The controls are touched in the completion step.
    const QString name = ObjectNameLD;
    dac::TOraQuery* q = QWindowGroup;
    StartBackgroundLoad([=] { OpenQuery(q, session, QString(), name); }, [this] { LoadCompleted(); });
}

void TFrmEditorDBMS_Scheduler_Window_group::LoadCompleted()
{
    // A query that is not open counts as not found, like an empty one. The form then becomes a
    // create form: the name can be typed, and GenerateSQL skips its comparison.
    if (!QWindowGroup->Active() || QWindowGroup->IsEmpty()) {
        QWindowGroup->Close();
        bNewObject = true;
        DBVertGridWindowGroup->Rows().FindFieldRow(QStringLiteral("WINDOW_GROUP_NAME"))->SetReadOnly(false);
        UFunc::ShowInfoMsg(QStringLiteral("DBMS_Scheduler.Window_Group ") + ObjectName + QStringLiteral(" not found in database"));
        return;
    }
    TMemTableEhHelper::LoadFromDS(MT_WindowGroup, QWindowGroup);
    QWindowGroup->Close();
    MT_WindowGroup->First();
    // Taken from the memory table rather than the query, through the same Str call as in
    // GenerateSQL, so an unedited value compares equal.
    FLoadedEnabled = Str(MT_WindowGroup, "ENABLED");
    FLoadedComments = Str(MT_WindowGroup, "COMMENTS");
}

void TFrmEditorDBMS_Scheduler_Window_group::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    // A value still being edited is not yet in the table. Without the post, the last change would
    // be missing from the SQL.
    for (db::TMemTableEh* t : {MT_WindowGroup, MT_MemberWindows}) TMemTableEhHelper::PostIfEdit(t);
    const QString name = Str(MT_WindowGroup, "WINDOW_GROUP_NAME").trimmed();
    ObjectName = name;
    InitFullObjectName();
    // The change calls and the disable call use this full name, while create_window_group below
    // gets the bare name.
    const QString full = dac::SqlStringLiteral(FullObjectName());
    const QString enabled = Str(MT_WindowGroup, "ENABLED");
    const QString comments = Str(MT_WindowGroup, "COMMENTS");

    // The ticks in row order, and the windows newly ticked and unticked.
    QStringList ticked, added, removed;
    // Keeps the grid from following the scan. The current row is remembered and restored, unless
    // there was none.
    MT_MemberWindows->DisableControls();
    const int at = TMemTableEhHelper::ActiveRecNo(MT_MemberWindows);
    int i = 0;
    for (MT_MemberWindows->First(); !MT_MemberWindows->Eof(); MT_MemberWindows->Next(), ++i) {
        const QString h = Str(MT_MemberWindows, "H"), window = Str(MT_MemberWindows, "Window_name");
        if (h == QLatin1String("1")) ticked << window;
        // Compares each row with the tick loaded at the same position. Loaded ticks 1, 0, 0 that
        // are now 0, 0, 1 put the first window in removed and the third in both added and ticked.
        if (i < FLoadedTicks.size() && h != FLoadedTicks[i]) (h == QLatin1String("1") ? added : removed) << window;
    }
    if (at > 0) MT_MemberWindows->SetRecNo(at);
    MT_MemberWindows->EnableControls();

    QStringList lines;
    if (!bNewObject) {
        if (enabled != FLoadedEnabled)
            lines << (enabled == QLatin1String("TRUE") ? QStringLiteral("  sys.dbms_scheduler.enable(name => ") : QStringLiteral("  sys.dbms_scheduler.disable(name => "))
                         + full + QStringLiteral(");");
        // An emptied comment needs set_attribute_null. Any other text is passed as a quoted value.
        if (comments != FLoadedComments)
            lines << (comments.isEmpty() ? QStringLiteral("  sys.dbms_scheduler.set_attribute_null(name => ") + full + QStringLiteral(", attribute => 'comments');")
                                         : QStringLiteral("  sys.dbms_scheduler.set_attribute(name => ") + full
                                               + QStringLiteral(", attribute => 'comments', value => ") + dac::SqlStringLiteral(comments) + QStringLiteral(");"));
        // The names go into one comma-separated literal, as in 'A,B', so a single call adds them
        // all.
        if (!added.isEmpty())
            lines << QStringLiteral("  sys.dbms_scheduler.add_window_group_member(group_name => ") + full + QStringLiteral(", window_list => ")
                         + dac::SqlStringLiteral(added.join(u',')) + QStringLiteral(");");
        if (!removed.isEmpty())
            lines << QStringLiteral("  sys.dbms_scheduler.remove_window_group_member(group_name => ") + full + QStringLiteral(", window_list => ")
                         + dac::SqlStringLiteral(removed.join(u',')) + QStringLiteral(");");
    }
    // A new group always gets here with no lines, as the comparison was skipped. One change line
    // is enough to suppress the create block.
    if (lines.isEmpty()) {
        // 41 is the length of the call's text up to and including its opening bracket, so the
        // later arguments line up under group_name.
        const QString pad(41, u' ');
        lines << QStringLiteral("  -- Create window group");
        lines << QStringLiteral("  sys.dbms_scheduler.create_window_group(group_name  => ") + dac::SqlStringLiteral(name) + u',';
        lines << pad + QStringLiteral("window_list => ") + dac::SqlStringLiteral(ticked.join(u',')) + u',';
        lines << pad + QStringLiteral("comments    => ") + dac::SqlStringLiteral(comments) + QStringLiteral(");");
        // A created group starts enabled, so only an explicit FALSE needs a further call. A blank
        // flag adds nothing.
        if (enabled == QLatin1String("FALSE")) lines << QStringLiteral("  sys.dbms_scheduler.disable(name => ") + full + QStringLiteral(");");
    }
    // The block is wrapped last, so the empty test above sees just the calls.
    lines.prepend(QStringLiteral("begin"));
    lines << QStringLiteral("end;") << QStringLiteral("/");
    SMSQLWin->SetText(lines.join(u'\n'));
}
