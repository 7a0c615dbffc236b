#include "editors/UFrmEditorTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QFuture>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>
#include <QPointer>
#include <exception>
#include <mutex>
#include <vector>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/TextsStore.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UObjectTypes.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "editors/UTableParts.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/CellTextWidthsEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

namespace {

// The table loads run one after another on a thread of their own: they read on the main
// session, which runs one statement at a time anyway, and what that thread keeps from one load's
// statements (its heap, the server's memory blocks and word texts it holds per thread) is warm
// for the next, where a thread of the application's pool would meet each load cold.
QThreadPool* TableLoadThread()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        // Ended with the application, which waits for a load still running.
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
    }
    return pool;
}

struct TFieldDef {
    const char* Name;
    db::TFieldType Type;
    int Size;
};

// Dictionary names are 128 wide; lists of names and expressions have no bound, so a long list
// never cuts a name.
const TFieldDef kKeyFields[] = {
    {"OWNER", db::ftString, 128},          {"CONSTRAINT_NAME", db::ftString, 128}, {"CONSTRAINT_TYPE", db::ftString, 1},
    {"COLUMNS", db::ftMemo, 0},            {"R_TABLE", db::ftString, 261},         {"RefColumns", db::ftMemo, 0},
    {"SEARCH_CONDITION", db::ftMemo, 0},   {"R_OWNER", db::ftString, 128},         {"R_CONSTRAINT_NAME", db::ftString, 128},
    {"DELETE_RULE", db::ftString, 9},      {"STATUS", db::ftString, 8},            {"DEFERRABLE", db::ftString, 14},
    {"DEFERRED", db::ftString, 9},         {"LAST_CHANGE", db::ftDateTime, 0},     {"INDEX_OWNER", db::ftString, 128},
    {"INDEX_NAME", db::ftString, 128},
    // The referenced table's key column lists offered for RefColumns, kept with the row.
    {"RefColumnsMemory", db::ftMemo, 0},
};

const TFieldDef kCheckFields[] = {
    {"CONSTRAINT_NAME", db::ftString, 128}, {"CONSTRAINT_TYPE", db::ftString, 1}, {"SEARCH_CONDITION", db::ftMemo, 0},
    {"R_OWNER", db::ftString, 128},         {"R_CONSTRAINT_NAME", db::ftString, 128}, {"DELETE_RULE", db::ftString, 9},
    {"STATUS", db::ftString, 8},            {"DEFERRABLE", db::ftString, 14},     {"DEFERRED", db::ftString, 9},
    {"VALIDATED", db::ftString, 13},        {"GENERATED", db::ftString, 14},      {"BAD", db::ftString, 3},
    {"RELY", db::ftString, 4},              {"LAST_CHANGE", db::ftDateTime, 0},   {"INDEX_OWNER", db::ftString, 128},
    {"INDEX_NAME", db::ftString, 128},      {"INVALID", db::ftString, 7},         {"VIEW_RELATED", db::ftString, 14},
};

const TFieldDef kPartFields[] = {
    {"PARTITION_NAME", db::ftString, 128}, {"HIGH_VALUE", db::ftMemo, 0},        {"TABLESPACE_NAME", db::ftString, 30},
    {"SUBPARTITION_COUNT", db::ftFloat, 0}, {"PCT_FREE", db::ftFloat, 0},         {"PCT_USED", db::ftFloat, 0},
    {"INI_TRANS", db::ftFloat, 0},          {"MAX_TRANS", db::ftFloat, 0},        {"INITIAL_EXTENT", db::ftFloat, 0},
    {"NEXT_EXTENT", db::ftFloat, 0},        {"MIN_EXTENT", db::ftFloat, 0},       {"MAX_EXTENT", db::ftFloat, 0},
    {"PCT_INCREASE", db::ftFloat, 0},       {"Storage", db::ftString, 300},       {"OLD_PARTITION_NAME", db::ftString, 128},
    {"NUM_ROWS", db::ftString, 100},
};

const TFieldDef kSubpartFields[] = {
    {"PARTITION_NAME", db::ftString, 128}, {"SUBPARTITION_NAME", db::ftString, 128}, {"TABLESPACE_NAME", db::ftString, 30},
    {"HIGH_VALUE", db::ftMemo, 0},         {"OLD_SUBPARTITION_NAME", db::ftString, 128}, {"NUM_ROWS", db::ftString, 100},
};

const TFieldDef kExternalLocFields[] = {{"Directory_Name", db::ftString, 128}, {"Location", db::ftString, 4000}};

const TFieldDef kExternalFields[] = {
    {"OWNER", db::ftString, 128},       {"TABLE_NAME", db::ftString, 128},   {"TYPE_OWNER", db::ftString, 128},
    {"TYPE_NAME", db::ftString, 128},   {"DEFAULT_DIRECTORY_OWNER", db::ftString, 128},
    {"DEFAULT_DIRECTORY_NAME", db::ftString, 128}, {"REJECT_LIMIT", db::ftString, 40}, {"ACCESS_TYPE", db::ftString, 7},
    {"ACCESS_PARAMETERS", db::ftMemo, 0}, {"PROPERTY", db::ftString, 10},
};

template <size_t N>
db::TMemTableEh* MakeTable(QObject* owner, const char* name, const TFieldDef (&fields)[N])
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    for (const TFieldDef& f : fields) t->CreateField(QLatin1String(f.Name), f.Type, f.Size);
    return t;
}

// A grid of the table with the named columns (field, caption, width).
grid::TDBGridEh* MakeGrid(QWidget* page, const char* name, db::TMemTableEh* table,
                          std::initializer_list<std::tuple<const char*, const char*, int>> columns)
{
    auto* ds = new db::TDataSource(page);
    ds->SetDataSet(table);
    auto* g = new grid::TDBGridEh(page);
    g->setObjectName(QLatin1String(name));
    g->SetOptions(g->Options() | grid::dgMultiSelect);
    // The columns first and laid out once: attached first, the grid would make and measure a
    // default column for each of the table's fields, then lay out again for every column added.
    g->Columns().BeginUpdate();
    for (const auto& [field, caption, width] : columns) {
        grid::TColumnEh* c = g->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QString::fromUtf8(caption));
        c->SetWidth(width);
    }
    g->Columns().EndUpdate();
    g->SetDataSource(ds);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(g);
    return g;
}

// Single-quoted for a statement's text, quotes doubled.
QString Quoted(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString Str(db::TDataSet* t, const char* field)
{
    return t->FieldByName(QLatin1String(field))->AsString();
}

void SetStr(db::TDataSet* t, const char* field, const QString& v)
{
    t->FieldByName(QLatin1String(field))->SetAsString(v);
}

// At most this many (owner, name) pairs in one IN list.
constexpr int kPairsPerStatement = 1000;

using UTableParts::SelectItem;

// Sizes the grid's columns to their rows now when the grid shows, else when it is first shown (a
// later load's sizing takes the place of one still waiting): the rows of a page not looked at
// are not measured while the table loads.
const QString kSizeOnShow = QStringLiteral("SizeColumnsOnShow");

class TSizeOnShow : public QObject {
public:
    TSizeOnShow(grid::TDBGridEh* Grid, std::function<void()> Size) : QObject(Grid), FSize(std::move(Size))
    {
        setObjectName(kSizeOnShow);
        Grid->installEventFilter(this);
    }
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        if (E->type() == QEvent::Show && FSize) {
            Watched->removeEventFilter(this);
            const std::function<void()> size = std::exchange(FSize, nullptr);
            deleteLater();
            size();
        }
        return false;
    }

private:
    std::function<void()> FSize;
};

void SizeColumns(grid::TDBGridEh* Grid, std::function<void()> Size)
{
    for (QObject* waiting : Grid->findChildren<QObject*>(kSizeOnShow, Qt::FindDirectChildrenOnly)) delete waiting;
    if (Grid->isVisible()) Size();
    else new TSizeOnShow(Grid, std::move(Size));
}

void SizeColumns(grid::TDBGridEh* Grid, const QStringList& Fields, int AddWidth, int MaxWidth)
{
    SizeColumns(Grid, [Grid, Fields, AddWidth, MaxWidth] { TDBGridEhHelper::OptimizeColsWidth(Grid, Fields, AddWidth, MaxWidth); });
}

// The Columns grid's columns sized to their texts.
const QStringList kSizedColumnFields = {QStringLiteral("COLUMN_NAME"), QStringLiteral("Type"), QStringLiteral("DATA_DEFAULT")};

void SizeAllColumns(grid::TDBGridEh* Grid, int MaxWidth)
{
    SizeColumns(Grid, [Grid, MaxWidth] { TDBGridEhHelper::OptimizeAllColsWidthPlus(Grid, MaxWidth); });
}

} // namespace

// The columns of every key and referenced key, by (owner, constraint name) in dictionary spelling.
struct TFrmEditorTable::TKeyColumns {
    struct TKey {
        QString Table;
        QStringList Columns;
    };
    QHash<QPair<QString, QString>, TKey> Keys;
};

// The column texts of every index, by (owner, index name) in dictionary spelling.
struct TFrmEditorTable::TIndexColumns {
    QHash<QPair<QString, QString>, QStringList> Columns;
};

// The columns query run on the main session from the pool while the window is made, with the
// names the first load binds. The reading keeps itself alive until it ends; the query is its own
// until the load's worker has waited for it, then the load's, and the editor's from the columns'
// step on.
struct TFrmEditorTable::TColumnsAhead : TEditorReadAhead {
    QString Owner, Name, DBLink;
    std::unique_ptr<dac::TOraQuery> Query;
    QFuture<void> Reading;
    // Opened and fetched whole; else the load runs its own query (and shows its error).
    bool Read = false;
    ~TColumnsAhead() override
    {
        // Made on the window's thread: deleted there.
        if (Query && Query->thread() != QThread::currentThread()) Query.release()->deleteLater();
    }
};

std::shared_ptr<TEditorReadAhead> TFrmEditorTable::ReadColumnsAhead(const QString& Owner, const QString& Name, const QString& DBLink)
{
    if (!DM || !DM->OraSessionMain->Connected() || Name.isEmpty()) return nullptr;
    auto ahead = std::make_shared<TColumnsAhead>();
    // The names as the first load normalises them (TFrmTemplateObjectEditor::LoadData); a load
    // with other names does not take the rows.
    ahead->Owner = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjName(Owner));
    ahead->Name = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjName(Name));
    ahead->DBLink = DBLink;
    ahead->Query = std::make_unique<dac::TOraQuery>();
    ahead->Query->SetSession(DM->OraSessionMain);
    ahead->Query->SetSQL(UTableParts::ServerColumnsSQL());
    UDM::SetQueryParams(ahead->Query.get(), {QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("DBLink")},
                        {ahead->Owner, ahead->Name, ahead->DBLink});
    ahead->Reading = QtConcurrent::run([ahead] {
        try {
            ahead->Query->Open();
            ahead->Query->FetchAll();
            ahead->Query->LoadDeferredValues();
            ahead->Read = true;
        } catch (...) {
            ahead->Query->Close();
        }
    });
    return ahead;
}

TFrmEditorTable::TFrmEditorTable(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption)
{
    setObjectName(QStringLiteral("FrmEditorTable"));
    resize(900, 600);
    PanelTable = new QWidget(this);
    PanelTable->setObjectName(QStringLiteral("PanelTable"));
    auto* main = new QVBoxLayout(PanelTable);
    auto* header = new QFormLayout;
    CBOwner = new QComboBox(PanelTable);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    CBOwner->setEditable(true);
    ETableName = new QLineEdit(PanelTable);
    ETableName->setObjectName(QStringLiteral("ETableName"));
    ETableComment = new QLineEdit(PanelTable);
    ETableComment->setObjectName(QStringLiteral("ETableComment"));
    // The name's object menu and the comment's text editor (BuildHeaderButtons).
    PM_TableName = new QMenu(this);
    PM_TableName->setObjectName(QStringLiteral("PM_TableName"));
    const auto withButton = [this](QLineEdit* edit, const char* name) {
        auto* row = new QHBoxLayout;
        auto* b = new QPushButton(QStringLiteral("..."), PanelTable);
        b->setObjectName(QLatin1String(name));
        b->setFixedWidth(28);
        row->addWidget(edit, 1);
        row->addWidget(b);
        return std::pair{row, b};
    };
    auto [nameRow, nameButton] = withButton(ETableName, "bTableName");
    auto [commentRow, commentButton] = withButton(ETableComment, "bTableComment");
    bTableName = nameButton;
    bTableComment = commentButton;
    bTableName->setMenu(PM_TableName);
    BuildHeaderButtons();
    header->addRow(QStringLiteral("Owner"), CBOwner);
    header->addRow(QStringLiteral("Name"), nameRow);
    header->addRow(QStringLiteral("Comment"), commentRow);
    main->addLayout(header);

    PCEditTable = new vcl::TPageControl(PanelTable);
    PCEditTable->setObjectName(QStringLiteral("PCEditTable"));
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCEditTable);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCEditTable);
        return p;
    };
    TSAttributes = page("TSAttributes", QStringLiteral("Attributes"));
    TSExternal = page("TSExternal", QStringLiteral("External"));
    TSColumns = page("TSColumns", QStringLiteral("Columns"));
    TSKeys = page("TSKeys", QStringLiteral("Keys"));
    TSChecks = page("TSChecks", QStringLiteral("Checks"));
    TSIndexes = page("TSIndexes", QStringLiteral("Indexes"));
    TSPrivileges = page("TSPrivileges", QStringLiteral("Privileges"));
    TSPartitions = page("TSPartitions", QStringLiteral("Partitions"));
    TSTriggers = page("TSTriggers", QStringLiteral("Triggers"));
    TSStats = page("TSStats", QStringLiteral("Stats"));
    TSData = page("TSData", QStringLiteral("Data"));
    main->addWidget(PCEditTable, 1);

    MTTableInfo = UTableParts::MakeTableInfoTable(this, "MTTableInfo");
    MT_Columns = UTableParts::MakeColumnsTable(this, "MT_Columns");
    MT_Columns1 = UTableParts::MakeColumnsTable(this, "MT_Columns1");
    MT_Keys = MakeTable(this, "MT_Keys", kKeyFields);
    MT_Keys1 = MakeTable(this, "MT_Keys1", kKeyFields);
    MT_Checks = MakeTable(this, "MT_Checks", kCheckFields);
    MT_Checks1 = MakeTable(this, "MT_Checks1", kCheckFields);
    MT_Indexes = UTableParts::MakeIndexesTable(this, "MT_Indexes");
    MT_Indexes1 = UTableParts::MakeIndexesTable(this, "MT_Indexes1");
    MT_Privileges = UTableParts::MakePrivilegesTable(this, "MT_Privileges");
    MT_Privileges1 = UTableParts::MakePrivilegesTable(this, "MT_Privileges1");
    MT_Triggers = UTableParts::MakeTriggersTable(this, "MT_Triggers");
    MT_Triggers1 = UTableParts::MakeTriggersTable(this, "MT_Triggers1");
    DBGridColumns = MakeGrid(TSColumns, "DBGridColumns", MT_Columns,
                             {{"COLUMN_NAME", "Name", 150}, {"Type", "Type", 120}, {"NULLABLE", "Nullable", 60},
                              {"DATA_DEFAULT", "Default", 120}, {"VIRTUAL_COLUMN", "Virtual", 60},
                              {"DEFAULT_ON_NULL", "Default on null", 60}, {"COMMENTS", "Comments", 200}});
    BuildColumnsBar();
    MT_Part = MakeTable(this, "MT_Part", kPartFields);
    MT_Part1 = MakeTable(this, "MT_Part1", kPartFields);
    MT_Subpart = MakeTable(this, "MT_Subpart", kSubpartFields);
    MT_Subpart1 = MakeTable(this, "MT_Subpart1", kSubpartFields);
    MT_ExternalLoc = MakeTable(this, "MT_ExternalLoc", kExternalLocFields);
    MT_ExternalLoc1 = MakeTable(this, "MT_ExternalLoc1", kExternalLocFields);
    MTExternal = MakeTable(this, "MTExternal", kExternalFields);
    for (db::TMemTableEh* t : {MTTableInfo, MT_Columns, MT_Columns1, MT_Keys, MT_Keys1, MT_Checks, MT_Checks1, MT_Indexes, MT_Indexes1,
                               MT_Privileges, MT_Privileges1, MT_Triggers, MT_Triggers1, MT_Part, MT_Part1, MT_Subpart, MT_Subpart1,
                               MT_ExternalLoc, MT_ExternalLoc1, MTExternal})
        TMemTableEhHelper::CloseAndCreateDataSet(t);
    FExternalPage.SetMaker([this] { MakeExternalPage(); });
    FPartitionsPage.SetMaker([this] { MakePartitionsPage(); });
    FStatsPage.SetMaker([this] { MakeStatsPage(); });
    for (int g = 0; g < lgCount; ++g) FListPage[g].SetMaker([this, g] { MakeListPage(TListGrid(g)); });

    QColumns = new dac::TOraQuery(this);
    QColumns->setObjectName(QStringLiteral("QColumns"));
    // An identity column's generation, which its CREATE statement writes, from release 12.
    QColumns->SetSQL(UTableParts::ServerColumnsSQL());
    QIndexes = new dac::TOraQuery(this);
    QIndexes->setObjectName(QStringLiteral("QIndexes"));
    QIndexes->SetSQL(UTableParts::IndexesSQL());
    const auto query = [this](const char* name, const QString& sql) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(sql);
        return q;
    };
    QPrivileges_dba = query("QPrivileges_dba", UTableParts::PrivilegesDbaSQL());
    QPrivileges_all = query("QPrivileges_all", UTableParts::PrivilegesAllSQL());
    QTriggers = query("QTriggers", UTableParts::TriggersSQL());
    QTableInfo = query("QTableInfo", UTableParts::TableInfoSQL());
    QIndTableInfo = query("QIndTableInfo", QStringLiteral("select * from sys.all_indexes&DBLink\nwhere owner = :o\nand table_name = :n\n"
                                                          "and index_type = 'IOT - TOP'"));
    QPartTableInfo = query("QPartTableInfo", QStringLiteral("select * from sys.all_part_tables&DBLink\nwhere owner = :o\nand table_name = :n"));
    QPartIndTableInfo = query("QPartIndTableInfo",
                              QStringLiteral("select * from sys.all_part_indexes&DBLink\nwhere owner = :o\nand table_name = :n"));
    QPart = query("QPart", QStringLiteral("select * from sys.all_tab_partitions&DBLink where table_owner = :o and table_name = :n "
                                          "order by partition_position"));
    QSubpart = query("QSubpart", QStringLiteral("select partition_name, subpartition_name, tablespace_name, high_value, num_rows from "
                                                "sys.all_tab_subpartitions&DBLink where table_owner = :o and table_name = :n "
                                                "order by subpartition_position"));
    QPartColumns = query("QPartColumns",
                         QStringLiteral("select 1 t, column_name, column_position from sys.all_part_key_columns&DBLink where owner = :o and "
                                        "name = :n and trim(object_type) = 'TABLE' union all select 2 t, column_name, column_position from "
                                        "sys.all_subpart_key_columns&DBLink where owner = :o and name = :n and trim(object_type) = 'TABLE' "
                                        "order by 1, 3"));
    QExternal = query("QExternal", QStringLiteral("select * from sys.all_external_tables&DBLink\nwhere owner = :o\nand table_name = :n"));
    QExternalLoc = query("QExternalLoc",
                         QStringLiteral("select * from sys.all_external_locations&DBLink\nwhere owner = :o\nand table_name = :n"));
    QKeysChecks = new dac::TOraQuery(this);
    QKeysChecks->setObjectName(QStringLiteral("QKeysChecks"));
    QKeysChecks->SetSQL(QStringLiteral(
        "select owner, constraint_name, constraint_type, search_condition, r_owner, r_constraint_name, delete_rule, status, "
        "deferrable, deferred, generated, last_change, index_owner, index_name from sys.all_constraints&DBLink where owner = :o "
        "and table_name = :n and constraint_type in ('P', 'U', 'R', 'C') order by decode(constraint_type, 'P', 1, 'U', 2, 'R', 3, 4), 1"));

    SetUIObjectControl(PanelTable);
    // The window shows its Columns page from the first paint.
    TSExternal->SetTabVisible(false);
    PCEditTable->SetActivePage(TSColumns);
    // A list page is made when it shows, on whichever path shows it.
    connect(PCEditTable, &QTabWidget::currentChanged, this, [this] {
        const QWidget* page = PCEditTable->currentWidget();
        const vcl::TTabSheet* const pages[lgCount] = {TSKeys, TSChecks, TSIndexes, TSPrivileges, TSTriggers};
        for (int g = 0; g < lgCount; ++g)
            if (page == pages[g]) FListPage[g].Reach();
    });
    // The window goes into the main window once the first load's worker has started (LoadData):
    // its placing and first layout need not hold up the reading.
    FPlaceLater = true;
    // The window's session logs on once the load has ended: beside the load's worker its logon
    // (the schema read by a new connection) would compete with it.
    FMakingForm = true;
    FormCreate();
    FMakingForm = false;
    FLogonAfterLoad = FLogonPutOff;
    // The window's making is two turns of the event loop (the logon's start used to give this
    // one): what waits to be painted or handled runs before the rest of it, once the first load's
    // worker has started (LoadData).
    FMakingTurn = FLogonAfterLoad;
    bQuery->setVisible(true);
}

void TFrmEditorTable::ReadyPages()
{
    MakeOtherPages(2);
    if (std::function<void()> ready = std::exchange(FReadyPages, nullptr)) ready();
}

void TFrmEditorTable::MakeOtherPages(int Upto)
{
    if (FPagesMade < 1 && Upto >= 1) {
        FPagesMade = 1;
        BuildAttributesPage();
        // A read-only window is made read-only whole once its pages are (SetReadOnlyProps): a
        // page made later would miss it. A new table's lists are made with its window.
        if (bReanOnly) {
            FPartitionsPage.Reach();
            FExternalPage.Reach();
            FStatsPage.Reach();
        }
        if (bReanOnly || bNewObject)
            for (TLatePage& page : FListPage) page.Reach();
    }
    if (FPagesMade >= 2 || Upto < 2) return;
    FPagesMade = 2;
    // The grids' columns are given their editors, lists and states below: laid out once at the end.
    const QList<grid::TDBGridEh*> grids = findChildren<grid::TDBGridEh*>();
    for (grid::TDBGridEh* g : grids) g->Columns().BeginUpdate();
    const auto layOut = [&grids] {
        for (grid::TDBGridEh* g : grids) g->Columns().EndUpdate();
    };
    auto laidOut = qScopeGuard(layOut);
    connect(CBTemporary, &QCheckBox::clicked, this, [this] { CBTemporaryClick(); });
    connect(CBPreserveRowsOnCommit, &QCheckBox::clicked, this, [this] { CBPreserveRowsOnCommitClick(); });
    connect(CBCompress, &QCheckBox::clicked, this, [this] { CBCompressClick(); });
    connect(CBMaxExtentUnlimited, &QCheckBox::clicked, this, [this] { CBMaxExtentUnlimitedClick(); });
    BuildEditing();
    BuildGridMenus();
    BuildTabs();
    if (FExternalPage.Made()) WireExternalPage();
    if (FPartitionsPage.Made()) WirePartitionsPage();
    laidOut.dismiss();
    layOut();
    for (int g = 0; g < lgCount; ++g)
        if (FListPage[g].Made()) WireListPage(TListGrid(g));
    ApplyReadOnly(false);
}

void TFrmEditorTable::MakeListPage(TListGrid Page)
{
    vcl::TTabSheet* sheet = nullptr;
    switch (Page) {
    case lgKeys:
        sheet = TSKeys;
        DBGridKeys = MakeGrid(TSKeys, "DBGridKeys", MT_Keys,
                              {{"CONSTRAINT_NAME", "Name", 150}, {"CONSTRAINT_TYPE", "Type", 50}, {"COLUMNS", "Columns", 150},
                               {"R_TABLE", "Referenced table", 150}, {"RefColumns", "Referenced columns", 150},
                               {"DELETE_RULE", "Delete rule", 80}, {"STATUS", "Status", 70}});
        break;
    case lgChecks:
        sheet = TSChecks;
        DBGridChecks = MakeGrid(TSChecks, "DBGridChecks", MT_Checks,
                                {{"CONSTRAINT_NAME", "Name", 150}, {"SEARCH_CONDITION", "Condition", 300}, {"STATUS", "Status", 70}});
        break;
    case lgIndexes:
        sheet = TSIndexes;
        DBGridIndexes = MakeGrid(TSIndexes, "DBGridIndexes", MT_Indexes,
                                 {{"OWNER", "Owner", 100}, {"INDEX_NAME", "Name", 150}, {"Type", "Type", 80},
                                  {"COLUMNS", "Columns", 200}, {"TABLESPACE_NAME", "Tablespace", 100}});
        break;
    case lgPrivileges:
        sheet = TSPrivileges;
        DBGridPrivileges = MakeGrid(TSPrivileges, "DBGridPrivileges", MT_Privileges,
                                    {{"GRANTEE", "Grantee", 150}, {"Select", "Select", 70}, {"Insert", "Insert", 70},
                                     {"Update", "Update", 70}, {"Delete", "Delete", 70}, {"References", "References", 70},
                                     {"Alter", "Alter", 70}, {"Index", "Index", 70}});
        break;
    case lgTriggers:
        sheet = TSTriggers;
        DBGridTriggers = MakeGrid(TSTriggers, "DBGridTriggers", MT_Triggers,
                                  {{"OWNER", "Owner", 100}, {"TRIGGER_NAME", "Name", 150}, {"TRIGGER_TYPE", "Type", 120},
                                   {"TRIGGERING_EVENT", "Event", 150}, {"STATUS", "Status", 70}});
        break;
    case lgCount:
        return;
    }
    ShowMadePage(sheet);
    if (FPagesMade >= 2) WireListPage(Page);
}

grid::TDBGridEh* TFrmEditorTable::ListGrid(TListGrid Grid) const
{
    const TOnLatePage<grid::TDBGridEh>* const grids[lgCount] = {&DBGridKeys, &DBGridChecks, &DBGridIndexes, &DBGridPrivileges, &DBGridTriggers};
    return grids[Grid]->Get();
}

void TFrmEditorTable::SetListLoading(std::initializer_list<TListGrid> Grids, bool Loading)
{
    for (TListGrid g : Grids) {
        FListLoading[g] = Loading;
        if (!FListPageWired[g]) continue;
        if (Loading) TDBGridEhHelper::StartLoadingEx(ListGrid(g), QString());
        else TDBGridEhHelper::EndLoadingEx(ListGrid(g));
    }
}

void TFrmEditorTable::ShowListLoading(TListGrid Grid)
{
    // A grid made later shows what its loading's start, and its end when it came, left.
    grid::TDBGridEh* g = ListGrid(Grid);
    TDBGridEhHelper::StartLoadingEx(g, QString());
    if (!FListLoading[Grid]) TDBGridEhHelper::EndLoadingEx(g);
}

void TFrmEditorTable::SizeListGrid(TListGrid Grid, std::function<void(grid::TDBGridEh*)> Size)
{
    // A later load's sizing takes the place of one still waiting, as a grid's own does.
    FListSizing[Grid] = std::move(Size);
    if (FListPageWired[Grid]) std::exchange(FListSizing[Grid], nullptr)(ListGrid(Grid));
}

TFrmEditorTable::~TFrmEditorTable()
{
    // The page control reports page changes while its pages go with the window: the list pages
    // are not made then.
    disconnect(PCEditTable, nullptr, this, nullptr);
}

void TFrmEditorTable::ApplyReadOnly(bool NewTable)
{
    // A new table's Apply runs its CREATE script, an existing one's its ALTER script. What no
    // ALTER statement changes only shows for an existing table: its owner and name, organisation,
    // tablespace, initial and minimum extents, temporary duration, row dependencies, interval and
    // external type.
    bApply->setEnabled(true);
    ApplyHeaderReadOnly(NewTable);
    TSAttributes->setEnabled(true);
    if (FPartitionsPage.Made()) CBPartitionInterval->setEnabled(NewTable);
    for (QWidget* w : std::initializer_list<QWidget*>{RBOrganizationHeap->parentWidget(), CBTablespace, EInitialExtent, CBInitialExtentSize,
                                                      EMinExtent, CBTemporary, CBPreserveRowsOnCommit, CBRowDependencies})
        w->setEnabled(NewTable);
    // The External and Partitions pages take the state when they are made.
    FReadOnlyNewTable = NewTable;
    if (FExternalPage.Made()) {
        CBExternalType->setEnabled(NewTable);
        for (QWidget* w : std::initializer_list<QWidget*>{CBExternalDefaultDirectory, CBExternalProjectColumn, EExternalRejectLimit,
                                                          CBExternalRejectLimitUnlimited})
            w->setEnabled(true);
        MemoExternalAccessParameters->setReadOnly(false);
    }
    for (db::TMemTableEh* t : {MT_Columns, MT_Keys, MT_Checks, MT_Indexes, MT_Privileges, MT_Triggers, MT_Part, MT_Subpart, MT_ExternalLoc})
        t->SetReadOnly(false);
}

void TFrmEditorTable::ApplyHeaderReadOnly(bool NewTable)
{
    CBOwner->setEnabled(NewTable);
    ETableName->setReadOnly(!NewTable);
    ETableComment->setReadOnly(false);
}

TCreateFormTypeConnect TFrmEditorTable::ConnectOnCreateForm() const
{
    const TCreateFormTypeConnect rule = TFrmTemplateObjectEditor::ConnectOnCreateForm();
    if (rule == cftImmediately && FMakingForm) {
        FLogonPutOff = true;
        return cftNone;
    }
    return rule == cftImmediately ? cftInSecondThread : rule;
}

void TFrmEditorTable::Register()
{
    UObjectEditors::RegisterEditorClass(
        igTable, [](QWidget* owner, const QString& caption) { return new TFrmEditorTable(owner, caption); }, ReadColumnsAhead);
}

void TFrmEditorTable::LoadUsers()
{
    if (!DM_SPR) return;
    const QString text = CBOwner->currentText();
    CBOwner->clear();
    CBOwner->addItems(DM_SPR->UsersListWithPublic().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    CBOwner->setEditText(text);
}

void TFrmEditorTable::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    FReferencingKeys.clear();
    FReferencingKeysRead = false;
    // Partitions show for a new table and for one the last load found partitioned (read before
    // the worker takes the table's row).
    const bool partitionsShown = bNewObject || (!bFirst && MTTableInfo->Active() && !MTTableInfo->IsEmpty()
                                                && Str(MTTableInfo, "PARTITIONED") == QLatin1String("YES"));
    dac::TOraSession* mainSession = DM ? DM->OraSessionMain : nullptr;
    const QString owner = ObjectOwnerLD, name = ObjectNameLD, link = ObjectDBLink;
    const QStringList names{QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("DBLink")};
    const QVariantList values{owner, name, link};
    FLoadParamNames = names;
    FLoadParamValues = values;
    const bool isNew = bNewObject;
    // The columns read while the window was made, when they are this load's.
    std::shared_ptr<TColumnsAhead> ahead = std::dynamic_pointer_cast<TColumnsAhead>(std::exchange(ReadAhead, nullptr));
    if (ahead && !(bFirst && !isNew && ahead->Owner == owner && ahead->Name == name && ahead->DBLink == link)) ahead.reset();
    // What the owner box shows for the load (the index rows' defaults name it).
    const QString ownerShown = ObjectOwner.isEmpty() ? UEditorControls::DefaultOwner() : ObjectOwner;
    // The Columns page shows its loading state until the rows come; until then its rows take no
    // edits the fill would lose.
    const auto columnsLoading = [this] {
        MT_Columns->SetReadOnly(true);
        TDBGridEhHelper::StartLoadingEx(DBGridColumns, QString());
    };
    // What the header and the tab bar show for the load.
    const auto header = [this, partitionsShown, isNew, ownerShown] {
        TSStats->SetTabVisible(!isNew);
        TSPartitions->SetTabVisible(partitionsShown);
        LoadUsers();
        CBOwner->setEditText(ownerShown);
        ETableName->setText(ObjectName);
    };
    const bool makingTurn = std::exchange(FMakingTurn, false);
    const bool pagesLater = !(FPagesMade == 2 || isNew || bReanOnly);
    const auto ready = [this, isNew, columnsLoading, header, pagesLater] {
        // A window shown before its other pages are made has its header set already.
        if (!pagesLater) header();
        SetListLoading({lgKeys, lgChecks, lgIndexes, lgPrivileges, lgTriggers}, true);
        // The Partitions page's grids when it is made (else when it is, see WirePartitionsPage).
        FPartitionGridsLoading = true;
        if (FPartitionsPage.Made())
            for (grid::TDBGridEh* g : {DBGridPartitions.Get(), DBGridSubpartitions.Get()}) TDBGridEhHelper::StartLoadingEx(g, QString());
        if (isNew) {
            // A new table reads nothing: its form is ready at once. The columns query stays the
            // load's, which closes it.
            TMemTableEhHelper::CloseAndCreateDataSet(MT_Columns);
            TMemTableEhHelper::CloseAndCreateDataSet(MT_Columns1);
            ApplyReadOnly(true);
            bExternalTable = false;
            HideColumnsForNewTable();
        } else {
            // The columns are read with the other pages: the window shows at once and its Columns
            // page fills when the rows come.
            columnsLoading();
        }
    };
    FReadyPages = ready;
    if (!pagesLater) {
        // What the window's making leaves runs before the load, which may end at once.
        if (makingTurn) QCoreApplication::processEvents();
        ReadyPages();
    }

    auto comment = std::make_shared<QString>();
    auto error = std::make_shared<QString>();
    // A failing columns query ends the load with its message and nothing more read or filled.
    auto columnsError = std::make_shared<QString>();
    dac::TOraQuery* qColumns = QColumns;
    auto keyColumns = std::make_shared<TKeyColumns>();
    auto indexColumns = std::make_shared<TIndexColumns>();
    dac::TOraQuery* qIndexes = QIndexes;
    dac::TOraQuery* qDba = QPrivileges_dba;
    dac::TOraQuery* qAll = QPrivileges_all;
    dac::TOraQuery* qTriggers = QTriggers;
    dac::TOraQuery* qTableInfo = QTableInfo;
    // An editor without owner (the DDL generator) reads no triggers.
    const bool withTriggers = HasOwner();

    dac::TOraQuery* qKeys = QKeysChecks;
    dac::TOraQuery* qAsync = OraQueryAsync;
    // The columns' and grantees' rows as the grids show them, made by the worker (made here,
    // the worker's until the page's step takes them).
    std::shared_ptr<db::TMemTableEh> readyColumns(UTableParts::MakeColumnsTable(nullptr, "ReadyColumns"));
    std::shared_ptr<db::TMemTableEh> readyPrivileges(UTableParts::MakePrivilegesTable(nullptr, "ReadyPrivileges"));
    // The widths of the texts the Columns grid sizes its columns by, measured where the rows are
    // shaped, in the grid's font.
    auto columnWidths = std::make_shared<grid::TCellTextWidthsEh>(DBGridColumns->font());
    // The index rows as the grid shows them, shaped beside the worker while it reads the
    // privileges.
    std::shared_ptr<db::TMemTableEh> readyIndexes(UTableParts::MakeIndexesTable(nullptr, "ReadyIndexes"));
    const QString indexOwner = ownerShown.trimmed();
    // Which pages a step has filled: the completion fills the others (empty after a failure).
    struct TFilled {
        bool Keys = false, Indexes = false, Attributes = false, Privileges = false;
    };
    auto filled = std::make_shared<TFilled>();
    // Each page fills on this thread as soon as its rows are read, one step at a time, so the
    // window answers between them; the worker reads the next page's rows meanwhile.
    StartSteppedLoad(
        [=, this](const TInvoke& invoke) mutable {
            // What the load made for the pages is freed on a thread of the pool once the load has
            // ended: that freeing (tenths of a millisecond for a large table) does not hold up the
            // completion. Declared first, it runs after the shapings have ended.
            auto release = qScopeGuard([&] {
                (void)QtConcurrent::run([held = std::make_tuple(std::move(readyColumns), std::move(readyPrivileges), std::move(readyIndexes),
                                                                std::move(columnWidths), std::move(keyColumns), std::move(indexColumns),
                                                                std::move(ahead))] {});
            });
            // The queries are the load's until it ends; a new table reads nothing.
            for (dac::TOraQuery* q : {qColumns, qTableInfo, qKeys, qIndexes, qDba, qAll, qTriggers, QIndTableInfo, QPartTableInfo, QPartIndTableInfo,
                                      QPart, QSubpart, QPartColumns, QExternal, QExternalLoc}) {
                q->Close();
                q->SetSession(mainSession);
            }
            // MTTableInfo and MTExternal are the task's until it ends: no control shows them.
            TMemTableEhHelper::CloseAndCreateDataSet(MTTableInfo);
            TMemTableEhHelper::CloseAndCreateDataSet(MTExternal);
            if (isNew) return;
            // The rows read ahead when that reading read them; else this load's own query, whose
            // error ends the load.
            dac::TOraQuery* columns = qColumns;
            if (ahead) {
                ahead->Reading.waitForFinished();
                if (ahead->Read) columns = ahead->Query.get();
            }
            if (columns == qColumns) try {
                UDM::SetQueryParams(qColumns, names, values);
                qColumns->Open();
                qColumns->FetchAll();
                qColumns->LoadDeferredValues();
            } catch (const rtl::EAbort&) {
                throw;
            } catch (const rtl::Exception& e) {
                qColumns->Close();
                *columnsError = e.Message();
                return;
            }
            const std::shared_ptr<TColumnsAhead> adopt = columns == qColumns ? nullptr : ahead;
            const bool found = !columns->IsEmpty();
            // The Columns page's step: the rows shaped, or the table not found.
            const std::function<void()> columnsStep = [this, found, readyColumns, adopt, columnWidths] {
                // The query read ahead becomes the editor's; the one made with the window was
                // not opened.
                if (adopt) {
                    delete std::exchange(QColumns, adopt->Query.release());
                    QColumns->setParent(this);
                    QColumns->setObjectName(QStringLiteral("QColumns"));
                }
                ReadyPages();
                if (!found) {
                    // The dictionary does not hold the table: from here on the form makes a new one.
                    QColumns->Close();
                    UFunc::ShowErrorMsg(QStringLiteral("Table ") + ObjectName + QStringLiteral(" not found in database"));
                    bNewObject = true;
                    TSStats->SetTabVisible(false);
                    TSPartitions->SetTabVisible(true);
                }
                if (found) {
                    FReadyColumns = readyColumns;
                    DBGridColumns->SetKnownTextWidths(columnWidths);
                }
                LoadColumns();
                FReadyColumns.reset();
                TDBGridEhHelper::EndLoadingEx(DBGridColumns);
                ApplyReadOnly(bNewObject);
                if (bNewObject) {
                    bExternalTable = false;
                    HideColumnsForNewTable();
                }
                // The grid lays its rows out now: its next paint is at its final width, and
                // no layout after it paints the rows again.
                DBGridColumns->SettleLayout();
            };
            // Steps run in the order handed, the columns' first: a step handed before it is kept
            // until it is, so the worker reads on while the rows are shaped.
            struct TAfterColumns {
                std::mutex M;
                bool Handed = false;
                std::vector<std::function<void()>> Kept;
            } after;
            const auto hand = [&after, &invoke](std::function<void()> step) {
                std::lock_guard<std::mutex> lock(after.M);
                if (after.Handed) invoke(step);
                else after.Kept.push_back(std::move(step));
            };
            const auto handKept = [&after, &invoke](const std::function<void()>& first) {
                std::lock_guard<std::mutex> lock(after.M);
                invoke(first);
                after.Handed = true;
                for (const std::function<void()>& step : std::exchange(after.Kept, {})) invoke(step);
            };
            // The column rows are shaped on a thread of their own, which hands their step as soon
            // as they are made. The worker ends only once the shaping has: the columns query is
            // the load's until then.
            std::exception_ptr shapeError;
            QFuture<void> shaping;
            if (found)
                shaping = QtConcurrent::run([readyColumns, columns, columnWidths, &shapeError, &handKept, &columnsStep] {
                    try {
                        TMemTableEhHelper::LoadFromDS(readyColumns.get(), columns, UTableParts::ColumnDefaults());
                        UTableParts::ShapeColumnRows(readyColumns.get());
                        columnWidths->MeasureRows(*readyColumns, kSizedColumnFields);
                        handKept(columnsStep);
                    } catch (...) {
                        shapeError = std::current_exception();
                    }
                });
            auto shaped = qScopeGuard([&shaping] { shaping.waitForFinished(); });
            std::exception_ptr indexShapeError;
            QFuture<void> indexShaping;
            auto indexesShaped = qScopeGuard([&indexShaping] { indexShaping.waitForFinished(); });
            // A failed shaping is the load's error, raised once the worker sees it (at the latest
            // when it has read everything).
            const auto checkShaping = [&](bool wait) {
                if (wait) shaping.waitForFinished();
                if (shaping.isFinished() && shapeError) std::rethrow_exception(std::exchange(shapeError, nullptr));
            };
            // A table not found is a new one: nothing more to read.
            if (!found) {
                handKept(columnsStep);
                return;
            }
            // A failing view ends the reading there: what was read fills its pages, the later
            // pages stay empty, and the completion shows the message.
            try {
                *comment = SelectSQLText(DM->TS->GetMinSQL(QStringLiteral("all_tab_comments")), names, values, mainSession, qAsync);
                qAsync->Close();
                checkShaping(false);
                UDM::SetQueryParams(qTableInfo, names, values);
                qTableInfo->Open();
                TMemTableEhHelper::LoadFromDS(MTTableInfo, qTableInfo);
                qTableInfo->Close();
                CheckTableForExternal();
                checkShaping(false);
                // An external table has no keys, checks or indexes.
                if (!bExternalTable) {
                    UDM::SetQueryParams(qKeys, names, values);
                    qKeys->Open();
                    qKeys->FetchAll();
                    // The conditions (LONG) are read here: the keys' step runs while the worker
                    // holds the session for the next statement.
                    qKeys->LoadDeferredValues();
                    checkShaping(false);
                    // The columns of every key and of every key a foreign key references, by pairs.
                    QStringList pairs;
                    for (qKeys->First(); !qKeys->Eof(); qKeys->Next()) {
                        const QString type = Str(qKeys, "CONSTRAINT_TYPE");
                        if (type == QLatin1String("C")) continue;
                        pairs << QLatin1Char('(') + Quoted(owner) + QLatin1Char(',') + Quoted(Str(qKeys, "CONSTRAINT_NAME")) + QLatin1Char(')');
                        const QString rOwner = Str(qKeys, "R_OWNER"), rName = Str(qKeys, "R_CONSTRAINT_NAME");
                        if (!rOwner.isEmpty() && !rName.isEmpty())
                            pairs << QLatin1Char('(') + Quoted(rOwner) + QLatin1Char(',') + Quoted(rName) + QLatin1Char(')');
                    }
                    qKeys->First();
                    pairs.removeDuplicates();
                    for (int from = 0; from < pairs.size(); from += kPairsPerStatement) {
                        qAsync->Close();
                        qAsync->SetSession(mainSession);
                        qAsync->SetSQL(QStringLiteral("select owner,constraint_name,table_name,column_name from sys.all_cons_columns")
                                       + link + QStringLiteral(" where(owner,constraint_name)in(")
                                       + pairs.mid(from, kPairsPerStatement).join(QLatin1Char(',')) + QStringLiteral(")order by 1,2,position"));
                        qAsync->Open();
                        for (; !qAsync->Eof(); qAsync->Next()) {
                            TKeyColumns::TKey& k = keyColumns->Keys[{Str(qAsync, "OWNER"), Str(qAsync, "CONSTRAINT_NAME")}];
                            k.Table = Str(qAsync, "TABLE_NAME");
                            k.Columns << UFunc::GetEngName(Str(qAsync, "COLUMN_NAME"));
                        }
                        qAsync->Close();
                    }
                }
                checkShaping(false);
                hand([this, comment, keyColumns, filled] {
                    ReadyPages();
                    FTableComment = *comment;
                    ETableComment->setText(FTableComment);
                    LoadExternalTableSettings();
                    FKeyColumns = keyColumns;
                    LoadKeys_and_Checks();
                    FKeyColumns.reset();
                    filled->Keys = true;
                    SetListLoading({lgKeys, lgChecks}, false);
                });
                // The indexes' page fills from the rows shaped beside the worker (none for an
                // external table).
                const auto indexStep = [this, indexColumns, indexOwner, filled](std::shared_ptr<db::TMemTableEh> shaped) {
                    return [this, indexColumns, shaped, indexOwner, filled] {
                        ReadyPages();
                        FIndexColumns = indexColumns;
                        // Rows shaped with another owner's defaults are made again here.
                        if (shaped && indexOwner == CBOwner->currentText().trimmed()) FReadyIndexes = shaped;
                        auto taken = qScopeGuard([this] {
                            FReadyIndexes.reset();
                            FIndexColumns.reset();
                        });
                        LoadIndexes();
                        filled->Indexes = true;
                        SetListLoading({lgIndexes}, false);
                    };
                };
                bool indexesShaping = false;
                if (!bExternalTable) {
                    qIndexes->Close();
                    UDM::SetQueryParams(qIndexes, names, values);
                    qIndexes->Open();
                    qIndexes->FetchAll();
                    indexColumns->Columns = UTableParts::ReadIndexColumns(qIndexes, qAsync, mainSession, link);
                    // The index query and its columns are the shaping's until it ends. The shaping
                    // hands the indexes' step itself: their page fills while the worker reads on,
                    // and before anything read after the indexes can fail.
                    indexShaping = QtConcurrent::run([readyIndexes, qIndexes, indexColumns, indexOwner, indexStep, &hand, &indexShapeError] {
                        try {
                            TMemTableEhHelper::CloseAndCreateDataSet(readyIndexes.get());
                            TMemTableEhHelper::LoadFromDS(readyIndexes.get(), qIndexes, UTableParts::IndexDefaults(indexOwner));
                            UTableParts::ShapeIndexRows(readyIndexes.get(), &indexColumns->Columns, true);
                            hand(indexStep(readyIndexes));
                        } catch (...) {
                            indexShapeError = std::current_exception();
                        }
                    });
                    indexesShaping = true;
                }
                // The indexes' step has been handed (or its error is raised) before anything read
                // after the indexes can fail.
                const auto handIndexes = [&] {
                    indexShaping.waitForFinished();
                    if (indexShapeError) std::rethrow_exception(std::exchange(indexShapeError, nullptr));
                    if (!indexesShaping) hand(indexStep(nullptr));
                };
                try {
                    CheckTableForIOT();
                    CheckTableForPartitions();
                    CheckTableForPartitionsIOT();
                    OpenPartitions();
                    // The DBA view when this user may read it, else what the ALL view shows.
                    try {
                        UDM::SetQueryParams(qDba, names, values);
                        qDba->Open();
                        qDba->FetchAll();
                    } catch (const rtl::EAbort&) {
                        throw;
                    } catch (const rtl::Exception&) {
                        qDba->Close();
                        UDM::SetQueryParams(qAll, names, values);
                        qAll->Open();
                        qAll->FetchAll();
                    }
                } catch (const rtl::EAbort&) {
                    throw;
                } catch (...) {
                    handIndexes();
                    throw;
                }
                handIndexes();
                // The tablespace list is read and the table's attributes shown while the worker
                // makes the grantees' rows, the session free meanwhile: the step is handed now,
                // not kept for the shaping to hand while the worker reads the triggers.
                checkShaping(true);
                hand([this, filled] {
                    ReadyPages();
                    LoadAttributes();
                    filled->Attributes = true;
                });
                TMemTableEhHelper::CloseAndCreateDataSet(readyPrivileges.get());
                UTableParts::FillPrivileges(qDba->Active() ? qDba : qAll, readyPrivileges.get());
                hand([this, filled, readyPrivileges] {
                    ReadyPages();
                    FReadyPrivileges = readyPrivileges;
                    auto taken = qScopeGuard([this] { FReadyPrivileges.reset(); });
                    LoadPrivileges();
                    filled->Privileges = true;
                    SetListLoading({lgPrivileges}, false);
                });
                if (withTriggers) {
                    UDM::SetQueryParams(qTriggers, names, values);
                    qTriggers->Open();
                    qTriggers->FetchAll();
                }
                // The privileges' step has run: its error is the load's, as a view's is.
                checkShaping(true);
                invoke({});
            } catch (const rtl::EAbort&) {
                throw;
            } catch (const rtl::Exception& e) {
                *error = QStringLiteral("Caught async exception Exception:\r\n") + e.Message();
            } catch (const std::exception& e) {
                *error = QStringLiteral("Caught async exception std::exception:\r\n") + QString::fromLocal8Bit(e.what());
            }
            // A view that failed before the columns' step was handed: the columns fill all the same
            // (the shaping hands it).
            checkShaping(true);
        },
        [this, comment, error, columnsError, filled] {
            ReadyPages();
            if (!columnsError->isEmpty()) {
                // The load ends here: the message is shown and the editor stays usable.
                TDBGridEhHelper::EndLoadingEx(DBGridColumns);
                SetListLoading({lgKeys, lgChecks, lgIndexes, lgPrivileges, lgTriggers}, false);
                UFunc::ShowErrorMsg(*columnsError);
                return;
            }
            if (!filled->Keys) {
                FTableComment = *comment;
                ETableComment->setText(FTableComment);
                LoadExternalTableSettings();
                LoadKeys_and_Checks();
            }
            if (!filled->Indexes) LoadIndexes();
            // Closed here, not in the keys' step: the worker was reading on then.
            QExternalLoc->Close();
            if (!filled->Attributes) LoadAttributes();
            if (!filled->Privileges) LoadPrivileges();
            LoadTriggers();
            // The loaders leave their tables read-only; the form is editable again.
            ApplyReadOnly(bNewObject);
            ApplyListsEditing();
            if (!error->isEmpty()) UFunc::ShowErrorMsg(*error);
            SetListLoading({lgKeys, lgChecks, lgIndexes, lgPrivileges, lgTriggers}, false);
            FPartitionGridsLoading = false;
            if (FPartitionsPage.Made())
                for (grid::TDBGridEh* g : {DBGridPartitions.Get(), DBGridSubpartitions.Get()}) TDBGridEhHelper::EndLoadingEx(g);
        },
        true, TableLoadThread());
    if (pagesLater) {
        // From the window's first paint: set when the other pages are ready, the grid, the header
        // and the tab bar would be painted once more. The header takes the existing table's
        // read-only state the pages' making gives it.
        columnsLoading();
        header();
        ApplyHeaderReadOnly(false);
    }
    PlaceInMainWindow();
    if (pagesLater) {
        // The window's making's own turn, while the worker reads: the steps it hands later run in
        // later turns.
        if (makingTurn) QCoreApplication::processEvents();
        // An existing table's window shows and its worker reads while the other pages are made,
        // in two turns of the event loop: the second is posted by the first, so that the timers
        // and paints run between them (calls posted together run in one pass). A step that comes
        // before them makes the pages first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                MakeOtherPages(1);
                QMetaObject::invokeMethod(this, [this] { ReadyPages(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
}

void TFrmEditorTable::LoadColumns()
{
    MT_Columns->DisableControls();
    auto enable = qScopeGuard([this] { MT_Columns->EnableControls(); });
    if (!QColumns->Active()) {
        TMemTableEhHelper::CloseAndCreateDataSet(MT_Columns);
        TMemTableEhHelper::CloseAndCreateDataSet(MT_Columns1);
        return;
    }
    MT_Columns->SetReadOnly(false);
    // The rows are packed with the new-row event's defaults in place of the event.
    if (FReadyColumns) {
        TMemTableEhHelper::LoadFromDS(MT_Columns, FReadyColumns.get(), UTableParts::ColumnDefaults());
    } else {
        TMemTableEhHelper::LoadFromDS(MT_Columns, QColumns, UTableParts::ColumnDefaults());
        UTableParts::ShapeColumnRows(MT_Columns);
    }
    MT_Columns->First();
    TMemTableEhHelper::LoadFromDS(MT_Columns1, MT_Columns);
    MT_Columns->SetReadOnly(true);
    SizeColumns(DBGridColumns, kSizedColumnFields, 20, 300);
}

bool TFrmEditorTable::CheckColumnForNotNull(const QString& Condition) const
{
    if (!Condition.startsWith(QLatin1Char('"')) || !Condition.contains(QLatin1String("IS NOT NULL"))) return false;
    const int second = Condition.indexOf(QLatin1Char('"'), 1);
    if (second < 0) return false;
    const QString column = Condition.mid(1, second - 1);
    bool found = false;
    for (const QString& n : {column, QLatin1Char('"') + column + QLatin1Char('"')})
        if (MT_Columns->Locate(QStringLiteral("COLUMN_NAME"), n)) found = true;
    return found && Condition == QLatin1Char('"') + column + QStringLiteral("\" IS NOT NULL");
}

void TFrmEditorTable::LoadKeys_and_Checks()
{
    for (db::TMemTableEh* t : {MT_Keys, MT_Keys1, MT_Checks, MT_Checks1}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->SetReadOnly(false);
    }
    auto readOnly = qScopeGuard([this] {
        for (db::TMemTableEh* t : {MT_Keys, MT_Checks}) {
            t->First();
            t->SetReadOnly(true);
        }
    });
    if (bNewObject || !QKeysChecks->Active() || QKeysChecks->IsEmpty()) return;
    // The grid rows are the last read position of the columns; it stays where it was.
    const db::TBookmark columnsAt = MT_Columns->GetBookmark();
    auto back = qScopeGuard([this, columnsAt] { if (MT_Columns->BookmarkValid(columnsAt)) MT_Columns->GotoBookmark(columnsAt); });
    // Both lists load the query's rows and drop the other kind's; without a check among them the
    // checks' list stays empty, as it would end.
    bool checks = false;
    const db::TField* queryType = QKeysChecks->FieldByName(QStringLiteral("CONSTRAINT_TYPE"));
    for (QKeysChecks->First(); !checks && !QKeysChecks->Eof(); QKeysChecks->Next())
        checks = queryType->AsString() == QLatin1String("C");
    QKeysChecks->First();
    for (db::TMemTableEh* t : {MT_Keys, MT_Checks}) {
        t->DisableControls();
        if (t == MT_Keys) LoadKeyRows(QKeysChecks);
        else if (checks) TMemTableEhHelper::LoadFromDS(t, QKeysChecks);
    }
    // The fields read and written for every row, found once.
    const auto keyField = [this](const char* name) { return MT_Keys->FieldByName(QLatin1String(name)); };
    db::TField *const keyType = keyField("CONSTRAINT_TYPE"), *const keyName = keyField("CONSTRAINT_NAME"),
                      *const keyColumns = keyField("COLUMNS"), *const keyROwner = keyField("R_OWNER"),
                      *const keyRName = keyField("R_CONSTRAINT_NAME"), *const keyRefColumns = keyField("RefColumns"),
                      *const keyRTable = keyField("R_TABLE");
    for (MT_Keys->First(); !MT_Keys->Eof();) {
        if (keyType->AsString() == QLatin1String("C")) {
            MT_Keys->Delete();
            continue;
        }
        const QString name = keyName->AsString();
        MT_Keys->Edit();
        keyName->SetAsString(UFunc::GetEngName(name));
        const auto own = FKeyColumns ? FKeyColumns->Keys.value({ObjectOwnerLD, name}) : TKeyColumns::TKey{};
        keyColumns->SetAsString(own.Columns.join(QStringLiteral(", ")));
        const QString rOwner = keyROwner->AsString(), rName = keyRName->AsString();
        if (!rOwner.isEmpty() && !rName.isEmpty() && FKeyColumns) {
            const auto ref = FKeyColumns->Keys.value({rOwner, rName});
            keyRefColumns->SetAsString(ref.Columns.join(QStringLiteral(", ")));
            if (!ref.Table.isEmpty()) {
                QString table = UFunc::GetEngName(ref.Table);
                if (DM && rOwner != DM->User) table = UFunc::GetEngName(rOwner) + QLatin1Char('.') + table;
                keyRTable->SetAsString(table);
            }
        }
        MT_Keys->Post();
        MT_Keys->Next();
    }
    for (MT_Checks->First(); !MT_Checks->Eof();) {
        const QString name = Str(MT_Checks, "CONSTRAINT_NAME");
        if (Str(MT_Checks, "CONSTRAINT_TYPE") != QLatin1String("C")
            || (Str(MT_Checks, "GENERATED") == QLatin1String("GENERATED NAME") && name.startsWith(QLatin1String("SYS_"))
                && CheckColumnForNotNull(Str(MT_Checks, "SEARCH_CONDITION")))) {
            MT_Checks->Delete();
            continue;
        }
        MT_Checks->Edit();
        SetStr(MT_Checks, "CONSTRAINT_NAME", UFunc::GetEngName(name));
        MT_Checks->Post();
        MT_Checks->Next();
    }
    TMemTableEhHelper::LoadFromDS(MT_Keys1, MT_Keys);
    TMemTableEhHelper::LoadFromDS(MT_Checks1, MT_Checks);
    for (db::TMemTableEh* t : {MT_Keys, MT_Checks}) t->EnableControls();
    SizeListGrid(lgKeys, [](grid::TDBGridEh* g) {
        SizeColumns(g, {QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("COLUMNS"), QStringLiteral("R_TABLE"), QStringLiteral("RefColumns")}, 20, 300);
    });
    SizeListGrid(lgChecks, [](grid::TDBGridEh* g) { SizeColumns(g, {QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("SEARCH_CONDITION")}, 20, 800); });
}

void TFrmEditorTable::LoadIndexes()
{
    for (db::TMemTableEh* t : {MT_Indexes, MT_Indexes1}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->SetReadOnly(false);
    }
    auto readOnly = qScopeGuard([this] {
        MT_Indexes->First();
        MT_Indexes->SetReadOnly(true);
    });
    if (bNewObject || !QIndexes->Active() || QIndexes->IsEmpty()) return;
    MT_Indexes->DisableControls();
    auto enable = qScopeGuard([this] { MT_Indexes->EnableControls(); });
    const TMemTableEhHelper::TNewRowDefaults defaults = UTableParts::IndexDefaults(CBOwner->currentText().trimmed());
    if (FReadyIndexes) {
        TMemTableEhHelper::LoadFromDS(MT_Indexes, FReadyIndexes.get(), defaults);
    } else {
        TMemTableEhHelper::LoadFromDS(MT_Indexes, QIndexes, defaults);
        UTableParts::ShapeIndexRows(MT_Indexes, FIndexColumns ? &FIndexColumns->Columns : nullptr, true);
    }
    TMemTableEhHelper::LoadFromDS(MT_Indexes1, MT_Indexes);
    SizeListGrid(lgIndexes, [](grid::TDBGridEh* g) {
        SizeColumns(g, {QStringLiteral("OWNER"), QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMNS")}, 20, 300);
    });
}

void TFrmEditorTable::BuildAttributesPage()
{
    auto* grid = new QGridLayout(TSAttributes);
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(TSAttributes);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto check = [this](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, TSAttributes);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    const auto combo = [this](const char* name, const QStringList& items) {
        auto* b = new QComboBox(TSAttributes);
        b->setObjectName(QLatin1String(name));
        b->addItems(items);
        return b;
    };
    const QStringList units{QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
                            QStringLiteral("TB")};
    auto* organization = new QGroupBox(QStringLiteral("Organization"), TSAttributes);
    organization->setObjectName(QStringLiteral("GBOrganization"));
    auto* orgLayout = new QVBoxLayout(organization);
    RBOrganizationHeap = new QRadioButton(QStringLiteral("Heap"), organization);
    RBOrganizationHeap->setObjectName(QStringLiteral("RBOrganizationHeap"));
    RBOrganizationHeap->setChecked(true);
    RBOrganizationIndex = new QRadioButton(QStringLiteral("Index"), organization);
    RBOrganizationIndex->setObjectName(QStringLiteral("RBOrganizationIndex"));
    RBOrganizationExternal = new QRadioButton(QStringLiteral("External"), organization);
    RBOrganizationExternal->setObjectName(QStringLiteral("RBOrganizationExternal"));
    for (QRadioButton* b : {RBOrganizationHeap, RBOrganizationIndex, RBOrganizationExternal}) orgLayout->addWidget(b);
    grid->addWidget(organization, 0, 0, 3, 2);

    GBStorage = new QGroupBox(QStringLiteral("Storage"), TSAttributes);
    GBStorage->setObjectName(QStringLiteral("GBStorage"));
    auto* st = new QGridLayout(GBStorage);
    CBTablespace = new QComboBox(GBStorage);
    CBTablespace->setObjectName(QStringLiteral("CBTablespace"));
    EPctFree = edit("EPctFree");
    EPctUsed = edit("EPctUsed");
    EInitialTrans = edit("EInitialTrans");
    EMaxTrans = edit("EMaxTrans");
    EInitialExtent = edit("EInitialExtent");
    CBInitialExtentSize = combo("CBInitialExtentSize", units);
    ENextExtent = edit("ENextExtent");
    CBNextExtentSize = combo("CBNextExtentSize", units);
    EMinExtent = edit("EMinExtent");
    EMaxExtent = edit("EMaxExtent");
    CBMaxExtentUnlimited = check("CBMaxExtentUnlimited", QStringLiteral("Unlimited"));
    EPctIncrease = edit("EPctIncrease");
    int row = 0;
    const auto line = [&](const QString& label, QWidget* a, QWidget* b = nullptr) {
        st->addWidget(new QLabel(label, GBStorage), row, 0);
        st->addWidget(a, row, 1);
        if (b) st->addWidget(b, row, 2);
        ++row;
    };
    line(QStringLiteral("Tablespace"), CBTablespace);
    line(QStringLiteral("Pct free"), EPctFree);
    line(QStringLiteral("Pct used"), EPctUsed);
    line(QStringLiteral("Initial trans"), EInitialTrans);
    line(QStringLiteral("Max trans"), EMaxTrans);
    line(QStringLiteral("Initial extent"), EInitialExtent, CBInitialExtentSize);
    line(QStringLiteral("Next extent"), ENextExtent, CBNextExtentSize);
    line(QStringLiteral("Min extents"), EMinExtent);
    line(QStringLiteral("Max extents"), EMaxExtent, CBMaxExtentUnlimited);
    line(QStringLiteral("Pct increase"), EPctIncrease);
    grid->addWidget(GBStorage, 0, 2, 8, 2);

    CBLogging = check("CBLogging", QStringLiteral("Logging"));
    // A new table logs, as Oracle's default.
    CBLogging->setChecked(true);
    CBCompress = check("CBCompress", QStringLiteral("Compress"));
    CBoxCompress = combo("CBoxCompress", {QString(), QStringLiteral("Basic"), QStringLiteral("OLTP"), QStringLiteral("Archive High"),
                                          QStringLiteral("Archive Low"), QStringLiteral("Query High"), QStringLiteral("Query Low")});
    CBResultCache = combo("CBResultCache", {QStringLiteral("Default"), QStringLiteral("Force"), QStringLiteral("Manual")});
    CBBufferPool = combo("CBBufferPool", {QStringLiteral("Default"), QStringLiteral("Keep"), QStringLiteral("Recycle")});
    CBFlashCache = combo("CBFlashCache", {QStringLiteral("Default"), QStringLiteral("Keep"), QStringLiteral("None")});
    CBCellFlashCache = combo("CBCellFlashCache", {QStringLiteral("Default"), QStringLiteral("Keep"), QStringLiteral("None")});
    CBCache = check("CBCache", QStringLiteral("Cache"));
    CBMonitoring = check("CBMonitoring", QStringLiteral("Monitoring"));
    CBReadOnly = check("CBReadOnly", QStringLiteral("Read only"));
    CBRowDependencies = check("CBRowDependencies", QStringLiteral("Row dependencies"));
    CBEnableRowMovement = check("CBEnableRowMovement", QStringLiteral("Enable row movement"));
    CBTemporary = check("CBTemporary", QStringLiteral("Temporary"));
    CBPreserveRowsOnCommit = check("CBPreserveRowsOnCommit", QStringLiteral("Preserve rows on commit"));
    CBParallel = check("CBParallel", QStringLiteral("Parallel"));
    EDegree = edit("EDegree");
    EInstances = edit("EInstances");
    row = 3;
    for (QWidget* w : std::initializer_list<QWidget*>{CBLogging, CBCompress, CBoxCompress, CBCache, CBMonitoring, CBReadOnly,
                                                      CBRowDependencies, CBEnableRowMovement, CBTemporary, CBPreserveRowsOnCommit})
        grid->addWidget(w, row++, 0);
    row = 8;
    for (const auto& [label, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"Result cache", CBResultCache}, {"Buffer pool", CBBufferPool}, {"Flash cache", CBFlashCache},
             {"Cell flash cache", CBCellFlashCache}, {"Degree", EDegree}, {"Instances", EInstances}}) {
        grid->addWidget(new QLabel(QLatin1String(label), TSAttributes), row, 2);
        grid->addWidget(w, row++, 3);
    }
    grid->addWidget(CBParallel, row, 2);
    grid->setRowStretch(row + 1, 1);
}

void TFrmEditorTable::BuildPartitionsPage()
{
    auto* page = new QVBoxLayout(TSPartitions);
    page->setContentsMargins(0, 0, 0, 0);
    const auto columnsRow = [](QWidget* parent, const char* editName, const char* buttonName, TOnLatePage<QLineEdit>& edit,
                               TOnLatePage<QPushButton>& button) {
        edit = new QLineEdit(parent);
        edit->setObjectName(QLatin1String(editName));
        button = new QPushButton(QStringLiteral("..."), parent);
        button->setObjectName(QLatin1String(buttonName));
        button->setFixedWidth(28);
    };
    auto* top = new QHBoxLayout;
    CBPartitionsType = new QComboBox(TSPartitions);
    CBPartitionsType->setObjectName(QStringLiteral("CBPartitionsType"));
    CBPartitionsType->addItems({QStringLiteral("Range"), QStringLiteral("Hash"), QStringLiteral("List"), QStringLiteral("Interval")});
    CBPartitionInterval = new QComboBox(TSPartitions);
    CBPartitionInterval->setObjectName(QStringLiteral("CBPartitionInterval"));
    CBPartitionInterval->setEditable(true);
    CBPartitionInterval->addItems({QStringLiteral("NUMTOYMINTERVAL(1, 'MONTH')"), QStringLiteral("NUMTOYMINTERVAL(1, 'YEAR')"),
                                   QStringLiteral("NUMTODSINTERVAL(1, 'DAY')")});
    CBPartitionInterval->setCurrentIndex(-1);
    columnsRow(TSPartitions, "EPartitionsColumns", "bPartitionsColumns", EPartitionsColumns, bPartitionsColumns);
    top->addWidget(new QLabel(QStringLiteral("Type"), TSPartitions));
    top->addWidget(CBPartitionsType);
    top->addWidget(CBPartitionInterval);
    top->addWidget(new QLabel(QStringLiteral("Columns"), TSPartitions));
    top->addWidget(EPartitionsColumns, 1);
    top->addWidget(bPartitionsColumns);
    page->addLayout(top);

    SplitterSubpartitions = new QSplitter(Qt::Vertical, TSPartitions);
    SplitterSubpartitions->setObjectName(QStringLiteral("SplitterSubpartitions"));
    auto* partitions = new QWidget(SplitterSubpartitions);
    DBGridPartitions = MakeGrid(partitions, "DBGridPartitions", MT_Part,
                                {{"PARTITION_NAME", "Name", 150}, {"HIGH_VALUE", "Value less then", 200},
                                 {"TABLESPACE_NAME", "Tablespace", 100}, {"Storage", "Storage", 150}, {"NUM_ROWS", "Rows", 80}});
    PanelSubpartitions = new QWidget(SplitterSubpartitions);
    PanelSubpartitions->setObjectName(QStringLiteral("PanelSubpartitions"));
    auto* sub = new QVBoxLayout(PanelSubpartitions);
    sub->setContentsMargins(0, 0, 0, 0);
    auto* subTop = new QHBoxLayout;
    CBSubpartitionsType = new QComboBox(PanelSubpartitions);
    CBSubpartitionsType->setObjectName(QStringLiteral("CBSubpartitionsType"));
    CBSubpartitionsType->addItems({QStringLiteral("Hash"), QStringLiteral("List")});
    CBSubpartitionsType->setCurrentIndex(-1);
    columnsRow(PanelSubpartitions, "ESubpartitionsColumns", "bSubpartitionsColumns", ESubpartitionsColumns, bSubpartitionsColumns);
    subTop->addWidget(new QLabel(QStringLiteral("Subpartitions"), PanelSubpartitions));
    subTop->addWidget(CBSubpartitionsType);
    subTop->addWidget(new QLabel(QStringLiteral("Columns"), PanelSubpartitions));
    subTop->addWidget(ESubpartitionsColumns, 1);
    subTop->addWidget(bSubpartitionsColumns);
    sub->addLayout(subTop);
    auto* subGrid = new QWidget(PanelSubpartitions);
    DBGridSubpartitions = MakeGrid(subGrid, "DBGridSubpartitions", MT_Subpart,
                                   {{"PARTITION_NAME", "Partition", 150}, {"SUBPARTITION_NAME", "Name", 150},
                                    {"HIGH_VALUE", "Values", 200}, {"TABLESPACE_NAME", "Tablespace", 100}, {"NUM_ROWS", "Rows", 80}});
    sub->addWidget(subGrid, 1);
    page->addWidget(SplitterSubpartitions, 1);
    connect(CBPartitionsType, &QComboBox::currentIndexChanged, this, [this] { CBPartitionsTypeChange(); });
    connect(CBSubpartitionsType, &QComboBox::currentIndexChanged, this, [this] { CBSubpartitionsTypeChange(); });
    CBPartitionsTypeChange();
    CBSubpartitionsTypeChange();
}

void TFrmEditorTable::BuildExternalPage()
{
    auto* page = new QVBoxLayout(TSExternal);
    auto* form = new QFormLayout;
    CBExternalType = new QComboBox(TSExternal);
    CBExternalType->setObjectName(QStringLiteral("CBExternalType"));
    CBExternalType->setEditable(true);
    CBExternalType->addItems({QStringLiteral("ORACLE_LOADER"), QStringLiteral("ORACLE_DATAPUMP")});
    CBExternalDefaultDirectory = new QComboBox(TSExternal);
    CBExternalDefaultDirectory->setObjectName(QStringLiteral("CBExternalDefaultDirectory"));
    CBExternalDefaultDirectory->setEditable(true);
    CBExternalProjectColumn = new QComboBox(TSExternal);
    CBExternalProjectColumn->setObjectName(QStringLiteral("CBExternalProjectColumn"));
    CBExternalProjectColumn->addItems({QStringLiteral("All"), QStringLiteral("Referenced")});
    auto* reject = new QHBoxLayout;
    EExternalRejectLimit = new QLineEdit(TSExternal);
    EExternalRejectLimit->setObjectName(QStringLiteral("EExternalRejectLimit"));
    CBExternalRejectLimitUnlimited = new QCheckBox(QStringLiteral("Unlimited"), TSExternal);
    CBExternalRejectLimitUnlimited->setObjectName(QStringLiteral("CBExternalRejectLimitUnlimited"));
    reject->addWidget(EExternalRejectLimit, 1);
    reject->addWidget(CBExternalRejectLimitUnlimited);
    MemoExternalAccessParameters = new QPlainTextEdit(TSExternal);
    MemoExternalAccessParameters->setObjectName(QStringLiteral("MemoExternalAccessParameters"));
    form->addRow(QStringLiteral("Type"), CBExternalType);
    form->addRow(QStringLiteral("Default directory"), CBExternalDefaultDirectory);
    form->addRow(QStringLiteral("Project column"), CBExternalProjectColumn);
    form->addRow(QStringLiteral("Reject limit"), reject);
    form->addRow(QStringLiteral("Access parameters"), MemoExternalAccessParameters);
    page->addLayout(form);
    auto* locations = new QWidget(TSExternal);
    DBGridExternalLoc = MakeGrid(locations, "DBGridExternalLoc", MT_ExternalLoc,
                                 {{"Directory_Name", "Directory", 150}, {"Location", "Location", 300}});
    page->addWidget(locations, 1);
}

void TFrmEditorTable::ShowMadePage(QWidget* Page)
{
    // Made on a page in sight, its widgets show now, not a turn of the event loop later.
    if (Page->isVisible())
        for (QWidget* w : Page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
}

void TFrmEditorTable::MakeExternalPage()
{
    BuildExternalPage();
    ShowMadePage(TSExternal);
    if (FPagesMade >= 2) WireExternalPage();
}

void TFrmEditorTable::WireExternalPage()
{
    // What the other pages' second part gives the page (MakeOtherPages).
    TBExternalLoc = AddGridBar(DBGridExternalLoc, "TBExternalLoc");
    tbEditTableExternalLocationsAdd = AddBarAction(TBExternalLoc, "tbEditTableExternalLocationsAdd", QStringLiteral("Add"), QString(),
                                                   RowAdder(DBGridExternalLoc));
    tbEditTableExternalLocationsDel = AddBarAction(TBExternalLoc, "tbEditTableExternalLocationsDel", QStringLiteral("Drop"), QString(),
                                                   RowDeleter(DBGridExternalLoc));
    connect(CBExternalRejectLimitUnlimited, &QCheckBox::clicked, this, [this] { CBExternalRejectLimitUnlimitedClick(); });
    connect(EExternalRejectLimit, &QLineEdit::textChanged, this, [this] { EditExternalRejectLimitChange(); });
    AddGridMenu(DBGridExternalLoc, PM_Columns);
    // The states the loads set while the page was not made.
    if (FReadOnlyNewTable >= 0) {
        CBExternalType->setEnabled(FReadOnlyNewTable);
        for (QWidget* w : std::initializer_list<QWidget*>{CBExternalDefaultDirectory, CBExternalProjectColumn, EExternalRejectLimit,
                                                          CBExternalRejectLimitUnlimited})
            w->setEnabled(true);
        MemoExternalAccessParameters->setReadOnly(false);
    }
    if (FListsEditable >= 0)
        for (QAction* a : {tbEditTableExternalLocationsAdd.Get(), tbEditTableExternalLocationsDel.Get()}) a->setEnabled(FListsEditable);
    if (FExternalLocSized) SizeAllColumns(DBGridExternalLoc, 450);
}

void TFrmEditorTable::MakePartitionsPage()
{
    BuildPartitionsPage();
    ShowMadePage(TSPartitions);
    if (FPagesMade >= 2) WirePartitionsPage();
}

void TFrmEditorTable::CBPartitionsTypeChange()
{
    const int type = CBPartitionsType->currentIndex();
    PanelSubpartitions->setVisible(type == 0);
    if (grid::TColumnEh* c = DBGridPartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE"))) {
        c->SetVisible(type != 1);
        c->Title().SetCaption(type == 2 ? QStringLiteral("Values") : QStringLiteral("Value less then"));
    }
    CBPartitionInterval->setVisible(type == 3);
}

void TFrmEditorTable::CBSubpartitionsTypeChange()
{
    if (grid::TColumnEh* c = DBGridSubpartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE")))
        c->SetVisible(CBSubpartitionsType->currentText() == QLatin1String("List"));
}

void TFrmEditorTable::SizeToText(qint64 Bytes, QString& Text, QString& Unit)
{
    UTableParts::SizeToText(Bytes, Text, Unit);
}

void TFrmEditorTable::LoadAttributes()
{
    if (HasOwner()) LoadSpr();
    InitSpr();
    LoadTableInfo();
}

void TFrmEditorTable::LoadTableInfo()
{
    for (db::TMemTableEh* t : {MT_Part, MT_Part1, MT_Subpart, MT_Subpart1}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->SetReadOnly(false);
    }
    auto partitionsEnd = qScopeGuard([this] {
        for (db::TMemTableEh* t : {MT_Part, MT_Subpart}) {
            t->First();
            t->SetReadOnly(true);
        }
        FPartitionGridsLoading = false;
        FPartitionGridsSized = true;
        if (!FPartitionsPage.Made()) return;
        for (grid::TDBGridEh* g : {DBGridPartitions.Get(), DBGridSubpartitions.Get()}) TDBGridEhHelper::EndLoadingEx(g);
        SizePartitionGrids();
    });
    if (!MTTableInfo->Active() || MTTableInfo->IsEmpty()) return;
    MTTableInfo->First();
    const auto v = [this](const char* f) { return Str(MTTableInfo, f); };
    TSPartitions->SetTabVisible(v("PARTITIONED") == QLatin1String("YES"));
    if (v("PARTITIONED") == QLatin1String("YES")) LoadPartitions();
    FPartitioningEditable = bNewObject;
    if (FPartitionsPage.Made()) ShowPartitioningEditable();
    RBOrganizationIndex->setChecked(!v("IOT_TYPE").isEmpty());
    if (CBTablespace->findText(v("TABLESPACE_NAME")) < 0) CBTablespace->addItem(v("TABLESPACE_NAME"));
    SelectItem(CBTablespace, v("TABLESPACE_NAME"));
    EPctFree->setText(v("PCT_FREE"));
    EPctUsed->setText(v("PCT_USED"));
    EInitialTrans->setText(v("INI_TRANS"));
    EMaxTrans->setText(v("MAX_TRANS"));
    EPctIncrease->setText(v("PCT_INCREASE"));
    EMinExtent->setText(v("MIN_EXTENTS"));
    const auto size = [this](const char* field, QLineEdit* e, QComboBox* unit) {
        QString text, name;
        SizeToText(MTTableInfo->FieldByName(QLatin1String(field))->IsNull()
                       ? 0 : qint64(MTTableInfo->FieldByName(QLatin1String(field))->AsFloat()), text, name);
        e->setText(text);
        SelectItem(unit, name);
    };
    size("INITIAL_EXTENT", EInitialExtent, CBInitialExtentSize);
    size("NEXT_EXTENT", ENextExtent, CBNextExtentSize);
    const bool unlimited = v("MAX_EXTENTS") == QLatin1String("2147483645");
    CBMaxExtentUnlimited->setChecked(unlimited);
    EMaxExtent->setText(unlimited ? QString() : v("MAX_EXTENTS"));
    // A partitioned table without a logging default of its own reads NONE: its partitions log.
    CBLogging->setChecked(v("LOGGING") == QLatin1String("YES") || v("LOGGING") == QLatin1String("NONE"));
    // The boxes' own states (their page is disabled while the form only shows).
    CBCompress->setEnabled(!v("COMPRESSION").isEmpty());
    CBCompress->setChecked(!v("COMPRESSION").isEmpty() && v("COMPRESSION").trimmed() != QLatin1String("DISABLED"));
    CBoxCompress->setEnabled(CBCompress->isChecked());
    if (CBCompress->isChecked()) {
        // From release 12 the dictionary calls OLTP compression ADVANCED.
        SelectItem(CBoxCompress, v("COMPRESS_FOR") == QLatin1String("ADVANCED") ? QStringLiteral("OLTP") : v("COMPRESS_FOR"));
        if (CBoxCompress->currentIndex() < 0) CBoxCompress->setCurrentIndex(0);
    }
    SelectItem(CBResultCache, v("RESULT_CACHE"));
    SelectItem(CBBufferPool, v("BUFFER_POOL"));
    SelectItem(CBFlashCache, v("FLASH_CACHE"));
    SelectItem(CBCellFlashCache, v("CELL_FLASH_CACHE"));
    CBCache->setChecked(v("CACHE").trimmed() == QLatin1String("Y"));
    CBMonitoring->setChecked(v("MONITORING") == QLatin1String("YES"));
    CBReadOnly->setVisible(!v("READ_ONLY").isEmpty());
    CBReadOnly->setChecked(v("READ_ONLY") == QLatin1String("YES"));
    CBRowDependencies->setEnabled(!v("DEPENDENCIES").isEmpty());
    CBRowDependencies->setChecked(!v("DEPENDENCIES").isEmpty() && v("DEPENDENCIES") != QLatin1String("DISABLED"));
    CBEnableRowMovement->setChecked(v("ROW_MOVEMENT") != QLatin1String("DISABLED"));
    CBTemporary->setChecked(v("TEMPORARY") == QLatin1String("Y"));
    CBPreserveRowsOnCommit->setChecked(v("DURATION") == QLatin1String("SYS$SESSION"));
    GBStorage->setEnabled(!CBTemporary->isChecked());
    const QString degree = v("DEGREE").trimmed(), instances = v("INSTANCES").trimmed();
    CBParallel->setChecked(!v("DEGREE").isEmpty() && (degree != QLatin1String("1") || instances != QLatin1String("1")));
    EDegree->setText(degree);
    EInstances->setText(instances);
}

void TFrmEditorTable::SizePartitionGrids()
{
    SizeColumns(DBGridPartitions, {QStringLiteral("PARTITION_NAME"), QStringLiteral("HIGH_VALUE")}, 20, 300);
    SizeColumns(DBGridSubpartitions, {QStringLiteral("PARTITION_NAME"), QStringLiteral("SUBPARTITION_NAME"), QStringLiteral("HIGH_VALUE")},
                20, 300);
}

void TFrmEditorTable::ShowPartitioningEditable()
{
    // The partitioning of an existing table is not changed here: its boxes only show it.
    CBPartitionsType->setEnabled(FPartitioningEditable);
    CBSubpartitionsType->setEnabled(FPartitioningEditable);
    for (const auto& [box, edit, button] : {std::tuple{CBPartitionsType.Get(), EPartitionsColumns.Get(), bPartitionsColumns.Get()},
                                            std::tuple{CBSubpartitionsType.Get(), ESubpartitionsColumns.Get(), bSubpartitionsColumns.Get()}}) {
        edit->setReadOnly(!box->isEnabled());
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, edit->isReadOnly() ? QColor(225, 225, 225) : QApplication::palette(edit).color(QPalette::Base));
        edit->setPalette(p);
        button->setEnabled(box->isEnabled());
    }
}

const QList<TFrmEditorTable::TReferencingKey>& TFrmEditorTable::ReferencingKeys()
{
    if (FReferencingKeysRead || !DM) return FReferencingKeys;
    // Other tables' foreign keys to the table's keys, with their columns: what a key dropped with
    // CASCADE takes along. The load's names and link.
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(QStringLiteral(
        "select c.owner, c.table_name, c.constraint_name, c.r_constraint_name, c.delete_rule, c.status, c.deferrable, "
        "c.deferred, k.column_name from sys.all_constraints&DBLink c, sys.all_cons_columns&DBLink k where "
        "c.constraint_type = 'R' and c.r_owner = :o and c.r_constraint_name in (select constraint_name from "
        "sys.all_constraints&DBLink where owner = :o and table_name = :n and constraint_type in ('P', 'U')) and not "
        "(c.owner = :o and c.table_name = :n) and k.owner = c.owner and k.constraint_name = c.constraint_name "
        "order by 1, 2, 3, k.position"));
    UDM::SetQueryParams(&q, FLoadParamNames, FLoadParamValues);
    QList<TReferencingKey> keys;
    try {
        q.Open();
        for (; !q.Eof(); q.Next()) {
            if (keys.isEmpty() || keys.last().Owner != Str(&q, "OWNER") || keys.last().Name != Str(&q, "CONSTRAINT_NAME"))
                keys.append({Str(&q, "OWNER"), Str(&q, "TABLE_NAME"), Str(&q, "CONSTRAINT_NAME"), Str(&q, "R_CONSTRAINT_NAME"),
                             Str(&q, "DELETE_RULE"), Str(&q, "STATUS"), Str(&q, "DEFERRABLE"), Str(&q, "DEFERRED"), {}});
            keys.last().Columns << Str(&q, "COLUMN_NAME");
        }
    } catch (const rtl::Exception& e) {
        // The script is made on a click or a close: the failure is shown there and read again
        // the next time, never thrown into the event loop.
        UFunc::ShowErrorMsg(e.Message());
        return FReferencingKeys;
    }
    FReferencingKeys = std::move(keys);
    FReferencingKeysRead = true;
    return FReferencingKeys;
}

void TFrmEditorTable::OpenWithParams(dac::TOraQuery* Query)
{
    Query->Close();
    UDM::SetQueryParams(Query, FLoadParamNames, FLoadParamValues);
    Query->Open();
    Query->FetchAll();
    // Read where the query is opened (the load's worker): the pages' steps read no server.
    Query->LoadDeferredValues();
}

namespace {

// The table row's value of a field, empty when the row or field is missing.
QString InfoText(db::TDataSet* info, const char* field)
{
    if (!info->Active() || info->IsEmpty()) return QString();
    db::TField* f = info->FindField(QLatin1String(field));
    return f ? f->AsString() : QString();
}

// Copies the source's columns into the table's row: `texts` unchanged, `numbers` as numbers
// (a text that is not a number, like an index's DEFAULT degree, becomes null); `optional` only
// when the source has the column.
void CopyInto(db::TMemTableEh* info, db::TDataSet* source, std::initializer_list<std::pair<const char*, const char*>> texts,
              std::initializer_list<std::pair<const char*, const char*>> numbers,
              std::initializer_list<std::pair<const char*, const char*>> optional = {})
{
    info->Edit();
    for (const auto& [to, from] : texts) info->FieldByName(QLatin1String(to))->SetValue(source->FieldByName(QLatin1String(from))->Value());
    for (const auto& [to, from] : numbers)
        info->FieldByName(QLatin1String(to))->SetValue(UFunc::VarToVarFloatSelf(source->FieldByName(QLatin1String(from))->Value()));
    for (const auto& [to, from] : optional)
        if (db::TField* f = source->FindField(QLatin1String(from))) info->FieldByName(QLatin1String(to))->SetAsString(f->AsString());
    info->Post();
}

} // namespace

void TFrmEditorTable::CheckTableForExternal()
{
    // The locations' grid table is emptied by LoadExternalTableSettings (a grid shows it).
    const auto v = [this](const char* f) { return InfoText(MTTableInfo, f); };
    if (v("TEMPORARY") == QLatin1String("Y") || v("IOT_TYPE") == QLatin1String("IOT") || v("PARTITIONED") == QLatin1String("YES")) return;
    bExternalTable = MTTableInfo->Active() && !MTTableInfo->IsEmpty() && v("IOT_TYPE").isEmpty() && v("PARTITIONED") == QLatin1String("NO")
                     && v("TABLESPACE_NAME").isEmpty() && v("LOGGING") == QLatin1String("YES") && v("PCT_FREE") == QLatin1String("0")
                     && v("PCT_USED") == QLatin1String("0") && v("INI_TRANS") == QLatin1String("0") && v("MAX_TRANS") == QLatin1String("0");
    if (!bExternalTable) return;
    OpenWithParams(QExternal);
    if (QExternal->IsEmpty()) {
        bExternalTable = false;
        return;
    }
    TMemTableEhHelper::LoadFromDS(MTExternal, QExternal);
    OpenWithParams(QExternalLoc);
}

void TFrmEditorTable::CheckTableForIOT()
{
    if (InfoText(MTTableInfo, "IOT_TYPE").isEmpty() || InfoText(MTTableInfo, "PARTITIONED") == QLatin1String("YES")) return;
    OpenWithParams(QIndTableInfo);
    if (QIndTableInfo->IsEmpty()) return;
    CopyInto(MTTableInfo, QIndTableInfo,
             {{"BUFFER_POOL", "BUFFER_POOL"}, {"GLOBAL_STATS", "GLOBAL_STATS"}, {"LAST_ANALYZED", "LAST_ANALYZED"}, {"LOGGING", "LOGGING"},
              {"PARTITIONED", "PARTITIONED"}, {"SECONDARY", "SECONDARY"}, {"TABLESPACE_NAME", "TABLESPACE_NAME"},
              {"TEMPORARY", "TEMPORARY"}, {"USER_STATS", "USER_STATS"}},
             {{"DEGREE", "DEGREE"}, {"DURATION", "DURATION"}, {"FREELISTS", "FREELISTS"}, {"FREELIST_GROUPS", "FREELIST_GROUPS"},
              {"INITIAL_EXTENT", "INITIAL_EXTENT"}, {"INI_TRANS", "INI_TRANS"}, {"INSTANCES", "INSTANCES"},
              {"MAX_EXTENTS", "MAX_EXTENTS"}, {"MAX_TRANS", "MAX_TRANS"}, {"MIN_EXTENTS", "MIN_EXTENTS"},
              {"NEXT_EXTENT", "NEXT_EXTENT"}, {"NUM_ROWS", "NUM_ROWS"}, {"PCT_FREE", "PCT_FREE"}, {"PCT_INCREASE", "PCT_INCREASE"},
              {"SAMPLE_SIZE", "SAMPLE_SIZE"}});
}

void TFrmEditorTable::CheckTableForPartitions()
{
    if (!InfoText(MTTableInfo, "IOT_TYPE").isEmpty() || InfoText(MTTableInfo, "PARTITIONED") != QLatin1String("YES")) return;
    OpenWithParams(QPartTableInfo);
    if (QPartTableInfo->IsEmpty()) return;
    CopyInto(MTTableInfo, QPartTableInfo,
             {{"BUFFER_POOL", "DEF_BUFFER_POOL"}, {"LOGGING", "DEF_LOGGING"}, {"TABLESPACE_NAME", "DEF_TABLESPACE_NAME"}},
             {{"FREELISTS", "DEF_FREELISTS"}, {"FREELIST_GROUPS", "DEF_FREELIST_GROUPS"}, {"INITIAL_EXTENT", "DEF_INITIAL_EXTENT"},
              {"INI_TRANS", "DEF_INI_TRANS"}, {"MAX_EXTENTS", "DEF_MAX_EXTENTS"}, {"MAX_TRANS", "DEF_MAX_TRANS"},
              {"MIN_EXTENTS", "DEF_MIN_EXTENTS"}, {"NEXT_EXTENT", "DEF_NEXT_EXTENT"}, {"PCT_FREE", "DEF_PCT_FREE"},
              {"PCT_USED", "DEF_PCT_USED"}},
             {{"FLASH_CACHE", "DEF_FLASH_CACHE"}, {"CELL_FLASH_CACHE", "DEF_CELL_FLASH_CACHE"}, {"PARTITION_INTERVAL", "INTERVAL"}});
}

void TFrmEditorTable::CheckTableForPartitionsIOT()
{
    if (InfoText(MTTableInfo, "IOT_TYPE").isEmpty() || InfoText(MTTableInfo, "PARTITIONED") != QLatin1String("YES")) return;
    OpenWithParams(QPartIndTableInfo);
    if (QPartIndTableInfo->IsEmpty()) return;
    QPartIndTableInfo->First();
    CopyInto(MTTableInfo, QPartIndTableInfo,
             {{"BUFFER_POOL", "DEF_BUFFER_POOL"}, {"LOGGING", "DEF_LOGGING"}, {"TABLESPACE_NAME", "DEF_TABLESPACE_NAME"}},
             {{"FREELISTS", "DEF_FREELISTS"}, {"FREELIST_GROUPS", "DEF_FREELIST_GROUPS"}, {"INITIAL_EXTENT", "DEF_INITIAL_EXTENT"},
              {"INI_TRANS", "DEF_INI_TRANS"}, {"MAX_EXTENTS", "DEF_MAX_EXTENTS"}, {"MAX_TRANS", "DEF_MAX_TRANS"},
              {"MIN_EXTENTS", "DEF_MIN_EXTENTS"}, {"NEXT_EXTENT", "DEF_NEXT_EXTENT"}, {"PCT_FREE", "DEF_PCT_FREE"},
              {"PCT_INCREASE", "DEF_PCT_INCREASE"}},
             {{"FLASH_CACHE", "DEF_FLASH_CACHE"}, {"CELL_FLASH_CACHE", "DEF_CELL_FLASH_CACHE"}, {"PARTITION_INTERVAL", "INTERVAL"}});
}

void TFrmEditorTable::OpenPartitions()
{
    if (InfoText(MTTableInfo, "PARTITIONED") != QLatin1String("YES")) return;
    OpenWithParams(QPartColumns);
    OpenWithParams(QPart);
    QPart->First();
    if (!QPart->IsEmpty() && QPart->FieldByName(QStringLiteral("SUBPARTITION_COUNT"))->AsFloat() > 0) OpenWithParams(QSubpart);
}

QString TFrmEditorTable::GetPartColumns(int Kind) const
{
    QStringList columns;
    if (!QPartColumns->Active()) return QString();
    for (QPartColumns->First(); !QPartColumns->Eof(); QPartColumns->Next())
        if (QPartColumns->FieldByName(QStringLiteral("T"))->AsInteger() == Kind)
            columns << UFunc::GetEngName(Str(QPartColumns, "COLUMN_NAME"));
    return columns.join(QStringLiteral(", "));
}

void TFrmEditorTable::LoadSpr()
{
    if (!DM_SPR || !DM || !DM->OraSessionMain->Connected()) return;
    if (!DM_SPR->QTablespaces->Active()) DM_SPR->QTablespaces->Open();
}

void TFrmEditorTable::InitSpr()
{
    if (!HasOwner() || !DM_SPR || !DM || !DM->OraSessionMain->Connected()) return;
    const QStringList names = UTableParts::TablespaceNames();
    UTableParts::SetTablespaceItems(CBTablespace, names);
    FSubpartitionTablespaces = names;
    FSubpartitionTablespacesSet = true;
    if (!FPartitionsPage.Made()) return;
    if (grid::TColumnEh* c = DBGridSubpartitions->FindFieldColumn(QStringLiteral("TABLESPACE_NAME"))) c->SetPickList(names);
}

void TFrmEditorTable::HideColumnsForNewTable()
{
    FPartitionRowsHidden = true;
    if (!FPartitionsPage.Made()) return;
    for (grid::TDBGridEh* g : {DBGridPartitions.Get(), DBGridSubpartitions.Get()})
        if (grid::TColumnEh* c = g->FindFieldColumn(QStringLiteral("NUM_ROWS"))) c->SetVisible(false);
}

void TFrmEditorTable::LoadExternalTableSettings()
{
    for (db::TMemTableEh* t : {MT_ExternalLoc, MT_ExternalLoc1}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->SetReadOnly(false);
    }
    auto readOnly = qScopeGuard([this] {
        MT_ExternalLoc->First();
        MT_ExternalLoc->SetReadOnly(true);
    });
    if (!bExternalTable) return;
    for (vcl::TTabSheet* t : {TSKeys, TSChecks, TSIndexes, TSPartitions}) t->SetTabVisible(false);
    TSExternal->SetTabVisible(true);
    RBOrganizationExternal->setChecked(true);
    RBOrganizationExternal->parentWidget()->setEnabled(false);
    if (MTExternal->Active() && !MTExternal->IsEmpty()) {
        MTExternal->First();
        CBExternalType->setCurrentText(Str(MTExternal, "TYPE_NAME"));
        CBExternalDefaultDirectory->setCurrentText(Str(MTExternal, "DEFAULT_DIRECTORY_NAME"));
        MemoExternalAccessParameters->setPlainText(Str(MTExternal, "ACCESS_PARAMETERS").trimmed());
        SelectItem(CBExternalProjectColumn, Str(MTExternal, "PROPERTY"));
        const QString limit = Str(MTExternal, "REJECT_LIMIT");
        const bool unlimited = limit == QLatin1String("UNLIMITED");
        CBExternalRejectLimitUnlimited->setChecked(unlimited);
        EExternalRejectLimit->setText(unlimited ? QString() : limit);
    }
    if (QExternalLoc->Active()) {
        MT_ExternalLoc->DisableControls();
        for (QExternalLoc->First(); !QExternalLoc->Eof(); QExternalLoc->Next()) {
            MT_ExternalLoc->Append();
            SetStr(MT_ExternalLoc, "Directory_Name", Str(QExternalLoc, "DIRECTORY_NAME"));
            SetStr(MT_ExternalLoc, "Location", Str(QExternalLoc, "LOCATION"));
            MT_ExternalLoc->Post();
        }
        MT_ExternalLoc->EnableControls();
    }
    TMemTableEhHelper::LoadFromDS(MT_ExternalLoc1, MT_ExternalLoc);
    // A grid sizes its columns when it shows: the page made later sizes its grid then.
    FExternalLocSized = true;
    if (FExternalPage.Made()) SizeAllColumns(DBGridExternalLoc, 450);
}

void TFrmEditorTable::LoadPartitions()
{
    EPartitionsColumns->setText(GetPartColumns(1));
    if (QPart->Active()) {
        MT_Part->DisableControls();
        TMemTableEhHelper::LoadFromDS(MT_Part, QPart);
        for (MT_Part->First(); !MT_Part->Eof(); MT_Part->Next()) {
            MT_Part->Edit();
            const QString name = UFunc::GetEngName(Str(MT_Part, "PARTITION_NAME"));
            SetStr(MT_Part, "PARTITION_NAME", name);
            SetStr(MT_Part, "OLD_PARTITION_NAME", name);
            SetStr(MT_Part, "NUM_ROWS", UFunc::AddSpaceToStrNumbers(Str(MT_Part, "NUM_ROWS")));
            SetStr(MT_Part, "Storage", StorageText(MT_Part, true));
            MT_Part->Post();
        }
        MT_Part->EnableControls();
        TMemTableEhHelper::LoadFromDS(MT_Part1, MT_Part);
    }
    // The partitioning type: of the table, else of its partitioned index (an IOT).
    db::TDataSet* source = QPartTableInfo->Active() && !QPartTableInfo->IsEmpty()       ? static_cast<db::TDataSet*>(QPartTableInfo)
                           : QPartIndTableInfo->Active() && !QPartIndTableInfo->IsEmpty() ? QPartIndTableInfo
                                                                                         : nullptr;
    const QString type = source ? Str(source, "PARTITIONING_TYPE") : QString();
    db::TField* interval = source ? source->FindField(QStringLiteral("INTERVAL")) : nullptr;
    if (type != QLatin1String("RANGE") || !interval || interval->AsString().isEmpty()) {
        SelectItem(CBPartitionsType, type);
    } else {
        CBPartitionsType->setCurrentIndex(3);
        CBPartitionInterval->setCurrentText(interval->AsString());
    }
    CBPartitionsTypeChange();
    MT_Part->First();
    if (!MT_Part->IsEmpty() && MT_Part->FieldByName(QStringLiteral("SUBPARTITION_COUNT"))->AsFloat() > 0) {
        ESubpartitionsColumns->setText(GetPartColumns(2));
        if (QSubpart->Active()) {
            MT_Subpart->DisableControls();
            TMemTableEhHelper::LoadFromDS(MT_Subpart, QSubpart);
            for (MT_Subpart->First(); !MT_Subpart->Eof(); MT_Subpart->Next()) {
                MT_Subpart->Edit();
                const QString name = UFunc::GetEngName(Str(MT_Subpart, "SUBPARTITION_NAME"));
                SetStr(MT_Subpart, "PARTITION_NAME", UFunc::GetEngName(Str(MT_Subpart, "PARTITION_NAME")));
                SetStr(MT_Subpart, "SUBPARTITION_NAME", name);
                SetStr(MT_Subpart, "OLD_SUBPARTITION_NAME", name);
                SetStr(MT_Subpart, "NUM_ROWS", UFunc::AddSpaceToStrNumbers(Str(MT_Subpart, "NUM_ROWS")));
                MT_Subpart->Post();
            }
            MT_Subpart->EnableControls();
            TMemTableEhHelper::LoadFromDS(MT_Subpart1, MT_Subpart);
        }
        SelectItem(CBSubpartitionsType, source ? Str(source, "SUBPARTITIONING_TYPE") : QString());
        CBSubpartitionsTypeChange();
    }
    for (dac::TOraQuery* q : {QPart, QSubpart, QPartColumns}) q->Close();
}

void TFrmEditorTable::LoadPrivileges()
{
    for (db::TMemTableEh* t : {MT_Privileges, MT_Privileges1}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->SetReadOnly(false);
    }
    auto readOnly = qScopeGuard([this] {
        MT_Privileges->First();
        MT_Privileges->SetReadOnly(true);
    });
    dac::TOraQuery* source = QPrivileges_dba->Active() ? QPrivileges_dba : QPrivileges_all->Active() ? QPrivileges_all : nullptr;
    if (bNewObject || !source) return;
    MT_Privileges->DisableControls();
    auto enable = qScopeGuard([this] { MT_Privileges->EnableControls(); });
    if (FReadyPrivileges) TMemTableEhHelper::LoadFromDS(MT_Privileges, FReadyPrivileges.get());
    else UTableParts::FillPrivileges(source, MT_Privileges);
    TMemTableEhHelper::LoadFromDS(MT_Privileges1, MT_Privileges);
    SizeListGrid(lgPrivileges, [](grid::TDBGridEh* g) { SizeColumns(g, {QStringLiteral("GRANTEE")}, 20, 300); });
}

void TFrmEditorTable::LoadTriggers()
{
    for (db::TMemTableEh* t : {MT_Triggers, MT_Triggers1}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->SetReadOnly(false);
    }
    auto readOnly = qScopeGuard([this] {
        MT_Triggers->First();
        MT_Triggers->SetReadOnly(true);
    });
    if (bNewObject || !QTriggers->Active() || QTriggers->IsEmpty()) return;
    MT_Triggers->DisableControls();
    auto enable = qScopeGuard([this] { MT_Triggers->EnableControls(); });
    UTableParts::FillTriggers(QTriggers, MT_Triggers);
    TMemTableEhHelper::LoadFromDS(MT_Triggers1, MT_Triggers);
    SizeListGrid(lgTriggers, [](grid::TDBGridEh* g) { SizeAllColumns(g, 450); });
}

void TFrmEditorTable::LocateOpenObject(const QString& Hint)
{
    if (Hint.isEmpty()) return;
    const int cut = Hint.indexOf(QLatin1Char('_'));
    const QString kind = Hint.left(cut), name = cut < 0 ? QString() : Hint.mid(cut + 1);
    WaitForLoadData();
    const auto mark = [](grid::TDBGridEh* g, db::TMemTableEh* t, const char* field, const QString& n) {
        if (!t->Locate(QLatin1String(field), n)) return false;
        g->SelectedRows().Clear();
        g->SelectedRows().SetCurrentRowSelected(true);
        return true;
    };
    if (kind == QLatin1String("COLUMN")) {
        PCEditTable->SetActivePage(TSColumns);
        mark(DBGridColumns, MT_Columns, "COLUMN_NAME", name);
    } else if (kind == QLatin1String("CONSTRAINT")) {
        if (mark(DBGridKeys, MT_Keys, "CONSTRAINT_NAME", name)) PCEditTable->SetActivePage(TSKeys);
        else if (mark(DBGridChecks, MT_Checks, "CONSTRAINT_NAME", name)) PCEditTable->SetActivePage(TSChecks);
    } else if (kind == QLatin1String("INDEX")) {
        PCEditTable->SetActivePage(TSIndexes);
        mark(DBGridIndexes, MT_Indexes, "INDEX_NAME", name);
    }
}

void TFrmEditorTable::mtableEditorAnalyzeIndexClick()
{
    if (!MT_Indexes->Active() || MT_Indexes->IsEmpty()) return;
    vcl::SetScreenCursor(vcl::crSQLWait);
    auto cursor = qScopeGuard([] { vcl::SetScreenCursor(vcl::crDefault); });
    const auto statement = [this] {
        return QStringLiteral("analyze index ") + UFunc::GetEngOwnNameIgnoreCase(Str(MT_Indexes, "OWNER"), Str(MT_Indexes, "INDEX_NAME"))
               + QStringLiteral(" compute statistics;\n");
    };
    QString script;
    const grid::TBMListEh& selected = DBGridIndexes->SelectedRows();
    for (int i = 0; i < selected.Count(); ++i)
        if (MT_Indexes->BookmarkValid(selected[i])) {
            MT_Indexes->GotoBookmark(selected[i]);
            script += statement();
        }
    const bool several = !script.isEmpty();
    if (!several) script = statement();
    // On the window's session from a worker: this thread never waits on the session itself. The
    // first failure stops the run.
    const QString error = RunOnSession(script);
    if (!error.isEmpty()) UFunc::ShowError(error);
    UFunc::ShowInfoMsg(several ? QStringLiteral("Indexes analyzed") : QStringLiteral("Index analyzed"), QString());
}
