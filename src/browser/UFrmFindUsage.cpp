#include "browser/UFrmFindUsage.h"

#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

#include "browser/UMenuOperationForObjectType.h"
#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_FindUsage.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

QPointer<TFrmFindUsage> GForm;

// A node of the tree with its data.
struct TFindUsageItem : QTreeWidgetItem {
    TfuData D;
};

QString UnitKey(const QString& Owner, const QString& Name, const QString& Type) { return Owner + u';' + Name + u';' + Type; }

// Whether the window's session must log on (again) as the main session is logged on.
bool NeedsLogon(dac::TOraSession* Own, dac::TOraSession* Main)
{
    return !Own->Connected() || Own->Username() != Main->Username() || Own->Server() != Main->Server()
           || Own->HomeName() != Main->HomeName() || Own->Direct() != Main->Direct() || Own->ConnectMode() != Main->ConnectMode();
}

} // namespace

struct TFrmFindUsage::TStop {
    std::atomic<bool> Stop{false};
};

TFrmFindUsage::TFrmFindUsage(QWidget* owner) : QDockWidget(owner)
{
    setObjectName(QStringLiteral("FrmFindUsage"));
    setWindowTitle(QStringLiteral("Find Usage"));
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QToolBar(body);
    bar->setObjectName(QStringLiteral("ToolBarFindUsage"));
    bar->setIconSize(QSize(16, 16));
    tbBreak = new QToolButton(bar);
    tbBreak->setObjectName(QStringLiteral("tbBreak"));
    tbBreak->setText(QStringLiteral("Break"));
    tbBreak->setToolTip(QStringLiteral("Break the search"));
    tbBreak->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbBreak->setEnabled(false);
    bar->addWidget(tbBreak);
    column->addWidget(bar);
    VSTFindUsage = new QTreeWidget(body);
    VSTFindUsage->setObjectName(QStringLiteral("VSTFindUsage"));
    VSTFindUsage->setHeaderHidden(true);
    VSTFindUsage->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VSTFindUsage->setFrameShape(QFrame::NoFrame);
    column->addWidget(VSTFindUsage, 1);
    setWidget(body);

    OraSessionFindUsage = new dac::TOraSession(this);
    OraSessionFindUsage->setObjectName(QStringLiteral("OraSessionFindUsage"));
    OraSessionFindUsage->SetAllowImplicitConnect(false);
    OraSessionFindUsage->SetAutoCommit(false);
    // The search only reads: after a lost connection it logs on again and reads again.
    OraSessionFindUsage->SetLocalFailover(true);
    OraSessionFindUsage->OnConnectionLost = [](dac::TOraSession*, QObject*, dac::TConnLostCause, dac::TRetryMode& mode) {
        mode = dac::rmReconnectExecute;
    };
    const auto query = [this](const char* name, const char* sql, int fetch, bool all) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(QLatin1String(sql));
        q->SetFetchRows(fetch);
        q->SetFetchAll(all);
        q->SetAutoCommit(false);
        q->SetSession(OraSessionFindUsage);
        return q;
    };
    Q_Dependencies = query("Q_Dependencies", UFindUsage::kDependencies, 200, true);
    Q_Depend_Synonyms = query("Q_Depend_Synonyms", UFindUsage::kDependSynonyms, 200, true);
    // Read page by page, so the lines found show while the rest is fetched.
    Q_Sources = query("Q_Sources", UFindUsage::kSources, 30000, false);
    connect(VSTFindUsage, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { vcl::RunHandled(this, [this] { VSTFindUsageDblClick(); }); });
    connect(tbBreak, &QToolButton::clicked, this, [this] { BreakSearch(); });
}

TFrmFindUsage::~TFrmFindUsage()
{
    // The worker uses the window's queries and session: it is broken and waited for.
    BreakSearch();
    FTask.waitForFinished();
}

TfuData& TFrmFindUsage::Data(QTreeWidgetItem* Node)
{
    return static_cast<TFindUsageItem*>(Node)->D;
}

QTreeWidgetItem* TFrmFindUsage::AddNode(QTreeWidgetItem* Parent, const TfuData& D)
{
    auto* item = new TFindUsageItem;
    item->D = D;
    item->setText(0, D.Caption);
    if (DM && D.ImageIndex >= 0 && D.ImageIndex < DM->ImageList16_Object.Count())
        item->setIcon(0, DM->ImageList16_Object.Icon(D.ImageIndex));
    if (Parent) Parent->addChild(item);
    else VSTFindUsage->addTopLevelItem(item);
    return item;
}

TfuData TFrmFindUsage::ObjectData(const QString& Owner, const QString& Name, const QString& Type) const
{
    TfuData d;
    d.ObjectOwner = Owner;
    d.ObjectName = Name;
    d.ObjectTypeStr = Type;
    d.ObjectType = UObjectTypes::GetObjectTypeFromText(Type);
    d.ImageIndex = UObjectTypes::GetObjectDefImageIndex(d.ObjectType, osigNormal);
    d.Caption = u'(' + UFunc::AnsiInitCapsCase(Type) + QStringLiteral(") ") + (Owner != FUser ? Owner + u'.' + Name : Name);
    return d;
}

QStringList TFrmFindUsage::Captions() const
{
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* n, int level) {
        out << QString(level * 2, u' ') + n->text(0);
        for (int i = 0; i < n->childCount(); ++i) walk(n->child(i), level + 1);
    };
    for (int i = 0; i < VSTFindUsage->topLevelItemCount(); ++i) walk(VSTFindUsage->topLevelItem(i), 0);
    return out;
}

void TFrmFindUsage::SetSearching(bool Value)
{
    FSearching = Value;
    tbBreak->setEnabled(Value);
}

void TFrmFindUsage::FindUsageObject(TObjectTypeIg otIg, const QString& ObjectOwner, const QString& ObjectName,
                                    const QString& ObjectProcFunc, editor::TSyntaxMemo* pSynMemo)
{
    if (FSearching) return;
    VSTFindUsage->clear();
    FUnits.clear();
    FSynonyms.clear();
    TfuData wait;
    wait.Caption = QStringLiteral("Search ... (Please wait)");
    wait.ImageIndex = 77;
    FWaitNode = AddNode(nullptr, wait);
    show();
    raise();
    if (UMenuOperationForObjectType::CheckMenuItem_Open(otIg)) DBObject(otIg, ObjectOwner, ObjectName);
    else ProcedureObject(otIg, ObjectOwner, ObjectName, ObjectProcFunc, pSynMemo);
    if (!FSearching) SearchEnded(QString());
}

void TFrmFindUsage::DBObject(TObjectTypeIg otIg, const QString& ObjectOwner, const QString& ObjectName)
{
    if (FSearching || !DM || !DM->OraSessionMain->Connected()) return;
    UFindUsage::TSearch search;
    search.Owner = ObjectOwner;
    search.Name = ObjectName;
    search.Type = UObjectTypes::GetObjectTypeAsTextUpper(otIg);
    search.DbaDependencies = UseDBAViews.GetDBA_Dependencies_available();
    search.DbaSource = UseDBAViews.GetDBA_Source_available();
    FUser = DM->User;
    dac::TOraSession* session = OraSessionFindUsage;
    const bool logon = NeedsLogon(session, DM->OraSessionMain);
    if (logon) {
        // The new logon takes effect at the worker's connect; the date format only applies
        // without a call while no connection is held.
        UDM::CopySessionParams(DM->OraSessionMain, session);
        if (!session->Connected()) UDM::UpdateSessionNLSOptions(session);
    }
    // Everything the worker gives reaches the window queued, in the order given.
    const auto later = [this](std::function<void()> fn) { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); };
    UFindUsage::TSink sink;
    sink.Dependents = [this, later](std::vector<UFindUsage::TDependent> rows) {
        later([this, rows = std::move(rows)] { AddDependents(rows); });
    };
    sink.Lines = [this, later](std::vector<UFindUsage::TSourceLine> lines) {
        later([this, lines = std::move(lines)] { AddLines(lines); });
    };
    sink.DbaDependenciesFailed = [later] { later([] { UseDBAViews.FDBA_Dependencies_available = false; }); };
    sink.DbaSourceFailed = [later] { later([] { UseDBAViews.FDBA_Source_available = false; }); };
    FStop = std::make_shared<TStop>();
    SetSearching(true);
    FTask = QtConcurrent::run([this, later, sink, search, logon, session, stop = FStop,
                               q1 = Q_Dependencies, q2 = Q_Depend_Synonyms, q3 = Q_Sources] {
        QString error;
        try {
            if (logon) {
                if (session->Connected()) session->Disconnect();
                session->Connect();
            }
            if (!stop->Stop) UFindUsage::Run(search, q1, q2, q3, [stop] { return stop->Stop.load(); }, sink);
        } catch (const rtl::Exception& e) {
            // A break's own error is no failure.
            if (!stop->Stop) error = e.Message().isEmpty() ? QStringLiteral("error") : e.Message();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        for (dac::TOraQuery* q : {q1, q2, q3}) {
            try {
                q->Close();
            } catch (const rtl::Exception&) {
            }
        }
        later([this, error] { SearchEnded(error); });
    });
}

void TFrmFindUsage::AddDependents(const std::vector<UFindUsage::TDependent>& Rows)
{
    VSTFindUsage->setUpdatesEnabled(false);
    delete std::exchange(FWaitNode, nullptr);
    for (const UFindUsage::TDependent& d : Rows) {
        QTreeWidgetItem* parent = nullptr;
        if (!d.SynOwner.isEmpty()) {
            parent = FSynonyms.value(d.SynOwner + u';' + d.SynName);
            if (!parent) continue;
        }
        QTreeWidgetItem* node = AddNode(parent, ObjectData(d.Owner, d.Name, d.Type));
        if (d.Type == QLatin1String("SYNONYM")) {
            if (!parent && !FSynonyms.contains(d.Owner + u';' + d.Name)) FSynonyms.insert(d.Owner + u';' + d.Name, node);
        } else {
            FUnits[UnitKey(d.Owner, d.Name, d.Type)] << node;
        }
    }
    VSTFindUsage->setUpdatesEnabled(true);
}

void TFrmFindUsage::AddLines(const std::vector<UFindUsage::TSourceLine>& Lines)
{
    VSTFindUsage->setUpdatesEnabled(false);
    for (const UFindUsage::TSourceLine& l : Lines) {
        const auto units = FUnits.constFind(UnitKey(l.Owner, l.Name, l.Type));
        if (units == FUnits.cend()) continue;
        TfuData c = ObjectData(l.Owner, l.Name, l.Type);
        c.SourceFlag = true;
        c.SourceLine = l.Line;
        c.SourceText = l.Text;
        c.Caption = u'[' + QString::number(l.Line) + QStringLiteral("] ") + l.Text;
        for (QTreeWidgetItem* node : *units) AddNode(node, c);
    }
    VSTFindUsage->setUpdatesEnabled(true);
}

void TFrmFindUsage::SearchEnded(const QString& Error)
{
    SetSearching(false);
    FStop.reset();
    delete std::exchange(FWaitNode, nullptr);
    if (VSTFindUsage->topLevelItemCount() == 0) {
        TfuData none;
        none.Caption = QStringLiteral("Not found.");
        none.ImageIndex = 218;
        AddNode(nullptr, none);
    }
    if (!Error.isEmpty()) UFunc::ShowErrorMsg(Error);
}

void TFrmFindUsage::BreakSearch()
{
    if (!FSearching || !FStop) return;
    FStop->Stop = true;
    for (dac::TOraQuery* q : {Q_Dependencies, Q_Depend_Synonyms, Q_Sources}) q->BreakExec();
}

void TFrmFindUsage::VSTFindUsageDblClick()
{
    const QList<QTreeWidgetItem*> selected = VSTFindUsage->selectedItems();
    if (selected.isEmpty()) return;
    const TfuData d = Data(selected.first());
    if (d.ObjectName.isEmpty()) return;
    if (d.ObjectTypeStr == QLatin1String("VIEW") || d.ObjectTypeStr == QLatin1String("MATERIALIZED VIEW"))
        UObjectsOperations::OpenObjectEditor(d.ObjectType, d.ObjectOwner, d.ObjectName, QString(), false, false, QString());
    else
        UObjectsOperations::OpenScriptEditor(d.ObjectType, d.ObjectOwner, d.ObjectName, QString(), QString(), false, false,
                                             d.SourceFlag ? d.SourceLine : 0, true);
}

namespace UFrmFindUsage {

TFrmFindUsage* Form()
{
    if (GForm) return GForm;
    QMainWindow* main = UMainWindow::Form();
    if (!main) return nullptr;
    GForm = new TFrmFindUsage(main);
    main->addDockWidget(Qt::BottomDockWidgetArea, GForm);
    main->resizeDocks({GForm.data()}, {200}, Qt::Vertical);
    return GForm;
}

void RegisterRoutes()
{
    UObjectsOperations::FindUsageRoute() = [](TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                                      const QString& ProcFunc, editor::TSyntaxMemo* Editor) {
        if (TFrmFindUsage* f = Form()) f->FindUsageObject(Kind, Owner, Name, ProcFunc, Editor);
    };
}

} // namespace UFrmFindUsage
