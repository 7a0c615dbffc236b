#include "browser/UFrmFindUsage.h"

#include <QCoreApplication>
#include <functional>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTreeWidget>

#include "browser/UMenuOperationForObjectType.h"
#include "core/UDM.h"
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

const char* const kDependencies = "select &owner owner, name, type\n"
                                  "from sys.&view\n"
                                  "where\n"
                                  "  referenced_owner = :o\n"
                                  "  and referenced_name = :n\n"
                                  "  and referenced_type = :t\n"
                                  "order by 1,2,3";
const char* const kDependSynonyms = "select referenced_owner, referenced_name, &owner owner, name, type\n"
                                    "from sys.&view\n"
                                    "where\n"
                                    "  (referenced_owner, referenced_name) in (&on)\n"
                                    "  and referenced_type = 'SYNONYM'\n"
                                    "order by 1,2,3,4,5";
// Ordered, so the lines of a unit come together and in their order.
const char* const kSources = "select\n"
                             "  &owner owner,\n"
                             "  name,\n"
                             "  type,\n"
                             "  text,\n"
                             "  line\n"
                             "from\n"
                             "  sys.&view_source\n"
                             "where\n"
                             "  (owner,name,type) in (&objects)\n"
                             "order by owner, name, type, line";

QString Lit(const QString& s)
{
    QString d = s;
    d.replace(u'\'', QStringLiteral("''"));
    return u'\'' + d + u'\'';
}

bool Separator(QChar c, bool after)
{
    static const QString before = QStringLiteral("\t\n\r (*+-./<=>|");
    static const QString more = QStringLiteral("),;%@");
    if (c.unicode() > 255) return false;
    return before.contains(c) || (after && more.contains(c));
}

// Opens the query on the DBA view when allowed; a failure there clears the flag and reads the
// ALL_ view instead.
void OpenWithFallback(dac::TOraQuery* q, const QString& macro, const QString& dba, const QString& all, bool& flag, bool useDba)
{
    q->MacroByName(macro)->SetValue(useDba ? dba : all);
    try {
        q->Open();
    } catch (const rtl::Exception&) {
        if (!useDba) throw;
        flag = false;
        q->Close();
        q->MacroByName(macro)->SetValue(all);
        q->Open();
    }
}

QPointer<TFrmFindUsage> GForm;

// A node of the tree with its data.
struct TFindUsageItem : QTreeWidgetItem {
    TfuData D;
};

} // namespace

bool FindObjInStr(const QString&, const QString& FindObjectName, const QString& Text)
{
    const QString name = FindObjectName.toUpper();
    const QString text = Text.toUpper();
    if (name.isEmpty()) return false;
    for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
        const QChar before = at == 0 ? QChar(u' ') : Text[at - 1];
        const qsizetype end = at + name.size();
        const bool afterOk = end >= Text.size() || Separator(Text[end], true);
        if (Separator(before, false) && afterOk) return true;
    }
    return false;
}

TFrmFindUsage::TFrmFindUsage(QWidget* owner) : QDockWidget(owner)
{
    setObjectName(QStringLiteral("FrmFindUsage"));
    setWindowTitle(QStringLiteral("Find Usage"));
    VSTFindUsage = new QTreeWidget(this);
    VSTFindUsage->setObjectName(QStringLiteral("VSTFindUsage"));
    VSTFindUsage->setHeaderHidden(true);
    VSTFindUsage->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VSTFindUsage->setFrameShape(QFrame::NoFrame);
    setWidget(VSTFindUsage);
    const auto query = [this](const char* name, const char* sql, int fetch) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(QLatin1String(sql));
        q->SetFetchRows(fetch);
        q->SetFetchAll(true);
        if (DM) q->SetSession(DM->OraSessionMain);
        return q;
    };
    Q_Dependencies = query("Q_Dependencies", kDependencies, 200);
    Q_Depend_Synonyms = query("Q_Depend_Synonyms", kDependSynonyms, 200);
    Q_Sources = query("Q_Sources", kSources, 30000);
    connect(VSTFindUsage, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { vcl::RunHandled(this, [this] { VSTFindUsageDblClick(); }); });
}

TFrmFindUsage::~TFrmFindUsage() = default;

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
    const QString user = DM ? DM->User : QString();
    d.Caption = u'(' + UFunc::AnsiInitCapsCase(Type) + QStringLiteral(") ") + (Owner != user ? Owner + u'.' + Name : Name);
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

void TFrmFindUsage::FindUsageObject(TObjectTypeIg otIg, const QString& ObjectOwner, const QString& ObjectName,
                                    const QString& ObjectProcFunc, editor::TSyntaxMemo* pSynMemo)
{
    // The search pumps messages: a second one asked for meanwhile is not started.
    if (FSearching) return;
    FSearching = true;
    const QPointer<TFrmFindUsage> self(this);
    const auto done = qScopeGuard([self] {
        if (!self) return;
        self->FSearching = false;
        for (dac::TOraQuery* q : {self->Q_Dependencies, self->Q_Depend_Synonyms, self->Q_Sources}) q->Close();
        if (self->VSTFindUsage->topLevelItemCount() == 0) {
            TfuData none;
            none.Caption = QStringLiteral("Not found.");
            none.ImageIndex = 218;
            self->AddNode(nullptr, none);
        }
    });
    for (dac::TOraQuery* q : {Q_Dependencies, Q_Depend_Synonyms, Q_Sources}) q->Close();
    VSTFindUsage->clear();
    TfuData wait;
    wait.Caption = QStringLiteral("Search ... (Please wait)");
    wait.ImageIndex = 77;
    AddNode(nullptr, wait);
    show();
    raise();
    QCoreApplication::processEvents();
    if (!self) return;
    if (UMenuOperationForObjectType::CheckMenuItem_Open(otIg)) {
        DBObject(otIg, ObjectOwner, ObjectName);
    } else {
        ProcedureObject(otIg, ObjectOwner, ObjectName, ObjectProcFunc, pSynMemo);
        VSTFindUsage->clear();
    }
}

void TFrmFindUsage::DBObject(TObjectTypeIg otIg, const QString& ObjectOwner, const QString& ObjectName)
{
    if (!DM || !DM->OraSessionMain->Connected()) {
        VSTFindUsage->clear();
        return;
    }
    const QString type = UObjectTypes::GetObjectTypeAsTextUpper(otIg);
    dac::TOraQuery* q = Q_Dependencies;
    q->Close();
    q->ParamByName(QStringLiteral("o"))->SetAsString(ObjectOwner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(ObjectName);
    q->ParamByName(QStringLiteral("t"))->SetAsString(type);
    OpenWithFallback(q, QStringLiteral("view"), QStringLiteral("dba_dependencies"), QStringLiteral("all_dependencies"),
                     UseDBAViews.FDBA_Dependencies_available, UseDBAViews.GetDBA_Dependencies_available());
    const QString view = q->MacroByName(QStringLiteral("view"))->Value();
    QStringList objects, synonyms;
    VSTFindUsage->setUpdatesEnabled(false);
    VSTFindUsage->clear();
    for (q->First(); !q->Eof(); q->Next()) {
        const QString o = q->FieldByName(QStringLiteral("OWNER"))->AsString();
        const QString n = q->FieldByName(QStringLiteral("NAME"))->AsString();
        const QString t = q->FieldByName(QStringLiteral("TYPE"))->AsString();
        AddNode(nullptr, ObjectData(o, n, t));
        objects << u'(' + Lit(o) + u',' + Lit(n) + u',' + Lit(t) + u')';
        if (t == QLatin1String("SYNONYM")) synonyms << u'(' + Lit(o) + u',' + Lit(n) + u')';
    }
    VSTFindUsage->setUpdatesEnabled(true);
    QCoreApplication::processEvents();

    if (!synonyms.isEmpty()) {
        dac::TOraQuery* s = Q_Depend_Synonyms;
        s->Close();
        s->MacroByName(QStringLiteral("view"))->SetValue(view);
        s->MacroByName(QStringLiteral("on"))->SetValue(synonyms.join(u','));
        s->Open();
        QHash<QString, QList<QStringList>> bySynonym;
        for (s->First(); !s->Eof(); s->Next())
            bySynonym[s->Fields().Fields(0)->AsString() + u';' + s->Fields().Fields(1)->AsString()]
                << QStringList{s->Fields().Fields(2)->AsString(), s->Fields().Fields(3)->AsString(), s->Fields().Fields(4)->AsString()};
        for (int i = 0; i < VSTFindUsage->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = VSTFindUsage->topLevelItem(i);
            const TfuData d = Data(node);
            if (d.ObjectType != igSynonym) continue;
            for (const QStringList& r : bySynonym.value(d.ObjectOwner + u';' + d.ObjectName)) {
                AddNode(node, ObjectData(r[0], r[1], r[2]));
                objects << u'(' + Lit(r[0]) + u',' + Lit(r[1]) + u',' + Lit(r[2]) + u')';
            }
        }
    }

    if (!objects.isEmpty()) {
        dac::TOraQuery* s = Q_Sources;
        s->Close();
        s->MacroByName(QStringLiteral("objects"))->SetValue(objects.join(u','));
        OpenWithFallback(s, QStringLiteral("view_source"), QStringLiteral("dba_source"), QStringLiteral("all_source"),
                         UseDBAViews.FDBA_Source_available, UseDBAViews.GetDBA_Source_available());
        QHash<QString, QList<QPair<int, QString>>> lines;
        for (s->First(); !s->Eof(); s->Next()) {
            const QString text = s->FieldByName(QStringLiteral("TEXT"))->AsString();
            if (!FindObjInStr(ObjectOwner, ObjectName, text)) continue;
            lines[s->FieldByName(QStringLiteral("OWNER"))->AsString() + u';' + s->FieldByName(QStringLiteral("NAME"))->AsString() + u';'
                  + s->FieldByName(QStringLiteral("TYPE"))->AsString()]
                << qMakePair(s->FieldByName(QStringLiteral("LINE"))->AsInteger(), text);
        }
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
            const int children = node->childCount();
            const TfuData d = Data(node);
            if (!d.SourceFlag && d.ObjectType != igSynonym) {
                for (const auto& [line, text] : lines.value(d.ObjectOwner + u';' + d.ObjectName + u';' + d.ObjectTypeStr)) {
                    TfuData c = ObjectData(d.ObjectOwner, d.ObjectName, d.ObjectTypeStr);
                    c.SourceFlag = true;
                    c.SourceLine = line;
                    c.SourceText = text;
                    c.Caption = u'[' + QString::number(line) + QStringLiteral("] ") + text;
                    AddNode(node, c);
                }
            }
            for (int i = 0; i < children; ++i) walk(node->child(i));
        };
        for (int i = 0; i < VSTFindUsage->topLevelItemCount(); ++i) walk(VSTFindUsage->topLevelItem(i));
    }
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
