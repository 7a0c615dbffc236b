// The table editor's Stats and Data pages, the grids' menus (their buttons, print and export,
// index rebuild, the referenced table of a foreign key) and the name menu's rename and copies.

#include "editors/UColumnPicker.h"
#include "editors/UFrmEditorTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QGroupBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExport.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/grid/PrintDBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Dialogs.h"

namespace {

using UColumnPicker::RunOnWorker;

// The dictionary rows of the Stats page after the sizes, in the order they show.
const char* const kStatsInfoRows[] = {
    "OWNER", "TABLE_NAME", "TABLESPACE_NAME", "CLUSTER_NAME", "IOT_NAME", "STATUS", "PCT_FREE", "PCT_USED", "INI_TRANS", "MAX_TRANS",
    "INITIAL_EXTENT", "NEXT_EXTENT", "MIN_EXTENTS", "MAX_EXTENTS", "PCT_INCREASE", "FREELISTS", "FREELIST_GROUPS", "LOGGING",
    "BACKED_UP", "EMPTY_BLOCKS", "AVG_SPACE", "CHAIN_CNT", "AVG_ROW_LEN", "AVG_SPACE_FREELIST_BLOCKS", "NUM_FREELIST_BLOCKS",
    "DEGREE", "INSTANCES", "CACHE", "TABLE_LOCK", "SAMPLE_SIZE", "LAST_ANALYZED", "PARTITIONED", "IOT_TYPE", "TEMPORARY",
    "SECONDARY", "NESTED", "BUFFER_POOL", "FLASH_CACHE", "CELL_FLASH_CACHE", "ROW_MOVEMENT", "GLOBAL_STATS", "USER_STATS",
    "DURATION", "SKIP_CORRUPT", "MONITORING", "CLUSTER_OWNER", "DEPENDENCIES", "COMPRESSION", "COMPRESS_FOR", "DROPPED",
    "READ_ONLY", "SEGMENT_CREATED", "RESULT_CACHE"};

// Reads a field of the current row as text. A missing column gives the same empty string as an
// empty value, so a caller can't tell the two apart: without an IOT_TYPE column, OpenStatsTab
// takes the table for a heap one.
QString Text(db::TDataSet* t, const char* field)
{
    db::TField* f = t->FindField(QLatin1String(field));
    return f ? f->AsString() : QString();
}

// A text bind of 128 characters; made when only a macro's value names it.
void SetQueryText(dac::TOraQuery* Query, const QString& Name, const QString& Value)
{
    // The bind may be absent from the query's own text. QStats names :n and :o only inside the
    // values of its &sn and &own macros, so a failed lookup is normal here and leads to a new
    // parameter.
    dac::TOraParam* p = Query->FindParam(Name);
    if (!p) p = Query->Params().CreateParam(db::ftString, Name, db::ptInput);
    p->SetDataType(db::ftString);
    p->SetParamType(db::ptInput);
    p->SetSize(128);
    p->SetAsString(Value);
}

} // namespace

// Builds the page's dataset, filter boxes, grid and two queries, but loads nothing; OpenStatsTab
// fills them. MTTableInfo must already have its fields, because the field types of the Stats row
// are copied from it.
void TFrmEditorTable::MakeStatsPage()
{
    MTStats = new db::TMemTableEh(this);
    MTStats->setObjectName(QStringLiteral("MTStats"));
    // These four are text even though they show numbers: the values are written already formatted,
    // and the size pair can also hold an error message. NUM_ROWS and BLOCKS are therefore absent
    // from kStatsInfoRows, which would otherwise create them a second time with the dictionary's
    // type.
    for (const char* f : {"Size", "Number_Extents", "NUM_ROWS", "BLOCKS"}) MTStats->CreateField(QLatin1String(f), db::ftString, 50);
    // A name that MTTableInfo doesn't have gets no field here, though the grid below still adds a
    // row for it.
    for (const char* f : kStatsInfoRows)
        if (db::TField* info = MTTableInfo->FindField(QLatin1String(f))) MTStats->CreateField(info->FieldName(), info->DataType(), info->Size());
    auto* statsLayout = new QVBoxLayout(TSStats);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    PanelStatsFilter = new QWidget(TSStats);
    PanelStatsFilter->setObjectName(QStringLiteral("PanelStatsFilter"));
    auto* filter = new QHBoxLayout(PanelStatsFilter);
    // Each box starts ticked. The tick is set before any signal is connected, so building the page
    // runs no query.
    const auto check = [this, filter](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, PanelStatsFilter);
        c->setObjectName(QLatin1String(name));
        c->setChecked(true);
        filter->addWidget(c);
        return c;
    };
    CBStatsShowTableInfo = check("CBStatsShowTableInfo", QStringLiteral("Show Table Info"));
    CBStatsShowSizeExtents = check("CBStatsShowSizeExtents", QStringLiteral("Show Size/Extents"));
    CBStatsIncludeLobs = check("CBStatsIncludeLobs", QStringLiteral("Include Lobs"));
    filter->addStretch(1);
    auto* source = new db::TDataSource(TSStats);
    source->SetDataSet(MTStats);
    DBVertGridStats = new grid::TDBVertGridEh(TSStats);
    DBVertGridStats->setObjectName(QStringLiteral("DBVertGridStats"));
    DBVertGridStats->SetDataSource(source);
    // The grid only displays the one record that OpenStatsTab composes; nothing typed here could
    // reach the database.
    DBVertGridStats->SetReadOnly(true);
    // The rows laid out once, not at each row and field name.
    DBVertGridStats->Rows().BeginUpdate();
    DBVertGridStats->Rows().Clear();
    DBVertGridStats->SetLabelColWidth(217);
    const auto row = [this](const QString& field, const QString& caption) {
        grid::TFieldRowEh* r = DBVertGridStats->Rows().Add();
        r->SetFieldName(field);
        r->Title().SetCaption(caption);
    };
    row(QStringLiteral("Size"), QStringLiteral("Size"));
    row(QStringLiteral("Number_Extents"), QStringLiteral("Number Extents"));
    // A row with neither field nor caption is a blank line between the sizes, the row and block
    // counts, and the dictionary values.
    row(QString(), QString());
    row(QStringLiteral("NUM_ROWS"), QStringLiteral("NUM_ROWS"));
    row(QStringLiteral("BLOCKS"), QStringLiteral("BLOCKS"));
    row(QString(), QString());
    for (const char* f : kStatsInfoRows) row(QLatin1String(f), QLatin1String(f));
    DBVertGridStats->Rows().EndUpdate();
    statsLayout->addWidget(PanelStatsFilter);
    statsLayout->addWidget(DBVertGridStats, 1);
    // The SQL is stored with its & macros unfilled. OpenStatsTab must set them, the binds and the
    // session before either query can be opened.
    const auto query = [this](const char* name, const QString& sql) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(sql);
        return q;
    };
    // The segment name is a list: an index-organised table's top index is looked up by owner, so
    // same-named tables of two schemas give a segment each, never two rows for one "=".
    QStats = query("QStats", QStringLiteral("select sum(bytes), sum(extents)\nfrom sys.user_segments&DBLink\nwhere segment_name in (&sn)\n"
                                            "and segment_type in (&st)\n&own"));
    // Adds up the LOB segments and their LOB index segments, for the whole table, its partitions
    // and its subpartitions. The inner select exposes only segment_name and index_name, so the
    // unqualified owner that &own brings in can only mean the segment view's column.
    QStatsLobs = query("QStatsLobs", QStringLiteral("select sum(s.bytes), sum(s.extents)\nfrom sys.user_segments&DBLink s,\n"
                                                    "(select segment_name, index_name\nfrom sys.ALL_LOBS&DBLink\nwhere owner = :o\n"
                                                    "and table_name = :n\nunion all\nselect lob_partition_name, lob_indpart_name\n"
                                                    "from sys.ALL_LOB_PARTITIONS&DBLink\nwhere table_owner = :o\nand table_name = :n\n"
                                                    "union all\nselect lob_subpartition_name, lob_indsubpart_name\n"
                                                    "from sys.ALL_LOB_SUBPARTITIONS&DBLink\nwhere table_owner = :o\nand table_name = :n) l\n"
                                                    "where\n(s.segment_name = l.segment_name or\ns.segment_name = l.index_name)\n&own"));
    // The clicked signal follows a click and not setChecked, so code can change a box without
    // starting a reload. Whichever box is clicked, the whole record is rebuilt, so toggling the
    // table info also repeats the size queries while sizes are shown.
    for (QCheckBox* c : {CBStatsShowTableInfo.Get(), CBStatsShowSizeExtents.Get(), CBStatsIncludeLobs.Get()})
        connect(c, &QCheckBox::clicked, this, [this, c] {
            // LOB sizes only add to the size rows, so their box is disabled with them. Its tick is
            // kept and counts again once sizes are switched back on.
            if (c == CBStatsShowSizeExtents) CBStatsIncludeLobs->setEnabled(CBStatsShowSizeExtents->isChecked());
            vcl::RunHandled(this, [this] { OpenStatsTab(); });
        });
    ShowMadePage(TSStats);
}

// Prepares what must exist before any page is visited: the Data page's status bar, the
// organisation buttons' rules and the page-change handler. The bar is the layout's only item for
// now; OpenDataTab later inserts the result view above it.
void TFrmEditorTable::BuildTabs()
{
    // ---- Stats: made when first reached (MakeStatsPage).
    // ---- Data: the result page comes with the first visit; the bar below shows its run.
    StatusBarSQLWindow = new QStatusBar(TSData);
    StatusBarSQLWindow->setObjectName(QStringLiteral("StatusBarSQLWindow"));
    StatusBarSQLWindow->setSizeGripEnabled(false);
    LStatusBarTimer = new QLabel(StatusBarSQLWindow);
    LStatusBarStatus = new QLabel(StatusBarSQLWindow);
    StatusBarSQLWindow->addWidget(LStatusBarTimer);
    StatusBarSQLWindow->addWidget(LStatusBarStatus, 1);
    auto* dataLayout = new QVBoxLayout(TSData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->addWidget(StatusBarSQLWindow);

    // The organisation chosen: an index-organised or external table is never temporary, and an
    // external one has no storage.
    for (QRadioButton* b : {RBOrganizationHeap, RBOrganizationIndex, RBOrganizationExternal})
        connect(b, &QRadioButton::clicked, this, [this, b] {
            if (!b->isChecked()) return;
            const bool heap = b == RBOrganizationHeap;
            // Leaving heap clears both boxes as well as disabling them, so a disabled box can't
            // still carry a tick. Going back to heap enables them again but doesn't restore the
            // earlier ticks.
            for (QCheckBox* c : {CBTemporary, CBPreserveRowsOnCommit}) {
                if (!heap) c->setChecked(false);
                c->setEnabled(heap);
            }
            GBStorage->setEnabled(b != RBOrganizationExternal);
        });

    // Set before the handler is attached, so the first page change already has a page to return
    // to.
    FLastPage = PCEditTable->ActivePage();
    PCEditTable->OnChange = [this](QObject*) { vcl::RunHandled(this, [this] { PCEditTableChange(); }); };
}

// Decides first whether the page may be left, then records it, then loads what it needs. Data and
// Stats are queried again at every visit, not just the first.
void TFrmEditorTable::PCEditTableChange()
{
    ReadyPages();
    // A page is not left while the result page fetches all its rows.
    if (FetchAllRecordsStarted && FLastPage && PCEditTable->ActivePage() != FLastPage) {
        // FLastPage is left as it is, since it still names the page being shown.
        PCEditTable->SetActivePage(FLastPage);
        return;
    }
    // Recorded before the page loads, so it names the visible page even if the loading below
    // fails.
    FLastPage = PCEditTable->ActivePage();
    if (PCEditTable->ActivePage() == TSExternal) FExternalPage.Reach();
    if (PCEditTable->ActivePage() == TSPartitions) FPartitionsPage.Reach();
    if (PCEditTable->ActivePage() == TSData) OpenDataTab();
    else PanelButtons->setVisible(true);
    if (PCEditTable->ActivePage() == TSStats) OpenStatsTab();
}

// Creates the result view on the first visit and reuses it afterwards, but composes the query anew
// each time, so a changed owner or table name is picked up. The open itself runs on a worker, and
// its outcome is reported back here.
void TFrmEditorTable::OpenDataTab()
{
    vcl::SetScreenCursor(vcl::crSQLWait);
    // Restores the cursor on every way out, including the early return below and an exception.
    auto cursor = qScopeGuard([] { vcl::SetScreenCursor(vcl::crDefault); });
    PanelButtons->setVisible(false);
    // The window's session, once its background logon has ended.
    dac::TOraSession* session = EditorSession();
    if (!FrmData) {
        // Without a registered factory no view can be made, and the page keeps only its status
        // bar.
        if (!UResultViews::Routes().NewSelectResult) return;
        FrmData = UResultViews::Routes().NewSelectResult(this, TSData);
        // Index 0 puts the view above the status bar, and stretch 1 gives it the remaining height.
        static_cast<QVBoxLayout*>(TSData->layout())->insertWidget(0, FrmData->Widget(), 1);
        // The rows are edited in a transaction the user ends.
        if (OraSession1) OraSession1->SetAutoCommit(false);
    }
    // Owner and name as a statement writes them, so a mixed-case table is found.
    const QString owner = CBOwner->currentText().trimmed();
    dac::TOraQuery* q = FrmData->Query();
    // The query may still be open from the previous visit, so it is closed before its session and
    // text are replaced.
    q->Close();
    q->SetSession(session);
    // Oracle doesn't accept a bare * beside another column, hence the alias t. Owner HR and table
    // EMP, with no link and no quoting needed, give "select t.*, t.rowid from HR.EMP t". An empty
    // owner drops the prefix with its dot, and a link follows the table name directly.
    q->SetSQL(QStringLiteral("select t.*, t.rowid from ") + (owner.isEmpty() ? QString() : UFunc::GetEngNameIgnoreCase(owner) + u'.')
              + UFunc::GetEngNameIgnoreCase(ETableName->text().trimmed()) + ObjectDBLink + QStringLiteral(" t"));
    // Read here and handed to the worker by value, so the worker doesn't touch the preferences.
    const bool hideRowId = Prefs().Get(Pref::CBHideROWIDColumn);
    TSelectResultView* view = FrmData.get();
    // BeginRun and EndRun enclose the open, and EndRun is reached after a reported failure too,
    // because RunOnWorker returns the error as text. The clock counts milliseconds: 1500 is passed
    // on as 1.5 seconds.
    view->BeginRun();
    QElapsedTimer clock;
    clock.start();
    const QString error = RunOnWorker([view, hideRowId] { view->OpenOnWorker(hideRowId); });
    view->EndRun(error.isEmpty(), clock.elapsed() / 1000.0);
    if (!error.isEmpty()) UFunc::ShowErrorMsg(error);
}

// An unchanged text returns before the base class is called as well, so repeated reports of the
// same state cost nothing.
void TFrmEditorTable::SetStatusBarStatus(const QString& text)
{
    if (LStatusBarStatus->text() == text) return;
    TFrmTemplateObjectEditor::SetStatusBarStatus(text);
    LStatusBarStatus->setText(text);
}

void TFrmEditorTable::SetStatusBarTimer(double seconds)
{
    // The formatted text is compared, not the seconds, so the label is only touched when what it
    // shows would change.
    const QString text = UFunc::SecondsToStr(seconds);
    if (LStatusBarTimer->text() != text) LStatusBarTimer->setText(text);
}

// Rebuilds the single Stats record from scratch: empties the dataset, appends a row, copies the
// dictionary values from MTTableInfo, then queries the sizes. Without a connection or a loaded
// table description the grid stays empty.
void TFrmEditorTable::OpenStatsTab()
{
    TMemTableEhHelper::CloseAndCreateDataSet(MTStats);
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    if (!MTTableInfo->Active() || MTTableInfo->IsEmpty()) return;
    vcl::SetScreenCursor(vcl::crSQLWait);
    // Set up before the row is appended, so every later exit posts it: sizes switched off, a
    // failed query or an exception. Closing both queries here also covers one that a failure left
    // open.
    const auto done = qScopeGuard([this] {
        if (MTStats->State() != db::dsBrowse) MTStats->Post();
        QStats->Close();
        QStatsLobs->Close();
        vcl::SetScreenCursor(vcl::crDefault);
    });
    MTStats->Append();
    // The loop runs over MTTableInfo's fields and skips those the page doesn't show. Non-text
    // values keep their type, NUM_ROWS and BLOCKS are formatted as text, and the remaining strings
    // lose their padding.
    if (CBStatsShowTableInfo->isChecked())
        for (db::TField* info : MTTableInfo->Fields()) {
            db::TField* stat = MTStats->FindField(info->FieldName());
            if (!stat) continue;
            if (stat->DataType() != db::ftString) stat->SetValue(info->Value());
            else if (stat->FieldName() == QLatin1String("NUM_ROWS") || stat->FieldName() == QLatin1String("BLOCKS"))
                stat->SetAsString(UFunc::AddSpaceToStrNumbers(info->AsString()));
            else stat->SetAsString(info->AsString().trimmed());
        }
    // Size and Number_Extents stay unset in this case; the guard still posts the row.
    if (!CBStatsShowSizeExtents->isChecked()) return;
    const QString owner = Text(MTTableInfo, "OWNER"), table = Text(MTTableInfo, "TABLE_NAME");
    // USER_SEGMENTS covers only the connected user's own segments, so a table of another owner is
    // looked up in DBA_SEGMENTS, which needs a grant.
    const bool other = owner != DM->User;
    if (other)
        for (dac::TOraQuery* q : {QStats.Get(), QStatsLobs.Get()})
            q->SetSQL(q->SQL().replace(QStringLiteral("sys.user_segments"), QStringLiteral("sys.dba_segments")));
    // USER_SEGMENTS has no OWNER column, so the condition is added only for another owner's table,
    // where DBA_SEGMENTS could hold the same segment name under several owners.
    const QString own = other ? QStringLiteral("and owner = :o") : QString();
    // An index-organised table keeps its rows in its primary key index and has no table segment
    // under its own name, so both the segment name and the segment types below depend on this.
    const bool iot = !Text(MTTableInfo, "IOT_TYPE").isEmpty();
    const auto macro = [](dac::TOraQuery* q, const char* name, const QString& value) {
        // A macro the query doesn't contain is passed over, which lets one loop serve both
        // queries.
        if (dac::TMacro* m = q->FindMacro(QLatin1String(name))) m->SetAsString(value);
    };
    for (dac::TOraQuery* q : {QStats.Get(), QStatsLobs.Get()}) {
        macro(q, "own", own);
        macro(q, "DBLink", ObjectDBLink);
    }
    // For a heap table the condition becomes "segment_name in (:n)"; for an index-organised one
    // the list is a subselect that finds the top index by owner and table. The link is joined on
    // here because this text is itself a macro's value.
    macro(QStats, "sn",
          iot ? QStringLiteral("select index_name from sys.all_indexes") + ObjectDBLink
                    + QStringLiteral(" where owner = :o and table_name = :n and index_type = 'IOT - TOP'")
              : QStringLiteral(":n"));
    // The types are limited because Oracle lets an index bear the same name as a table; without
    // this filter such an index would be added to the table's size.
    macro(QStats, "st", iot ? QStringLiteral("'INDEX', 'INDEX PARTITION', 'INDEX SUBPARTITION', 'LOBINDEX'")
                            : QStringLiteral("'TABLE', 'TABLE PARTITION', 'TABLE SUBPARTITION'"));
    // Binds follow the macros, because the macro values are what bring :n and :o into QStats.
    for (dac::TOraQuery* q : {QStats.Get(), QStatsLobs.Get()}) {
        q->SetSession(EditorSession());
        SetQueryText(q, QStringLiteral("n"), table);
        SetQueryText(q, QStringLiteral("o"), owner);
    }
    const bool lobs = CBStatsIncludeLobs->isEnabled() && CBStatsIncludeLobs->isChecked();
    // Bytes first, extents second, in 64 bits because a segment easily passes the 32-bit range.
    // The worker fills the pair, and this thread reads it only after RunOnWorker has returned.
    auto sums = std::make_shared<std::pair<qint64, qint64>>(0, 0);
    // On a worker: this thread never waits on the session.
    const QString error = RunOnWorker([this, sums, lobs] {
        // The order matters: the table's own segments come first, and the break then skips the LOB
        // query if it isn't wanted. A sum without group by returns exactly one row, so no check
        // for an empty result is needed. A table of 65536 bytes in 1 extent with LOBs of 131072
        // bytes in 2 gives 196608 and 3.
        for (dac::TOraQuery* q : {QStats.Get(), QStatsLobs.Get()}) {
            if (q == QStatsLobs && !lobs) break;
            q->Open();
            sums->first += q->Fields()[0]->AsLargeInt();
            sums->second += q->Fields()[1]->AsLargeInt();
            q->Close();
        }
    });
    // Totals are shown only if the whole run succeeded. When the LOB query fails, the table's own
    // sum is dropped as well, rather than shown as if it were complete.
    if (error.isEmpty()) {
        MTStats->FieldByName(QStringLiteral("Size"))->SetAsString(UFunc::AddSpaceToStrNumbers(UFunc::BytesToStr(sums->first)));
        MTStats->FieldByName(QStringLiteral("Number_Extents"))->SetAsString(UFunc::AddSpaceToStrNumbers(QString::number(sums->second)));
        return;
    }
    // Only a view the user may not read means a missing grant; any other error says itself.
    const QString shown = error.contains(QLatin1String("ORA-00942")) ? QStringLiteral("You need a grant to select sys.dba_segments") : error;
    for (const char* f : {"Size", "Number_Extents"}) MTStats->FieldByName(QLatin1String(f))->SetAsString(shown);
}

// Kind is the lower-case file extension and also picks the exporter: "csv" gives the filter
// "CSV|*.csv" and the CSV writer. Any value other than txt or csv is written as HTML.
void TFrmEditorTable::ExportGrid(grid::TDBGridEh* Grid, const QString& Kind)
{
    vcl::TSaveDialog* d = DM_Dlg->SaveDialog1;
    d->DefaultExt = Kind;
    d->Filter = Kind.toUpper() + QStringLiteral("|*.") + Kind;
    // The dialog is shared, so the name left by an earlier use is cleared.
    d->FileName.clear();
    if (!d->Execute()) return;
    std::unique_ptr<grid::TDBGridEhExport> exporter;
    if (Kind == QLatin1String("txt")) exporter = std::make_unique<grid::TDBGridEhExportAsText>(Grid);
    else if (Kind == QLatin1String("csv")) exporter = std::make_unique<grid::TDBGridEhExportAsCSV>(Grid);
    else exporter = std::make_unique<grid::TDBGridEhExportAsHTML>(Grid);
    exporter->ExportToFile(d->FileName, true);
}

void TFrmEditorTable::mtableEditorPrintGridClick(grid::TDBGridEh* Grid)
{
    // The print component is shared too, so the grid is assigned right before each print.
    DM_Dlg->PrintDBGridEh1->DBGridEh = Grid;
    DM_Dlg->PrintDBGridEh1->Print();
}

QMenu* TFrmEditorTable::NewGridMenu(const char* Name)
{
    auto* m = new QMenu(this);
    m->setObjectName(QLatin1String(Name));
    return m;
}

// The item forwards to the toolbar button's action, so both run the same handler. A disabled
// action ignores trigger, so an item whose button is disabled does nothing, though the item itself
// isn't greyed here. The button must exist before the menu is built, or there is nothing to
// connect to.
QAction* TFrmEditorTable::AddMenuButton(QMenu* Menu, const char* Name, const QString& Caption, QAction* Button)
{
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(QLatin1String(Name));
    connect(a, &QAction::triggered, Button, &QAction::trigger);
    return a;
}

// For items with no toolbar button. Run is copied into the connection and called long after this
// method has returned, so it must not capture a caller's locals by reference.
QAction* TFrmEditorTable::AddMenuHandler(QMenu* Menu, const char* Name, const QString& Caption, std::function<void()> Run)
{
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(QLatin1String(Name));
    connect(a, &QAction::triggered, this, [this, Run] { vcl::RunHandled(this, Run); });
    return a;
}

void TFrmEditorTable::AddPrintExport(QMenu* Menu)
{
    // Print and Export act on the grid the menu was opened on.
    Menu->addSeparator();
    // FPopupGrid is read when the item is clicked, not when the menu is built, so it has to be set
    // each time a menu opens. PopupGridMenu does that, and PM_KeysPopup does it for the keys.
    AddMenuHandler(Menu, "mtableEditorPrintGrid", QStringLiteral("Print"), [this] { mtableEditorPrintGridClick(FPopupGrid); });
    QMenu* e = Menu->addMenu(QStringLiteral("Export"));
    e->setObjectName(QStringLiteral("mtableEditorExport"));
    AddMenuHandler(e, "mtableEditorExportTXT", QStringLiteral("TXT file"), [this] { ExportGrid(FPopupGrid, QStringLiteral("txt")); });
    AddMenuHandler(e, "mtableEditorExportCSV", QStringLiteral("CSV file"), [this] { ExportGrid(FPopupGrid, QStringLiteral("csv")); });
    AddMenuHandler(e, "mtableEditorExportHTML", QStringLiteral("HTML file"), [this] { ExportGrid(FPopupGrid, QStringLiteral("html")); });
}

void TFrmEditorTable::AddGridMenu(grid::TDBGridEh* Grid, QMenu* Menu)
{
    // Qt emits customContextMenuRequested only under this policy.
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this, Grid, Menu](const QPoint& at) { PopupGridMenu(Grid, Menu, at); });
}

void TFrmEditorTable::BuildGridMenus()
{
    const auto menu = [this](const char* name) { return NewGridMenu(name); };
    const auto click = [](QMenu* m, const char* name, const QString& caption, QAction* button) { return AddMenuButton(m, name, caption, button); };
    const auto printExport = [this](QMenu* m) { AddPrintExport(m); };
    PM_Columns = menu("PM_Columns");
    click(PM_Columns, "mtableEditorNewColumn", QStringLiteral("New Column"), tbEditTableAddColumn);
    click(PM_Columns, "mtableEditorDelColumn", QStringLiteral("Drop Column"), tbEditTableDelColumn);
    printExport(PM_Columns);
    // The Partitions, External and list pages' menus come with their pages (WirePartitionsPage,
    // WireExternalPage, BuildListMenu).
}

// Builds the menu of one list page, and the last line attaches it to that page's grid. Every page
// case must set made: a new page added without a case would reach AddGridMenu with a null menu.
void TFrmEditorTable::BuildListMenu(TListGrid Page)
{
    const auto menu = [this](const char* name) { return NewGridMenu(name); };
    const auto click = [](QMenu* m, const char* name, const QString& caption, QAction* button) { return AddMenuButton(m, name, caption, button); };
    const auto handler = [this](QMenu* m, const char* name, const QString& caption, std::function<void()> run) {
        return AddMenuHandler(m, name, caption, std::move(run));
    };
    const auto printExport = [this](QMenu* m) { AddPrintExport(m); };
    QMenu* made = nullptr;
    switch (Page) {
    case lgKeys:
        made = PM_Keys = menu("PM_Keys");
        click(PM_Keys, "mtableEditorNewKey", QStringLiteral("New Key"), tbEditTableAddKey);
        click(PM_Keys, "mtableEditorDelKey", QStringLiteral("Drop Key"), tbEditTableDelKey);
        PM_Keys->addSeparator();
        // This item and the next are kept in members because PM_KeysPopup shows or hides them.
        mtableEditorKeysOpen1 = handler(PM_Keys, "mtableEditorKeysOpen1", QStringLiteral("Open"), [this] { mtableEditorKeysOpen1Click(); });
        mtableEditorKeysQuerydata1 =
            handler(PM_Keys, "mtableEditorKeysQuerydata1", QStringLiteral("Query data"), [this] { mtableEditorKeysQuerydata1Click(); });
        printExport(PM_Keys);
        // The signal comes just before the menu is displayed, so the two items are decided anew
        // for the cell selected at that moment.
        connect(PM_Keys, &QMenu::aboutToShow, this, [this] { PM_KeysPopup(); });
        break;
    case lgChecks:
        made = PM_Checks = menu("PM_Checks");
        click(PM_Checks, "mtableEditorNewChecks", QStringLiteral("New Check"), tbEditTableAddCheck);
        handler(PM_Checks, "mtableEditorOpenCheck", QStringLiteral("Open Check Condition"), [this] {
            // The item is always offered, so the check for a current row is made at the click.
            if (MT_Checks->Active() && !MT_Checks->IsEmpty()) ShowCheckConditionText();
        });
        click(PM_Checks, "mtableEditorDelCheck", QStringLiteral("Drop Check"), tbEditTableDelCheck);
        printExport(PM_Checks);
        break;
    case lgIndexes:
        made = PM_Indexes = menu("PM_Indexes");
        click(PM_Indexes, "mtableEditorNewIndex", QStringLiteral("New Index"), tbEditTableAddIndex);
        click(PM_Indexes, "mtableEditorDelIndex", QStringLiteral("Drop Index"), tbEditTableDelIndex);
        PM_Indexes->addSeparator();
        mtableEditorAnalyzeIndex =
            handler(PM_Indexes, "mtableEditorAnalyzeIndex", QStringLiteral("Analyze Index"), [this] { mtableEditorAnalyzeIndexClick(); });
        mtableEditorRebuildIndex =
            handler(PM_Indexes, "mtableEditorRebuildIndex", QStringLiteral("Rebuild Index"), [this] { mtableEditorRebuildIndexClick(); });
        printExport(PM_Indexes);
        break;
    case lgPrivileges:
        made = PM_Privileges = menu("PM_Privileges");
        click(PM_Privileges, "mtableEditorNewPrivileg", QStringLiteral("New"), tbEditTableAddPrivilege);
        click(PM_Privileges, "mtableEditorDeletePrivileg", QStringLiteral("Delete"), tbEditTableDelPrivilege);
        printExport(PM_Privileges);
        break;
    case lgTriggers:
        made = PM_Triggers = menu("PM_Triggers");
        click(PM_Triggers, "mtableEditorNewTrigger", QStringLiteral("New Trigger"), tbEditTableAddTrigger);
        click(PM_Triggers, "mtableEditorOpenTrigger", QStringLiteral("Open Trigger"), tbEditTableOpenTrigger);
        click(PM_Triggers, "mtableEditorDropTrigger", QStringLiteral("Drop Trigger"), tbEditTableDelTrigger);
        printExport(PM_Triggers);
        break;
    case lgCount:
        // Not a page, only the end of the enumeration; returning here keeps the null menu from the
        // call below.
        return;
    }
    AddGridMenu(ListGrid(Page), made);
}

void TFrmEditorTable::PopupGridMenu(grid::TDBGridEh* Grid, QMenu* Menu, const QPoint& At)
{
    // Set before popup, which returns at once; the chosen item's handler runs later and finds the
    // grid here. The position arrives in the viewport's coordinates, as it does for Qt's scroll
    // areas, so it is the viewport that maps it to the screen.
    FPopupGrid = Grid;
    Menu->popup(Grid->viewport()->mapToGlobal(At));
}

void TFrmEditorTable::PM_KeysPopup()
{
    FPopupGrid = DBGridKeys;
    grid::TColumnEh* c = DBGridKeys->SelectedColumn();
    // Open and Query data make sense only on a filled R_TABLE cell, that is, on a foreign key's
    // reference. The tests run from left to right: the dataset must have a row and a column must
    // be selected before either is read.
    const bool shown = MT_Keys->Active() && !MT_Keys->IsEmpty() && c && c->FieldName() == QLatin1String("R_TABLE")
                       && !MT_Keys->FieldByName(QStringLiteral("R_TABLE"))->DisplayText().isEmpty();
    mtableEditorKeysOpen1->setVisible(shown);
    mtableEditorKeysQuerydata1->setVisible(shown);
}

// Splits the current key's R_TABLE at its first dot: "HR.DEPT" gives owner HR and table DEPT,
// while "DEPT" alone gives the connected user as owner, or an empty one without DM. DeleteKavichki
// is applied to each part after the split. The caller must make sure there is a current row.
void TFrmEditorTable::ReferencedTable(QString& Owner, QString& Table) const
{
    const QString text = UFunc::AnsiUpperCaseForObjNameWithDelimiter(MT_Keys->FieldByName(QStringLiteral("R_TABLE"))->AsString(), u'.', true);
    const int dot = text.indexOf(u'.');
    Owner = dot < 0 ? (DM ? DM->User : QString()) : text.left(dot);
    Table = dot < 0 ? text : text.mid(dot + 1);
    Owner = UFunc::DeleteKavichki(Owner);
    Table = UFunc::DeleteKavichki(Table);
}

// Needs no check of its own, since PM_KeysPopup hides the item unless the current row names a
// referenced table.
void TFrmEditorTable::mtableEditorKeysOpen1Click()
{
    QString owner, table;
    ReferencedTable(owner, table);
    UObjectsOperations::OpenObjectEditor(igTable, owner, table, QString(), false, false, QString());
}

void TFrmEditorTable::mtableEditorKeysQuerydata1Click()
{
    QString owner, table;
    ReferencedTable(owner, table);
    UObjectsOperations::QueryObject(igTable, owner, table, false, QString(), QString());
}

// Rebuilds the selected indexes, or the current one if none is selected, as one script.
void TFrmEditorTable::mtableEditorRebuildIndexClick()
{
    if (!MT_Indexes->Active() || MT_Indexes->IsEmpty()) return;
    // DDL commits: the Data page's open changes are settled first, as at closing.
    if (FrmData && !ResolveOpenTransaction()) return;
    vcl::SetScreenCursor(vcl::crSQLWait);
    auto cursor = qScopeGuard([] { vcl::SetScreenCursor(vcl::crDefault); });
    // Reads the current row, so the dataset must stand on the wanted index before each call.
    const auto statement = [this] {
        return QStringLiteral("alter index ") + UFunc::GetEngOwnNameIgnoreCase(Text(MT_Indexes, "OWNER"), Text(MT_Indexes, "INDEX_NAME"))
               + QStringLiteral(" rebuild;\n");
    };
    QString script;
    const grid::TBMListEh& selected = DBGridIndexes->SelectedRows();
    // Bookmarks that no longer point to a row are skipped. GotoBookmark moves the grid's current
    // row, which stays on the last index visited. Two selected rows give two alter index
    // statements, in the order of the selection.
    for (int i = 0; i < selected.Count(); ++i)
        if (MT_Indexes->BookmarkValid(selected[i])) {
            MT_Indexes->GotoBookmark(selected[i]);
            script += statement();
        }
    // True as soon as any selected row was used, even a single one; it is false when the statement
    // comes from the current row.
    const bool several = !script.isEmpty();
    if (!several) script = statement();
    // The first failure ends the run; rebuilds before it stay.
    const QString error = RunOnSession(script);
    if (!error.isEmpty()) {
        UFunc::ShowErrorMsg(error);
        return;
    }
    UFunc::ShowInfoMsg(several ? QStringLiteral("Indexes rebuilded") : QStringLiteral("Index rebuilded"), QString());
}

// Returns true when the caller may go on. A null FrmData means the Data page has made no result
// view, so it holds no edits to settle.
bool TFrmEditorTable::SettleBeforeApply()
{
    // Apply's DDL commits: the Data page's open changes are settled first; Cancel sends nothing.
    return !FrmData || ResolveOpenTransaction();
}

void TFrmEditorTable::PM_TableNameRename()
{
    QString newName;
    // When the rename isn't carried out, the editor keeps its old name throughout.
    if (!UObjectsOperations::RenameObject(igTable, CBOwner->currentText().trimmed(), ETableName->text().trimmed(), newName)) return;
    // The editor follows the table: the next load reads the new name.
    ETableName->setText(newName);
    // The order counts: ObjectNameLD is derived from the new ObjectName, and InitFullObjectName is
    // called once both are up to date.
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(newName);
    ObjectNameLD = UFunc::DeleteKavichki(ObjectName);
    InitFullObjectName();
}
