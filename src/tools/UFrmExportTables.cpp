/*
 * Shows a list of Oracle tables and exports them through one page each for dump, SQL script, XML,
 * CSV and DBF. RefreshTablesList reads the data dictionary into MT_ExpTables, which feeds the
 * grid; the pages and the pop-up menu act on its current or marked rows. Worker exports run in a
 * TBaseExportTread on a thread of its own, which reads through the window's single QCursor and
 * sends progress to the labels by queued calls. StartExportForThread swaps the option pages for
 * the progress page, and OnTerminateBaseExportThread collects the result and swaps them back.
 * FWalkingSelection and FWaitingForWorker hold off handlers that would otherwise act in the middle
 * of a walk or a wait.
 */
#include "tools/UFrmExportTables.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_SPR.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UFrmDBMS_metadata.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/grid/PrintDBGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

const QString kNoTables = QStringLiteral("Tables for export wasn't found.");
const QString kChooseFile = QStringLiteral("Please choose the file for saving.");
// The example has no "where" in it because WhereText puts that word in front of whatever is typed.
const QString kWhereHint = QStringLiteral("Example: 1 = 1 and ID = 100");

// The placeholder is only a hint: the edit's text() stays empty while it is displayed, so code
// that reads the edit has to deal with an empty value itself.
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& placeholder = QString())
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(placeholder);
    return e;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The starting state is set before a caller can connect a handler, so it triggers none. A page
// whose other controls depend on a box has to bring them in line itself, as CreateDumpTab does for
// the NLS language.
QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& text, bool checked)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    return c;
}

// A label that looks and acts like a link. The caption is escaped because the label reads it as
// HTML, and the "#" target only gives linkActivated something to fire on. The flags allow both a
// mouse click and the keyboard to activate it.
QLabel* NewLink(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(QStringLiteral("<a href=\"#\">") + text.toHtmlEscaped() + QStringLiteral("</a>"), parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

} // namespace

namespace UFrmExportTables {
// Shows the SQL wait cursor for the life of the object. FOld is filled in the initialiser list,
// before the cursor changes, so the destructor puts back what was there earlier; nested objects
// unwind in the right order, and an exception in the guarded block restores the cursor too.
TSQLWaitCursor::TSQLWaitCursor() : FOld(int(vcl::ScreenCursor())) { vcl::SetScreenCursor(vcl::crSQLWait); }
TSQLWaitCursor::~TSQLWaitCursor() { vcl::SetScreenCursor(vcl::TCursor(FOld)); }
} // namespace UFrmExportTables

namespace {

// Cuts white space at the end only; leading spaces stay. The n > 0 test comes first, so an empty
// or all-blank string ends with n = 0 and gives an empty result without reading before the start.
QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.left(n);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The base worker

TBaseExportTread::TBaseExportTread(TFrmExportTables* owner, dac::TOraQuery* cursor) : pOwner(owner), Cursor(cursor) {}

// The stop is requested before the join, so the join waits for an interrupted run and not for the
// rest of the export.
TBaseExportTread::~TBaseExportTread()
{
    Terminate();
    JoinEnd();
}

// The order matters: the interruption flag is set before the statement is broken, because run()
// looks at Terminated() when the broken call throws. The other way round, a cancel could be
// recorded as an error. The cursor is broken only while the thread runs, so an idle one is left
// alone.
void TBaseExportTread::Terminate()
{
    requestInterruption();
    if (isRunning()) Cursor->BreakExec();
}

// AWhere is appended with no separator, so it must be empty or bring its own leading " where ",
// the form WhereText returns. With the select list *, table T and " where ID = 100" the result is
// "select * from T where ID = 100".
QString TBaseExportTread::QueryText() const
{
    return QStringLiteral("select ") + SelectList + QStringLiteral(" from ") + ATableName + AWhere;
}

// Runs on the worker's thread, and turns what Execute throws into stored results, since an
// exception must not leave a QThread's run(). A database exception after a stop request counts as
// a cancel; without one its message is kept for the window to show. A std::exception is recorded
// as an error in either case.
void TBaseExportTread::run()
{
    try {
        Execute();
    } catch (const rtl::Exception& e) {
        if (Terminated()) Cancelled = true;
        else SetErrorMsg(e.Message());
    } catch (const std::exception& e) {
        SetErrorMsg(QString::fromLocal8Bit(e.what()));
    }
    // The cursor is closed after success, failure and cancel alike, since the window uses the same
    // query for its next export. An exception from closing is dropped so that it can't replace the
    // outcome already stored.
    try {
        Cursor->Close();
    } catch (...) {
        UFunc::pNull();
    }
    // Set last, so whoever sees the flag knows that the outcome is stored and the closing of the
    // cursor has been tried.
    FFinished = true;
}

// Called from the worker's thread, while widgets may be touched only on the GUI thread, so the
// label is changed by a queued call. The count is copied to n first: the message then shows the
// rows at the time of the call, not at the time of delivery.
void TBaseExportTread::ExportedRows()
{
    const qint64 n = RCount;
    QPointer<TFrmExportTables> w = pOwner;
    QMetaObject::invokeMethod(pOwner, [w, n] {
        // The call runs later from the event queue, so the window is looked at again through the
        // guarded pointer before its label is used.
        if (w) w->LabelRecExporting->setText(QString::number(n) + QStringLiteral(" rows exported..."));
    }, Qt::QueuedConnection);
}

// Takes the same queued way to the label as ExportedRows, and overwrites the row count there.
void TBaseExportTread::Compressing()
{
    QPointer<TFrmExportTables> w = pOwner;
    QMetaObject::invokeMethod(pOwner, [w] {
        if (w) w->LabelRecExporting->setText(QStringLiteral("Compressing..."));
    }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// The window

TFrmExportTables::TFrmExportTables(QWidget* owner) : TFrmMDIChild(owner, QStringLiteral("Export Tables"))
{
    setObjectName(QStringLiteral("FrmExportTables"));
    setWindowTitle(QStringLiteral("Export Tables"));
    resize(760, 560);
    // CreateLayout comes first because everything below uses what it makes: the pages, the QCursor
    // query and the user box.
    CreateLayout();
    FormCreate();
    bStartListLoaded = false;
    // The dump page is made current before ShowTabs hides the progress page, so the choice of the
    // first page does not depend on what the tab widget picks by itself.
    PCExportTables->setCurrentWidget(TSExportDump);
    ShowTabs(true);
    QCursor->SetSession(OraSession1);
    QStringList users = {QStringLiteral("<CURRENT USER>"), QStringLiteral("<ALL USERS>")};
    // The names come as one text with CRLF between them, and empty pieces are dropped. Without
    // DM_SPR the box offers only the two fixed entries, and an owner can still be typed because
    // the box is editable.
    if (DM_SPR) users += DM_SPR->UsersListWithPublic().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    CBUsers->addItems(users);
    // Nothing is chosen yet: TimerStartFindTimer writes UserForFind into the box just before the
    // first load.
    CBUsers->setCurrentIndex(-1);
    UpdateSQLScriptsCreate();
    LoadPreferences();
}

// Deleting the worker goes through ~TBaseExportTread, which breaks the running statement and joins
// the thread.
TFrmExportTables::~TFrmExportTables()
{
    // The worker reads the window's query: it ends before the window goes.
    FWorker.reset();
}

// Builds the controls and connects them, but loads no data. MT_ExpTables and its source exist
// before the grid is bound to them, and the pages are created before they are added to the tab
// widget.
void TFrmExportTables::CreateLayout()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout();
    auto* labelOwner = new QLabel(QStringLiteral("Owner"), this);
    labelOwner->setObjectName(QStringLiteral("LabelOwner"));
    CBUsers = new QComboBox(this);
    CBUsers->setObjectName(QStringLiteral("CBUsers"));
    CBUsers->setEditable(true);
    CBUsers->setInsertPolicy(QComboBox::NoInsert);
    CBUsers->setMaxVisibleItems(15);
    CBUsers->setMinimumWidth(200);
    btnRefresh = new QToolButton(this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setText(QStringLiteral("Refresh (F5)"));
    btnRefresh->setAutoRaise(true);
    // The handler runs inside vcl::RunHandled because RefreshTablesList rethrows database errors,
    // and an exception must not pass out of a Qt slot. The other buttons and menu items here whose
    // handlers can throw follow the same pattern.
    connect(btnRefresh, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { RefreshTablesList(); }); });
    bar->addWidget(labelOwner);
    bar->addWidget(CBUsers);
    bar->addWidget(btnRefresh);
    bar->addStretch(1);
    main->addLayout(bar);

    MT_ExpTables = new db::TMemTableEh(this);
    MT_ExpTables->setObjectName(QStringLiteral("MT_ExpTables"));
    // Names of 128 characters, as the dictionary holds them.
    MT_ExpTables->CreateField(QStringLiteral("OWNER"), db::ftString, 128)->SetRequired(true);
    MT_ExpTables->CreateField(QStringLiteral("TABLE_NAME"), db::ftString, 128)->SetRequired(true);
    MT_ExpTables->CreateField(QStringLiteral("Comments"), db::ftString, 4000);
    DS_ExpTables = new db::TDataSource(this);
    DS_ExpTables->SetDataSet(MT_ExpTables);
    // An event that names a field is about one value and is passed over. Only one without a field,
    // such as a move to another row, resets the choices tied to the current table.
    connect(DS_ExpTables, &db::TDataSource::OnDataChange, this, [this](db::TDataSource*, db::TField* field) {
        if (!field) CurrentTableChanged();
    });
    DBGridExportTables = new grid::TDBGridEh(this);
    DBGridExportTables->setObjectName(QStringLiteral("DBGridExportTables"));
    DBGridExportTables->SetReadOnly(true);
    // Several rows can be marked for the pop-up commands, which act on each of them, while
    // CheckOneTable refuses more than one for the exports it guards.
    DBGridExportTables->SetOptions(DBGridExportTables->Options() | grid::dgRowSelect | grid::dgMultiSelect);
    DBGridExportTables->SetOptionsEh(DBGridExportTables->OptionsEh() | grid::dghShowRecNo | grid::dghAutoSortMarking);
    DBGridExportTables->SetSortLocal(true);
    DBGridExportTables->Columns().BeginUpdate();
    // The first string of each tuple must match a field created in MT_ExpTables above; the other
    // two are the caption and the width.
    for (const auto& [field, title, width] : {std::tuple{"OWNER", "Owner", 120}, std::tuple{"TABLE_NAME", "Table name", 220},
                                              std::tuple{"Comments", "Comments", 300}}) {
        grid::TColumnEh* c = DBGridExportTables->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(title));
        c->SetWidth(width);
    }
    DBGridExportTables->Columns().EndUpdate();
    DBGridExportTables->SetDataSource(DS_ExpTables);
    DBGridExportTables->SearchPanel().SetVisible(true);
    DBGridExportTables->STFilter().SetLocal(true);
    DBGridExportTables->STFilter().SetVisible(true);
    DBGridExportTables->setContextMenuPolicy(Qt::CustomContextMenu);
    main->addWidget(DBGridExportTables, 1);

    PMExportGrid = new QMenu(this);
    PMExportGrid->setObjectName(QStringLiteral("PMExportGrid"));
    // Makes a menu item whose handler runs inside RunHandled. The handler is captured by value
    // since it has to outlive this method, and the window is the connection's context, so the
    // connection ends with the window.
    const auto item = [this](QMenu* menu, const char* name, const QString& text, auto handler) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { handler(); }); });
        return a;
    };
    using UObjectsOperations::TRoutes;
    // View and Open make the same call except for the sixth argument, true here and false for
    // Open. View data and Query data likewise differ only in the fourth argument of QueryObject.
    NView = item(PMExportGrid, "NView", QStringLiteral("View"), [this] {
        ForEachSelectedTable([](const QString& o, const QString& t) {
            UObjectsOperations::OpenObjectEditor(igTable, o, t, QString(), false, true, QString());
        });
    });
    NOpen = item(PMExportGrid, "NOpen", QStringLiteral("Open"), [this] {
        ForEachSelectedTable([](const QString& o, const QString& t) {
            UObjectsOperations::OpenObjectEditor(igTable, o, t, QString(), false, false, QString());
        });
    });
    NViewData = item(PMExportGrid, "NViewData", QStringLiteral("View data"), [this] {
        ForEachSelectedTable([](const QString& o, const QString& t) {
            UObjectsOperations::QueryObject(igTable, o, t, true, QString(), QString());
        });
    });
    NQueryData = item(PMExportGrid, "NQueryData", QStringLiteral("Query data"), [this] {
        ForEachSelectedTable([](const QString& o, const QString& t) {
            UObjectsOperations::QueryObject(igTable, o, t, false, QString(), QString());
        });
    });
    NLinks = item(PMExportGrid, "NLinks", QStringLiteral("Links"), [this] {
        ForEachSelectedTable([](const QString& o, const QString& t) { UObjectsOperations::ShowLinksObjectsFor(o + u'.' + t); });
    });
    // Collects the DDL of the chosen tables into one text and opens one window for it. The inner
    // block ends the wait cursor before that window opens. The flag any tells "no table in the
    // list" from "tables whose text came out empty": only the first opens nothing.
    NDDL = item(PMExportGrid, "NDDL", QStringLiteral("DDL"), [this] {
        QString text;
        bool any = false;
        {
            UFrmExportTables::TSQLWaitCursor wait;
            ForEachSelectedTable([&](const QString& o, const QString& t) {
                text += UObjectsOperations::GetDDLForObj(igTable, o, t, QString());
                any = true;
            });
        }
        if (any) UObjectsOperations::NewCmdWindowWithText(text);
    });
    QMenu* metadata = PMExportGrid->addMenu(QStringLiteral("dbms_metadata"));
    metadata->setObjectName(QStringLiteral("Ndbms_metadata"));
    NMetadataDDL = metadata->addAction(QStringLiteral("DDL"));
    NMetadataDDL->setObjectName(QStringLiteral("NMetadataDDL"));
    NMetadataXML = metadata->addAction(QStringLiteral("XML"));
    NMetadataXML->setObjectName(QStringLiteral("NMetadataXML"));
    // The server's texts of the selected tables in one SQL window; with several, each followed by
    // a line break.
    const auto serverText = [this](bool xml) {
        vcl::RunHandled(this, [this, xml] {
            QStringList texts;
            {
                UFrmExportTables::TSQLWaitCursor wait;
                ForEachSelectedTable([&](const QString& o, const QString& t) {
                    texts << (xml ? UFrmDBMS_metadata::Get_DBMS_Metadata_XML(QStringLiteral("TABLE"), o, t)
                                  : UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(QStringLiteral("TABLE"), o, t));
                });
            }
            if (texts.isEmpty()) return;
            // join() puts breaks only between the texts, so the last one is added by hand: A and B
            // give "A\r\nB\r\n", while a single A goes in unchanged.
            UObjectsOperations::NewSQLWindowWithText(texts.size() == 1 ? texts[0] : texts.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                                                     QString());
        });
    };
    connect(NMetadataDDL, &QAction::triggered, this, [serverText] { serverText(false); });
    connect(NMetadataXML, &QAction::triggered, this, [serverText] { serverText(true); });
    metadata->setToolTipsVisible(true);
    PMExportGrid->addSeparator();
    NRefreshList = item(PMExportGrid, "NRefreshList", QStringLiteral("Refresh List"), [this] { RefreshTablesList(); });
    // QMenu shows no tooltips unless told to. PMExportGridPopup relies on them to explain why a
    // command is disabled.
    PMExportGrid->setToolTipsVisible(true);
    connect(DBGridExportTables, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The items are brought up to date at each opening, before the menu is displayed, because
        // the preference and the routes they depend on can change while the window is open.
        PMExportGridPopup();
        PMExportGrid->popup(DBGridExportTables->mapToGlobal(p));
    });

    PCExportTables = new QTabWidget(this);
    PCExportTables->setObjectName(QStringLiteral("PCExportTables"));
    TSExportDump = CreateDumpTab();
    TSSQLScripts = CreateSQLScriptsTab();
    TSXML = CreateXMLTab();
    TSCSV = CreateCSVTab();
    TSDBF = CreateDBFTab();
    PCExportTables->addTab(TSExportDump, QStringLiteral("Export Dump"));
    PCExportTables->addTab(TSSQLScripts, QStringLiteral("SQL Scripts"));
    PCExportTables->addTab(TSXML, QStringLiteral("XML"));
    PCExportTables->addTab(TSCSV, QStringLiteral("CSV"));
    PCExportTables->addTab(TSDBF, QStringLiteral("DBF"));
    // A sixth page that is never offered as a choice: ShowTabs shows it only while an export runs
    // and hides the five option pages meanwhile.
    TSExporting = new QWidget(PCExportTables);
    TSExporting->setObjectName(QStringLiteral("TSExporting"));
    auto* ex = new QVBoxLayout(TSExporting);
    LabelRecExporting = new QLabel(TSExporting);
    LabelRecExporting->setObjectName(QStringLiteral("LabelRecExporting"));
    LabelTimeExporting = new QLabel(TSExporting);
    LabelTimeExporting->setObjectName(QStringLiteral("LabelTimeExporting"));
    LabelInfExporting = new QLabel(TSExporting);
    LabelInfExporting->setObjectName(QStringLiteral("LabelInfExporting"));
    bBreak = NewButton(TSExporting, "bBreak", QStringLiteral("Break"));
    connect(bBreak, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bBreakClick(); }); });
    for (QWidget* w : std::initializer_list<QWidget*>{LabelRecExporting, LabelTimeExporting, LabelInfExporting}) ex->addWidget(w);
    ex->addWidget(bBreak, 0, Qt::AlignLeft);
    ex->addStretch(1);
    PCExportTables->addTab(TSExporting, QStringLiteral("Exporting..."));
    main->addWidget(PCExportTables);

    // The one query the worker exports read through. An export passes over the rows once, from
    // first to last, so the cursor is forward-only and fetches 1000 rows at a time.
    QCursor = new dac::TOraQuery(this);
    QCursor->setObjectName(QStringLiteral("QCursor"));
    QCursor->SetFetchRows(1000);
    QCursor->SetUniDirectional(true);
    QCursor->SetAutoCommit(false);
    QCursor->Options().RawAsString = true;
    QCursor->Options().RequiredFields = false;

    // Puts off the first load of the list until 300 ms after the window is shown. showEvent starts
    // it, and being single-shot it fires once per start.
    TimerStartFind = new QTimer(this);
    TimerStartFind->setObjectName(QStringLiteral("TimerStartFind"));
    TimerStartFind->setSingleShot(true);
    TimerStartFind->setInterval(300);
    connect(TimerStartFind, &QTimer::timeout, this, [this] { TimerStartFindTimer(); });
    // The timer belongs to the base class and must exist by now. It ticks once a second, and
    // StartExportForThread sets InsideTimerTimeSec to zero right before starting it.
    TimerSQLExecute->setInterval(1000);
}

QWidget* TFrmExportTables::CreateDumpTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TSExportDump"));
    auto* g = new QGridLayout(tab);
    EExpDumpOutputFile = NewEdit(tab, "EExpDumpOutputFile");
    btnExpDumpChooseFile = NewButton(tab, "btnExpDumpChooseFile", QStringLiteral(". . ."));
    // "exp" is only the placeholder, so an untouched edit reads as empty and not as "exp".
    EExpDumpExpExec = NewEdit(tab, "EExpDumpExpExec", QStringLiteral("exp"));
    btnExpDumpExpPath = NewButton(tab, "btnExpDumpExpPath", QStringLiteral(". . ."));
    EExpDumpWhere = NewEdit(tab, "EExpDumpWhere", kWhereHint);
    btnExpDumpWhere = NewButton(tab, "btnExpDumpWhere", QStringLiteral(". . ."));
    LabelExportDumpOpenFile = NewLink(tab, "LabelExportDumpOpenFile", QStringLiteral("Output file"));
    btnExportDump = NewButton(tab, "btnExportDump", QStringLiteral("Export"));
    CBExpDumpCompress = NewCheck(tab, "CBExpDumpCompress", QStringLiteral("Compress"), false);
    CBExpDumpConsistent = NewCheck(tab, "CBExpDumpConsistent", QStringLiteral("Consistent"), false);
    CBExpDumpConstraints = NewCheck(tab, "CBExpDumpConstraints", QStringLiteral("Constraints"), false);
    CBExpDumpDirect = NewCheck(tab, "CBExpDumpDirect", QStringLiteral("Direct"), false);
    CBExpDumpGrants = NewCheck(tab, "CBExpDumpGrants", QStringLiteral("Grants"), false);
    CBExpDumpIndexes = NewCheck(tab, "CBExpDumpIndexes", QStringLiteral("Indexes"), false);
    CBExpDumpRows = NewCheck(tab, "CBExpDumpRows", QStringLiteral("Rows"), true);
    CBExpDumpTriggers = NewCheck(tab, "CBExpDumpTriggers", QStringLiteral("Triggers"), false);
    CBExpDumpZipFile = NewCheck(tab, "CBExpDumpZipFile", QStringLiteral("Zip file"), false);
    SEExpDumpBufferSize = new QSpinBox(tab);
    SEExpDumpBufferSize->setObjectName(QStringLiteral("SEExpDumpBufferSize"));
    SEExpDumpBufferSize->setRange(1, 999999999);
    SEExpDumpBufferSize->setValue(4);
    CBExpDumpSetNLSLang = NewCheck(tab, "CBExpDumpSetNLSLang", QStringLiteral("NLS Lang"), true);
    CBExpDumpNLSLang = new QComboBox(tab);
    CBExpDumpNLSLang->setObjectName(QStringLiteral("CBExpDumpNLSLang"));
    CBExpDumpNLSLang->setEditable(true);
    CBExpDumpNLSLang->setInsertPolicy(QComboBox::NoInsert);
    // Adding items to an empty combo box selects the first of them, so the index is set back to -1
    // afterwards to start with no language chosen.
    CBExpDumpNLSLang->addItems(NlsLangValues());
    CBExpDumpNLSLang->setCurrentIndex(-1);
    btnExpDumpNLSLang = NewButton(tab, "btnExpDumpNLSLang", QStringLiteral(". . ."));
    PM_NLS_Lang = new QMenu(btnExpDumpNLSLang);
    PM_NLS_Lang->setObjectName(QStringLiteral("PM_NLS_Lang"));
    QAction* fromClient = PM_NLS_Lang->addAction(QStringLiteral("Set from client"));
    fromClient->setObjectName(QStringLiteral("Setfromclient1"));
    QMenu* fromServer = PM_NLS_Lang->addMenu(QStringLiteral("Set from DB server"));
    fromServer->setObjectName(QStringLiteral("SetfromDBserver1"));
    // The captions are derived from the view names: NLS_DATABASE_PARAMETERS gives the middle part
    // "DATABASE", then "database", and finally "Database parameters".
    for (const char* view : {"NLS_DATABASE_PARAMETERS", "NLS_INSTANCE_PARAMETERS", "NLS_SESSION_PARAMETERS"}) {
        const QString name = QString::fromLatin1(view);
        QString caption = name.section(u'_', 1, 1).toLower();
        caption = caption.left(1).toUpper() + caption.mid(1) + QStringLiteral(" parameters");
        QAction* a = fromServer->addAction(caption);
        // remove() changes caption itself, so the action has to be created first to keep its
        // spaces. For the database view the object name becomes "Databaseparameters1".
        a->setObjectName(caption.remove(u' ') + u'1');
        // The view name is captured by value, because the loop variable is gone by the time the
        // item is clicked.
        connect(a, &QAction::triggered, this, [this, name] { vcl::RunHandled(this, [this, name] { Get_NlsLangFromServer(name); }); });
    }
    btnExpDumpNLSLang->setMenu(PM_NLS_Lang);
    LabelTNSFileLink = NewLink(tab, "LabelTNSFileLink", QStringLiteral("Show Export Commands"));

    auto* checks = new QGridLayout();
    const QList<QCheckBox*> boxes = {CBExpDumpCompress, CBExpDumpConsistent, CBExpDumpConstraints, CBExpDumpDirect, CBExpDumpGrants,
                                     CBExpDumpIndexes, CBExpDumpRows, CBExpDumpTriggers, CBExpDumpZipFile};
    // Fills three columns row by row: Indexes, at position 5, lands in row 1, column 2, and
    // Triggers, at 7, in row 2, column 1. Reordering the list moves the boxes.
    for (int i = 0; i < boxes.size(); ++i) checks->addWidget(boxes[i], i / 3, i % 3);
    g->addLayout(checks, 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Where clause"), tab), 1, 0);
    g->addWidget(EExpDumpWhere, 1, 1);
    g->addWidget(btnExpDumpWhere, 1, 2);
    g->addWidget(LabelExportDumpOpenFile, 2, 0);
    g->addWidget(EExpDumpOutputFile, 2, 1);
    g->addWidget(btnExpDumpChooseFile, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Export executable"), tab), 3, 0);
    g->addWidget(EExpDumpExpExec, 3, 1);
    g->addWidget(btnExpDumpExpPath, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Buffer size (KB)"), tab), 4, 0);
    g->addWidget(SEExpDumpBufferSize, 4, 1, Qt::AlignLeft);
    g->addWidget(CBExpDumpSetNLSLang, 5, 0);
    g->addWidget(CBExpDumpNLSLang, 5, 1);
    g->addWidget(btnExpDumpNLSLang, 5, 2);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(LabelTNSFileLink);
    bottom->addStretch(1);
    bottom->addWidget(btnExportDump);
    g->addLayout(bottom, 6, 0, 1, 3);
    g->setRowStretch(7, 1);
    connect(btnExpDumpChooseFile, &QPushButton::clicked, this,
            [this] { ChooseFile(EExpDumpOutputFile, QStringLiteral("dmp"), QStringLiteral("Dump files (*.dmp)"), true); });
    // Asks for an existing file rather than one to save, with "exp" as the suggested name.
    connect(btnExpDumpExpPath, &QPushButton::clicked, this,
            [this] { ChooseFile(EExpDumpExpExec, QString(), QString(), false, QStringLiteral("exp")); });
    connect(btnExpDumpWhere, &QPushButton::clicked, this, [this] { EditWhere(EExpDumpWhere); });
    connect(LabelExportDumpOpenFile, &QLabel::linkActivated, this, [this] { OpenFolder(EExpDumpOutputFile); });
    connect(btnExportDump, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnExportDumpClick(); }); });
    connect(LabelTNSFileLink, &QLabel::linkActivated, this, [this] { vcl::RunHandled(this, [this] { LabelTNSFileLinkClick(); }); });
    connect(fromClient, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { Setfromclient1Click(); }); });
    connect(CBExpDumpSetNLSLang, &QCheckBox::toggled, this, [this] { CBExpDumpSetNLSLangClick(); });
    // The box got its state before toggled was connected, so the handler is called once by hand to
    // match the language controls to it.
    CBExpDumpSetNLSLangClick();
    return tab;
}

QWidget* TFrmExportTables::CreateSQLScriptsTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TSSQLScripts"));
    auto* g = new QGridLayout(tab);
    ESQLScriptWhere = NewEdit(tab, "ESQLScriptWhere", kWhereHint);
    btnSQLScriptWhere = NewButton(tab, "btnSQLScriptWhere", QStringLiteral(". . ."));
    ESQLScriptOutputFile = NewEdit(tab, "ESQLScriptOutputFile");
    btnSQLScriptsChooseFile = NewButton(tab, "btnSQLScriptsChooseFile", QStringLiteral(". . ."));
    CBSQLScriptsDropTables = NewCheck(tab, "CBSQLScriptsDropTables", QStringLiteral("Drop tables"), false);
    CBSQLScriptsCreateTables = NewCheck(tab, "CBSQLScriptsCreateTables", QStringLiteral("Create tables"), false);
    CBSQLScriptsTruncateTables = NewCheck(tab, "CBSQLScriptsTruncateTables", QStringLiteral("Truncate tables"), false);
    CBSQLScriptsDeleteRecords = NewCheck(tab, "CBSQLScriptsDeleteRecords", QStringLiteral("Delete records"), false);
    CBSQLScriptsDisableTriggers = NewCheck(tab, "CBSQLScriptsDisableTriggers", QStringLiteral("Disable triggers"), false);
    CBSQLScriptsZipFile = NewCheck(tab, "CBSQLScriptsZipFile", QStringLiteral("Zip file"), false);
    CBSQLToClipboard = NewCheck(tab, "CBSQLToClipboard", QStringLiteral("To Clipboard"), false);
    SESQLScriptCommitEvery = new QSpinBox(tab);
    SESQLScriptCommitEvery->setObjectName(QStringLiteral("SESQLScriptCommitEvery"));
    // Zero is a legal value here, meaning no commits in between, as the label beside the box says;
    // code that divides by this number has to test for it first.
    SESQLScriptCommitEvery->setRange(0, 999999999);
    SESQLScriptCommitEvery->setValue(5000);
    CBSQLHints = new QComboBox(tab);
    CBSQLHints->setObjectName(QStringLiteral("CBSQLHints"));
    CBSQLHints->setEditable(true);
    CBSQLHints->setInsertPolicy(QComboBox::NoInsert);
    CBSQLHints->addItems({QStringLiteral("append"), QStringLiteral("no_append"), QStringLiteral("parallel"),
                          QStringLiteral("no_parallel")});
    // The first hint would otherwise be selected by addItems; clearing the index and the text
    // makes "no hint" the default.
    CBSQLHints->setCurrentIndex(-1);
    CBSQLHints->setEditText(QString());
    Label18 = NewLink(tab, "Label18", QStringLiteral("Open folder"));
    btnExportSQLScripts = NewButton(tab, "btnExportSQLScripts", QStringLiteral("Export"));
    g->addWidget(new QLabel(QStringLiteral("Where clause"), tab), 0, 0);
    g->addWidget(ESQLScriptWhere, 0, 1);
    g->addWidget(btnSQLScriptWhere, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Output file"), tab), 1, 0);
    g->addWidget(ESQLScriptOutputFile, 1, 1);
    g->addWidget(btnSQLScriptsChooseFile, 1, 2);
    auto* checks = new QGridLayout();
    checks->addWidget(CBSQLScriptsDropTables, 0, 0);
    checks->addWidget(CBSQLScriptsCreateTables, 0, 1);
    checks->addWidget(CBSQLScriptsTruncateTables, 0, 2);
    checks->addWidget(CBSQLScriptsDeleteRecords, 0, 3);
    checks->addWidget(CBSQLScriptsDisableTriggers, 1, 0);
    checks->addWidget(CBSQLScriptsZipFile, 1, 1);
    checks->addWidget(CBSQLToClipboard, 1, 2);
    g->addLayout(checks, 2, 1);
    auto* commit = new QHBoxLayout();
    auto* labelCommit = new QLabel(QStringLiteral("Commit every"), tab);
    labelCommit->setObjectName(QStringLiteral("LabelCommitEvery"));
    auto* labelRecords = new QLabel(QStringLiteral("records (0 = never)"), tab);
    labelRecords->setObjectName(QStringLiteral("LabelCommitRecords"));
    auto* labelHints = new QLabel(QStringLiteral("Hints:"), tab);
    labelHints->setObjectName(QStringLiteral("LabelHints"));
    commit->addWidget(labelCommit);
    commit->addWidget(SESQLScriptCommitEvery);
    commit->addWidget(labelRecords);
    commit->addSpacing(16);
    commit->addWidget(labelHints);
    commit->addWidget(CBSQLHints, 1);
    g->addLayout(commit, 3, 1);
    g->addWidget(Label18, 4, 0);
    g->addWidget(btnExportSQLScripts, 4, 1, Qt::AlignRight);
    g->setRowStretch(5, 1);
    // Dropping a table makes truncating or emptying it moot.
    connect(CBSQLScriptsDropTables, &QCheckBox::clicked, this, [this] {
        CBSQLScriptsTruncateTables->setEnabled(!CBSQLScriptsDropTables->isChecked());
        CBSQLScriptsDeleteRecords->setEnabled(!CBSQLScriptsDropTables->isChecked());
    });
    connect(btnSQLScriptsChooseFile, &QPushButton::clicked, this,
            [this] { ChooseFile(ESQLScriptOutputFile, QStringLiteral("sql"), QString(), true); });
    connect(btnSQLScriptWhere, &QPushButton::clicked, this, [this] { EditWhere(ESQLScriptWhere); });
    connect(Label18, &QLabel::linkActivated, this, [this] { OpenFolder(ESQLScriptOutputFile); });
    connect(btnExportSQLScripts, &QPushButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { btnExportSQLScriptsClick(); }); });
    return tab;
}

QWidget* TFrmExportTables::CreateXMLTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TSXML"));
    auto* g = new QGridLayout(tab);
    EXMLWhere = NewEdit(tab, "EXMLWhere", kWhereHint);
    btnXMLWhere = NewButton(tab, "btnXMLWhere", QStringLiteral(". . ."));
    EXMLOutputFile = NewEdit(tab, "EXMLOutputFile");
    btnXMLChooseFile = NewButton(tab, "btnXMLChooseFile", QStringLiteral(". . ."));
    CBXMLReadable = NewCheck(tab, "CBXMLReadable", QStringLiteral("Readable"), true);
    CBXMLAddEmptyRecord = NewCheck(tab, "CBXMLAddEmptyRecord", QStringLiteral("Add empty record if value is null (<field />)"), true);
    CBXMLCompress = NewCheck(tab, "CBXMLCompress", QStringLiteral("Compress (add .zip file)"), true);
    CBXMLToClipboard = NewCheck(tab, "CBXMLToClipboard", QStringLiteral("To Clipboard"), false);
    btnXMLFieldsSelection = NewButton(tab, "btnXMLFieldsSelection", QStringLiteral("Fields Selection"));
    btnExportXML = NewButton(tab, "btnExportXML", QStringLiteral("Export"));
    LabelXMLOpenFolder = NewLink(tab, "LabelXMLOpenFolder", QStringLiteral("Open folder"));
    g->addWidget(new QLabel(QStringLiteral("Where clause"), tab), 0, 0);
    g->addWidget(EXMLWhere, 0, 1);
    g->addWidget(btnXMLWhere, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Output file"), tab), 1, 0);
    g->addWidget(EXMLOutputFile, 1, 1);
    g->addWidget(btnXMLChooseFile, 1, 2);
    auto* checks = new QHBoxLayout();
    for (QCheckBox* c : {CBXMLReadable, CBXMLAddEmptyRecord, CBXMLCompress, CBXMLToClipboard}) checks->addWidget(c);
    checks->addStretch(1);
    g->addLayout(checks, 2, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(LabelXMLOpenFolder);
    buttons->addStretch(1);
    buttons->addWidget(btnXMLFieldsSelection);
    buttons->addWidget(btnExportXML);
    g->addLayout(buttons, 3, 1);
    g->setRowStretch(4, 1);
    connect(btnXMLChooseFile, &QPushButton::clicked, this,
            [this] { ChooseFile(EXMLOutputFile, QStringLiteral("xml"), QStringLiteral("|*.xml"), true); });
    connect(btnXMLWhere, &QPushButton::clicked, this, [this] { EditWhere(EXMLWhere); });
    connect(LabelXMLOpenFolder, &QLabel::linkActivated, this, [this] { OpenFolder(EXMLOutputFile); });
    // The XML page has no field chooser of its own: its button runs the same handler as the one on
    // the CSV page.
    connect(btnXMLFieldsSelection, &QPushButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { btnCSVFieldsSelectionClick(); }); });
    connect(btnExportXML, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnExportXMLClick(); }); });
    return tab;
}

QWidget* TFrmExportTables::CreateCSVTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TSCSV"));
    auto* g = new QGridLayout(tab);
    ECSVWhere = NewEdit(tab, "ECSVWhere", kWhereHint);
    btnCSVWhere = NewButton(tab, "btnCSVWhere", QStringLiteral(". . ."));
    ECSVOutputFile = NewEdit(tab, "ECSVOutputFile");
    btnCSVChooseFile = NewButton(tab, "btnCSVChooseFile", QStringLiteral(". . ."));
    CBDelimiter = new QComboBox(tab);
    CBDelimiter->setObjectName(QStringLiteral("CBDelimiter"));
    CBDelimiter->setEditable(true);
    CBDelimiter->setInsertPolicy(QComboBox::NoInsert);
    CBDelimiter->addItems({QStringLiteral("Tab"), QStringLiteral("Semicolon (;)"), QStringLiteral("Comma (,)"), QStringLiteral("Space")});
    // Index 1 is the semicolon in the list above, and index 1 of the quote list below is the
    // double quote. Both defaults go by position, so a new item put in front would change them.
    CBDelimiter->setCurrentIndex(1);
    CBQuote = new QComboBox(tab);
    CBQuote->setObjectName(QStringLiteral("CBQuote"));
    CBQuote->setEditable(true);
    CBQuote->setInsertPolicy(QComboBox::NoInsert);
    CBQuote->addItems({QStringLiteral("None"), QStringLiteral("\""), QStringLiteral("'")});
    CBQuote->setCurrentIndex(1);
    CBCSVAddFieldNames = NewCheck(tab, "CBCSVAddFieldNames", QStringLiteral("Add field names"), true);
    CBCSVCompress = NewCheck(tab, "CBCSVCompress", QStringLiteral("Compress (add .zip file)"), true);
    CBCSVToClipboard = NewCheck(tab, "CBCSVToClipboard", QStringLiteral("To Clipboard"), false);
    btnCSVFieldsSelection = NewButton(tab, "btnCSVFieldsSelection", QStringLiteral("Fields Selection"));
    btnExportCSV = NewButton(tab, "btnExportCSV", QStringLiteral("Export"));
    LabelCSVOpenFolder = NewLink(tab, "LabelCSVOpenFolder", QStringLiteral("Open folder"));
    g->addWidget(new QLabel(QStringLiteral("Where clause"), tab), 0, 0);
    g->addWidget(ECSVWhere, 0, 1);
    g->addWidget(btnCSVWhere, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Output file"), tab), 1, 0);
    g->addWidget(ECSVOutputFile, 1, 1);
    g->addWidget(btnCSVChooseFile, 1, 2);
    auto* options = new QHBoxLayout();
    options->addWidget(new QLabel(QStringLiteral("Delimiter"), tab));
    options->addWidget(CBDelimiter);
    options->addWidget(new QLabel(QStringLiteral("Quote character"), tab));
    options->addWidget(CBQuote);
    for (QCheckBox* c : {CBCSVAddFieldNames, CBCSVCompress, CBCSVToClipboard}) options->addWidget(c);
    options->addStretch(1);
    g->addLayout(options, 2, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(LabelCSVOpenFolder);
    buttons->addStretch(1);
    buttons->addWidget(btnCSVFieldsSelection);
    buttons->addWidget(btnExportCSV);
    g->addLayout(buttons, 3, 1);
    g->setRowStretch(4, 1);
    connect(btnCSVChooseFile, &QPushButton::clicked, this,
            [this] { ChooseFile(ECSVOutputFile, QStringLiteral("csv"), QStringLiteral("|*.csv"), true); });
    connect(btnCSVWhere, &QPushButton::clicked, this, [this] { EditWhere(ECSVWhere); });
    connect(LabelCSVOpenFolder, &QLabel::linkActivated, this, [this] { OpenFolder(ECSVOutputFile); });
    connect(btnCSVFieldsSelection, &QPushButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { btnCSVFieldsSelectionClick(); }); });
    connect(btnExportCSV, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnExportCSVClick(); }); });
    return tab;
}

// The page adds a grid of its own to the usual controls, with one row for each column of the table
// to export. MT_DBF_Fields holds these rows, and CurrentTableChanged empties it when another table
// becomes current.
QWidget* TFrmExportTables::CreateDBFTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TSDBF"));
    auto* g = new QGridLayout(tab);
    EDBFWhere = NewEdit(tab, "EDBFWhere", kWhereHint);
    btnDBFWhere = NewButton(tab, "btnDBFWhere", QStringLiteral(". . ."));
    EDBFOutputFile = NewEdit(tab, "EDBFOutputFile");
    btnDBFChooseFile = NewButton(tab, "btnDBFChooseFile", QStringLiteral(". . ."));
    CBDBFCompress = NewCheck(tab, "CBDBFCompress", QStringLiteral("Compress (add .zip file)"), true);
    CBDBFOEM = NewCheck(tab, "CBDBFOEM", QStringLiteral("OEM"), false);
    btnDBFRefreshFields = NewButton(tab, "btnDBFRefreshFields", QStringLiteral("Refresh fields"));
    btnExportDBF = NewButton(tab, "btnExportDBF", QStringLiteral("Export"));
    LabelDBFOpenFolder = NewLink(tab, "LabelDBFOpenFolder", QStringLiteral("Open folder"));

    MT_DBF_Fields = new db::TMemTableEh(this);
    MT_DBF_Fields->setObjectName(QStringLiteral("MT_DBF_Fields"));
    MT_DBF_Fields->CreateField(QStringLiteral("OriginalFieldName"), db::ftString, 128);
    MT_DBF_Fields->CreateField(QStringLiteral("DBFFieldName"), db::ftString, 30);
    MT_DBF_Fields->CreateField(QStringLiteral("Datatype"), db::ftString, 100);
    MT_DBF_Fields->CreateField(QStringLiteral("Len"), db::ftInteger);
    MT_DBF_Fields->CreateField(QStringLiteral("Dec"), db::ftInteger);
    MT_DBF_Fields->CreateField(QStringLiteral("CharLen"), db::ftInteger);
    MT_DBF_Fields->CreateField(QStringLiteral("Ch"), db::ftBoolean);
    MT_DBF_Fields->CreateField(QStringLiteral("Comment"), db::ftString, 4000);
    DS_DBF_Fields = new db::TDataSource(this);
    DS_DBF_Fields->SetDataSet(MT_DBF_Fields);
    DBGridFieldsSelection = new grid::TDBGridEh(tab);
    DBGridFieldsSelection->setObjectName(QStringLiteral("DBGridFieldsSelection"));
    DBGridFieldsSelection->Columns().BeginUpdate();
    // Only the tick and the DBF name can be edited. The original name and the comment are
    // read-only, as they describe the source column.
    for (const auto& [field, title, width, readOnly] :
         {std::tuple{"Ch", "Export", 50, false}, std::tuple{"OriginalFieldName", "Original field name", 200, true},
          std::tuple{"DBFFieldName", "Dbf field name", 120, false}, std::tuple{"Comment", "Comment", 250, true}}) {
        grid::TColumnEh* c = DBGridFieldsSelection->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(title));
        c->SetWidth(width);
        c->SetReadOnly(readOnly);
        if (QLatin1String(field) == QLatin1String("Ch")) c->SetCheckboxes(true);
    }
    DBGridFieldsSelection->Columns().EndUpdate();
    DBGridFieldsSelection->SetDataSource(DS_DBF_Fields);
    // A ticked column whose DBF name cannot be written is red.
    DBGridFieldsSelection->OnGetCellParams = [this](grid::TDBGridEh*, grid::TGridCellParamsEh& p) {
        if (!MT_DBF_Fields->Active()) return;
        const db::TField* ch = MT_DBF_Fields->FieldByName(QStringLiteral("Ch"));
        const db::TField* name = MT_DBF_Fields->FieldByName(QStringLiteral("DBFFieldName"));
        // A column without a tick is not exported, so its name is neither judged nor coloured.
        if (!MT_DBF_Fields->RowValue(p.Row, ch).toBool()) return;
        const QString n = MT_DBF_Fields->RowValue(p.Row, name).toString();
        bool bad = !ValidDBFName(n);
        // A valid name is still bad when another ticked row has it in any letter case. If ID and
        // id are both ticked, both rows turn red; once either loses its tick, neither clashes any
        // more. The loop stops at the first clash and leaves out the row itself.
        for (int r = 0; !bad && r < MT_DBF_Fields->ViewRowCount(); ++r)
            bad = r != p.Row && MT_DBF_Fields->RowValue(r, ch).toBool()
                  && MT_DBF_Fields->RowValue(r, name).toString().compare(n, Qt::CaseInsensitive) == 0;
        if (bad) p.Background = QColor(Qt::red);
    };

    g->addWidget(new QLabel(QStringLiteral("Where clause"), tab), 0, 0);
    g->addWidget(EDBFWhere, 0, 1);
    g->addWidget(btnDBFWhere, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Output file"), tab), 1, 0);
    g->addWidget(EDBFOutputFile, 1, 1);
    g->addWidget(btnDBFChooseFile, 1, 2);
    auto* options = new QHBoxLayout();
    for (QCheckBox* c : {CBDBFCompress, CBDBFOEM}) options->addWidget(c);
    options->addStretch(1);
    options->addWidget(btnDBFRefreshFields);
    g->addLayout(options, 2, 1);
    g->addWidget(DBGridFieldsSelection, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(LabelDBFOpenFolder);
    buttons->addStretch(1);
    buttons->addWidget(btnExportDBF);
    g->addLayout(buttons, 4, 1);
    g->setRowStretch(3, 1);
    connect(btnDBFChooseFile, &QPushButton::clicked, this,
            [this] { ChooseFile(EDBFOutputFile, QStringLiteral("dbf"), QStringLiteral("|*.dbf"), true); });
    connect(btnDBFWhere, &QPushButton::clicked, this, [this] { EditWhere(EDBFWhere); });
    connect(LabelDBFOpenFolder, &QLabel::linkActivated, this, [this] { OpenFolder(EDBFOutputFile); });
    connect(btnDBFRefreshFields, &QPushButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { btnDBFRefreshFieldsClick(); }); });
    connect(btnExportDBF, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnExportDBFClick(); }); });
    return tab;
}

// The constructor calls this last, when the grid and its columns exist for the saved settings to
// be applied to.
void TFrmExportTables::LoadPreferences()
{
    TFrmMDIChild::LoadPreferences();
    UPreferences::LoadGridPreferences(DBGridExportTables);
}

// The print component is shared through DM_Dlg, so it is pointed at this window's grid right
// before each print. Without DM_Dlg the call does nothing.
void TFrmExportTables::PrintPage()
{
    if (!DM_Dlg) return;
    DM_Dlg->PrintDBGridEh1->DBGridEh = DBGridExportTables;
    DM_Dlg->PrintDBGridEh1->Print();
}

void TFrmExportTables::showEvent(QShowEvent* e)
{
    TFrmMDIChild::showEvent(e);
    // Starts the first load only. Spontaneous events, such as restoring a minimised window, are
    // passed over; an active timer is not restarted, so its countdown is not stretched; and after
    // one try, failed or not, the user refreshes by hand.
    if (!bStartListTried && !TimerStartFind->isActive() && !e->spontaneous()) TimerStartFind->start();
}

void TFrmExportTables::TimerStartFindTimer()
{
    TimerStartFind->stop();
    CBUsers->setEditText(UserForFind);
    // Sets bStartListTried on leaving the method, however the load ended. RegisterRoutes loops
    // until this flag is set, so it must not depend on success.
    struct TTried {
        TFrmExportTables* W;
        ~TTried() { W->bStartListTried = true; }
    } tried{this};
    vcl::RunHandled(this, [this] {
        RefreshTablesList();
        // Reached only when RefreshTablesList did not throw, which makes this flag mean "loaded"
        // where bStartListTried means "attempted".
        bStartListLoaded = true;
    });
}

bool TFrmExportTables::event(QEvent* e)
{
    // F5 is the window's refresh, before any command of the main window that has the key.
    if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F5
        && static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary key press, which
        // keyPressEvent then handles. F5 with Ctrl, Shift or Alt is not claimed and goes the usual
        // way.
        e->accept();
        return true;
    }
    return TFrmMDIChild::event(e);
}

void TFrmExportTables::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        vcl::RunHandled(this, [this] { RefreshTablesList(); });
        return;
    }
    TFrmMDIChild::keyPressEvent(e);
}

// The value -1 is a signal to blank the label, used when an export starts; other values are shown
// as a time.
void TFrmExportTables::SetStatusBarTimer(double seconds)
{
    if (seconds == -1) LabelTimeExporting->clear();
    else LabelTimeExporting->setText(QStringLiteral("Time: ") + UFunc::GetTimeFromSec(seconds, 0));
}

// Reloads the list for the owner in the box. It throws when the connection check or the query
// fails, and callers use that to tell a failed load from an empty list. The old list is closed
// first, so after a failure no stale tables remain to be exported.
void TFrmExportTables::RefreshTablesList()
{
    MT_ExpTables->Close();
    UDM::CheckMainSessionConn_Abort();
    // The list is read on the main session; a worker on that session holds it.
    if (FWorker && QCursor->Session() == DM->OraSessionMain)
        UFunc::ShowError(QStringLiteral("The export runs on the main session: refresh the list when it has ended."));
    // The two bracketed entries are compared literally, and other text is taken as an owner's name
    // and normalised. An empty box is therefore treated as a name too, not as either of the
    // special entries.
    const QString text = CBUsers->currentText().trimmed();
    QString owner;
    if (text == QLatin1String("<CURRENT USER>")) owner = DM->User;
    else if (text != QLatin1String("<ALL USERS>")) owner = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(text));
    const bool all = text == QLatin1String("<ALL USERS>");
    // Leaves out dropped tables in the recycle bin (BIN$...), secondary tables, temporary tables
    // and those that belong to an index-organised table. The outer join to the comments keeps
    // tables that have no comment row.
    QString sql = QStringLiteral(
        "select t.owner, t.table_name, c.comments from sys.all_tables t, sys.all_tab_comments c where t.table_name not like "
        "'BIN$%' and t.secondary = 'N' and t.temporary = 'N' and t.IOT_Name is null and t.owner=c.owner(+) and "
        "t.table_name=c.table_name(+) ");
    // The owner is bound as a parameter, not pasted into the text. The parameter exists only when
    // this condition is added, so the assignment below must stay under the same test.
    if (!all) sql += QStringLiteral("and t.owner = :owner ");
    sql += QStringLiteral("order by 1,2");
    // This query is shared through DM, so it may still be open from other use. It is closed before
    // its text is replaced, and again on both ways out.
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(sql);
    if (!all) q->ParamByName(QStringLiteral("owner"))->SetAsString(owner);
    // Has to be paired with EndLoadingEx on success and on failure alike, or the grid would stay
    // in its loading state.
    TDBGridEhHelper::StartLoadingEx(DBGridExportTables, QString());
    try {
        q->Open();
        if (!MT_ExpTables->Active()) MT_ExpTables->CreateDataSet();
        TMemTableEhHelper::LoadFromDS(MT_ExpTables, q);
        q->Close();
    } catch (...) {
        q->Close();
        MT_ExpTables->Close();
        TDBGridEhHelper::EndLoadingEx(DBGridExportTables);
        throw;
    }
    TDBGridEhHelper::EndLoadingEx(DBGridExportTables);
    MT_ExpTables->First();
    // The indicator's width follows the new row count.
    DBGridExportTables->SetOptionsEh(DBGridExportTables->OptionsEh() & ~grid::dghShowRecNo);
    DBGridExportTables->SetOptionsEh(DBGridExportTables->OptionsEh() | grid::dghShowRecNo);
    // Called outright so that the field choices are reset after a reload even if no row change was
    // reported.
    CurrentTableChanged();
}

// Drops what was chosen for the previous table: the field list goes back to * and the DBF rows are
// emptied, since both name columns the new table may not have. While ForEachSelectedTable moves
// through the rows the call does nothing, because the user has not changed tables.
void TFrmExportTables::CurrentTableChanged()
{
    if (FWalkingSelection) return;
    FSelectedFields = QStringLiteral("*");
    if (MT_DBF_Fields->Active() && MT_DBF_Fields->RecordCount() > 0) MT_DBF_Fields->EmptyTable();
}

// Compares the table name only, in any letter case, and not the owner. The route in RegisterRoutes
// loads the list for the wanted owner first, which settles whose table is found. Returns false
// when there is no list.
bool TFrmExportTables::LocateTable(const QString& Table)
{
    if (!MT_ExpTables->Active()) return false;
    return MT_ExpTables->Locate(QStringLiteral("TABLE_NAME"), Table, db::loCaseInsensitive);
}

// On false, with no list or an empty one, Owner and Table are left as the caller passed them.
bool TFrmExportTables::CurrentTable(QString& Owner, QString& Table) const
{
    if (!MT_ExpTables->Active() || MT_ExpTables->IsEmpty()) return false;
    Owner = MT_ExpTables->FieldByName(QStringLiteral("OWNER"))->AsString();
    Table = MT_ExpTables->FieldByName(QStringLiteral("TABLE_NAME"))->AsString();
    return true;
}

// Guards the exports that take a single table. No marked rows is fine, as the current row then
// counts; two or more are refused, with Kind named in the message. No return follows ShowError, so
// the checks count on it to leave by an exception.
void TFrmExportTables::CheckOneTable(const QString& Kind)
{
    if (!MT_ExpTables->Active() || MT_ExpTables->IsEmpty()) UFunc::ShowError(kNoTables);
    if (DBGridExportTables->SelectedRows().Count() > 1)
        UFunc::ShowError(QStringLiteral("For ") + Kind + QStringLiteral(" export one table only could be selected."));
    UDM::CheckMainSessionConn_Abort();
}

// Writes the trimmed name back into the edit, so later reads of the edit get the same name that
// was checked here. For the clipboard an empty or invalid name does not matter, and the checks are
// skipped.
void TFrmExportTables::CheckOutputFile(QLineEdit* Edit, bool ToClipboard)
{
    Edit->setText(Edit->text().trimmed());
    if (ToClipboard) return;
    if (Edit->text().isEmpty()) {
        // The focus is moved before ShowError, because nothing after that call is meant to run.
        Edit->setFocus();
        UFunc::ShowError(kChooseFile);
    }
    QString error;
    if (!UFunc::IsValidPathAndFileName(Edit->text(), error)) UFunc::ShowError(error);
}

// Turns the typed condition into the clause QueryText expects: "ID = 100 " gives " where ID =
// 100". An edit that is empty or holds only spaces gives an empty string, which means the whole
// table is exported.
QString TFrmExportTables::WhereText(QLineEdit* Edit) const
{
    const QString w = TrimRight(Edit->text());
    return w.isEmpty() ? QString() : QStringLiteral(" where ") + w;
}

// FileName only pre-fills the dialog, and the edit changes only when the user confirms. Save tells
// a file to be written from one that must be picked.
void TFrmExportTables::ChooseFile(QLineEdit* Edit, const QString& DefaultExt, const QString& Filter, bool Save,
                                  const QString& FileName)
{
    QString name = FileName;
    if (vcl::UI().PromptForFileName(name, Filter, DefaultExt, QString(), QString(), Save)) Edit->setText(name);
}

// The editor works on a copy of the text, which reaches the edit only if the editor reports that
// it was accepted. RunHandled is inside, so the pages can connect this directly.
void TFrmExportTables::EditWhere(QLineEdit* Edit)
{
    vcl::RunHandled(this, [Edit] {
        QString text = Edit->text();
        if (UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, nullptr, QString())) Edit->setText(text);
    });
}

void TFrmExportTables::OpenFolder(QLineEdit* Edit)
{
    vcl::RunHandled(this, [Edit] { UFunc::OpenDirectoryAndLocateFile(Edit->text().trimmed()); });
}

// Options chooses between the two sets of pages. With true, the progress page gives true != true
// and is hidden, while an option page gives false != true and is shown; with false it is the
// reverse.
void TFrmExportTables::ShowTabs(bool Options)
{
    for (int i = 0; i < PCExportTables->count(); ++i)
        PCExportTables->setTabVisible(i, (PCExportTables->widget(i) == TSExporting) != Options);
}

// ---------------------------------------------------------------------------------------------
// Worker exports

void TFrmExportTables::StartExportForThread()
{
    // Puts the window in its running state; EndExportForThread undoes it. FTableName and FFileName
    // must be set before this is called, as the text of the progress page is built from them.
    SetExecutonStatus(etExecuting);
    SetCanBreak(true);
    TDBGridEhHelper::StartLoadingEx(DBGridExportTables, QStringLiteral("Exporting..."));
    // The page is remembered before the option pages are hidden, because hiding the current tab
    // makes the tab widget move to another one.
    FExpTabSheet = PCExportTables->currentWidget();
    ShowTabs(false);
    PCExportTables->setCurrentWidget(TSExporting);
    SetStatusBarTimer(-1);
    // The heading is taken from the tab's caption, so an export from the CSV page shows "CSV
    // export" until the first row count replaces it.
    LabelRecExporting->setText(PCExportTables->tabText(PCExportTables->indexOf(FExpTabSheet)) + QStringLiteral(" export"));
    const QString kind = FExpTabSheet == TSCSV ? QStringLiteral("CSV") : QStringLiteral("SQL");
    // An empty FFileName stands for an export to the clipboard and selects the text that names no
    // file.
    LabelInfExporting->setText(FFileName.isEmpty()
                                   ? QStringLiteral("Export table ") + FTableName + QStringLiteral(" to the clipboard")
                                   : QStringLiteral("Export table ") + FTableName + QStringLiteral(" in ") + kind
                                         + QStringLiteral(" file: ") + FFileName);
    InsideTimerTimeSec = 0;
    TimerSQLExecute->start();
}

// Only asks the worker to stop and returns at once. The pages are restored later, when
// OnTerminateBaseExportThread takes the worker's end.
void TFrmExportTables::bBreakClick()
{
    if (FWorker) FWorker->Terminate();
}

void TFrmExportTables::OnTerminateBaseExportThread()
{
    // A close that waits for the worker takes its end itself, after its wait.
    if (!FWorker || FWaitingForWorker) return;
    // The worker is moved out of the member before anything else. The message boxes below run an
    // event loop, and a second call or a close of the window arriving through it then finds
    // FWorker empty. The local pointer deletes the worker when the method ends.
    std::unique_ptr<TBaseExportTread> worker = std::move(FWorker);
    worker->TakeEnd();
    TimerSQLExecute->stop();
    const QString error = worker->ErrorMsg();
    const bool cancelled = worker->Cancelled;
    // The worker only gathers the text, since the clipboard may be used only on the GUI thread. It
    // is set only after a complete run, so a failed or cancelled export leaves the user's
    // clipboard as it was.
    if (error.isEmpty() && !cancelled && worker->ToClipboard) QGuiApplication::clipboard()->setText(worker->ClipboardText);
    // The option pages are back before a message is shown, so the window is already in its idle
    // state behind it.
    EndExportForThread();
    // An error takes precedence over a cancel. The text for a cancel depends on the target: a file
    // keeps the rows written so far and their number is given, while the clipboard received
    // nothing.
    if (!error.isEmpty()) {
        UFunc::ShowErrorMsg(error);
    } else if (cancelled) {
        UFunc::ShowInfoMsg(worker->ToClipboard
                               ? QStringLiteral("Export cancelled.\r\nNothing was put on the clipboard.")
                               : QStringLiteral("Export cancelled.\r\n%1 rows were written to the file.").arg(worker->RowsInFile.load()));
    } else {
        UFunc::ShowInfoMsg(QStringLiteral("Export finished!"));
    }
}

void TFrmExportTables::EndExportForThread()
{
    LabelInfExporting->clear();
    LabelTimeExporting->clear();
    LabelRecExporting->clear();
    // The option pages are made visible again before the remembered one is selected, as it is
    // hidden until then.
    ShowTabs(true);
    if (FExpTabSheet) PCExportTables->setCurrentWidget(FExpTabSheet);
    TDBGridEhHelper::EndLoadingEx(DBGridExportTables);
    SetCanBreak(false);
    SetExecutonStatus(etNoExecute);
}

// Decides whether the window may close. A running export utility refuses it outright; a running
// worker is stopped and waited for, after a question if HasCloseQuery is set; the base class has
// the last word. Answering no leaves the export running.
bool TFrmExportTables::FormCloseQuery()
{
    // The export utility's run is waited for inside a handler of this window: it stays open.
    if (FDumpRunning) {
        UFunc::ShowWarningMsg(QStringLiteral("The export utility is still running: close its console to stop it."));
        return false;
    }
    if (FWorker) {
        if (HasCloseQuery && !UFunc::UserQ(QStringLiteral("The export is still running.\r\nDo you want to stop it?")))
            return false;
        FWorker->Terminate();
        // Keeps OnTerminateBaseExportThread from acting if it is called during the wait: it would
        // move the worker out of FWorker and delete it while WaitForEnd is still using it. Once
        // the flag is cleared, the handler is called directly to collect the result.
        FWaitingForWorker = true;
        FWorker->WaitForEnd();
        FWaitingForWorker = false;
        OnTerminateBaseExportThread();
    }
    return TFrmMDIChild::FormCloseQuery();
}

// ---------------------------------------------------------------------------------------------
// The pop-up

void TFrmExportTables::PMExportGridPopup()
{
    // Two separate rules apply to the menu. The preference hides View and View data altogether,
    // while a command whose window has no route stays visible but disabled, with a tooltip that
    // says why.
    const bool readOnly = Prefs().Get(Pref::CBShowReadOnlyMenuItems);
    NView->setVisible(readOnly);
    NViewData->setVisible(readOnly);
    using UObjectsOperations::IsRouted;
    using UObjectsOperations::TRoutes;
    const auto route = [](QAction* a, bool routed) {
        a->setEnabled(routed);
        a->setToolTip(routed ? QString() : QStringLiteral("The window this command opens is not built yet."));
    };
    route(NView, IsRouted(&TRoutes::OpenObjectEditor));
    route(NOpen, IsRouted(&TRoutes::OpenObjectEditor));
    route(NViewData, IsRouted(&TRoutes::QueryObject));
    route(NQueryData, IsRouted(&TRoutes::QueryObject));
    route(NLinks, IsRouted(&TRoutes::ShowLinksObjectsFor));
    // The DDL command uses two routes, one to get the text and one to open the window for it, so
    // both are required. The metadata commands take their text from UFrmDBMS_metadata and need
    // only the route to the SQL window.
    route(NDDL, IsRouted(&TRoutes::GetDDLForObj) && IsRouted(&TRoutes::NewCmdWindowWithText));
    route(NMetadataDDL, IsRouted(&TRoutes::NewSQLWindowWithText));
    route(NMetadataXML, IsRouted(&TRoutes::NewSQLWindowWithText));
}

// Calls Action for each marked table, or for the current one when none is marked; an empty or
// closed list gives no call. The names are gathered first and the actions run afterwards, so an
// action may open windows or reload the list without disturbing the walk.
void TFrmExportTables::ForEachSelectedTable(const std::function<void(const QString& Owner, const QString& Table)>& Action)
{
    if (!MT_ExpTables->Active() || MT_ExpTables->IsEmpty()) return;
    const db::TField* owner = MT_ExpTables->FieldByName(QStringLiteral("OWNER"));
    const db::TField* table = MT_ExpTables->FieldByName(QStringLiteral("TABLE_NAME"));
    const grid::TBMListEh& rows = DBGridExportTables->SelectedRows();
    if (rows.Count() == 0) {
        Action(owner->AsString(), table->AsString());
        return;
    }
    QList<QPair<QString, QString>> tables;
    // The walk moves the data set's current record, because the owner and table fields read from
    // it. The bookmark brings the user back to the row they were on.
    const db::TBookmark current = MT_ExpTables->GetBookmark();
    FWalkingSelection = true;
    try {
        for (int i = 0; i < rows.Count(); ++i) {
            MT_ExpTables->GotoBookmark(rows[i]);
            tables.append({owner->AsString(), table->AsString()});
        }
        // The return to the old row is made while FWalkingSelection is still set, so it doesn't
        // reset the chosen fields either.
        MT_ExpTables->GotoBookmark(current);
    } catch (...) {
        // If the flag stayed set after a failure, CurrentTableChanged would ignore later row
        // changes, and fields chosen for one table would be kept for another.
        FWalkingSelection = false;
        throw;
    }
    FWalkingSelection = false;
    // By now the current row is restored and the flag is cleared, so an action sees the window in
    // its normal state. An exception from one action skips the remaining tables.
    for (const auto& [o, t] : tables) Action(o, t);
}

// ---------------------------------------------------------------------------------------------

namespace UFrmExportTables {

// The owner is set before show(), since showing the window starts the timer whose handler reads
// UserForFind. The window is returned before its list is loaded; a caller that needs the tables
// has to wait for bStartListTried.
TFrmExportTables* NewExportTablesWindow(const QString& Owner)
{
    auto* w = new TFrmExportTables(UMainWindow::Form());
    w->UserForFind = Owner;
    w->show();
    return w;
}

// Sets the ExportTableData route, through which other windows can open this one on a given table.
// The route opens the window for the owner, waits for the first load and then moves to the table.
void RegisterRoutes()
{
    UObjectsOperations::Routes().ExportTableData = [](const QString& Owner, const QString& Table) {
        TFrmExportTables* w = NewExportTablesWindow(Owner);
        // The user can close the window while events are processed in the loop below, so it is
        // followed through a guarded pointer that turns null and ends the wait.
        QPointer<TFrmExportTables> alive = w;
        // The first load ends also when it fails (no connection): the wait never hangs.
        while (alive && !alive->bStartListTried) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // After a failed load there is no list to search; the window just stays open for the user
        // to refresh.
        if (alive && alive->bStartListLoaded) alive->LocateTable(Table);
    };
}

} // namespace UFrmExportTables
