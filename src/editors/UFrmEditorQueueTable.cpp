/*
 * Shows an Oracle queue table on tabbed pages: storage, queue settings, columns, indexes,
 * privileges and triggers. LoadData reads the columns at once, then runs the other queries in a
 * stepped background load; the task opens and fetches them, and short invoked steps copy the rows
 * into in-memory tables and controls. The Load methods use a query's Active state to tell whether
 * there is something to show, so queries are closed before each load. Apart from the columns and
 * triggers, the order of the steps matters most for the tablespace list, which must be filled
 * before the table's tablespace is selected.
 */
#include "editors/UFrmEditorQueueTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_UIHelpers.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "editors/UTableParts.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"

namespace {

using UTableParts::SelectItem;

// Reads a field of the current record, so the caller must have placed the dataset on a row first.
QString Str(db::TDataSet* t, const char* field)
{
    return t->FieldByName(QLatin1String(field))->AsString();
}

// A read-only grid on the page with the columns (field, caption, width).
grid::TDBGridEh* MakeGrid(QWidget* page, const char* name, db::TMemTableEh* table,
                          std::initializer_list<std::tuple<const char*, const char*, int>> columns)
{
    // The data source and the grid are children of the page and go away with it. The table stays
    // with the window that made it.
    auto* ds = new db::TDataSource(page);
    ds->SetDataSet(table);
    auto* g = new grid::TDBGridEh(page);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(ds);
    g->SetReadOnly(true);
    for (const auto& [field, caption, width] : columns) {
        grid::TColumnEh* c = g->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QString::fromUtf8(caption));
        c->SetWidth(width);
    }
    return g;
}

// The callers use the result straight away, so the field has to be one of those given to MakeGrid
// for the same grid.
grid::TColumnEh* Column(grid::TDBGridEh* g, const char* field)
{
    return g->FindFieldColumn(QLatin1String(field));
}

// A menu item that is there to be seen; it does nothing yet.
void Item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
}

void ExportItems(QMenu* menu, const char* prefix)
{
    QMenu* e = menu->addMenu(QStringLiteral("Export"));
    // The prefix tells the submenus apart, as in PrivilegesExport and TriggersExport. The items
    // inside carry the same names in both, so a search by name has to start from the submenu.
    e->setObjectName(QLatin1String(prefix) + QStringLiteral("Export"));
    Item(e, "TXT", QStringLiteral("TXT file"));
    Item(e, "CSV", QStringLiteral("CSV file"));
    Item(e, "HTML", QStringLiteral("HTML file"));
}

} // namespace

// Builds the whole window before FormCreate runs: the header, the pages, the in-memory tables with
// their grids, and the queries. The grids need their tables and pages to exist, which fixes the
// order of the sections.
TFrmEditorQueueTable::TFrmEditorQueueTable(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Editor Queue Table") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorQueueTable"));
    resize(760, 520);
    PanelQueueTable = new QWidget(this);
    PanelQueueTable->setObjectName(QStringLiteral("PanelQueueTable"));
    auto* main = new QVBoxLayout(PanelQueueTable);
    PanelHeader = new QWidget(PanelQueueTable);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    auto* header = new QFormLayout(PanelHeader);
    CBOwner = new QComboBox(PanelHeader);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    CBOwner->setEditable(true);
    ETableName = new QLineEdit(PanelHeader);
    ETableName->setObjectName(QStringLiteral("ETableName"));
    ETableComment = new QLineEdit(PanelHeader);
    ETableComment->setObjectName(QStringLiteral("ETableComment"));
    // Puts an edit and a small button in one row. The button comes back through the reference, so
    // the member is set while the layout is passed to the form.
    const auto withButton = [this](QLineEdit* edit, const char* name, QPushButton*& button) {
        auto* row = new QHBoxLayout;
        button = new QPushButton(QStringLiteral("..."), PanelHeader);
        button->setObjectName(QLatin1String(name));
        button->setFixedWidth(28);
        row->addWidget(edit, 1);
        row->addWidget(button);
        return row;
    };
    header->addRow(QStringLiteral("Owner:"), CBOwner);
    header->addRow(QStringLiteral("Table name:"), withButton(ETableName, "bTableName", bTableName));
    header->addRow(QStringLiteral("Comment"), withButton(ETableComment, "bTableComment", bTableComment));
    main->addWidget(PanelHeader);

    PCEditTable = new vcl::TPageControl(PanelQueueTable);
    PCEditTable->setObjectName(QStringLiteral("PCEditTable"));
    // The tabs appear in the order of the calls below, since each call adds its sheet to the page
    // control.
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCEditTable);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCEditTable);
        return p;
    };
    TSAttributes = page("TSAttributes", QStringLiteral("Attributes"));
    TSQueue = page("TSQueue", QStringLiteral("Queue"));
    TSColumns = page("TSColumns", QStringLiteral("Columns"));
    TSIndexes = page("TSIndexes", QStringLiteral("Indexes"));
    TSPrivileges = page("TSPrivileges", QStringLiteral("Privileges"));
    TSTriggers = page("TSTriggers", QStringLiteral("Triggers"));
    main->addWidget(PCEditTable, 1);

    // ---- Attributes: the storage group.
    auto* attributes = new QVBoxLayout(TSAttributes);
    GBStorage = new QGroupBox(QStringLiteral("Storage"), TSAttributes);
    GBStorage->setObjectName(QStringLiteral("GBStorage"));
    attributes->addWidget(GBStorage);
    attributes->addStretch(1);
    auto* storage = new QGridLayout(GBStorage);
    const auto edit = [this](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // LoadTableInfo picks a unit by the name that SizeToText returns, so these captions have to
    // agree with those names.
    const QStringList sizes{QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"), QStringLiteral("TB")};
    const auto unitBox = [&](const char* name) {
        auto* c = new QComboBox(GBStorage);
        c->setObjectName(QLatin1String(name));
        c->addItems(sizes);
        return c;
    };
    CBTablespace = new QComboBox(GBStorage);
    CBTablespace->setObjectName(QStringLiteral("CBTablespace"));
    CBTablespace->setEditable(true);
    btnSelectTablespace = new QPushButton(QStringLiteral("..."), GBStorage);
    btnSelectTablespace->setObjectName(QStringLiteral("btnSelectTablespace"));
    btnSelectTablespace->setFixedWidth(28);
    EPctFree = edit(GBStorage, "EPctFree");
    EPctUsed = edit(GBStorage, "EPctUsed");
    EInitialTrans = edit(GBStorage, "EInitialTrans");
    EMaxTrans = edit(GBStorage, "EMaxTrans");
    EInitialExtent = edit(GBStorage, "EInitialExtent");
    CBInitialExtentSize = unitBox("CBInitialExtentSize");
    ENextExtent = edit(GBStorage, "ENextExtent");
    CBNextExtentSize = unitBox("CBNextExtentSize");
    EPctIncrease = edit(GBStorage, "EPctIncrease");
    EMinExtent = edit(GBStorage, "EMinExtent");
    EMaxExtent = edit(GBStorage, "EMaxExtent");
    CBMaxExtentUnlimited = new QCheckBox(QStringLiteral("Unlimited"), GBStorage);
    CBMaxExtentUnlimited->setObjectName(QStringLiteral("CBMaxExtentUnlimited"));
    using UEditorControls::AddRow;
    // The grid has two blocks side by side: columns 0 to 2 for tablespace, space and transactions,
    // columns 3 to 5 for extents. The third column of a block holds the button, unit or tick box
    // that belongs to the field.
    AddRow(storage, 0, 0, QStringLiteral("Tablespace"), CBTablespace);
    storage->addWidget(btnSelectTablespace, 0, 2);
    AddRow(storage, 1, 0, QStringLiteral("%Free"), EPctFree);
    AddRow(storage, 2, 0, QStringLiteral("%Used"), EPctUsed);
    AddRow(storage, 3, 0, QStringLiteral("Initial Trans"), EInitialTrans);
    AddRow(storage, 4, 0, QStringLiteral("Max Trans"), EMaxTrans);
    AddRow(storage, 0, 3, QStringLiteral("Initial Extent"), EInitialExtent);
    storage->addWidget(CBInitialExtentSize, 0, 5);
    AddRow(storage, 1, 3, QStringLiteral("Next Extent"), ENextExtent);
    storage->addWidget(CBNextExtentSize, 1, 5);
    AddRow(storage, 2, 3, QStringLiteral("%Increase"), EPctIncrease);
    AddRow(storage, 3, 3, QStringLiteral("Min Extent"), EMinExtent);
    AddRow(storage, 4, 3, QStringLiteral("Max Extent"), EMaxExtent);
    storage->addWidget(CBMaxExtentUnlimited, 4, 5);

    // ---- Queue
    auto* queue = new QGridLayout(TSQueue);
    CBPayloadType = new QComboBox(TSQueue);
    CBPayloadType->setObjectName(QStringLiteral("CBPayloadType"));
    // The box gets no items here, and setEditText, which LoadQueueTableInfo uses for it, works
    // only on an editable box. The same goes for the message grouping below.
    CBPayloadType->setEditable(true);
    ESortOrder = edit(TSQueue, "ESortOrder");
    CBMessageGrouping = new QComboBox(TSQueue);
    CBMessageGrouping->setObjectName(QStringLiteral("CBMessageGrouping"));
    CBMessageGrouping->setEditable(true);
    ECompatible = edit(TSQueue, "ECompatible");
    EPrimaryInstance = edit(TSQueue, "EPrimaryInstance");
    ESecondaryInstance = edit(TSQueue, "ESecondaryInstance");
    CBMultiConsumers = new QCheckBox(QStringLiteral("Multiple consumers"), TSQueue);
    CBMultiConsumers->setObjectName(QStringLiteral("CBMultiConsumers"));
    AddRow(queue, 0, 0, QStringLiteral("Payload type"), CBPayloadType);
    AddRow(queue, 1, 0, QStringLiteral("Sort order"), ESortOrder);
    AddRow(queue, 2, 0, QStringLiteral("Message grouping"), CBMessageGrouping);
    AddRow(queue, 3, 0, QStringLiteral("Compatible"), ECompatible);
    AddRow(queue, 4, 0, QStringLiteral("Primary instance"), EPrimaryInstance);
    AddRow(queue, 5, 0, QStringLiteral("Secondary instance"), ESecondaryInstance);
    queue->addWidget(CBMultiConsumers, 6, 1);
    queue->setRowStretch(7, 1);

    // ---- the grids
    MT_Columns = UTableParts::MakeColumnsTable(this, "MT_Columns");
    MT_Indexes = UTableParts::MakeIndexesTable(this, "MT_Indexes");
    MT_Privileges = UTableParts::MakePrivilegesTable(this, "MT_Privileges");
    // Receives a copy of the rows of MT_Privileges at the end of LoadPrivileges; the grid shows
    // the first table. MT_Triggers1 plays the same part for the triggers.
    MT_Privileges1 = UTableParts::MakePrivilegesTable(this, "MT_Privileges1");
    MT_Triggers = UTableParts::MakeTriggersTable(this, "MT_Triggers");
    MT_Triggers1 = UTableParts::MakeTriggersTable(this, "MT_Triggers1");
    MTTableInfo = UTableParts::MakeTableInfoTable(this, "MTTableInfo");
    // Opens each table empty, so the grids have a structure to show before the first load has
    // delivered rows.
    for (db::TMemTableEh* t : {MT_Columns, MT_Indexes, MT_Privileges, MT_Privileges1, MT_Triggers, MT_Triggers1, MTTableInfo})
        TMemTableEhHelper::CloseAndCreateDataSet(t);

    DBGridColumns = MakeGrid(TSColumns, "DBGridColumns", MT_Columns,
                             {{"COLUMN_NAME", "Name", 150}, {"Type", "Type", 120}, {"NULLABLE", "Nullable", 60}, {"COMMENTS", "Comments", 200}});
    DBGridColumns->SetFrozenCols(grid::fsLeftEh, 1);
    // The entries with empty parentheses, such as varchar2(), leave room for a length.
    Column(DBGridColumns, "Type")->SetPickList(
        {QStringLiteral("binary_double"), QStringLiteral("binary_float"), QStringLiteral("blob"), QStringLiteral("clob"), QStringLiteral("char()"),
         QStringLiteral("date"), QStringLiteral("integer"), QStringLiteral("interval day to second"), QStringLiteral("interval year to month"),
         QStringLiteral("long"), QStringLiteral("long raw"), QStringLiteral("nclob"), QStringLiteral("number"), QStringLiteral("nvarchar2()"),
         QStringLiteral("raw()"), QStringLiteral("timestamp"), QStringLiteral("timestamp with local time zone"),
         QStringLiteral("timestamp with time zone"), QStringLiteral("varchar2()")});
    // The first key is the ticked state: Y shows a tick and N an empty box.
    Column(DBGridColumns, "NULLABLE")->SetCheckboxKeys(QStringLiteral("Y"), QStringLiteral("N"));
    (new QVBoxLayout(TSColumns))->addWidget(DBGridColumns);

    DBGridIndexes = MakeGrid(TSIndexes, "DBGridIndexes", MT_Indexes,
                             {{"OWNER", "Owner", 100}, {"INDEX_NAME", "Name", 150}, {"Type", "Type", 80}, {"COLUMNS", "Columns", 200},
                              {"COMPRESSION", "Compress", 70}, {"PREFIX_LENGTH", "Prefix length", 80}, {"StorageInfo", "Storage", 200}});
    const QStringList indexKeys{QStringLiteral("NORMAL"), QStringLiteral("UNIQUE"), QStringLiteral("BITMAP"),
                                QStringLiteral("DOMAIN"), QStringLiteral("LOB"),    QStringLiteral("CLUSTER")};
    Column(DBGridIndexes, "Type")->SetPickList(indexKeys);
    // Keys and captions are paired by position, so UNIQUE, the second key, shows as "Unique". A
    // key added to one list needs its caption at the same place in the other.
    Column(DBGridIndexes, "Type")->SetLookupList(indexKeys, {QStringLiteral("Normal"), QStringLiteral("Unique"), QStringLiteral("Bitmap"),
                                                             QStringLiteral("Domain"), QStringLiteral("Lob"), QStringLiteral("Cluster")});
    // The first key ticks the box here too: ENABLED means the index is compressed.
    Column(DBGridIndexes, "COMPRESSION")->SetCheckboxKeys(QStringLiteral("ENABLED"), QStringLiteral("DISABLED"));
    Column(DBGridIndexes, "StorageInfo")->SetReadOnly(true);
    (new QVBoxLayout(TSIndexes))->addWidget(DBGridIndexes);

    DBGridPrivileges = MakeGrid(TSPrivileges, "DBGridPrivileges", MT_Privileges,
                                {{"GRANTEE", "Grantee", 150}, {"Select", "Select", 70}, {"Insert", "Insert", 70},
                                 {"Update", "Update", 70}, {"Delete", "Delete", 70}, {"References", "References", 70},
                                 {"Alter", "Alter", 70}, {"Index", "Index", 70}});
    // The seven privilege columns share one set of values, so a cell can be empty, granted, or
    // granted with the right to pass it on. The names must match fields of MT_Privileges.
    for (const char* f : {"Select", "Insert", "Update", "Delete", "References", "Alter", "Index"})
        Column(DBGridPrivileges, f)->SetLookupList({QString(), QStringLiteral("YES"), QStringLiteral("GRANTABLE")},
                                                   {QString(), QStringLiteral("Yes"), QStringLiteral("Grantable")});
    auto* privileges = new QVBoxLayout(TSPrivileges);
    auto* privilegesBar = new QToolBar(TSPrivileges);
    privilegesBar->setObjectName(QStringLiteral("tbarPrivileges"));
    const auto tool = [&](const char* name, const QString& caption) {
        auto* b = new QToolButton(privilegesBar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        privilegesBar->addWidget(b);
        return b;
    };
    tbAddPrivilege = tool("tbAddPrivilege", QStringLiteral("Add"));
    tbDelPrivilege = tool("tbDelPrivilege", QStringLiteral("Del"));
    privileges->addWidget(privilegesBar);
    privileges->addWidget(DBGridPrivileges, 1);
    PM_Privileges = new QMenu(this);
    PM_Privileges->setObjectName(QStringLiteral("PM_Privileges"));
    Item(PM_Privileges, "NewPrivilege", QStringLiteral("New"));
    Item(PM_Privileges, "DeletePrivilege", QStringLiteral("Delete"));
    Item(PM_Privileges, "PrintPrivileges", QStringLiteral("Print"));
    ExportItems(PM_Privileges, "Privileges");
    DBGridPrivileges->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position relative to the grid while popup expects screen coordinates,
    // hence the conversion.
    connect(DBGridPrivileges, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PM_Privileges->popup(DBGridPrivileges->mapToGlobal(at)); });

    DBGridTriggers = MakeGrid(TSTriggers, "DBGridTriggers", MT_Triggers,
                              {{"OWNER", "Owner", 100}, {"TRIGGER_NAME", "Name", 150}, {"STATUS", "Enabled", 60},
                               {"TRIGGER_TYPE", "Type", 120}, {"TRIGGERING_EVENT", "Event", 150}});
    // A trigger whose status is ENABLED shows a tick, one that is DISABLED an empty box.
    Column(DBGridTriggers, "STATUS")->SetCheckboxKeys(QStringLiteral("ENABLED"), QStringLiteral("DISABLED"));
    (new QVBoxLayout(TSTriggers))->addWidget(DBGridTriggers);
    PM_Triggers = new QMenu(this);
    PM_Triggers->setObjectName(QStringLiteral("PM_Triggers"));
    Item(PM_Triggers, "NewTrigger", QStringLiteral("New Trigger"));
    Item(PM_Triggers, "OpenTrigger", QStringLiteral("Open Trigger"));
    Item(PM_Triggers, "DropTrigger", QStringLiteral("Drop Trigger"));
    Item(PM_Triggers, "PrintTriggers", QStringLiteral("Print"));
    ExportItems(PM_Triggers, "Triggers");
    DBGridTriggers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridTriggers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PM_Triggers->popup(DBGridTriggers->mapToGlobal(at)); });

    // ---- queries: the table editor's, and the queue table's row
    const auto query = [this](const char* name, const QString& sql) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(sql);
        return q;
    };
    QColumns = query("QColumns", UTableParts::ColumnsSQL());
    QIndexes = query("QIndexes", UTableParts::IndexesSQL());
    // Has no text of its own here; it is lent to ReadIndexColumns as a second query beside
    // QIndexes.
    QIndsInfo = query("QIndsInfo", QString());
    QPrivileges_dba = query("QPrivileges_dba", UTableParts::PrivilegesDbaSQL());
    QPrivileges_all = query("QPrivileges_all", UTableParts::PrivilegesAllSQL());
    QTriggers = query("QTriggers", UTableParts::TriggersSQL());
    QTableInfo = query("QTableInfo", UTableParts::TableInfoSQL());
    // LoadData supplies &DBLink under the name "DBLink", together with o and n, so a queue table
    // behind a database link is looked up in the remote dictionary. The row is read by column name
    // later.
    QQueueTable = query("QQueueTable", QStringLiteral("select * from sys.all_queue_tables&DBLink\nwhere owner = :o\nand queue_table = :n"));

    SetUIObjectControl(PanelQueueTable);
    FormCreate();
    // Brings the storage page to the front, whichever page was active after the sheets were added.
    PCEditTable->SetActivePage(TSAttributes);
    bQuery->setVisible(true);
    // A window with an owner skips this. LoadData sets the main session on its queries itself
    // before opening them.
    if (!HasOwner()) UDM::SetMainSessionForAllDS(this);
}

TFrmEditorQueueTable::~TFrmEditorQueueTable() = default;

void TFrmEditorQueueTable::Register()
{
    UObjectEditors::RegisterNoDDLClass(igQueue_Table);
    UObjectEditors::RegisterEditorClass(igQueue_Table, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorQueueTable(owner, caption);
    });
}

// Refills the owner list while keeping the text, which clearing and filling an editable combo box
// would replace.
void TFrmEditorQueueTable::LoadUsers()
{
    if (!DM_SPR) return;
    const QString text = CBOwner->currentText();
    CBOwner->clear();
    CBOwner->addItems(DM_SPR->UsersList);
    CBOwner->setEditText(text);
}

// Loads in two stages. The columns are read here while the window waits, then a background task
// reads the rest and hands each finished part to the window, so the pages fill one after another.
// A new table goes through the same steps with the reads left out, which empties the grids.
void TFrmEditorQueueTable::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    // A copy taken once, so the background task works with one value throughout and does not read
    // the member.
    const bool isNew = bNewObject;
    if (!isNew) TDBGridEhHelper::StartLoadingEx(DBGridColumns, QString());
    for (grid::TDBGridEh* g : {DBGridIndexes, DBGridPrivileges, DBGridTriggers}) TDBGridEhHelper::StartLoadingEx(g, QString());
    LoadUsers();
    // Without an owner the session's user is shown, provided there is a data module to ask.
    CBOwner->setEditText(ObjectOwner.isEmpty() && DM ? DM->User : ObjectOwner);
    ETableName->setText(ObjectName);
    // The column read below holds up the window's thread. Painting now shows the new owner and
    // name during that wait instead of the old ones.
    CBOwner->repaint();
    ETableName->repaint();

    dac::TOraSession* mainSession = DM ? DM->OraSessionMain : nullptr;
    // Names and values are matched by position: o is the owner, n the table name, and DBLink the
    // link. All the queries of this load use the same pair of lists.
    const QStringList names{QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("DBLink")};
    const QVariantList values{ObjectOwnerLD, ObjectNameLD, ObjectDBLink};
    if (!isNew) {
        try {
            QColumns->SetSession(mainSession);
            QColumns->Close();
            UDM::SetQueryParams(QColumns, names, values);
            QColumns->Open();
        } catch (const rtl::Exception& e) {
            // The load ends here: the message is shown and the viewer stays usable.
            for (grid::TDBGridEh* g : {DBGridColumns, DBGridIndexes, DBGridPrivileges, DBGridTriggers}) TDBGridEhHelper::EndLoadingEx(g);
            // Closing the query makes LoadColumns take its empty path, so the grid is cleared and
            // not left with a half-read or earlier result.
            QColumns->Close();
            LoadColumns();
            EndLoadData();
            UFunc::ShowErrorMsg(e.Message());
            // The background stage is not started after a failed column read, which is why the
            // loading marks were removed from all four grids above.
            return;
        }
    } else {
        // A closed query is how LoadColumns learns that a new table has no columns to show.
        QColumns->Close();
    }
    LoadColumns();
    if (!isNew) TDBGridEhHelper::EndLoadingEx(DBGridColumns);

    // These three values are shared by the task and the window's steps. Locals held by reference
    // would be gone when the steps run, because LoadData returns first.
    auto comment = std::make_shared<QString>();
    auto error = std::make_shared<QString>();
    auto indexColumns = std::make_shared<UTableParts::TIndexColumns>();
    // Asked once before the task starts, so the task need not question the window about its owner.
    const bool withOwner = HasOwner();
    const QString link = ObjectDBLink;
    dac::TOraQuery* qAsync = OraQueryAsync;
    StartSteppedLoad(
        [=, this](const TInvoke& invoke) {
            // Every query is closed before anything is read. Since the Load methods test Active, a
            // query that is skipped or never reached shows nothing from an earlier load.
            for (dac::TOraQuery* q : {QQueueTable, QTableInfo, QIndexes, QIndsInfo, QPrivileges_dba, QPrivileges_all, QTriggers}) {
                q->Close();
                q->SetSession(mainSession);
            }
            TMemTableEhHelper::CloseAndCreateDataSet(MTTableInfo);
            try {
                if (!isNew) {
                    *comment = SelectSQLText(DM->TS->GetMinSQL(QStringLiteral("all_tab_comments")), names, values, mainSession, qAsync);
                    // The comment has already been copied into the shared string, so the query can
                    // be released for further use.
                    qAsync->Close();
                }
                // Runs for a new table as well; the comment is empty then, which clears the field.
                invoke([this, comment] {
                    FTableComment = *comment;
                    ETableComment->setText(FTableComment);
                });
                if (!isNew) {
                    for (dac::TOraQuery* q : {QQueueTable, QTableInfo}) {
                        UDM::SetQueryParams(q, names, values);
                        q->Open();
                        // All rows are fetched in the task, so the steps that later walk through
                        // them on the window's thread do not wait for the server.
                        q->FetchAll();
                    }
                    // Keeps the storage row in memory. LoadTableInfo reads it from this table and
                    // not from the query.
                    TMemTableEhHelper::LoadFromDS(MTTableInfo, QTableInfo);
                    UDM::SetQueryParams(QIndexes, names, values);
                    QIndexes->Open();
                    QIndexes->FetchAll();
                    *indexColumns = UTableParts::ReadIndexColumns(QIndexes, QIndsInfo, mainSession, link);
                }
                invoke([this, indexColumns] {
                    // The task has finished with the map, so it is moved, not copied. LoadIndexes
                    // needs it only while shaping its rows, and it is emptied right after.
                    FIndexColumns = std::move(*indexColumns);
                    LoadIndexes();
                    FIndexColumns.clear();
                    TDBGridEhHelper::EndLoadingEx(DBGridIndexes);
                });
                // The shared tablespace list is opened on this thread, never from the task.
                invoke([this] { InitSpr(); });
                // Has to follow InitSpr: LoadTableInfo selects the table's tablespace, and filling
                // the list afterwards could lose that choice.
                invoke([this] {
                    LoadQueueTableInfo();
                    LoadTableInfo();
                });
                if (!isNew) {
                    // The DBA view when this user may read it, else what the ALL view shows.
                    try {
                        UDM::SetQueryParams(QPrivileges_dba, names, values);
                        QPrivileges_dba->Open();
                        QPrivileges_dba->FetchAll();
                    } catch (const rtl::EAbort&) {
                        // An abort is passed on before the general handler can take it for a
                        // missing right to the DBA view and start the second query.
                        throw;
                    } catch (const rtl::Exception&) {
                        // Leaving this query closed is what makes LoadPrivileges turn to
                        // QPrivileges_all.
                        QPrivileges_dba->Close();
                        UDM::SetQueryParams(QPrivileges_all, names, values);
                        QPrivileges_all->Open();
                        QPrivileges_all->FetchAll();
                    }
                }
                invoke([this] {
                    LoadPrivileges();
                    TDBGridEhHelper::EndLoadingEx(DBGridPrivileges);
                });
                // Triggers are read only for a window with an owner, the same condition under
                // which the closing step loads them into the grid.
                if (withOwner && !isNew) {
                    UDM::SetQueryParams(QTriggers, names, values);
                    QTriggers->Open();
                    QTriggers->FetchAll();
                }
            } catch (const rtl::EAbort&) {
                // An abort is not turned into an error text, so the user gets no message from here
                // about a load that was called off.
                throw;
            } catch (const rtl::Exception& e) {
                *error = QStringLiteral("Caught async exception Exception:\r\n") + e.Message();
            } catch (const std::exception& e) {
                *error = QStringLiteral("Caught async exception std::exception:\r\n") + QString::fromLocal8Bit(e.what());
            }
        },
        [this, error] {
            // Takes the loading marks off on every way out, including the error return. After a
            // good run the index and privilege grids have already been ended by their own steps,
            // so EndLoadingEx gets a second call for them.
            auto end = qScopeGuard([this] {
                for (grid::TDBGridEh* g : {DBGridIndexes, DBGridPrivileges, DBGridTriggers}) TDBGridEhHelper::EndLoadingEx(g);
            });
            // The task cannot show a message itself, so it leaves the text here. Pages filled
            // before the failure keep their rows, and the triggers are not loaded.
            if (!error->isEmpty()) {
                UFunc::ShowErrorMsg(*error);
                return;
            }
            if (HasOwner()) LoadTriggers();
        });
}

// Copies the open column query into MT_Columns and shapes the rows for display. A closed query,
// after a failed read or for a new table, gives an empty grid.
void TFrmEditorQueueTable::LoadColumns()
{
    MT_Columns->DisableControls();
    // Runs on either return: back to the first row, locked again, and only then visible to the
    // grid, which so repaints once and not for each row.
    auto enable = qScopeGuard([this] {
        MT_Columns->First();
        MT_Columns->SetReadOnly(true);
        MT_Columns->EnableControls();
    });
    // The table was locked by the previous load and has to be writable for the rows to be
    // replaced.
    MT_Columns->SetReadOnly(false);
    if (!QColumns->Active()) {
        TMemTableEhHelper::CloseAndCreateDataSet(MT_Columns);
        return;
    }
    TMemTableEhHelper::LoadFromDS(MT_Columns, QColumns);
    UTableParts::ShapeColumnRows(MT_Columns);
    // Comes after the shaping, because the widths should fit the texts as finally shown.
    TDBGridEhHelper::OptimizeColsWidth(DBGridColumns, {QStringLiteral("COLUMN_NAME"), QStringLiteral("Type")}, 20, 300);
}

// Rebuilds the index rows from QIndexes and FIndexColumns. It has to run while that map is filled,
// so it belongs inside the step that sets and clears it.
void TFrmEditorQueueTable::LoadIndexes()
{
    TMemTableEhHelper::CloseAndCreateDataSet(MT_Indexes);
    MT_Indexes->SetReadOnly(false);
    auto readOnly = qScopeGuard([this] {
        MT_Indexes->First();
        MT_Indexes->SetReadOnly(true);
    });
    // The table has been emptied by now, so a new table, a skipped query and a table without
    // indexes all give an empty page.
    if (bNewObject || !QIndexes->Active() || QIndexes->IsEmpty()) return;
    MT_Indexes->DisableControls();
    // Guards run in reverse order of declaration: the grid is connected again first, then the
    // outer guard goes to the first row and locks the table.
    auto enable = qScopeGuard([this] { MT_Indexes->EnableControls(); });
    TMemTableEhHelper::LoadFromDS(MT_Indexes, QIndexes);
    // No storage text is worked out in this window: the column stays empty.
    UTableParts::ShapeIndexRows(MT_Indexes, &FIndexColumns, false);
    TDBGridEhHelper::OptimizeColsWidth(DBGridIndexes, {QStringLiteral("OWNER"), QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMNS")},
                                       20, 300);
}

void TFrmEditorQueueTable::InitSpr()
{
    // Without an owner the tablespace list is left unfilled; LoadTableInfo still adds the one
    // entry it needs.
    if (!HasOwner()) return;
    UTableParts::SetTablespaceItems(CBTablespace, UTableParts::TablespaceNames());
}

void TFrmEditorQueueTable::LoadTableInfo()
{
    // Without a storage row the fields keep what they show, since nothing below is reached.
    if (!MTTableInfo->Active() || MTTableInfo->IsEmpty()) return;
    MTTableInfo->First();
    const auto v = [this](const char* f) { return Str(MTTableInfo, f); };
    // The list may be unfilled or lack this tablespace. Adding the name first makes sure that the
    // selection on the next line finds it.
    if (CBTablespace->findText(v("TABLESPACE_NAME")) < 0) CBTablespace->addItem(v("TABLESPACE_NAME"));
    SelectItem(CBTablespace, v("TABLESPACE_NAME"));
    EPctFree->setText(v("PCT_FREE"));
    EPctUsed->setText(v("PCT_USED"));
    EInitialTrans->setText(v("INI_TRANS"));
    EMaxTrans->setText(v("MAX_TRANS"));
    EPctIncrease->setText(v("PCT_INCREASE"));
    EMinExtent->setText(v("MIN_EXTENTS"));
    const auto size = [this](const char* field, QLineEdit* e, QComboBox* unit) {
        db::TField* f = MTTableInfo->FieldByName(QLatin1String(field));
        QString text, name;
        // A null size counts as 0 bytes. The value is read as a double and turned into a 64-bit
        // integer, so sizes beyond 2 GB fit, and whole bytes stay exact up to 2 to the power of
        // 53.
        UTableParts::SizeToText(f->IsNull() ? 0 : qint64(f->AsFloat()), text, name);
        e->setText(text);
        SelectItem(unit, name);
    };
    size("INITIAL_EXTENT", EInitialExtent, CBInitialExtentSize);
    size("NEXT_EXTENT", ENextExtent, CBNextExtentSize);
    // Oracle reports an unlimited number of extents as this figure. It ticks the box and leaves
    // the edit empty, while a value such as 121 clears the box and is shown as it is.
    const bool unlimited = v("MAX_EXTENTS") == QLatin1String("2147483645");
    CBMaxExtentUnlimited->setChecked(unlimited);
    EMaxExtent->setText(unlimited ? QString() : v("MAX_EXTENTS"));
}

// Fills the Queue page from the first row of QQueueTable. With no row, as for a new table, the
// fields stay as they are.
void TFrmEditorQueueTable::LoadQueueTableInfo()
{
    if (!QQueueTable->Active() || QQueueTable->IsEmpty()) return;
    QQueueTable->First();
    const auto v = [this](const char* f) { return Str(QQueueTable, f); };
    CBPayloadType->setEditText(v("OBJECT_TYPE"));
    ESortOrder->setText(v("SORT_ORDER"));
    // Any value other than MULTIPLE clears the box, so a single-consumer table shows no tick.
    CBMultiConsumers->setChecked(v("RECIPIENTS") == QLatin1String("MULTIPLE"));
    CBMessageGrouping->setEditText(v("MESSAGE_GROUPING"));
    ECompatible->setText(v("COMPATIBLE"));
    EPrimaryInstance->setText(v("PRIMARY_INSTANCE"));
    ESecondaryInstance->setText(v("SECONDARY_INSTANCE"));
}

// Fills the privileges grid from whichever of the two queries the task managed to open, then
// copies the finished rows into MT_Privileges1.
void TFrmEditorQueueTable::LoadPrivileges()
{
    // Both tables are emptied and unlocked first. The guard below locks only MT_Privileges again;
    // MT_Privileges1 stays writable.
    for (db::TMemTableEh* t : {MT_Privileges, MT_Privileges1}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->SetReadOnly(false);
    }
    auto readOnly = qScopeGuard([this] {
        MT_Privileges->First();
        MT_Privileges->SetReadOnly(true);
    });
    // The task closes the DBA query when it cannot be read, so an open one holds the result and
    // goes first. If both are closed there is no source and the grid stays empty.
    dac::TOraQuery* source = QPrivileges_dba->Active() ? QPrivileges_dba : QPrivileges_all->Active() ? QPrivileges_all : nullptr;
    if (bNewObject || !source) return;
    MT_Privileges->DisableControls();
    auto enable = qScopeGuard([this] { MT_Privileges->EnableControls(); });
    UTableParts::FillPrivileges(source, MT_Privileges);
    // Taken after the fill, so the second table holds the same rows as the grid.
    TMemTableEhHelper::LoadFromDS(MT_Privileges1, MT_Privileges);
    TDBGridEhHelper::OptimizeColsWidth(DBGridPrivileges, {QStringLiteral("GRANTEE")}, 20, 300);
}

// Called from the closing step on the window's thread, after the task has fetched QTriggers in
// full. It follows the same pattern as LoadPrivileges, with a single source.
void TFrmEditorQueueTable::LoadTriggers()
{
    for (db::TMemTableEh* t : {MT_Triggers, MT_Triggers1}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->SetReadOnly(false);
    }
    auto readOnly = qScopeGuard([this] {
        MT_Triggers->First();
        MT_Triggers->SetReadOnly(true);
    });
    // Both tables are already empty at this point, so these cases leave no triggers from an
    // earlier load.
    if (bNewObject || !QTriggers->Active() || QTriggers->IsEmpty()) return;
    MT_Triggers->DisableControls();
    auto enable = qScopeGuard([this] { MT_Triggers->EnableControls(); });
    UTableParts::FillTriggers(QTriggers, MT_Triggers);
    // As with the privileges, the copy is made once the rows are complete.
    TMemTableEhHelper::LoadFromDS(MT_Triggers1, MT_Triggers);
    TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridTriggers, 450);
}

// The text depends on bNewObject alone, which picks the heading; none of the fields on the pages
// goes into it. Unlike the queue editor, it leaves ObjectOwner and ObjectName as they were.
void TFrmEditorQueueTable::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    SMSQLWin->SetText((bNewObject ? QStringLiteral("-- Create queue table") : QStringLiteral("-- Modify queue table"))
                      + QStringLiteral("\nbegin\nend;\n/"));
}
