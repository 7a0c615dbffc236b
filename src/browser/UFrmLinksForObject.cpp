#include "browser/UFrmLinksForObject.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

#include "browser/UFrmObjects.h"
#include "browser/UMenuOperationForObjectType.h"
#include "browser/UObjectsOperations_Commands.h"
#include "browser/UObjectsOperations_Drop.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

const QString kNotConnected = QStringLiteral("You haven't connected to database");
const QString kEmpty = QStringLiteral("Dataset is empty.");
const QString kBusy = QStringLiteral("The window have backgrounded query already, please wait.");
const QString kToHead = QStringLiteral("  Links to table");
const QString kFromHead = QStringLiteral("  Links from table");

QString Lit(const QString& s)
{
    QString d = s;
    d.replace(u'\'', QStringLiteral("''"));
    return u'\'' + d + u'\'';
}

bool MainConnected() { return DM && DM->OraSessionMain->Connected(); }

// The grids' rows of the links (on the worker): rows of owner, table_name, constraint_name,
// status, delete_rule, r_constraint_name ("-" for the links to the table), validated,
// num_rows[, id, pid], with the key columns by "owner.key"; each row has the tables' fields
// in the order of their definitions.
void LinkRows(const QList<QVariantList>& Links, const QHash<QString, QStringList>& Columns, QList<QVariantList>& To,
              QList<QVariantList>& From)
{
    enum { fFull, fConst, fValidated, fStatus, fDeleteRule, fRConst, fColumns, fIndexed, fNumRows, fRecCount, fOwner, fTable, fName, fId, fPid, fCount };
    for (const QVariantList& r : Links) {
        const bool to = r.value(5).toString() == QLatin1String("-");
        const QString owner = r.value(0).toString(), table = r.value(1).toString(), name = r.value(2).toString();
        QVariantList row(fCount);
        row[fOwner] = owner;
        row[fTable] = table;
        row[fName] = name;
        row[fFull] = (owner + u'.' + table).toLower();
        row[fConst] = name.toLower();
        row[fStatus] = r.value(3).toString();
        row[fDeleteRule] = r.value(4).toString().toLower();
        row[fValidated] = r.value(6).toString();
        if (!r.value(7).isNull()) row[fNumRows] = UFunc::AddSpaceToStrNumbers(r.value(7).toString());
        if (to) {
            const QStringList cols = Columns.value(owner + u'.' + name);
            if (!cols.isEmpty()) {
                row[fColumns] = cols.join(QStringLiteral(", "));
                row[fIndexed] = QStringLiteral("search...");
            }
            if (r.size() > 9) {
                row[fId] = r.value(8).toString();
                row[fPid] = r.value(9).toString();
            }
        } else {
            row[fRConst] = r.value(5).toString().toLower();
        }
        (to ? To : From) << std::move(row);
    }
}

QString Str(db::TDataSet* d, const char* field) { return d->FieldByName(QLatin1String(field))->AsString(); }

} // namespace

// A link to the table: the referencing table, its key and the key's columns.
struct TFrmLinksForObject::TKey {
    QString Owner, Table, Name;
    QStringList Columns;
};

struct TFrmLinksForObject::TTask {
    std::unique_ptr<dac::TOraQuery> Query;
    int Generation = 0;
    QString Error;       // the message
    QString ErrorClass;  // the kind of failure
    TRows Rows, Rows2;
    // What the worker made of the rows: the grids' rows (LinkRows), the keys of the links to
    // the table, whether a key ("owner.key") leads an index of its table.
    TRows To, From;
    QList<TKey> Keys;
    QHash<QString, bool> Covered;

    // The rows of a statement, every column as read.
    TRows Select(const QString& SQL, const QStringList& Names = {}, const QStringList& Values = {})
    {
        Query->Close();
        Query->SetSQL(SQL);
        for (int i = 0; i < Names.size(); ++i) Query->ParamByName(Names[i])->SetAsString(Values[i]);
        Query->Open();
        TRows rows;
        for (Query->First(); !Query->Eof(); Query->Next()) {
            QVariantList row;
            for (int i = 0; i < Query->FieldCount(); ++i) row << Query->Fields().Fields(i)->Value();
            rows << row;
        }
        Query->Close();
        return rows;
    }
};

TFrmLinksForObject::TFrmLinksForObject(QWidget* owner, const QString& ACaption) : TFrmMDIChild(owner, ACaption)
{
    setObjectName(QStringLiteral("FrmLinksForObject"));
    resize(820, 560);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelObjName"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(4, 2, 4, 2);
    const auto combo = [top, topRow](const char* name, const QString& label) {
        auto* l = new QLabel(label, top);
        auto* c = new QComboBox(top);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setMaxVisibleItems(20);
        c->setMinimumWidth(180);
        l->setBuddy(c);
        topRow->addWidget(l);
        topRow->addWidget(c);
        return c;
    };
    CBOwner = combo("CBOwner", QStringLiteral("Owner"));
    CBObjectName = combo("CBObjectName", QStringLiteral("Table"));
    sbRefresh = new QToolButton(top);
    sbRefresh->setObjectName(QStringLiteral("sbRefresh"));
    sbRefresh->setText(QStringLiteral("Refresh (F5)"));
    sbRefresh->setAutoRaise(true);
    topRow->addWidget(sbRefresh);
    topRow->addStretch(1);
    main->addWidget(top);

    const auto table = [this](const char* name, bool tree) {
        auto* t = new db::TMemTableEh(this);
        t->setObjectName(QLatin1String(name));
        db::TFieldDefs& d = t->FieldDefs();
        d.Add(QStringLiteral("FullTableName"), db::ftString, 61);
        d.Add(QStringLiteral("Const_name_lower"), db::ftString, 30);
        d.Add(QStringLiteral("Validated"), db::ftString, 50);
        d.Add(QStringLiteral("Status"), db::ftString, 30);
        d.Add(QStringLiteral("Delete_rule"), db::ftString, 30);
        d.Add(QStringLiteral("R_CONSTRAINT_NAME"), db::ftString, 30);
        d.Add(QStringLiteral("Columns"), db::ftString, 1000);
        d.Add(QStringLiteral("Indexed"), db::ftString, 50);
        d.Add(QStringLiteral("NUM_ROWS"), db::ftString, 100);
        d.Add(QStringLiteral("RecCount"), db::ftInteger, 0);
        d.Add(QStringLiteral("Owner"), db::ftString, 30);
        d.Add(QStringLiteral("Table_name"), db::ftString, 30);
        d.Add(QStringLiteral("Constraint_name"), db::ftString, 30);
        d.Add(QStringLiteral("ID"), db::ftString, 100);
        d.Add(QStringLiteral("PID"), db::ftString, 100);
        t->CreateDataSet();
        t->FieldByName(QStringLiteral("RecCount"))->OnGetText = [](db::TField* f, QString& text, bool) {
            text = f->IsNull() ? QString() : f->AsInteger() == -1 ? QStringLiteral("Query...") : f->AsString();
        };
        if (tree) {
            db::TMemTreeList& list = t->TreeList();
            list.SetKeyFieldName(QStringLiteral("ID"));
            list.SetRefParentFieldName(QStringLiteral("PID"));
            list.SetDefaultNodeExpanded(true);
        }
        return t;
    };
    MT_RefToObj = table("MT_RefToObj", true);
    MT_RefFromObj = table("MT_RefFromObj", false);

    struct TCol {
        const char* Field;
        const char* Caption;
        int Width;
    };
    const auto grid = [this](QWidget* parent, const char* name, db::TMemTableEh* t, std::initializer_list<TCol> columns) {
        auto* source = new db::TDataSource(this);
        source->SetDataSet(t);
        auto* g = new grid::TDBGridEh(parent);
        g->setObjectName(QLatin1String(name));
        g->SetDataSource(source);
        g->SetReadOnly(true);
        g->SetOptions((g->Options() | grid::dgMultiSelect) & ~grid::dgEditing);
        g->SetOptionsEh(g->OptionsEh() | grid::dghAutoSortMarking | grid::dghShowRecNo);
        g->SetSortLocal(true);
        g->STFilter().SetLocal(true);
        g->STFilter().SetInstantApply(true);
        g->STFilter().SetVisible(true);
        g->SearchPanel().SetVisible(true);
        grid::TDBGridColumnsEh& cols = g->Columns();
        cols.BeginUpdate();
        cols.Clear();
        for (const TCol& c : columns) {
            grid::TColumnEh* col = cols.Add();
            col->SetFieldName(QLatin1String(c.Field));
            col->Title().SetCaption(QString::fromUtf8(c.Caption));
            col->SetWidth(c.Width);
            if (qstrcmp(c.Field, "Validated") == 0) {
                col->SetCheckboxes(true);
                col->SetCheckboxKeys(QStringLiteral("VALIDATED"), QStringLiteral("NOT VALIDATED"));
            } else if (qstrcmp(c.Field, "Status") == 0) {
                col->SetCheckboxes(true);
                col->SetCheckboxKeys(QStringLiteral("ENABLED"), QStringLiteral("DISABLED"));
            } else if (qstrcmp(c.Field, "NUM_ROWS") == 0) {
                col->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else if (qstrcmp(c.Field, "RecCount") == 0) {
                col->SetButtonStyle(grid::cbsEllipsis);
                col->OnEditButtonClick = [this, t](grid::TColumnEh*) {
                    vcl::RunHandled(this, [this, t] { CalcAllRecordsInTablesForDataSet(t, rcstOnlySelected); });
                };
            }
        }
        cols.EndUpdate();
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& at) {
            FMenuGrid = g;
            PMTOFromLinksObjPopup();
            PMTOFromLinksObj->popup(g->viewport()->mapToGlobal(at));
        });
        return g;
    };
    const auto bar = [this](QWidget* parent, const char* name, const char* all, const char* drop, int which) {
        auto* b = new QToolBar(parent);
        b->setObjectName(QLatin1String(name));
        b->setOrientation(Qt::Vertical);
        auto* count = new QToolButton(b);
        count->setObjectName(QLatin1String(all));
        count->setText(QStringLiteral("Show Record Count"));
        count->setToolTip(QStringLiteral("Show Record Count"));
        b->addWidget(count);
        auto* more = new QToolButton(b);
        more->setObjectName(QLatin1String(drop));
        more->setToolTip(QStringLiteral("Show Record Count"));
        more->setPopupMode(QToolButton::InstantPopup);
        more->setMenu(PMRecordCount);
        connect(PMRecordCount, &QMenu::aboutToShow, more, [this, more, which] {
            if (more->isDown()) nActBar = which;
            NoIndexedLinks1->setVisible(nActBar == 1);
        });
        b->addWidget(more);
        return std::make_pair(count, more);
    };

    PMRecordCount = new QMenu(this);
    PMRecordCount->setObjectName(QStringLiteral("PMRecordCount"));
    PMRecordCount->addAction(QStringLiteral("Show Record Count For"))->setEnabled(false);
    const auto item = [](QMenu* m, const char* name, const QString& caption) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    AllTables1 = item(PMRecordCount, "AllTables1", QStringLiteral("All tables"));
    SelectedTables1 = item(PMRecordCount, "SelectedTables1", QStringLiteral("Selected tables"));
    NoIndexedLinks1 = item(PMRecordCount, "NoIndexedLinks1", QStringLiteral("No indexed links"));
    const auto countBy = [this](TRecCountSelType sel) {
        vcl::RunHandled(this, [this, sel] { CalcAllRecordsInTablesForDataSet(nActBar == 2 ? MT_RefFromObj : MT_RefToObj, sel); });
    };
    connect(AllTables1, &QAction::triggered, this, [countBy] { countBy(rcstAll); });
    connect(SelectedTables1, &QAction::triggered, this, [countBy] { countBy(rcstAllSelected); });
    connect(NoIndexedLinks1, &QAction::triggered, this, [countBy] { countBy(rcstAllNoIndexed); });

    auto* splitter = new QSplitter(Qt::Vertical, this);
    const auto panel = [splitter](const char* name, const char* headName, const QString& head, QLabel*& headLabel) {
        auto* p = new QWidget(splitter);
        p->setObjectName(QLatin1String(name));
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* h = new QWidget(p);
        auto* hRow = new QHBoxLayout(h);
        hRow->setContentsMargins(0, 0, 4, 0);
        h->setAutoFillBackground(true);
        QPalette pal = h->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
        pal.setColor(QPalette::WindowText, Qt::white);
        h->setPalette(pal);
        headLabel = new QLabel(head, h);
        headLabel->setObjectName(QLatin1String(headName));
        QFont f = headLabel->font();
        f.setBold(true);
        headLabel->setFont(f);
        hRow->addWidget(headLabel, 1);
        v->addWidget(h);
        auto* body = new QWidget(p);
        auto* bodyRow = new QHBoxLayout(body);
        bodyRow->setContentsMargins(0, 0, 0, 0);
        bodyRow->setSpacing(0);
        v->addWidget(body, 1);
        return std::make_tuple(p, h, body, bodyRow);
    };
    auto [toPanel, toHead, toBody, toRow] = panel("PanelLinksToObject", "PaneLinksToObjectHead", kToHead, PaneLinksToObjectHead);
    cbLinksToTableExtended = new QCheckBox(QStringLiteral("Extended"), toHead);
    cbLinksToTableExtended->setObjectName(QStringLiteral("cbLinksToTableExtended"));
    toHead->layout()->addWidget(cbLinksToTableExtended);
    DBGridRefToObject = grid(toBody, "DBGridRefToObject", MT_RefToObj,
                             {{"FullTableName", "Table", 200}, {"Const_name_lower", "Constraint", 199},
                              {"Validated", "Validated", 70}, {"Status", "Enabled", 59}, {"Delete_rule", "Delete rule", 72},
                              {"Columns", "Columns", 150}, {"Indexed", "Indexed", 100}, {"NUM_ROWS", "Stat num rows", 100},
                              {"RecCount", "Record Count", 100}});
    toRow->addWidget(DBGridRefToObject, 1);
    auto [toAll, toMore] = bar(toBody, "ToolBarLinksToTable", "tbRecordCountLinksToTable", "tbRecordCountLinksToTable2", 1);
    tbRecordCountLinksToTable = toAll;
    tbRecordCountLinksToTable2 = toMore;
    toRow->addWidget(toAll->parentWidget());
    auto [fromPanel, fromHead, fromBody, fromRow] =
        panel("PanelLinksFromObject", "PanelLinksFromObjectHead", kFromHead, PanelLinksFromObjectHead);
    DBGridRefFromObject = grid(fromBody, "DBGridRefFromObject", MT_RefFromObj,
                               {{"FullTableName", "Table", 200}, {"Const_name_lower", "Constraint", 199},
                                {"Validated", "Validated", 70}, {"Status", "Enabled", 59}, {"Delete_rule", "Delete rule", 72},
                                {"R_CONSTRAINT_NAME", "Ref constraint", 150}, {"NUM_ROWS", "Stat num rows", 100},
                                {"RecCount", "Record Count", 100}});
    fromRow->addWidget(DBGridRefFromObject, 1);
    auto [fromAll, fromMore] =
        bar(fromBody, "ToolBarLinksFromTable", "tbRecordCountLinksFromTable", "tbRecordCountLinksFromTable2", 2);
    tbRecordCountLinksFromTable = fromAll;
    tbRecordCountLinksFromTable2 = fromMore;
    fromRow->addWidget(fromAll->parentWidget());
    (void)toPanel;
    splitter->addWidget(toPanel);
    splitter->addWidget(fromPanel);
    splitter->setSizes({300, 222});
    main->addWidget(splitter, 1);

    PMTOFromLinksObj = new QMenu(this);
    PMTOFromLinksObj->setObjectName(QStringLiteral("PMTOFromLinksObj"));
    View1 = item(PMTOFromLinksObj, "View1", QStringLiteral("View"));
    Open1 = item(PMTOFromLinksObj, "Open1", QStringLiteral("Open"));
    ViewData1 = item(PMTOFromLinksObj, "ViewData1", QStringLiteral("View data"));
    QueryData1 = item(PMTOFromLinksObj, "QueryData1", QStringLiteral("Query data"));
    Other1 = PMTOFromLinksObj->addMenu(QStringLiteral("Other..."));
    Other1->setObjectName(QStringLiteral("Other1"));
    Drop1 = item(Other1, "Drop1", QStringLiteral("Drop"));
    DropWithPurge1 = item(Other1, "DropWithPurge1", QStringLiteral("Drop with purge"));
    DeleteAllRecords1 = item(Other1, "DeleteAllRecords1", QStringLiteral("Delete all records"));
    Truncate1 = item(Other1, "Truncate1", QStringLiteral("Truncate"));
    PMTOFromLinksObj->addSeparator();
    Links1 = item(PMTOFromLinksObj, "Links1", QStringLiteral("Links"));
    Enable1 = item(PMTOFromLinksObj, "Enable1", QStringLiteral("Enable"));
    Disable1 = item(PMTOFromLinksObj, "Disable1", QStringLiteral("Disable"));
    PMTOFromLinksObj->addSeparator();
    CopyTableName1 = item(PMTOFromLinksObj, "CopyTableName1", QStringLiteral("Copy table name"));
    // Every item but two first needs a current row.
    const auto onRow = [this](QAction* a, std::function<void(const QString&, const QString&)> fn) {
        connect(a, &QAction::triggered, this, [this, fn] {
            vcl::RunHandled(this, [this, fn] {
                QString owner, name;
                if (!MenuRow(owner, name)) {
                    UFunc::ShowErrorMsg(kEmpty);
                    return;
                }
                fn(owner, name);
            });
        });
    };
    onRow(View1, [](const QString& o, const QString& n) { UObjectsOperations::GlobOpenObjectEditor(igTable, o, n, QString(), QString(), true); });
    onRow(Open1, [](const QString& o, const QString& n) { UObjectsOperations::GlobOpenObjectEditor(igTable, o, n, QString(), QString(), false); });
    onRow(ViewData1, [](const QString& o, const QString& n) { UObjectsOperations::QueryObject(igTable, o, n, true, QString(), QString()); });
    onRow(QueryData1, [](const QString& o, const QString& n) { UObjectsOperations::QueryObject(igTable, o, n, false, QString(), QString()); });
    // A statement waits for the main session: none while a read of the window holds it.
    const auto idle = [this] {
        if (Busy()) UFunc::ShowErrorMsg(kBusy);
        return !Busy();
    };
    onRow(Drop1, [this, idle](const QString&, const QString&) { if (idle()) DropLinked(false); });
    onRow(DropWithPurge1, [this, idle](const QString&, const QString&) { if (idle()) DropLinked(true); });
    onRow(Truncate1, [this, idle](const QString&, const QString&) { if (idle()) TruncateLinked(); });
    onRow(Links1, [](const QString& o, const QString& n) { UObjectsOperations::ShowLinksObjectsFor(o + u'.' + n); });
    onRow(Enable1, [this, idle](const QString&, const QString&) { if (idle()) SetLinkStatus(true); });
    onRow(Disable1, [this, idle](const QString&, const QString&) { if (idle()) SetLinkStatus(false); });
    connect(DeleteAllRecords1, &QAction::triggered, this, [this, idle] {
        vcl::RunHandled(this, [this, idle] {
            if (idle()) DeleteAllRecords();
        });
    });
    connect(CopyTableName1, &QAction::triggered, this, [this] {
        QString owner, name;
        if (MenuRow(owner, name)) QApplication::clipboard()->setText(owner + u'.' + name);
    });

    connect(sbRefresh, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { sbRefreshClick(); }); });
    connect(tbRecordCountLinksToTable, &QToolButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { CalcAllRecordsInTablesForDataSet(MT_RefToObj, rcstAll); }); });
    connect(tbRecordCountLinksFromTable, &QToolButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { CalcAllRecordsInTablesForDataSet(MT_RefFromObj, rcstAll); }); });
    for (QComboBox* c : {CBOwner, CBObjectName}) {
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }

    sWindowCaptionFull = QStringLiteral("Links for object - ");
    sWindowCaptionShort = QStringLiteral("L - ");
    FormCreate();
    LoadPreferences();
    LoadUsers();
}

struct TFrmLinksForObject::TDeleteTask {
    std::unique_ptr<dac::TOraSQL> SQL;
    qint64 Rows = 0;
    QString Error;
};

TFrmLinksForObject::~TFrmLinksForObject()
{
    // A read still running keeps its own query on the main session; it is broken, not waited
    // for. A delete uses the window's session, which goes with the window: it is waited for.
    for (const std::shared_ptr<TTask>& t : FTasks) t->Query->BreakExec();
    BreakSQL();
    FDeleteFuture.waitForFinished();
}

void TFrmLinksForObject::BreakSQL()
{
    if (FDeleteTask) FDeleteTask->SQL->BreakExec();
}

void TFrmLinksForObject::DeleteAllRecords()
{
    QString owner, name;
    if (!MenuRow(owner, name)) return;
    UDM::CheckMainSessionConn_Abort();
    if (FDeleting) {
        UFunc::ShowErrorMsg(kBusy);
        return;
    }
    using namespace UObjectsOperations::Commands;
    if (!UFunc::UserQ(DeleteAllRecordsQuestion(QStringLiteral("table"), owner, name))) return;
    if (!FSessionConnected) {
        // The window's session connects in the background; a failed connect has been shown.
        QEventLoop loop;
        connect(this, &TFrmMDIChild::SessionConnectEnded, &loop, &QEventLoop::quit);
        if (!FSessionConnected) loop.exec();
    }
    if (!OraSession1 || !OraSession1->Connected()) return;
    auto task = std::make_shared<TDeleteTask>();
    task->SQL = std::make_unique<dac::TOraSQL>();
    task->SQL->SetSession(OraSession1);
    task->SQL->SetAutoCommit(false);
    task->SQL->SetSQL(DeleteAllRecordsSQL(owner, name));
    FDeleteTask = task;
    FDeleting = true;
    // Commit and Rollback wait for the statement: the session is the worker's meanwhile.
    const bool open = FCanCommitRollback;
    SetCanCommitRollback(false);
    SetCanBreak(true);
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, task, owner, name, open] {
        watcher->deleteLater();
        FDeleting = false;
        FDeleteTask.reset();
        SetCanBreak(false);
        SetCanCommitRollback(open || task->Error.isEmpty());
        if (!task->Error.isEmpty()) UFunc::ShowErrorMsg(task->Error);
        else UFunc::ShowInfoMsg(DeleteAllRecordsReport(QStringLiteral("table"), owner, name, task->Rows));
    });
    FDeleteFuture = QtConcurrent::run([task] {
        dac::TOraSession::TRun run(task->SQL->Session(), task->SQL.get());
        try {
            task->SQL->Execute();
            task->Rows = task->SQL->RowsProcessed();
        } catch (const rtl::Exception& e) {
            task->Error = e.Message().isEmpty() ? QStringLiteral("error") : e.Message();
        }
    });
    watcher->setFuture(FDeleteFuture);
}

void TFrmLinksForObject::LoadPreferences()
{
    TFrmMDIChild::LoadPreferences();
    UPreferences::LoadGridPreferences(DBGridRefToObject);
    UPreferences::LoadGridPreferences(DBGridRefFromObject);
}

void TFrmLinksForObject::LoadUsers()
{
    const QString text = CBOwner->currentText();
    CBOwner->clear();
    if (DM_SPR) CBOwner->addItems(DM_SPR->UsersList);
    // The browser's owner: its first entry is the current user.
    int index = -1;
    QString browser;
    UObjectsOperations::BrowserOwnerList(index, browser);
    const QString owner = index == 0 ? (DM ? DM->User : QString()) : browser;
    const int at = owner.isEmpty() ? -1 : CBOwner->findText(owner, Qt::MatchFixedString);
    if (at >= 0) CBOwner->setCurrentIndex(at);
    else CBOwner->setEditText(text);
}

bool TFrmLinksForObject::eventFilter(QObject* watched, QEvent* e)
{
    const bool owner = watched == CBOwner || watched == CBOwner->lineEdit();
    const bool name = watched == CBObjectName || watched == CBObjectName->lineEdit();
    if (name && e->type() == QEvent::FocusIn) CBObjectNameEnter();
    if ((owner || name) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (owner) {
                CBObjectName->setFocus();
            } else {
                if (DBGridRefToObject->isEnabled()) DBGridRefToObject->setFocus();
                sbRefresh->click();
            }
            return true;
        }
    }
    return TFrmMDIChild::eventFilter(watched, e);
}

void TFrmLinksForObject::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        sbRefresh->click();
        return;
    }
    TFrmMDIChild::keyPressEvent(e);
}

void TFrmLinksForObject::RunTask(std::function<void(TTask&)> Work, std::function<void(const TTask&)> Done)
{
    auto task = std::make_shared<TTask>();
    task->Query = std::make_unique<dac::TOraQuery>();
    task->Query->SetSession(DM->OraSessionMain);
    task->Query->SetAutoCommit(false);
    task->Query->SetFetchAll(true);
    task->Generation = FGeneration;
    FTasks << task;
    ++FRunning;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, task, Done] {
        watcher->deleteLater();
        FTasks.removeOne(task);
        --FRunning;
        if (task->Generation != FGeneration) return;
        vcl::RunHandled(this, [&] { Done(*task); });
    });
    watcher->setFuture(QtConcurrent::run([task, Work] {
        try {
            Work(*task);
        } catch (const rtl::Exception& e) {
            task->ErrorClass = QStringLiteral("Exception");
            task->Error = e.Message();
        } catch (const std::exception& e) {
            task->ErrorClass = QStringLiteral("std::exception");
            task->Error = QString::fromLocal8Bit(e.what());
        }
        task->Query->Close();
    }));
}

void TFrmLinksForObject::CBObjectNameEnter()
{
    const QString owner = CBOwner->currentText().trimmed().toUpper();
    if (owner.compare(LastSelectedUser, Qt::CaseInsensitive) == 0 || !MainConnected()) return;
    LastSelectedUser = CBOwner->currentText();
    RunTask(
        [owner](TTask& t) {
            t.Rows = t.Select(QStringLiteral("select table_name from sys.all_tables where owner=:o and secondary = 'N' "
                                             "and temporary = 'N' and IOT_Name is null order by 1"),
                              {QStringLiteral("o")}, {owner});
        },
        [this](const TTask& t) {
            if (!t.Error.isEmpty()) {
                UFunc::ShowErrorMsg(t.Error);
                return;
            }
            const QString text = CBObjectName->currentText();
            CBObjectName->clear();
            for (const QVariantList& r : t.Rows) CBObjectName->addItem(r.value(0).toString());
            CBObjectName->setEditText(text);
        });
}

void TFrmLinksForObject::ResetLinksCount(int ToCount, int FromCount)
{
    PaneLinksToObjectHead->setText(kToHead + (ToCount != -1 ? QStringLiteral(" - ") + QString::number(ToCount) : QString()));
    PanelLinksFromObjectHead->setText(kFromHead + (FromCount != -1 ? QStringLiteral(" - ") + QString::number(FromCount) : QString()));
}

void TFrmLinksForObject::sbRefreshClick()
{
    UDM::CheckMainSessionConn_Abort();
    const QString owner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBOwner->currentText().trimmed());
    const QString table = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBObjectName->currentText().trimmed());
    SetPanelCaption(UObjectsOperations::GetFullVariantObjName(owner, table, QString()), false);
    FOwner = owner;
    FTable = table;
    ResetLinksCount(-1, -1);
    // Whatever is still on its way belongs to the table shown before.
    ++FGeneration;
    bBackgroundThread = false;
    for (db::TMemTableEh* t : {MT_RefToObj, MT_RefFromObj}) {
        t->TreeList().SetActive(false);
        t->SetFiltered(false);
        t->SetFilter(QString());
        t->EmptyTable();
    }
    DBGridRefToObject->STFilter().Clear();
    DBGridRefFromObject->STFilter().Clear();
    // The names as the dictionary keeps them: without the quotes of a quoted name.
    const auto bare = [](QString s) { return s.startsWith(u'"') && s.endsWith(u'"') && s.size() > 1 ? s.mid(1, s.size() - 2) : s; };
    const bool extended = cbLinksToTableExtended->isChecked();
    const QString sql = DM->TS->GetMinSQL(extended ? QStringLiteral("QRefToObjExt") : QStringLiteral("QRefToObj"));
    TDBGridEhHelper::StartLoadingEx(DBGridRefToObject, QString());
    TDBGridEhHelper::StartLoadingEx(DBGridRefFromObject, QString());
    RunTask(
        [sql, extended, o = bare(owner), n = bare(table)](TTask& t) {
            t.Rows = t.Select(sql, {QStringLiteral("o"), QStringLiteral("t")}, {o, n});
            // id and pid after table_name: the rows then read as the flat text's, id and pid last.
            if (extended)
                for (QVariantList& r : t.Rows) {
                    const QVariant id = r.takeAt(2), pid = r.takeAt(2);
                    r << id << pid;
                }
            // The columns of the links to the table, in one query.
            QStringList pairs;
            QSet<QString> seen;
            for (const QVariantList& r : t.Rows) {
                const QString pair = u'(' + Lit(r.value(0).toString()) + u',' + Lit(r.value(2).toString()) + u')';
                if (r.value(5).toString() == QLatin1String("-") && !seen.contains(pair)) {
                    seen.insert(pair);
                    pairs << pair;
                }
            }
            if (!pairs.isEmpty())
                t.Rows2 = t.Select(QStringLiteral("select owner, constraint_name, column_name from sys.all_cons_columns "
                                                  "where (owner, constraint_name) in (")
                                   + pairs.join(u',') + QStringLiteral(") order by 1, 2, position"));
            QHash<QString, QStringList> columns;
            for (const QVariantList& c : t.Rows2) columns[c.value(0).toString() + u'.' + c.value(1).toString()] << c.value(2).toString();
            LinkRows(t.Rows, columns, t.To, t.From);
            seen.clear();
            for (const QVariantList& r : t.Rows) {
                TKey k{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), {}};
                k.Columns = columns.value(k.Owner + u'.' + k.Name);
                if (r.value(5).toString() != QLatin1String("-") || k.Columns.isEmpty() || seen.contains(k.Owner + u'.' + k.Name)) continue;
                seen.insert(k.Owner + u'.' + k.Name);
                t.Keys << std::move(k);
            }
        },
        [this, extended](const TTask& t) {
            TDBGridEhHelper::EndLoadingEx(DBGridRefToObject);
            TDBGridEhHelper::EndLoadingEx(DBGridRefFromObject);
            if (!t.Error.isEmpty()) {
                UFunc::ShowErrorMsg(t.Error);
                return;
            }
            MT_RefToObj->TreeList().SetActive(false);
            QRefToObjAfterOpen(t.To, t.From);
            MT_RefToObj->TreeList().SetActive(extended);
            LoadDopInfoToObj(t.Keys);
        });
}

void TFrmLinksForObject::QRefToObjAfterOpen(const TRows& To, const TRows& From)
{
    // Each table's rows in one step, packed straight into its storage where it allows: a
    // thousand links are no thousand posts on the window's thread.
    for (const auto& [table, list] : {std::pair{MT_RefToObj, &To}, std::pair{MT_RefFromObj, &From}}) {
        auto* t = table;
        const TRows* rows = list;
        t->DisableControls();
        t->ReplaceRecords([t, rows] {
            const bool packed = t->CanLoadPacked();
            for (const QVariantList& r : *rows) {
                if (!packed) {
                    t->AppendRecord(r);
                    continue;
                }
                t->LoadPackedBegin();
                for (const QVariant& v : r) {
                    if (v.isNull()) t->LoadPackedNull();
                    else t->LoadPackedValue(v);
                }
                t->LoadPackedEnd();
            }
        });
        t->First();
        t->EnableControls();
    }
    ResetLinksCount(MT_RefToObj->RecordCount(), MT_RefFromObj->RecordCount());
}

void TFrmLinksForObject::LoadDopInfoToObj(const QList<TKey>& Keys)
{
    if (MT_RefToObj->IsEmpty() || Keys.isEmpty()) return;
    // The referencing tables' index columns; which index leads with a key is worked out on the
    // worker too: the window only marks its rows.
    QStringList tables;
    QSet<QString> seen;
    for (const TKey& k : Keys) {
        const QString pair = u'(' + Lit(k.Owner) + u',' + Lit(k.Table) + u')';
        if (seen.contains(pair)) continue;
        seen.insert(pair);
        tables << pair;
    }
    const QString sql = QStringLiteral("select table_owner, table_name, index_owner, index_name, column_name, column_position "
                                       "from sys.all_ind_columns where (table_owner, table_name) in (")
                        + tables.join(u',') + QStringLiteral(") order by 1, 2, 3, 4, 6");
    RunTask(
        [sql, Keys](TTask& t) {
            t.Rows = t.Select(sql);
            // Per table, per index: its columns by position.
            QHash<QString, QMap<QString, QMap<int, QString>>> indexes;
            for (const QVariantList& r : t.Rows)
                indexes[r.value(0).toString() + u'.' + r.value(1).toString()][r.value(2).toString() + u'.' + r.value(3).toString()]
                       [r.value(5).toInt()] = r.value(4).toString();
            for (const TKey& k : Keys) {
                const QSet<QString> key(k.Columns.begin(), k.Columns.end());
                bool covered = false;
                for (const auto& index : indexes.value(k.Owner + u'.' + k.Table)) {
                    // The key's columns, in any order, are the index's first ones.
                    QSet<QString> lead;
                    for (int p = 1; p <= int(key.size()); ++p) lead << index.value(p);
                    if (lead == key) {
                        covered = true;
                        break;
                    }
                }
                t.Covered.insert(k.Owner + u'.' + k.Name, covered);
            }
        },
        [this](const TTask& t) {
            if (!t.Error.isEmpty()) {
                UFunc::ShowErrorMsg(QStringLiteral("Caught async exception %1:%2").arg(t.ErrorClass, t.Error));
                return;
            }
            const int recNo = MT_RefToObj->RecNo();
            MT_RefToObj->DisableControls();
            db::TField* owner = MT_RefToObj->FieldByName(QStringLiteral("Owner"));
            db::TField* name = MT_RefToObj->FieldByName(QStringLiteral("Constraint_name"));
            db::TField* indexed = MT_RefToObj->FieldByName(QStringLiteral("Indexed"));
            for (MT_RefToObj->First(); !MT_RefToObj->Eof(); MT_RefToObj->Next()) {
                const auto at = t.Covered.constFind(owner->AsString() + u'.' + name->AsString());
                if (at == t.Covered.constEnd()) continue;
                MT_RefToObj->Edit();
                indexed->SetAsString(*at ? QStringLiteral("yes") : QStringLiteral("no"));
                MT_RefToObj->Post();
            }
            MT_RefToObj->SetRecNo(recNo);
            MT_RefToObj->EnableControls();
        });
}

void TFrmLinksForObject::CalcAllRecordsInTablesForDataSet(db::TMemTableEh* DataSet, TRecCountSelType SelType)
{
    UDM::CheckMainSessionConn_Abort();
    if (DataSet->IsEmpty()) {
        UFunc::ShowErrorMsg(kEmpty);
        return;
    }
    if (bBackgroundThread) {
        UFunc::ShowErrorMsg(kBusy);
        return;
    }
    // The literal is the name the rows show; the table is named by the identifier rule.
    QMap<QString, QString> parts;
    const auto add = [&parts, DataSet] {
        const QString full = Str(DataSet, "FullTableName");
        parts[full] = QStringLiteral("select ") + Lit(full) + QStringLiteral(" Name, count(*) from ")
                      + UFunc::GetEngName2(Str(DataSet, "Owner"), Str(DataSet, "Table_name"));
    };
    const auto mark = [DataSet] {
        DataSet->Edit();
        DataSet->FieldByName(QStringLiteral("RecCount"))->SetAsInteger(-1);
        DataSet->Post();
    };
    const int recNo = DataSet->RecNo();
    if (SelType == rcstOnlySelected) {
        add();
    } else {
        DataSet->DisableControls();
        if (SelType == rcstAllSelected) {
            grid::TDBGridEh* g = nActBar == 1 ? DBGridRefToObject : DBGridRefFromObject;
            db::TMemTableEh* t = nActBar == 1 ? MT_RefToObj : MT_RefFromObj;
            const grid::TBMListEh& selected = g->SelectedRows();
            if (selected.Count() > 0) {
                for (int i = 0; i < selected.Count(); ++i) {
                    t->GotoBookmark(selected[i]);
                    add();
                }
            } else {
                add();
            }
        } else {
            for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
                if (SelType == rcstAllNoIndexed && Str(DataSet, "Indexed") != QLatin1String("no")) continue;
                add();
                mark();
            }
        }
        DataSet->SetRecNo(recNo);
        DataSet->EnableControls();
    }
    if (parts.isEmpty()) return;
    QStringList texts;
    for (const QString& p : parts) texts << p + QStringLiteral("\r\n");
    const QString sql = texts.join(QStringLiteral("union all\r\n")).trimmed();
    bBackgroundThread = true;
    QPointer<db::TMemTableEh> target(DataSet);
    RunTask([sql](TTask& t) { t.Rows = t.Select(sql); },
            [this, target](const TTask& t) {
                bBackgroundThread = false;
                if (!target) return;
                const int at = target->RecNo();
                target->DisableControls();
                QMap<QString, QVariant> counts;
                for (const QVariantList& r : t.Rows) counts[r.value(0).toString()] = r.value(1);
                for (target->First(); !target->Eof(); target->Next()) {
                    const QString full = Str(target, "FullTableName");
                    if (t.Error.isEmpty() && !counts.contains(full)) continue;
                    target->Edit();
                    if (t.Error.isEmpty()) target->FieldByName(QStringLiteral("RecCount"))->SetValue(counts.value(full));
                    else target->FieldByName(QStringLiteral("RecCount"))->Clear();
                    target->Post();
                }
                target->SetRecNo(at);
                target->EnableControls();
                if (!t.Error.isEmpty())
                    UFunc::ShowErrorMsg(QStringLiteral("Caught async exception %1:\r\n %2").arg(t.ErrorClass, t.Error));
            });
}

grid::TDBGridEh* TFrmLinksForObject::MenuGrid() const
{
    // The grid that has, or last had, the focus in the window.
    QWidget* f = focusWidget();
    for (grid::TDBGridEh* g : {DBGridRefFromObject, DBGridRefToObject})
        if (f && (f == g || g->isAncestorOf(f))) return g;
    return FMenuGrid ? FMenuGrid : DBGridRefToObject;
}

db::TMemTableEh* TFrmLinksForObject::MenuTable() const
{
    return MenuGrid() == DBGridRefFromObject ? MT_RefFromObj : MT_RefToObj;
}

bool TFrmLinksForObject::MenuRow(QString& Owner, QString& Table) const
{
    db::TMemTableEh* t = MenuTable();
    if (!t->Active() || t->IsEmpty()) return false;
    Owner = Str(t, "Owner");
    Table = Str(t, "Table_name");
    return true;
}

void TFrmLinksForObject::PMTOFromLinksObjPopup()
{
    QString owner, name;
    const bool row = MenuRow(owner, name);
    const bool readOnly = Prefs().Get(Pref::CBShowReadOnlyMenuItems);
    Open1->setVisible(row);
    QueryData1->setVisible(row);
    Other1->menuAction()->setVisible(row);
    View1->setVisible(row && readOnly);
    ViewData1->setVisible(row && readOnly);
    DropWithPurge1->setVisible(row && UMenuOperationForObjectType::CheckMenuItem_DropWithPurge(igTable));
    const QString status = row ? Str(MenuTable(), "Status") : QString();
    Enable1->setVisible(status == QLatin1String("DISABLED"));
    Disable1->setVisible(status == QLatin1String("ENABLED"));
}

void TFrmLinksForObject::DropLinked(bool WithPurge)
{
    QString owner, name;
    if (!MenuRow(owner, name)) return;
    const QString full = UObjectsOperations::GetFullVariantObjName(owner, name, QString());
    if (!UFunc::UserQ(QStringLiteral("Drop table ") + full + (WithPurge ? QStringLiteral(" with purge?") : QStringLiteral("?")))) return;
    if (!UMainWindow::DropPermitted()) return;
    if (!UObjectsOperations::DropObject(igTable, owner, name, QString(), WithPurge)) return;
    MenuTable()->Delete();
    if (FrmObjects) FrmObjects->RefreshObjectType(igTable);
}

void TFrmLinksForObject::TruncateLinked()
{
    QString owner, name;
    if (!MenuRow(owner, name)) return;
    const QString full = UObjectsOperations::GetFullVariantObjName(owner, name, QString());
    if (!UFunc::UserQ(QStringLiteral("Truncate ") + full + u'?')) return;
    UDM::ExecuteSQLCommandDM_Safe(QStringLiteral("truncate table ") + UFunc::GetEngName2(owner, name));
}

void TFrmLinksForObject::SetLinkStatus(bool Enable)
{
    db::TMemTableEh* t = MenuTable();
    // A link below is the window's table's own key; above, the linked table's.
    const bool from = t == MT_RefFromObj;
    const QString owner = from ? FOwner : UFunc::GetEngName(Str(t, "Owner"));
    const QString table = from ? FTable : UFunc::GetEngName(Str(t, "Table_name"));
    UDM::ExecuteSQLCommandDM_Safe(QStringLiteral("ALTER TABLE ") + owner + u'.' + table
                                  + (Enable ? QStringLiteral(" ENABLE CONSTRAINT ") : QStringLiteral(" DISABLE CONSTRAINT "))
                                  + UFunc::GetEngName(Str(t, "Constraint_name")));
    t->Edit();
    t->FieldByName(QStringLiteral("Status"))->SetAsString(Enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"));
    t->Post();
}

namespace UFrmLinksForObject {

TFrmLinksForObject* NewLinksForObjectWindow()
{
    auto* w = new TFrmLinksForObject(UMainWindow::Form());
    w->show();
    return w;
}

void RegisterRoutes()
{
    UObjectsOperations::Routes().ShowLinksObjectsFor = [](const QString& Owner, const QString& Table) {
        auto* w = new TFrmLinksForObject(UMainWindow::Form(), QStringLiteral("Links for object"));
        w->CBOwner->setEditText(Owner);
        w->CBObjectName->setEditText(Table);
        w->show();
        QCoreApplication::processEvents();
        w->sbRefresh->click();
    };
}

} // namespace UFrmLinksForObject
