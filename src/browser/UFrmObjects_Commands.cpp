// The object browser's context menu PMObjects: which items a selection shows, and the commands
// on the selected nodes (in selection order). Statements run on the main session; a failing one
// shows the statement and the server's message and ends the command, nodes done before keeping
// their new state. Names in statements are written by the identifier rule. Items whose operation
// this build lacks (their window or routine is not routed) show disabled.

#include "browser/UFrmObjects.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeView>
#include <QUrl>

#include "browser/UMenuOperationForObjectType.h"
#include "browser/UObjectsOperations_Commands.h"
#include "browser/UObjectsOperations_Drop.h"
#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFrmTextEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

using namespace UMenuOperationForObjectType;
using UObjectsOperations::IsRouted;
using UObjectsOperations::TRoutes;

struct TFrmObjects::TObjectsMenu {
    QAction *miNew, *miView, *miOpen, *miViewData, *miQueryData, *miExplainPlan, *miRestore, *miPurge;
    QMenu* miOther;
    QAction *miLinks, *miCompare, *miDeleteAllRecords, *miTruncate1, *miTruncateCascade1, *miExportdata1;
    QMenu *miDDL1, *miDBMS_metadata1;
    QAction *miRename1, *miCreateSynonym1, *miCopyObject1, *miCopyWithData1, *miChangeToIOT1, *miCreatedbmsErrLogTable1;
    QAction *miRecordCount1, *miAnalyze1, *miAnalyzeAdvanced1, *miRebuild1;
    QAction *miDrop, *miDropWithPurge, *miRecompile1, *miAddDebugInformation1;
    QMenu* miAddDebugInformation2;
    QAction *miEnable, *miDisabled, *miTest1, *miTestDatabaseLink, *miRefresh, *miCopyTheList, *miCollapseall1;
};

namespace {

// "owner." when the owner is not empty (the owner by the identifier rule).
QString Prefix(const TtnData& d)
{
    return d.ObjectOwner.isEmpty() ? QString() : d.ObjectOwnerEng() + u'.';
}

// A dotted name written part by part by the identifier rule.
QString EngParts(const QString& Dotted)
{
    QStringList parts = Dotted.split(u'.');
    for (QString& p : parts) p = UFunc::GetEngName(p);
    return parts.join(u'.');
}

// Runs a command's statement; a failure shows the statement and the message and ends the command.
void Run(const QString& Sql)
{
    UDM::ExecuteSQLCommandDM_Safe(Sql);
}

// A string literal of the text.
QString QuotedStr(const QString& Text)
{
    return u'\'' + QString(Text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Suspends the tree's repainting for a scope: many nodes change, one repaint follows.
struct TTreeRepaint {
    QTreeView* Tree;
    bool Was;
    explicit TTreeRepaint(QTreeView* t) : Tree(t), Was(t && t->updatesEnabled())
    {
        if (Tree) Tree->setUpdatesEnabled(false);
    }
    ~TTreeRepaint()
    {
        if (Tree) Tree->setUpdatesEnabled(Was);
    }
};

// Pictures and state after a node's state change.
void SetState(TObjectsTreeModel* Model, TObjNode* Node, TObjectStateIg State)
{
    Node->Data.ObjectState = State;
    Node->Data.ImageIndex = UObjectTypes::GetObjectDefImageIndex(Node->Data.ObjectType, State);
    Model->Changed(Node);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The menu

void TFrmObjects::MakeObjectsMenu()
{
    FMenu = std::make_shared<TObjectsMenu>();
    TObjectsMenu& m = *FMenu;
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, std::function<void()> handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (handler) connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, handler); });
        else a->setEnabled(false);
        return a;
    };
    const auto submenu = [](QMenu* menu, const char* name, const QString& caption) {
        QMenu* sub = menu->addMenu(caption);
        sub->setObjectName(QLatin1String(name));
        sub->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
        return sub;
    };
    QMenu* p = PMObjects;
    m.miNew = item(p, "miNew", QStringLiteral("New"), [this] {
        TObjNode* n = FirstSelectedNode();
        if (!n) rtl::Abort();
        OpenObjectFromNode(n, true, false);
    });
    p->addSeparator();
    const auto open = [this](bool readOnly) {
        for (TObjNode* n : SelectedNodes())
            if (CheckMenuItem_Open(n->Data.ObjectType)) OpenObjectFromNode(n, false, readOnly);
    };
    const auto query = [this](bool readOnly) {
        for (TObjNode* n : SelectedNodes())
            if (CheckMenuItem_QueryPlus(n)) QueryObjectFromNode(n, readOnly);
    };
    m.miView = item(p, "miView", QStringLiteral("View"), [open] { open(true); });
    m.miOpen = item(p, "miOpen", QStringLiteral("Open"), [open] { open(false); });
    m.miViewData = item(p, "miViewData", QStringLiteral("View data"), [query] { query(true); });
    m.miQueryData = item(p, "miQueryData", QStringLiteral("Query data"), [query] { query(false); });
    m.miExplainPlan = item(p, "miExplainPlan", QStringLiteral("Explain plan"), [this] {
        if (TObjNode* n = FirstSelectedNode())
            UObjectsOperations::ShowExplainPlanForObject(n->Data.ObjectType, n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng(), QString());
    });
    m.miRestore = item(p, "miRestore", QStringLiteral("Restore"), [this] { miRestoreClick(); });
    m.miPurge = item(p, "miPurge", QStringLiteral("Purge"), [this] { miPurgeClick(); });
    m.miOther = submenu(p, "miOther", QStringLiteral("Other ..."));
    QMenu* o = m.miOther;
    m.miLinks = item(o, "miLinks", QStringLiteral("Links ..."), [this] {
        if (TObjNode* n = FirstSelectedNode())
            UObjectsOperations::ShowLinksObjectsFor(n->Data.ObjectOwnerEng() + u'.' + n->Data.ObjectNameEng());
    });
    m.miCompare = item(o, "miCompare", QStringLiteral("Compare"), [this] { miCompareClick(); });
    o->addSeparator();
    m.miDeleteAllRecords = item(o, "miDeleteAllRecords", QStringLiteral("Delete All Records"), [this] {
        TObjNode* n = FirstSelectedNode();
        if (!n) return;
        UObjectsOperations::DeleteAllRecordsCmd(UObjectTypes::GetObjectTypeAsTextUpper(n->Data.ObjectType), n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng(),
                                                true, DM->OraSessionMain);
    });
    m.miTruncate1 = item(o, "miTruncate1", QStringLiteral("Truncate"), [this] { TruncateCommand(false); });
    m.miTruncateCascade1 = item(o, "miTruncateCascade1", QStringLiteral("Truncate cascade"), [this] { TruncateCommand(true); });
    o->addSeparator();
    m.miExportdata1 = item(o, "miExportdata1", QStringLiteral("Export data"), [this] {
        TObjNode* n = FirstSelectedNode();
        if (!n || !CheckMenuItem_ExportData(n->Data.ObjectType)) return;
        UObjectsOperations::ExportTableData(n->Data.ObjectOwner.isEmpty() ? CBUsersList->currentText() : n->Data.ObjectOwner,
                                            n->Data.ObjectName);
    });
    o->addSeparator();
    m.miDDL1 = submenu(o, "miDDL1", QStringLiteral("DDL"));
    const struct {
        const char* Name;
        const char* Caption;
        const char* Target;
    } targets[] = {{"miDDLClipboard1", "Clipboard", "Clipboard"},
                   {"miDDLFile1", "File ...", "File"},
                   {"miDDLCommandWindow1", "Command Window", "Command Window"},
                   {"miDDLSQLWindow1", "SQL Window", "SQL Window"},
                   {"miDDLTempfile1", "Temp File", "Temp File"}};
    for (const auto& t : targets) {
        const QString target = QLatin1String(t.Target);
        item(m.miDDL1, t.Name, QLatin1String(t.Caption), [this, target] { GetAndOpenDDLText(target); });
    }
    m.miDBMS_metadata1 = submenu(o, "miDBMS_metadata1", QStringLiteral("dbms_metadata"));
    item(m.miDBMS_metadata1, "DDL1", QStringLiteral("DDL"), [this] { DDL1Click(); });
    item(m.miDBMS_metadata1, "miXML1", QStringLiteral("XML"), [this] { miXML1Click(); });
    m.miRename1 = item(o, "miRename1", QStringLiteral("Rename"), [this] { miRename1Click(); });
    m.miCreateSynonym1 = item(o, "miCreateSynonym1", QStringLiteral("Create synonym"), [this] {
        if (TObjNode* n = FirstSelectedNode())
            UObjectsOperations::CreateNewSynonymForObject(n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng());
    });
    const auto copy = [this](bool withData) {
        if (TObjNode* n = FirstSelectedNode())
            UObjectsOperations::CopyObject(n->Data.ObjectType, n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng(), withData);
    };
    m.miCopyObject1 = item(o, "miCopyObject1", QStringLiteral("Copy object"), [copy] { copy(false); });
    m.miCopyWithData1 = item(o, "miCopyWithData1", QStringLiteral("Copy with data"), [copy] { copy(true); });
    m.miChangeToIOT1 = item(o, "miChangeToIOT1", QStringLiteral("Change to IOT"), [this] {
        if (TObjNode* n = FirstSelectedNode()) UObjectsOperations::ChangeToIOT(n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng());
    });
    m.miCreatedbmsErrLogTable1 = item(o, "miCreatedbmsErrLogTable1", QStringLiteral("Create dbms_ErrLog Table"), [this] {
        if (TObjNode* n = FirstSelectedNode())
            UObjectsOperations::Create_dbms_ErrLog_Table(n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng());
    });
    o->addSeparator();
    m.miRecordCount1 = item(o, "miRecordCount1", QStringLiteral("Record Count"), [this] {
        TObjNode* n = FirstSelectedNode();
        if (!n) rtl::Abort();
        UObjectsOperations::ShowFrmRecordCount(n->Data.ObjectType, n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng());
    });
    m.miAnalyze1 = item(o, "miAnalyze1", QStringLiteral("Analyze"), [this] { miAnalyze1Click(); });
    m.miAnalyzeAdvanced1 = item(o, "miAnalyzeAdvanced1", QStringLiteral("Analyze Advanced ..."), [this] {
        if (TObjNode* n = FirstSelectedNode())
            UObjectsOperations::ShowFrmAnalyzeAdvanced(UObjectTypes::GetObjectTypeAsTextUpper(n->Data.ObjectType), n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng());
    });
    m.miRebuild1 = item(o, "miRebuild1", QStringLiteral("Rebuild"), [this] { miRebuild1Click(); });
    p->addSeparator();
    m.miDrop = item(p, "miDrop", QStringLiteral("Drop"), [this] { DropCommand(false); });
    m.miDropWithPurge = item(p, "miDropWithPurge", QStringLiteral("Drop with purge"), [this] { DropCommand(true); });
    p->addSeparator();
    m.miRecompile1 = item(p, "miRecompile1", QStringLiteral("Recompile"), [this] { miRecompile1Click(); });
    m.miAddDebugInformation1 = item(p, "miAddDebugInformation1", QStringLiteral("Add Debug Information"), [this] { AddDebugInfo(igUnknown); });
    m.miAddDebugInformation2 = submenu(p, "miAddDebugInformation2", QStringLiteral("Add Debug Information"));
    item(m.miAddDebugInformation2, "miAddDebugInformationBodyonly1", QStringLiteral("Body only"), [this] { AddDebugInfo(igPackage_Body); });
    item(m.miAddDebugInformation2, "miAddDebugInformationSpecificationonly1", QStringLiteral("Specification only"),
         [this] { AddDebugInfo(igPackage_Header); });
    item(m.miAddDebugInformation2, "miAddDebugInformationSpecAndBody1", QStringLiteral("Spec && Body"), [this] { AddDebugInfo(igUnknown); });
    m.miEnable = item(p, "miEnable", QStringLiteral("Enable"), [this] { EnableCommand(true); });
    m.miDisabled = item(p, "miDisabled", QStringLiteral("Disable"), [this] { EnableCommand(false); });
    m.miEnable->setVisible(false);
    m.miDisabled->setVisible(false);
    m.miTest1 = item(p, "miTest1", QStringLiteral("Test"), [this] {
        TObjNode* n = FirstSelectedNode();
        if (!n) rtl::Abort();
        UObjectsOperations::GlobTestButton(n->Data.ObjectType, n->Data.ObjectOwnerEng(), n->Data.ObjectNameEng(), QString());
    });
    m.miTestDatabaseLink = item(p, "miTestDatabaseLink", QStringLiteral("Test Database Link"), [this] { miTestDatabaseLinkClick(); });
    p->addSeparator();
    m.miRefresh = item(p, "miRefresh", QStringLiteral("Refresh"), [this] { miRefreshClick(); });
    m.miCopyTheList = item(p, "miCopyTheList", QStringLiteral("Copy the list"), [this] { miCopyTheListClick(); });
    p->addSeparator();
    m.miCollapseall1 = item(p, "miCollapseall1", QStringLiteral("Collapse All"), [this] {
        if (TVObjects) TVObjects->collapseAll();
    });
}

bool TFrmObjects::PMObjectsPopup()
{
    const std::vector<TObjNode*> nodes = SelectedNodes();
    if (nodes.empty()) return false;
    TObjectsMenu& m = *FMenu;
    const TtnData& first = nodes.front()->Data;
    const TObjectTypeIg k = first.ObjectType;
    const bool readOnlyItems = Prefs().Get(Pref::CBShowReadOnlyMenuItems);
    bool analyze = false, rebuild = false, enable = false, disable = false, recompile = false, debug1 = false, debug2 = false,
         links = false, explain = false, dbLink = false;
    for (const TObjNode* n : nodes) {
        const TObjectTypeIg kind = n->Data.ObjectType;
        const TObjectStateIg s = n->Data.ObjectState;
        analyze = analyze || CheckMenuItem_Analyze(kind);
        rebuild = rebuild || kind == igIndex;
        enable = enable || s == osigDisable || s == osigDisableAndInvalid;
        disable = disable || ((kind == igConstraint || kind == igJob || kind == igTrigger) && (s == osigNormal || s == osigInvalid));
        recompile = recompile || s == osigInvalid || s == osigDisableAndInvalid;
        debug1 = debug1 || CheckMenuItem_AddDebugInformation(kind);
        debug2 = debug2 || CheckMenuItem_AddDebugInformationPackage(kind);
        links = links || CheckMenuItem_Links(kind);
        explain = explain || kind == igMaterialized_View || kind == igView;
        dbLink = dbLink || kind == igDatabase_Link;
    }
    m.miNew->setVisible(CheckMenuItem_New(k));
    m.miOpen->setVisible(CheckMenuItem_Open(k));
    m.miView->setVisible(m.miOpen->isVisible() && readOnlyItems);
    m.miDrop->setVisible(CheckMenuItem_Drop(k));
    m.miDropWithPurge->setVisible(CheckMenuItem_DropWithPurge(k));
    m.miQueryData->setVisible(CheckMenuItem_QueryPlus(nodes.front()));
    m.miViewData->setVisible(m.miQueryData->isVisible() && readOnlyItems);
    m.miDeleteAllRecords->setVisible(CheckMenuItem_DeleteAllRecords(k));
    m.miTruncate1->setVisible(CheckMenuItem_Truncate(k));
    m.miTruncateCascade1->setVisible(m.miTruncate1->isVisible() && UDM::GetOracleVersion() >= 12);
    m.miAnalyze1->setVisible(analyze);
    m.miAnalyzeAdvanced1->setVisible(CheckMenuItem_Analyze(k));
    // Only index nodes are rebuilt.
    m.miRebuild1->setVisible(rebuild);
    m.miEnable->setVisible(enable);
    m.miDisabled->setVisible(disable);
    m.miRecompile1->setVisible(recompile);
    m.miAddDebugInformation1->setVisible(debug1);
    m.miAddDebugInformation2->menuAction()->setVisible(debug2);
    m.miLinks->setVisible(links);
    m.miExplainPlan->setVisible(explain);
    m.miTest1->setVisible(CheckMenuItem_Test(k));
    m.miTestDatabaseLink->setVisible(dbLink);
    m.miPurge->setVisible(k == igRecycle_Bin || k == igRecycle_Bin_Table);
    m.miRestore->setVisible(k == igRecycle_Bin_Table);
    m.miCreateSynonym1->setVisible(CheckMenuItem_CreateSynonym(k));
    m.miRename1->setVisible(CheckMenuItem_Rename(k));
    m.miCopyObject1->setVisible(CheckMenuItem_CopyObject(k));
    m.miCopyWithData1->setVisible(CheckMenuItem_CopyObjectWithData(k));
    // Not for either index-organised picture (plain or partitioned).
    m.miChangeToIOT1->setVisible(k == igTable && first.ImageIndex != UObjectTypes::GetObjectDefImageIndex(igIndOrgTable, osigNormal)
                                 && first.ImageIndex != UObjectTypes::GetObjectDefImageIndex(igPartitionedIndOrgTable, osigNormal));
    m.miExportdata1->setVisible(CheckMenuItem_ExportData(k));
    m.miCreatedbmsErrLogTable1->setVisible(CheckMenuItem_Create_dbms_ErrLog_Table(k));
    m.miRecordCount1->setVisible(CheckMenuItem_RecordCount(k));
    m.miOther->menuAction()->setVisible(m.miDeleteAllRecords->isVisible() || m.miLinks->isVisible() || m.miTruncate1->isVisible()
                                        || m.miAnalyze1->isVisible() || m.miRebuild1->isVisible() || m.miCreateSynonym1->isVisible()
                                        || m.miRename1->isVisible() || m.miCopyObject1->isVisible() || m.miCopyWithData1->isVisible()
                                        || m.miChangeToIOT1->isVisible());
    const auto tableKind = [](TObjectTypeIg t) {
        return t == igTable || t == igIndOrgTable || t == igPartitionedTable || t == igPartitionedIndOrgTable;
    };
    m.miCompare->setVisible(nodes.size() == 2
                            && (nodes[0]->Data.ObjectType == nodes[1]->Data.ObjectType
                                || (tableKind(nodes[0]->Data.ObjectType) && tableKind(nodes[1]->Data.ObjectType))));
    // Enabled where this build has the operation.
    m.miLinks->setEnabled(IsRouted(&TRoutes::ShowLinksObjectsFor));
    m.miExportdata1->setEnabled(IsRouted(&TRoutes::ExportTableData));
    m.miCreateSynonym1->setEnabled(IsRouted(&TRoutes::CreateNewSynonymForObject));
    m.miTest1->setEnabled(IsRouted(&TRoutes::GlobTestButton));
    const bool ddl = IsRouted(&TRoutes::GetDDLForObj);
    m.miCompare->setEnabled(ddl);
    m.miDDL1->menuAction()->setEnabled(ddl);
    for (QAction* a : m.miDDL1->actions()) {
        bool enabled = ddl;
        if (a->objectName() == QLatin1String("miDDLCommandWindow1")) enabled = ddl && IsRouted(&TRoutes::NewCmdWindowWithText);
        else if (a->objectName() == QLatin1String("miDDLSQLWindow1")) enabled = ddl && IsRouted(&TRoutes::NewSQLWindowWithText);
        a->setEnabled(enabled);
    }
    return true;
}

void TFrmObjects::ShowObjectsMenu(const QPoint& GlobalPos)
{
    bool show = false;
    vcl::RunHandled(this, [&] { show = PMObjectsPopup(); });
    if (show) PMObjects->popup(GlobalPos);
}

bool TFrmObjects::DeleteKey(QKeyEvent* Key)
{
    if (Key->key() != Qt::Key_Delete) return false;
    if (Key->modifiers() == Qt::NoModifier) DropCommand(false);
    else if (Key->modifiers() == Qt::ShiftModifier) DropCommand(true);
    else return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drop, purge, restore

void TFrmObjects::DropCommand(bool bPurge)
{
    const std::vector<TObjNode*> nodes = SelectedNodes();
    if (nodes.empty()) return;
    if (!UMainWindow::DropPermitted()) return;
    const QString with = bPurge ? QStringLiteral(" with purge") : QString();
    const auto drop = [](const TtnData& d, bool purge) {
        return UObjectsOperations::DropObject(d.ObjectType, d.ObjectOwnerEng(), d.ObjectNameEng(), d.ObjectDopInf, purge);
    };
    if (nodes.size() == 1) {
        TObjNode* n = nodes.front();
        const TtnData& d = n->Data;
        if (!CheckMenuItem_Drop(d.ObjectType)) return;
        if (!UFunc::UserQ(QStringLiteral("Drop ") + UObjectTypes::GetObjectTypeAsTextLower(d.ObjectType) + u' '
                          + (d.ObjectOwner.isEmpty() ? QString() : d.ObjectOwner + u'.') + d.ObjectName + with + u'?'))
            return;
        if (!drop(d, bPurge)) return;
        TObjNode* parent = n->Parent;
        Model->Delete(n);
        if (parent && parent != Model->Root()) RefreshNodeCountLabel(parent);
        return;
    }
    if (!UFunc::UserQ(QStringLiteral("Drop selected objects") + with + u'?')) return;
    const TObjectTypeIg kind = nodes.front()->Data.ObjectType;
    // The nodes go when their folders reload: a failure keeps what was dropped before it dropped.
    const auto reload = qScopeGuard([this, kind] { RefreshObjectType(kind); });
    for (TObjNode* n : nodes)
        if (CheckMenuItem_Drop(n->Data.ObjectType)) drop(n->Data, bPurge);
}

TObjNode* TFrmObjects::SearchTreeNode(const QString& FolderName) const
{
    std::vector<TObjNode*> stack;
    for (auto it = Model->Root()->Children.rbegin(); it != Model->Root()->Children.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        TObjNode* n = stack.back();
        stack.pop_back();
        if (n->Data.FolderName.compare(FolderName, Qt::CaseInsensitive) == 0) return n;
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

void TFrmObjects::miPurgeClick()
{
    TObjNode* first = FirstSelectedNode();
    if (!first) return;
    const auto reloadBin = [this] {
        if (TObjNode* bin = SearchTreeNode(QStringLiteral("Recycle bin"))) RefreshNodeRecords(bin);
    };
    if (first->Data.ObjectType == igRecycle_Bin) {
        if (UFunc::UserQ(QStringLiteral("Purge recycle bin connected user?"))) Run(QStringLiteral("purge recyclebin"));
        else if (UFunc::UserQ(QStringLiteral("Purge recycle bin DBA?"))) Run(QStringLiteral("purge dba_recyclebin"));
        else return;
        reloadBin();
        miRefreshClick();
        return;
    }
    const std::vector<TObjNode*> nodes = SelectedNodes();
    if (!UFunc::UserQ(nodes.size() == 1 ? QStringLiteral("Purge table ") + first->Data.Caption + QStringLiteral(" ?")
                                        : QStringLiteral("Purge selected tables?")))
        return;
    const vcl::TCursor cursor = vcl::ScreenCursor();
    if (nodes.size() > 2) vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    for (TObjNode* n : nodes)
        if (n->Data.ObjectType == igRecycle_Bin_Table)
            Run(QStringLiteral("purge table ") + n->Data.ObjectOwnerEng() + u'.' + n->Data.ObjectNameEng());
    if (nodes.size() == 1) {
        TObjNode* parent = first->Parent;
        Model->Delete(first);
        if (parent && parent != Model->Root()) RefreshNodeCountLabel(parent);
    } else {
        reloadBin();
    }
}

void TFrmObjects::miRestoreClick()
{
    TObjNode* n = FirstSelectedNode();
    if (!n) rtl::Abort();
    const TtnData d = n->Data;
    QString name = d.ObjectDopInf;
    if (!vcl::UI().InputQuery(QStringLiteral("Restore table ") + d.Caption, QStringLiteral("New name"), name)) return;
    while (!name.isEmpty() && name.back().isSpace()) name.chop(1);
    if (name.isEmpty()) UFunc::ShowError(QStringLiteral("Name must be specified"));
    QString sql = QStringLiteral("flashback table ") + d.ObjectOwnerEng() + u'.' + d.ObjectNameEng() + QStringLiteral(" to before drop");
    if (name != d.ObjectDopInf) sql += QStringLiteral(" rename to ") + UFunc::AnsiUpperCaseForObjNameIgnoreCase(name);
    Run(sql);
    TObjNode* parent = n->Parent;
    Model->Delete(n);
    if (parent && parent != Model->Root()) RefreshNodeCountLabel(parent);
}

// ---------------------------------------------------------------------------------------------
// Statements on the selected nodes

void TFrmObjects::TruncateCommand(bool Cascade)
{
    TObjNode* n = FirstSelectedNode();
    if (!n) rtl::Abort();
    const TtnData& d = n->Data;
    const QString t = UObjectTypes::GetObjectTypeAsTextLower(d.ObjectType);
    const QString f = UObjectsOperations::GetFullVariantObjName(d.ObjectOwnerEng(), d.ObjectNameEng(), QString());
    if (!UFunc::UserQ(QStringLiteral("Truncate ") + t + u' ' + f + (Cascade ? QStringLiteral(" CASCADE ?") : QStringLiteral("?"))))
        return;
    Run(QStringLiteral("truncate ") + t + u' ' + d.ObjectOwnerEng() + u'.' + d.ObjectNameEng()
        + (Cascade ? QStringLiteral(" cascade") : QString()));
}

void TFrmObjects::miAnalyze1Click()
{
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const std::vector<TObjNode*> nodes = SelectedNodes();
    for (TObjNode* n : nodes) {
        const TtnData& d = n->Data;
        if (!CheckMenuItem_Analyze(d.ObjectType)) continue;
        Run(QStringLiteral("analyze ") + UObjectTypes::GetObjectTypeAsTextLower(d.ObjectType) + u' ' + Prefix(d) + d.ObjectNameEng()
            + QStringLiteral(" compute statistics"));
    }
    vcl::SetScreenCursor(cursor);
    if (nodes.size() == 1)
        UFunc::ShowInfoMsg(UFunc::AnsiInitCapsCase(UObjectTypes::GetObjectTypeAsTextLower(nodes.front()->Data.ObjectType))
                           + QStringLiteral(" analyzed"));
    else
        UFunc::ShowInfoMsg(QStringLiteral("Objects analyzed"));
}

void TFrmObjects::miRebuild1Click()
{
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    QString last;
    for (TObjNode* n : SelectedNodes()) {
        const TtnData& d = n->Data;
        // A table in the selection is no index: "alter table ... rebuild" means nothing.
        if (d.ObjectType != igIndex) continue;
        Run(QStringLiteral("alter ") + UObjectTypes::GetObjectTypeAsTextLower(d.ObjectType) + u' ' + Prefix(d) + d.ObjectNameEng()
            + QStringLiteral(" rebuild"));
        last = UObjectTypes::GetObjectTypeAsTextLower(d.ObjectType);
    }
    vcl::SetScreenCursor(cursor);
    if (!last.isEmpty()) UFunc::ShowInfoMsg(UFunc::AnsiInitCapsCase(last) + QStringLiteral(" rebuilded"));
}

// One compile statement on the main session: ORA-24344 counts as a failure, with its text.
namespace {
bool Compile(const QString& Sql, QString& Error)
{
    try {
        UDM::ExecuteSQLCommandDM(Sql);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        Error = e.Message();
        return false;
    }
    if (DM->OraSessionMain->LastWarning().Code == 24344) {
        Error = DM->OraSessionMain->LastWarning().Message;
        return false;
    }
    return true;
}

// The state after a successful compile: a disabled unit stays disabled.
TObjectStateIg Compiled(TObjectStateIg State)
{
    return State == osigNormal || State == osigInvalid ? osigNormal : osigDisable;
}
} // namespace

void TFrmObjects::miRecompile1Click()
{
    TTreeRepaint repaint(TVObjects);
    QStringList failed;
    for (TObjNode* n : SelectedNodes()) {
        const TtnData& d = n->Data;
        if (d.ObjectState != osigInvalid && d.ObjectState != osigDisableAndInvalid) continue;
        QStringList statements;
        if (d.ObjectType == igPackage || d.ObjectType == igPackage_Body)
            statements << UFunc::GetReCompileObjectScript(QStringLiteral("PACKAGE"), d.ObjectOwnerEng(), d.ObjectNameEng(), false)
                       << UFunc::GetReCompileObjectScript(QStringLiteral("PACKAGE BODY"), d.ObjectOwnerEng(), d.ObjectNameEng(), false);
        else
            statements << UFunc::GetReCompileObjectScript(UObjectTypes::GetObjectTypeAsTextUpper(d.ObjectType), d.ObjectOwnerEng(), d.ObjectNameEng(), false);
        bool ok = true;
        QString error;
        for (const QString& sql : statements) ok = Compile(sql, error) && ok;
        if (ok) SetState(Model, n, Compiled(d.ObjectState));
        else failed << GePVirtualNodeObjName(d.ObjectOwner, d.ObjectName) + QStringLiteral(" compiled with errors.\r\n") + error;
    }
    if (!failed.isEmpty()) UFunc::ShowWarningMsg(failed.join(QStringLiteral("\r\n\r\n")));
}

void TFrmObjects::AddDebugInfo(TObjectTypeIg AType)
{
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    TTreeRepaint repaint(TVObjects);
    bool anyFailed = false;
    for (TObjNode* n : SelectedNodes()) {
        const TtnData& d = n->Data;
        const TObjectTypeIg k = d.ObjectType;
        QStringList statements;
        if (AType == igUnknown && (k == igPackage || k == igPackageProcFunc || k == igPackageProcFuncResultTable || k == igPackage_Body))
            statements << UFunc::GetReCompileObjectScript(QStringLiteral("PACKAGE"), d.ObjectOwnerEng(), d.ObjectNameEng(), true)
                       << UFunc::GetReCompileObjectScript(QStringLiteral("PACKAGE BODY"), d.ObjectOwnerEng(), d.ObjectNameEng(), true);
        else
            statements << UFunc::GetReCompileObjectScript(AType == igPackage_Header || AType == igPackage_Body
                                                              ? UObjectTypes::GetObjectTypeAsTextUpper(AType)
                                                              : UObjectTypes::GetObjectTypeAsTextUpper(d.ObjectType),
                                                          d.ObjectOwnerEng(), d.ObjectNameEng(), true);
        bool ok = true;
        QString error;
        for (const QString& sql : statements) ok = Compile(sql, error) && ok;
        if (ok) {
            SetState(Model, n, Compiled(d.ObjectState));
        } else {
            anyFailed = true;
            vcl::SetScreenCursor(cursor);
            UFunc::ShowWarningMsg(GePVirtualNodeObjName(d.ObjectOwner, d.ObjectName) + QStringLiteral(" compiled with errors."));
        }
    }
    vcl::SetScreenCursor(cursor);
    if (!anyFailed) UFunc::ShowInfoMsg(QStringLiteral("Debug information added."));
}

void TFrmObjects::EnableCommand(bool Enable)
{
    TTreeRepaint repaint(TVObjects);
    for (TObjNode* n : SelectedNodes()) {
        const TtnData& d = n->Data;
        const TObjectStateIg s = d.ObjectState;
        const QString p = Prefix(d), name = d.ObjectNameEng();
        QString sql;
        TObjectStateIg to = s;
        switch (d.ObjectType) {
        case igConstraint:
            if (s != (Enable ? osigDisable : osigNormal)) continue;
            sql = QStringLiteral("ALTER TABLE ") + p + EngParts(d.ObjectParent) + (Enable ? QStringLiteral(" ENABLE") : QStringLiteral(" DISABLE"))
                  + QStringLiteral(" CONSTRAINT ") + name;
            to = Enable ? osigNormal : osigDisable;
            break;
        case igJob:
            if (s != (Enable ? osigDisable : osigNormal)) continue;
            sql = QStringLiteral("begin dbms_scheduler.") + (Enable ? QStringLiteral("enable(") : QStringLiteral("disable("))
                  + QuotedStr(p + name) + QStringLiteral("); end;");
            to = Enable ? osigNormal : osigDisable;
            break;
        case igTrigger:
            if (Enable && s != osigDisable && s != osigDisableAndInvalid) continue;
            if (!Enable && s != osigNormal && s != osigInvalid) continue;
            sql = QStringLiteral("ALTER TRIGGER  ") + p + name + (Enable ? QStringLiteral(" ENABLE") : QStringLiteral(" DISABLE"));
            to = Enable ? (s == osigDisable ? osigNormal : osigInvalid) : (s == osigNormal ? osigDisable : osigDisableAndInvalid);
            break;
        default:
            continue;
        }
        Run(sql);
        SetState(Model, n, to);
    }
}

// ---------------------------------------------------------------------------------------------
// Other commands

void TFrmObjects::miTestDatabaseLinkClick()
{
    UDM::CheckMainSessionConn_Abort();
    QString text;
    {
        const vcl::TCursor cursor = vcl::ScreenCursor();
        vcl::SetScreenCursor(vcl::crHourGlass);
        const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
        bool first = true;
        for (TObjNode* n : SelectedNodes()) {
            if (n->Data.ObjectType != igDatabase_Link) continue;
            if (!first) text += QString(30, u'#') + QStringLiteral("\r\n\r\n");
            first = false;
            text += UObjectsOperations::CheckValidDBLink(n->Data.ObjectName) + QStringLiteral("\r\n\r\n");
        }
    }
    UFrmTextEditor::ShowTextEditor(text, 700, false);
}

void TFrmObjects::miCompareClick()
{
    const std::vector<TObjNode*> nodes = SelectedNodes();
    if (nodes.size() != 2) return;
    QString ddl[2];
    {
        const vcl::TCursor cursor = vcl::ScreenCursor();
        vcl::SetScreenCursor(vcl::crHourGlass);
        const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        for (int i = 0; i < 2; ++i) {
            const TtnData& d = nodes[i]->Data;
            ddl[i] = UObjectsOperations::GetDDLForObj(d.ObjectType, d.ObjectOwner, d.ObjectName, d.ObjectDBLink);
        }
    }
    const TtnData &a = nodes[0]->Data, &b = nodes[1]->Data;
    QString merged;
    UObjectsOperations::ShowMergeWindow(UObjectTypes::GetObjectTypeAsTextLower(a.ObjectType), a.ObjectOwner, a.ObjectName,
                                        UObjectTypes::GetObjectTypeAsTextLower(b.ObjectType), b.ObjectOwner, b.ObjectName, ddl[0],
                                        ddl[0], ddl[1], true, merged);
}

void TFrmObjects::miRename1Click()
{
    TObjNode* n = FirstSelectedNode();
    if (!n) return;
    TtnData& d = n->Data;
    QString newName;
    if (!UObjectsOperations::RenameObject(d.ObjectType, d.ObjectOwnerEng(), d.ObjectNameEng(), newName)) return;
    // The dictionary spelling of what the dialog wrote.
    d.ObjectName = UFunc::DeleteKavichki(newName);
    d.Caption = DM && d.ObjectOwner == DM->User ? newName : d.ObjectOwnerEng() + u'.' + d.ObjectNameEng();
    Model->Changed(n);
}

void TFrmObjects::GetAndOpenDDLText(const QString& ATarget)
{
    UDM::CheckMainSessionConn_Abort();
    const std::vector<TObjNode*> nodes = SelectedNodes();
    QString file;
    if (ATarget == QLatin1String("File")) {
        vcl::TSaveDialog plain;
        vcl::TSaveDialog* d = DM_Dlg ? DM_Dlg->SaveDialog1 : &plain;
        d->DefaultExt = QStringLiteral("sql");
        d->Filter = QStringLiteral("sql|*.sql|txt|*.txt|any|*.*");
        d->FileName = nodes.size() == 1 ? nodes.front()->Data.ObjectName : QString();
        if (!d->Execute()) return;
        file = d->FileName;
        if (QFileInfo::exists(file)
            && !UFunc::UserQ(QStringLiteral("The file ") + file + QStringLiteral(" already exists.\r\nReplace the existing file?")))
            return;
    }
    QString text;
    {
        const vcl::TCursor cursor = vcl::ScreenCursor();
        vcl::SetScreenCursor(vcl::crHourGlass);
        const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        for (TObjNode* n : nodes) {
            const TtnData& d = n->Data;
            text += UObjectsOperations::GetDDLForObj(d.ObjectType, d.ObjectOwner, d.ObjectName, d.ObjectDBLink) + QStringLiteral("\r\n");
        }
    }
    const auto save = [](const QString& name, const QString& content) {
        try {
            rtl::SaveTextFile(name, content, rtl::TTextEncoding::Utf8);
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            UFunc::ShowError(QStringLiteral("Cannot write the file ") + QDir::toNativeSeparators(name) + QStringLiteral(":\r\n") + e.Message());
        }
    };
    if (ATarget == QLatin1String("Clipboard")) {
        QGuiApplication::clipboard()->setText(text);
    } else if (ATarget == QLatin1String("File")) {
        save(file, text);
    } else if (ATarget == QLatin1String("Command Window")) {
        UObjectsOperations::NewCmdWindowWithText(text);
    } else if (ATarget == QLatin1String("SQL Window")) {
        UObjectsOperations::NewSQLWindowWithText(text, QString());
    } else if (ATarget == QLatin1String("Temp File")) {
        const QString temp = QDir(QDir::tempPath()).filePath(QStringLiteral("temp_") + UFunc::GetNewGUID_OnlySymbol() + QStringLiteral(".txt"));
        save(temp, text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!vcl::UI().OpenUrl(QUrl::fromLocalFile(temp)))
            UFunc::ShowErrorMsg(QStringLiteral("No program opened the file ") + QDir::toNativeSeparators(temp) + u'.');
    }
}

void TFrmObjects::miRefreshClick()
{
    TObjNode* n = FirstSelectedNode();
    if (!n) return;
    if (IsExpanded(n) || !n->HasButton) RefreshNodeRecords(n);
    else n->Data.bRefreshed = false;
}

void TFrmObjects::miCopyTheListClick()
{
    QStringList texts;
    for (TObjNode* n : SelectedNodes()) {
        const TtnData& d = n->Data;
        texts << UFunc::AnsiUpperCaseForObjNameWithDelimiter(CheckMenuItem_CopyOnlyObjName(d.ObjectType) ? d.ObjectName : d.Caption, u'.',
                                                             false);
    }
    QGuiApplication::clipboard()->setText(texts.join(QStringLiteral(",\r\n")));
}
