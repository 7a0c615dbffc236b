#include "browser/UFrmInvalidObjects.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "browser/UFrmObjects.h"
#include "browser/UMenuOperationForObjectType.h"
#include "browser/UObjectsOperations_Drop.h"
#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "platform/grid/PrintDBGridEh.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

const QString kEmpty = QStringLiteral("Grid with invalid objects is empty");
const QString kNoErrors = QStringLiteral("Grid with errors is empty");
const QString kNotConnected = QStringLiteral("You haven't connected to database");
// The picture of a row while its object compiles.
constexpr int kCompilingImg = 133;

QString Lit(const QString& s)
{
    QString d = s;
    d.replace(u'\'', QStringLiteral("''"));
    return u'\'' + d + u'\'';
}

int ImgOf(const QString& Type, TObjectStateIg State)
{
    return UObjectTypes::GetObjectDefImageIndex(UObjectTypes::GetObjectTypeFromText(Type), State);
}

bool MainConnected() { return DM && DM->OraSessionMain->Connected(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The worker

TInvObjRecompileThread::TInvObjRecompileThread(TFrmInvalidObjects* Owner, dac::TOraSQL* Statement)
    : pOwner(Owner), OraSQL1(Statement)
{
}

void TInvObjRecompileThread::run()
{
    const QPointer<TFrmInvalidObjects> owner(pOwner);
    const auto later = [owner](std::function<void(TFrmInvalidObjects*)> fn) {
        QMetaObject::invokeMethod(qApp, [owner, fn = std::move(fn)] {
            if (owner) fn(owner);
        }, Qt::QueuedConnection);
    };
    const int queued = int(ObjectType.size());
    dac::TOraSession::TRun run(OraSQL1->Session(), OraSQL1);
    for (int i = 0; i < queued; ++i) {
        if (isInterruptionRequested()) break;
        iCur = i;
        const QString type = ObjectType[i], own = ObjectOwner[i], name = ObjectName[i];
        later([type, own, name](TFrmInvalidObjects* w) { w->SetCompilingStyleToRecord(type, own, name); });
        QString error;
        try {
            OraSQL1->SetSQL(UFunc::GetReCompileObjectScript(type, own, name, WithDebug));
            OraSQL1->Execute();
            // A compile that leaves errors is a failure too.
            if (OraSQL1->LastWarning().Code == 24344) error = OraSQL1->LastWarning().Message;
        } catch (const rtl::Exception& e) {
            error = e.Message();
            if (error.isEmpty()) error = QStringLiteral("error");
        }
        if (error.isEmpty()) {
            const bool first = ObjectState[i] != QLatin1String("2");
            later([type, own, name, first](TFrmInvalidObjects* w) {
                w->SetCompiledStyleToRecord(type, own, name);
                if (first) TFrmInvalidObjects::SetCompiledStyleToObjectsFrm(type, own, name);
            });
        } else {
            const int img = ObjectImg[i].toInt();
            later([type, own, name, img](TFrmInvalidObjects* w) { w->SetOldImgToRecord(type, own, name, img); });
            if (queued == 1 && error.startsWith(QLatin1String("ORA-01031"))) Err = error;
        }
        later([i, queued](TFrmInvalidObjects* w) { w->IncProgressBar(i + 1, queued); });
    }
}

// ---------------------------------------------------------------------------------------------
// The window

TFrmInvalidObjects::TFrmInvalidObjects(QWidget* owner) : TFrmMDIChild(owner, QStringLiteral("Invalid Objects"))
{
    setObjectName(QStringLiteral("FrmInvalidObjects"));
    setWindowTitle(QStringLiteral("Invalid Objects"));
    resize(800, 520);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    auto* top = new QWidget(this);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(4, 2, 4, 2);
    auto* ownerLabel = new QLabel(QStringLiteral("Owner:"), top);
    CBUsersList = new QComboBox(top);
    CBUsersList->setObjectName(QStringLiteral("CBUsersList"));
    CBUsersList->setMaxVisibleItems(25);
    CBUsersList->setMinimumWidth(160);
    ownerLabel->setBuddy(CBUsersList);
    auto* bar = new QToolBar(top);
    bar->setObjectName(QStringLiteral("ToolBarInvObj"));
    const auto button = [bar](const char* name, const QString& caption) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    tbRefresh = button("tbRefresh", QStringLiteral("Refresh (F5)"));
    tbOpenObject = button("tbOpenObject", QStringLiteral("Open Object"));
    tbCompileSelected = button("tbCompileSelected", QStringLiteral("Compile Selected"));
    tbCompileAll = button("tbCompileAll", QStringLiteral("Compile All"));
    CBWithDebug = new QCheckBox(QStringLiteral("with Debug"), bar);
    CBWithDebug->setObjectName(QStringLiteral("CBWithDebug"));
    bar->addWidget(CBWithDebug);
    topRow->addWidget(ownerLabel);
    topRow->addWidget(CBUsersList);
    topRow->addWidget(bar, 1);
    main->addWidget(top);

    MT_InvObj = new db::TMemTableEh(this);
    MT_InvObj->setObjectName(QStringLiteral("MT_InvObj"));
    db::TFieldDefs& defs = MT_InvObj->FieldDefs();
    defs.Add(QStringLiteral("OWNER"), db::ftString, 30);
    defs.Add(QStringLiteral("Img"), db::ftInteger, 0);
    defs.Add(QStringLiteral("OBJECT_NAME"), db::ftString, 30);
    defs.Add(QStringLiteral("FullObjName"), db::ftString, 61);
    defs.Add(QStringLiteral("OBJECT_TYPE"), db::ftString, 19);
    defs.Add(QStringLiteral("LAST_DDL_TIME"), db::ftDateTime, 0);
    defs.Add(QStringLiteral("State"), db::ftInteger, 0);
    MT_InvObj->CreateDataSet();
    auto* source = new db::TDataSource(this);
    source->SetDataSet(MT_InvObj);
    SplitterInvObjErr = new QSplitter(Qt::Vertical, this);
    SplitterInvObjErr->setObjectName(QStringLiteral("SplitterInvObjErr"));
    DBGridInvObj = new grid::TDBGridEh(SplitterInvObjErr);
    DBGridInvObj->setObjectName(QStringLiteral("DBGridInvObj"));
    DBGridInvObj->SetDataSource(source);
    DBGridInvObj->SetReadOnly(true);
    DBGridInvObj->SetOptions((DBGridInvObj->Options() | grid::dgRowSelect | grid::dgMultiSelect) & ~grid::dgEditing);
    DBGridInvObj->SetOptionsEh(DBGridInvObj->OptionsEh() | grid::dghAutoSortMarking | grid::dghShowRecNo);
    DBGridInvObj->SetSortLocal(true);
    DBGridInvObj->STFilter().SetLocal(true);
    DBGridInvObj->STFilter().SetInstantApply(true);
    DBGridInvObj->STFilter().SetVisible(true);
    grid::TDBGridColumnsEh& cols = DBGridInvObj->Columns();
    cols.BeginUpdate();
    cols.Clear();
    const auto add = [&cols](const char* field, const QString& caption, int width, bool shown) {
        grid::TColumnEh* c = cols.Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(caption);
        c->SetWidth(width);
        c->SetVisible(shown);
        return c;
    };
    add("OWNER", QStringLiteral("Owner"), 100, false);
    grid::TColumnEh* img = add("Img", QStringLiteral(" "), 26, true);
    img->SetAlignment(Qt::AlignCenter);
    if (DM) img->SetImageList(&DM->ImageList16_Object);
    // The row's state as a colour; shown when the user shows the column.
    StateColumn = add("", QStringLiteral(" "), 20, false);
    StateColumn->SetSTFilterVisible(false);
    img->SetSTFilterVisible(false);
    add("OBJECT_NAME", QStringLiteral("Object name"), 150, false);
    add("FullObjName", QStringLiteral("Name"), 331, true);
    add("OBJECT_TYPE", QStringLiteral("Type"), 148, true);
    add("LAST_DDL_TIME", QStringLiteral("Compiled"), 130, true);
    cols.EndUpdate();
    DBGridInvObj->OnGetCellParams = [this](grid::TDBGridEh*, grid::TGridCellParamsEh& p) {
        if (p.Row < 0 || p.Row >= MT_InvObj->ViewRowCount()) return;
        if (p.Column == StateColumn) {
            const int state = MT_InvObj->RowValue(p.Row, MT_InvObj->FieldByName(QStringLiteral("State"))).toInt();
            p.Background = state == 1 ? QColor(255, 0, 0) : state == 2 ? QColor(0, 128, 0) : QColor(Qt::white);
        } else if (MT_InvObj->RowValue(p.Row, MT_InvObj->FieldByName(QStringLiteral("Img"))).toInt() == kCompilingImg) {
            // The object under way.
            p.Background = QColor(192, 192, 192);
        }
    };
    MT_InvObjErr = new db::TMemTableEh(this);
    MT_InvObjErr->setObjectName(QStringLiteral("MT_InvObjErr"));
    db::TFieldDefs& errDefs = MT_InvObjErr->FieldDefs();
    errDefs.Add(QStringLiteral("ATTRIBUTE"), db::ftString, 9);
    errDefs.Add(QStringLiteral("LINE"), db::ftInteger, 0);
    errDefs.Add(QStringLiteral("POSITION"), db::ftInteger, 0);
    errDefs.Add(QStringLiteral("TEXT"), db::ftString, 4000);
    MT_InvObjErr->CreateDataSet();
    auto* errSource = new db::TDataSource(this);
    errSource->SetDataSet(MT_InvObjErr);
    DBGrid_InvObjErr = new grid::TDBGridEh(SplitterInvObjErr);
    DBGrid_InvObjErr->setObjectName(QStringLiteral("DBGrid_InvObjErr"));
    DBGrid_InvObjErr->SetDataSource(errSource);
    DBGrid_InvObjErr->SetReadOnly(true);
    DBGrid_InvObjErr->SetOptions((DBGrid_InvObjErr->Options() | grid::dgMultiSelect) & ~grid::dgEditing);
    grid::TDBGridColumnsEh& errCols = DBGrid_InvObjErr->Columns();
    errCols.BeginUpdate();
    errCols.Clear();
    const auto addErr = [&errCols](const char* field, const QString& caption, int width) {
        grid::TColumnEh* c = errCols.Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(caption);
        c->SetWidth(width);
    };
    addErr("ATTRIBUTE", QStringLiteral("Attribute"), 56);
    addErr("LINE", QStringLiteral("Line"), 43);
    addErr("POSITION", QStringLiteral("Position"), 56);
    addErr("TEXT", QStringLiteral("Text"), 435);
    errCols.EndUpdate();
    DBGrid_InvObjErr->hide();
    main->addWidget(SplitterInvObjErr, 1);
    ProgressBarInvObj = new QProgressBar(this);
    ProgressBarInvObj->setObjectName(QStringLiteral("ProgressBarInvObj"));
    ProgressBarInvObj->setFixedHeight(15);
    ProgressBarInvObj->hide();
    main->addWidget(ProgressBarInvObj);

    PMInvalidObjects = new QMenu(this);
    PMInvalidObjects->setObjectName(QStringLiteral("PMInvalidObjects"));
    const auto item = [](QMenu* m, const char* name, const QString& caption) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    Open1 = item(PMInvalidObjects, "Open1", QStringLiteral("Open"));
    Recompile1 = item(PMInvalidObjects, "Recompile1", QStringLiteral("Recompile"));
    PMInvalidObjects->addSeparator();
    Drop1 = item(PMInvalidObjects, "Drop1", QStringLiteral("Drop"));
    DropWithPurge1 = item(PMInvalidObjects, "DropWithPurge1", QStringLiteral("Drop with purge"));
    PMInvObjErr = new QMenu(this);
    PMInvObjErr->setObjectName(QStringLiteral("PMInvObjErr"));
    CopyAll1 = item(PMInvObjErr, "CopyAll1", QStringLiteral("Copy All"));
    CopySelected1 = item(PMInvObjErr, "CopySelected1", QStringLiteral("Copy Selected"));
    EMail1 = item(PMInvObjErr, "EMail1", QStringLiteral("E-Mail"));
    PMInvObjErr->addSeparator();
    GotoErrorLine1 = item(PMInvObjErr, "GotoErrorLine1", QStringLiteral("Go to Error Line"));

    OraSQL1 = new dac::TOraSQL(this);
    OraSQL1->setObjectName(QStringLiteral("OraSQL1"));

    const auto run = [this](auto* sender, auto signal, std::function<void()> fn) {
        connect(sender, signal, this, [this, fn] { vcl::RunHandled(this, fn); });
    };
    run(tbRefresh, &QToolButton::clicked, [this] { tbRefreshClick(); });
    run(tbOpenObject, &QToolButton::clicked, [this] {
        if (!MT_InvObj->IsEmpty()) OpenObjects();
    });
    run(tbCompileSelected, &QToolButton::clicked, [this] { CreateRecompileTread(true); });
    run(tbCompileAll, &QToolButton::clicked, [this] { RunCommand(&TFrmMDIChild::ExecuteSQL); });
    run(Open1, &QAction::triggered, [this] { OpenObjects(); });
    run(Recompile1, &QAction::triggered, [this] { CreateRecompileTread(true); });
    run(Drop1, &QAction::triggered, [this] { LocalDropObjs(false); });
    run(DropWithPurge1, &QAction::triggered, [this] { LocalDropObjs(true); });
    run(CopyAll1, &QAction::triggered, [this] {
        DBGrid_InvObjErr->SelectedRows().SelectAll();
        grid::CopyToClipboardFormats(DBGrid_InvObjErr);
    });
    run(CopySelected1, &QAction::triggered, [this] { grid::CopyToClipboardFormats(DBGrid_InvObjErr); });
    run(EMail1, &QAction::triggered, [this] { SendErrorsByMail(); });
    run(GotoErrorLine1, &QAction::triggered, [this] { GoToErrorLine(); });
    DBGridInvObj->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridInvObj, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PMInvalidObjectsPopup();
        PMInvalidObjects->popup(DBGridInvObj->viewport()->mapToGlobal(at));
    });
    DBGrid_InvObjErr->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid_InvObjErr, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PMInvObjErr->popup(DBGrid_InvObjErr->viewport()->mapToGlobal(at)); });
    connect(DBGridInvObj, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        vcl::RunHandled(this, [this] {
            if (!MT_InvObj->IsEmpty()) OpenObjects();
        });
    });
    connect(DBGrid_InvObjErr, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { vcl::RunHandled(this, [this] { GoToErrorLine(); }); });
    MT_InvObj->AfterScroll = [this](db::TDataSet*) { MT_InvObjAfterScroll(); };

    sWindowCaptionFull = QStringLiteral("Invalid Objects - ");
    sWindowCaptionShort = QStringLiteral("Inv Obj - ");
    FormCreate();
    SetCanExecute(true);
    OraSQL1->SetSession(OraSession1);
    UpdateUsersListCB();
    LoadPreferences();
}

struct TFrmInvalidObjects::TListTask {
    struct TRow {
        QString Owner, Name, Type;
        QVariant LastDdl;
    };
    std::unique_ptr<dac::TOraQuery> Query;
    std::vector<TRow> Rows;
    QString Error;
};

TFrmInvalidObjects::~TFrmInvalidObjects()
{
    MT_InvObj->AfterScroll = nullptr;
    // A read of the list uses the window's session: it is broken and waited for.
    if (FListTask) FListTask->Query->BreakExec();
    FListFuture.waitForFinished();
    if (FInvObjRecompileThread) {
        FInvObjRecompileThread->requestInterruption();
        FInvObjRecompileThread->wait();
        delete std::exchange(FInvObjRecompileThread, nullptr);
    }
}

void TFrmInvalidObjects::LoadPreferences()
{
    TFrmMDIChild::LoadPreferences();
    UPreferences::LoadGridPreferences(DBGridInvObj);
    UPreferences::LoadGridPreferences(DBGrid_InvObjErr);
}

void TFrmInvalidObjects::PrintPage()
{
    DM_Dlg->PrintDBGridEh1->DBGridEh = DBGridInvObj;
    DM_Dlg->PrintDBGridEh1->Print();
}

void TFrmInvalidObjects::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        tbRefresh->click();
        return;
    }
    TFrmMDIChild::keyPressEvent(e);
}

void TFrmInvalidObjects::UpdateUsersListCB()
{
    CBUsersList->clear();
    CBUsersList->addItems({QStringLiteral("<CURRENT USER>"), QStringLiteral("<ALL USERS>")});
    if (MainConnected() && DM_SPR && DM_SPR->QUsers->Active() && !DM_SPR->QUsers->IsEmpty()) CBUsersList->addItems(DM_SPR->UsersList);
    int index = 0;
    QString text;
    const int at = UObjectsOperations::BrowserOwnerList(index, text) ? CBUsersList->findText(text) : -1;
    CBUsersList->setCurrentIndex(at >= 0 ? at : 0);
}

void TFrmInvalidObjects::tbRefreshClick()
{
    // The rows a recompile still updates are not reloaded under it.
    if (FInvObjRecompileThread) {
        UFunc::ShowErrorMsg(QStringLiteral("Recompile already executing."));
        return;
    }
    // A read under way brings its rows.
    if (FListing) return;
    DBGrid_InvObjErr->hide();
    MT_InvObj->AfterScroll = nullptr;
    TMemTableEhHelper::CloseAndCreateDataSet(MT_InvObj);
    MT_InvObj->AfterScroll = [this](db::TDataSet*) { MT_InvObjAfterScroll(); };
    MT_InvObjErr->Close();
    SetPanelCaption(QString(), false);
    if (!MainConnected()) {
        UFunc::ShowErrorMsg(kNotConnected);
        return;
    }
    if (!FSessionConnected) {
        // The wait ends with the connect, or with its error (which the window shows).
        QEventLoop loop;
        connect(this, &TFrmMDIChild::SessionConnectEnded, &loop, &QEventLoop::quit);
        if (!FSessionConnected) loop.exec();
        if (!OraSession1 || !OraSession1->Connected()) return;
    }
    const QString owner = CBUsersList->currentText();
    const bool userView = owner == QLatin1String("<CURRENT USER>");
    const bool allUsers = owner == QLatin1String("<ALL USERS>");
    QString sql = QStringLiteral("select ") + (userView ? Lit(DM->User) : QString())
                  + QStringLiteral(" owner, object_name, object_type, last_ddl_time ") + QStringLiteral("from sys.")
                  + (userView ? QStringLiteral("user") : QStringLiteral("all")) + QStringLiteral("_objects ")
                  + QStringLiteral("where status = 'INVALID' and object_name not like 'BIN$%' ");
    if (!userView && !allUsers) sql += QStringLiteral("and owner = ") + Lit(owner);
    sql += QStringLiteral(" order by owner, decode(object_type, 'SYNONYM', '0', object_type), object_name");
    // The worker reads on a query of its own; the window takes its rows when it has ended.
    auto task = std::make_shared<TListTask>();
    task->Query = std::make_unique<dac::TOraQuery>();
    task->Query->SetSession(OraSession1);
    task->Query->SetAutoCommit(false);
    task->Query->SetFetchRows(1000);
    task->Query->SetFetchAll(true);
    task->Query->SetSQL(sql);
    FListTask = task;
    FListing = true;
    TDBGridEhHelper::StartLoadingEx(DBGridInvObj, QString());
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, task] {
        watcher->deleteLater();
        FListing = false;
        FListTask.reset();
        TDBGridEhHelper::EndLoadingEx(DBGridInvObj);
        vcl::RunHandled(this, [this, task] { ListRead(*task); });
    });
    FListFuture = QtConcurrent::run([task] {
        dac::TOraQuery* q = task->Query.get();
        try {
            q->Open();
            db::TField* f[4] = {q->Fields().Fields(0), q->Fields().Fields(1), q->Fields().Fields(2), q->Fields().Fields(3)};
            task->Rows.reserve(size_t(q->RecordCount()));
            for (q->First(); !q->Eof(); q->Next())
                task->Rows.push_back({f[0]->AsString(), f[1]->AsString(), f[2]->AsString(), f[3]->Value()});
            q->Close();
        } catch (const rtl::Exception& e) {
            task->Error = e.Message().isEmpty() ? QStringLiteral("error") : e.Message();
        }
    });
    watcher->setFuture(FListFuture);
}

void TFrmInvalidObjects::ListRead(const TListTask& Task)
{
    if (!Task.Error.isEmpty()) {
        UFunc::ShowErrorMsg(Task.Error);
        return;
    }
    MT_InvObj->AfterScroll = nullptr;
    const auto attach = qScopeGuard([this] { MT_InvObj->AfterScroll = [this](db::TDataSet*) { MT_InvObjAfterScroll(); }; });
    MT_InvObj->DisableControls();
    const auto enable = qScopeGuard([this] { MT_InvObj->EnableControls(); });
    db::TField* f[7];
    const char* names[7] = {"OWNER", "Img", "OBJECT_NAME", "FullObjName", "OBJECT_TYPE", "LAST_DDL_TIME", "State"};
    for (int i = 0; i < 7; ++i) f[i] = MT_InvObj->FieldByName(QLatin1String(names[i]));
    // A kind's picture is looked up once per kind, not once per row.
    QHash<QString, int> images;
    MT_InvObj->ReplaceRecords([&] {
        for (const TListTask::TRow& r : Task.Rows) {
            auto image = images.constFind(r.Type);
            if (image == images.cend()) image = images.insert(r.Type, ImgOf(r.Type, osigInvalid));
            MT_InvObj->Append();
            f[0]->SetAsString(r.Owner);
            f[1]->SetAsInteger(*image);
            f[2]->SetAsString(r.Name);
            f[3]->SetAsString(r.Owner + u'.' + r.Name);
            f[4]->SetAsString(r.Type);
            if (!r.LastDdl.isNull()) f[5]->SetValue(r.LastDdl);
            f[6]->SetAsInteger(1);
            MT_InvObj->Post();
        }
    });
    MT_InvObj->First();
    SetPanelCaption(QString::number(MT_InvObj->RecordCount()), false);
}

void TFrmInvalidObjects::MT_InvObjAfterScroll()
{
    if (DBGridInvObj->SelectedRows().Count() >= 2) {
        DBGrid_InvObjErr->hide();
        return;
    }
    ShowErrors();
}

void TFrmInvalidObjects::ShowErrors()
{
    if (!MT_InvObj->Active() || MT_InvObj->IsEmpty()) return;
    DBGrid_InvObjErr->show();
    GetErrorForInvObj();
}

void TFrmInvalidObjects::GetErrorForInvObj()
{
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    // While a recompile holds the window's session the errors are read on the main one.
    dac::TOraSession* session = FInvObjRecompileThread ? DM->OraSessionMain : OraSession1;
    GetErrors(MT_InvObjErr, nullptr, MT_InvObj->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString(),
              MT_InvObj->FieldByName(QStringLiteral("OWNER"))->AsString(), MT_InvObj->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString(),
              session);
}

void TFrmInvalidObjects::ExecuteSQL()
{
    if (CreateRecompileTread(false)) TFrmMDIChild::ExecuteSQL();
}

void TFrmInvalidObjects::BreakSQL()
{
    if (FInvObjRecompileThread) FInvObjRecompileThread->requestInterruption();
}

bool TFrmInvalidObjects::CreateRecompileTread(bool OnlySelected)
{
    if (!MT_InvObj->Active() || MT_InvObj->IsEmpty()) {
        UFunc::ShowErrorMsg(kEmpty);
        return false;
    }
    if (!MainConnected()) {
        UFunc::ShowErrorMsg(kNotConnected);
        return false;
    }
    if (FInvObjRecompileThread || !FCanExecute) {
        UFunc::ShowErrorMsg(QStringLiteral("Recompile already executing."));
        return false;
    }
    SetCanExecute(false);
    SetCanBreak(true);
    CBWithDebug->setEnabled(false);
    DBGrid_InvObjErr->hide();
    OraSQL1->SetSession(OraSession1);
    auto* t = new TInvObjRecompileThread(this, OraSQL1);
    t->WithDebug = CBWithDebug->isChecked();
    const int recNo = MT_InvObj->RecNo();
    MT_InvObj->AfterScroll = nullptr;
    MT_InvObj->DisableControls();
    const auto queue = [this, t] {
        t->ObjectType << MT_InvObj->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString();
        t->ObjectOwner << MT_InvObj->FieldByName(QStringLiteral("OWNER"))->AsString();
        t->ObjectName << MT_InvObj->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString();
        t->ObjectState << MT_InvObj->FieldByName(QStringLiteral("State"))->AsString();
        t->ObjectImg << MT_InvObj->FieldByName(QStringLiteral("Img"))->AsString();
    };
    const grid::TBMListEh& selected = DBGridInvObj->SelectedRows();
    if (!OnlySelected) {
        for (MT_InvObj->First(); !MT_InvObj->Eof(); MT_InvObj->Next()) queue();
    } else if (selected.Count() > 0) {
        for (int i = 0; i < selected.Count(); ++i) {
            MT_InvObj->GotoBookmark(selected[i]);
            queue();
        }
    } else {
        queue();
    }
    MT_InvObj->SetRecNo(recNo);
    MT_InvObj->EnableControls();
    MT_InvObj->AfterScroll = [this](db::TDataSet*) { MT_InvObjAfterScroll(); };
    FInvObjRecompileThread = t;
    connect(t, &QThread::finished, this, [this] { OnRecompileEnded(); }, Qt::QueuedConnection);
    ProgressBarInvObj->setMaximum(int(t->ObjectType.size()));
    ProgressBarInvObj->setValue(0);
    ProgressBarInvObj->show();
    t->start();
    return true;
}

void TFrmInvalidObjects::OnRecompileEnded()
{
    TInvObjRecompileThread* t = std::exchange(FInvObjRecompileThread, nullptr);
    if (!t) return;
    t->wait();
    const QString err = t->Err;
    delete t;
    SetCanExecute(true);
    SetCanBreak(false);
    CBWithDebug->setEnabled(true);
    ProgressBarInvObj->hide();
    if (!err.isEmpty()) UFunc::ShowErrorMsg(err);
}

bool TFrmInvalidObjects::LocateRow(const QString& Type, const QString& Owner, const QString& Name)
{
    return MT_InvObj->Active()
           && MT_InvObj->Locate(QStringLiteral("OBJECT_TYPE;OWNER;OBJECT_NAME"), QVariantList{Type, Owner, Name}, db::TLocateOptions());
}

void TFrmInvalidObjects::EditRow(const QString& Type, const QString& Owner, const QString& Name, const std::function<void()>& Fn)
{
    if (!MT_InvObj->Active()) return;
    const int recNo = MT_InvObj->RecNo();
    MT_InvObj->AfterScroll = nullptr;
    MT_InvObj->DisableControls();
    if (LocateRow(Type, Owner, Name)) {
        MT_InvObj->Edit();
        Fn();
        MT_InvObj->Post();
    }
    MT_InvObj->SetRecNo(recNo);
    MT_InvObj->EnableControls();
    MT_InvObj->AfterScroll = [this](db::TDataSet*) { MT_InvObjAfterScroll(); };
}

void TFrmInvalidObjects::SetCompilingStyleToRecord(const QString& Type, const QString& Owner, const QString& Name)
{
    EditRow(Type, Owner, Name, [this] { MT_InvObj->FieldByName(QStringLiteral("Img"))->SetAsInteger(kCompilingImg); });
}

void TFrmInvalidObjects::SetCompiledStyleToRecord(const QString& Type, const QString& Owner, const QString& Name)
{
    EditRow(Type, Owner, Name, [this, Type] {
        MT_InvObj->FieldByName(QStringLiteral("State"))->SetAsInteger(2);
        MT_InvObj->FieldByName(QStringLiteral("Img"))->SetAsInteger(ImgOf(Type, osigNormal));
    });
}

void TFrmInvalidObjects::SetOldImgToRecord(const QString& Type, const QString& Owner, const QString& Name, int Img)
{
    EditRow(Type, Owner, Name, [this, Img] { MT_InvObj->FieldByName(QStringLiteral("Img"))->SetAsInteger(Img); });
}

void TFrmInvalidObjects::IncProgressBar(int Done, int Queued)
{
    ProgressBarInvObj->setValue(Done);
    const int rows = MT_InvObj->Active() ? MT_InvObj->RecordCount() : 0;
    SetPanelCaption(QString::number(Done) + QStringLiteral(" / ")
                        + (Queued != rows ? QString::number(Queued) + QStringLiteral(" / ") : QString()) + QString::number(rows),
                    false);
}

void TFrmInvalidObjects::SetCompiledStyleToObjectsFrm(const QString& Type, const QString& Owner, const QString& Name)
{
    if (!FrmObjects || !FrmObjects->isVisible()) return;
    if (UObjectsOperations::Routes().RefreshObjectState)
        UObjectsOperations::Routes().RefreshObjectState(UObjectTypes::GetObjectTypeFromText(Type), Owner, Name, false);
}

void TFrmInvalidObjects::PMInvalidObjectsPopup()
{
    const bool row = MT_InvObj->Active() && !MT_InvObj->IsEmpty();
    for (QAction* a : {Open1, Recompile1, Drop1}) a->setVisible(row);
    DropWithPurge1->setVisible(
        row && UMenuOperationForObjectType::CheckMenuItem_DropWithPurge(
                   UObjectTypes::GetObjectTypeFromText(MT_InvObj->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString())));
}

void TFrmInvalidObjects::OpenObjects()
{
    if (!MainConnected()) {
        UFunc::ShowErrorMsg(kNotConnected);
        return;
    }
    if (!MT_InvObj->Active() || MT_InvObj->IsEmpty()) return;
    const auto open = [this] {
        UObjectsOperations::GlobOpenObjectEditor(
            UObjectTypes::GetObjectTypeFromText(MT_InvObj->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString()),
            MT_InvObj->FieldByName(QStringLiteral("OWNER"))->AsString(), MT_InvObj->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString(),
            QString(), QString(), false);
    };
    const grid::TBMListEh& selected = DBGridInvObj->SelectedRows();
    if (selected.Count() == 0) {
        open();
        return;
    }
    std::vector<db::TBookmark> marks;
    for (int i = 0; i < selected.Count(); ++i) marks.push_back(selected[i]);
    for (const db::TBookmark& b : marks) {
        MT_InvObj->GotoBookmark(b);
        open();
    }
}

void TFrmInvalidObjects::GoToErrorLine()
{
    if (!MT_InvObj->Active() || MT_InvObj->IsEmpty()) {
        UFunc::ShowErrorMsg(kEmpty);
        return;
    }
    if (!MT_InvObjErr->Active() || MT_InvObjErr->IsEmpty()) {
        UFunc::ShowErrorMsg(kNoErrors);
        return;
    }
    UObjectsOperations::OpenScriptEditor(
        UObjectTypes::GetObjectTypeFromText(MT_InvObj->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString()),
        MT_InvObj->FieldByName(QStringLiteral("OWNER"))->AsString(), MT_InvObj->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString(),
        QString(), QString(), false, false, MT_InvObjErr->FieldByName(QStringLiteral("LINE"))->AsInteger(), false);
}

void TFrmInvalidObjects::SendErrorsByMail()
{
    if (!MT_InvObj->Active() || MT_InvObj->IsEmpty()) {
        UFunc::ShowErrorMsg(kEmpty);
        throw rtl::EAbort();
    }
    if (!MT_InvObjErr->Active() || MT_InvObjErr->IsEmpty()) {
        UFunc::ShowErrorMsg(kNoErrors);
        throw rtl::EAbort();
    }
    const QString subject = QStringLiteral("Compilation errors for ") + MT_InvObj->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString()
                            + u' ' + MT_InvObj->FieldByName(QStringLiteral("OWNER"))->AsString() + u'.'
                            + MT_InvObj->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString();
    QString errors;
    const db::TBookmark current = MT_InvObjErr->GetBookmark();
    MT_InvObjErr->DisableControls();
    for (MT_InvObjErr->First(); !MT_InvObjErr->Eof(); MT_InvObjErr->Next())
        errors += QStringLiteral("Line: ") + MT_InvObjErr->FieldByName(QStringLiteral("LINE"))->AsString() + QStringLiteral(" Position: ")
                  + MT_InvObjErr->FieldByName(QStringLiteral("POSITION"))->AsString() + QStringLiteral(" Error Text: ")
                  + MT_InvObjErr->FieldByName(QStringLiteral("TEXT"))->AsString() + QStringLiteral("\r\n");
    MT_InvObjErr->GotoBookmark(current);
    MT_InvObjErr->EnableControls();
    const QString body = QStringLiteral("\r\n") + subject + QStringLiteral("\r\n") + errors + QStringLiteral("\r\n").repeated(8)
                         + QStringLiteral("generated Kestrin for Oracle");
    UFunc::SendEMail({QStringLiteral("subject=") + subject, QStringLiteral("body=") + body});
}

void TFrmInvalidObjects::LocalDropObjs(bool WithPurge)
{
    if (!MainConnected()) {
        UFunc::ShowErrorMsg(kNotConnected);
        return;
    }
    if (!MT_InvObj->Active() || MT_InvObj->IsEmpty() || !UMainWindow::DropPermitted()) return;
    const auto kind = [this] { return UObjectTypes::GetObjectTypeFromText(MT_InvObj->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString()); };
    const auto label = [this] {
        const QString owner = MT_InvObj->FieldByName(QStringLiteral("OWNER"))->AsString();
        return MT_InvObj->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString().toLower() + u' '
               + (owner.isEmpty() ? QString() : owner + u'.') + MT_InvObj->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString();
    };
    const auto drop = [this, &kind, WithPurge] {
        return UObjectsOperations::DropObject(kind(), MT_InvObj->FieldByName(QStringLiteral("OWNER"))->AsString(),
                                              MT_InvObj->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString(), QString(), WithPurge);
    };
    const grid::TBMListEh& selected = DBGridInvObj->SelectedRows();
    if (selected.Count() > 0) {
        std::vector<db::TBookmark> marks;
        QString question = QStringLiteral("Drop next objects") + (WithPurge ? QStringLiteral(" with purge") : QString()) + u'?';
        for (int i = 0; i < selected.Count(); ++i) {
            marks.push_back(selected[i]);
            MT_InvObj->GotoBookmark(selected[i]);
            question += QStringLiteral("\r\n") + label();
        }
        if (!UFunc::UserQ(question)) return;
        QList<TObjectTypeIg> kinds;
        const auto refresh = qScopeGuard([this, &kinds] {
            if (kinds.isEmpty()) return;
            tbRefreshClick();
            for (TObjectTypeIg k : kinds)
                if (FrmObjects) FrmObjects->RefreshObjectType(k);
        });
        for (const db::TBookmark& b : marks) {
            MT_InvObj->GotoBookmark(b);
            const TObjectTypeIg k = kind();
            if (drop() && !kinds.contains(k)) kinds << k;
        }
        return;
    }
    if (!UFunc::UserQ(QStringLiteral("Drop ") + label() + (WithPurge ? QStringLiteral(" with purge") : QString()) + u'?')) return;
    const TObjectTypeIg k = kind();
    if (!drop()) return;
    MT_InvObj->Delete();
    if (FrmObjects) FrmObjects->RefreshObjectType(k);
}

namespace UFrmInvalidObjects {

TFrmInvalidObjects* NewInvalidObjectsWindow()
{
    auto* w = new TFrmInvalidObjects(UMainWindow::Form());
    w->show();
    QCoreApplication::processEvents();
    w->tbRefreshClick();
    return w;
}

} // namespace UFrmInvalidObjects
