/*
 * Runs a dock panel that reads a table of folders from an XML file and shows them as a tree filled
 * from disk one level at a time. A showing goes through ShowContent, which calls FormShow only
 * when the file's stamp differs from the one last loaded; FormShow fills MT_Files and DrawTree
 * makes the roots from it. Expanding a node lists its folder with the settings of the table row
 * that has the node's ID. The widgets exist only after CreateContent, so FormShow, DrawTree and
 * the toolbar handlers call it first.
 */
#include "shell/UFrmFiles.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UMainWindow.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmFileDirectoryEditor.h"
#include "shell/UFrmMain.h"

TFrmFiles* FrmFiles = nullptr;

namespace {

const int kFileImage = 75;

// A node with its record. A file keeps no path of its own: its folder's and its name make it.
class TFileNode : public QTreeWidgetItem {
public:
    // A type value of its own lets GetData check an item before casting it to TFileNode.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    TFileNode(const TtnDataFile& data, const QString& caption, const QIcon& icon) : QTreeWidgetItem(kType), Data(data)
    {
        setText(0, caption);
        setIcon(0, icon);
        // The expander has to show before there are children, because they are read only when the
        // node is expanded.
        if (data.IsFolder) setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // Its Caption stays empty in the node; GetData fills it from the item's text.
    TtnDataFile Data;
};

QStringList SplitFilter(const QString& Filter)
{
    // Blanks and semicolons in a row count as one separator: "sql; pck" gives "sql" and "pck", and
    // an empty filter gives an empty list.
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return Filter.split(separators, Qt::SkipEmptyParts);
}

QIcon ObjectIcon(int Index)
{
    return DM ? DM->ImageList16_Object.Icon(Index) : QIcon();
}

// The row of the folder table with that ID; -1 when there is none.
int RowOfID(db::TMemTableEh* Table, int ID)
{
    const db::TField* id = Table->FieldByName(QStringLiteral("ID"));
    // Rows are counted in the table's shown order, so the result fits RowValue only until the
    // table is sorted or changed again.
    for (int row = 0; row < Table->ViewRowCount(); ++row)
        if (Table->RowValue(row, id).toInt() == ID) return row;
    return -1;
}

// The file's identity, size and time, to tell whether it changed (a save replaces
// the file, so its inode changes too); "-" when it is missing.
QString FileStamp(const QString& FileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(FileName).constData(), &st) != 0) return QStringLiteral("-");
    // Stamps are only compared for equality. The nanoseconds tell apart two writes within the same
    // second that leave the size as it was.
    return QStringLiteral("%1/%2/%3.%4")
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_size))
        .arg(qlonglong(st.st_mtim.tv_sec))
        .arg(qlonglong(st.st_mtim.tv_nsec));
}

// What makes a folder's path one that cannot be listed; empty when it can be. A NUL ends the
// path the system is given, so "dir<NUL>/sub" would list "dir" again under each of its folders.
QString PathProblem(const QString& Path)
{
    return Path.contains(QChar(0)) ? QStringLiteral("it holds a NUL character") : QString();
}

QString CanonicalPath(const QString& Path)
{
    // canonicalFilePath resolves links but returns an empty string for a path that does not exist;
    // the path as given then serves as the key, so different missing folders stay different.
    const QString canonical = QFileInfo(Path).canonicalFilePath();
    return canonical.isEmpty() ? Path : canonical;
}

} // namespace

namespace TTreeNodeHelper {

// Returns a copy, so changing it does not change the node. A null or foreign item gives the
// default record, which is no folder and has no path, and Open1Click and OpenAs turn that away.
TtnDataFile GetData(const QTreeWidgetItem* Node)
{
    if (!Node || Node->type() != TFileNode::kType) return TtnDataFile();
    TtnDataFile data = static_cast<const TFileNode*>(Node)->Data;
    data.Caption = Node->text(0);
    // A file's path is put together at each call: "a.sql" under a node for "/home/sql" gives
    // "/home/sql/a.sql". The node must still hang under its folder, since without a parent the
    // path stays empty.
    if (!data.IsFolder && data.AFilePath.isEmpty() && Node->parent())
        data.AFilePath = UFunc::IncludeBackslash(GetData(Node->parent()).AFilePath) + data.Caption;
    return data;
}

} // namespace TTreeNodeHelper

QString GetXMLFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("UD_Files.xml");
}

// Makes only the table and the connection; the widgets wait for CreateContent, so the table can be
// used before the panel was ever shown.
TFrmFiles::TFrmFiles(QWidget* owner) : QDockWidget(owner)
{
    setObjectName(QStringLiteral("FrmFiles"));
    setWindowTitle(QStringLiteral("Files"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    MT_Files = new db::TMemTableEh(this);
    MT_Files->setObjectName(QStringLiteral("MT_Files"));
    MT_Files->CreateField(QStringLiteral("ID"), db::ftInteger);
    MT_Files->CreateField(QStringLiteral("Folder"), db::ftString, 2000);
    MT_Files->CreateField(QStringLiteral("IncludeSubdir"), db::ftBoolean);
    MT_Files->CreateField(QStringLiteral("IncludeFilter"), db::ftString, 100);
    MT_Files->CreateField(QStringLiteral("ExcludeFilter"), db::ftString, 100);
    MT_Files->CreateField(QStringLiteral("Description"), db::ftString, 50);
    MT_Files->CreateField(QStringLiteral("ImgInd"), db::ftInteger);
    MT_Files->CreateField(QStringLiteral("Parent"), db::ftInteger);
    MT_Files->CreateField(QStringLiteral("Npp"), db::ftInteger);
    // Starting values of an inserted row. ID and Folder are not set here, so whoever inserts the
    // row has to supply them.
    MT_Files->OnNewRecord = [](db::TDataSet* t) {
        t->FieldByName(QStringLiteral("IncludeSubdir"))->SetValue(true);
        t->FieldByName(QStringLiteral("ExcludeFilter"))->SetValue(QStringLiteral("*.~*;files.info"));
        t->FieldByName(QStringLiteral("Description"))->SetValue(QStringLiteral("New"));
        t->FieldByName(QStringLiteral("Npp"))->SetValue(0);
    };
    // The sort decides the order of the roots, because DrawTree walks the rows as the table shows
    // them.
    MT_Files->SetIndexFieldNames(QStringLiteral("Npp"));
    MT_Files->CreateDataSet();
    // Choosing the tab of a docked panel reaches the content through this signal, even when the
    // panel was already shown off the screen and showEvent held back.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool onScreen) {
        if (onScreen && isVisible()) ShowContent();
    });
}

TFrmFiles::~TFrmFiles()
{
    // Another instance may have taken the global meanwhile, and its pointer must survive this one.
    if (FrmFiles == this) FrmFiles = nullptr;
}

void TFrmFiles::CreateContent()
{
    // TVFiles marks the content as made, so repeated calls cost nothing and never build a second
    // set of widgets.
    if (TVFiles) return;
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("PanelFiles"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(body);
    ToolBar->setObjectName(QStringLiteral("ToolBarFiles"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto tool = [this](const char* name, const QString& caption, const QString& hint, void (TFrmFiles::*click)()) {
        QAction* a = ToolBar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, click] { vcl::RunHandled(this, [this, click] { (this->*click)(); }); });
        return a;
    };
    tbSetup = tool("tbSetup", QStringLiteral("Setup"), QStringLiteral("Setup"), &TFrmFiles::tbSetupClick);
    tbExpandAll = tool("tbExpandAll", QStringLiteral("Expand All"), QStringLiteral("Expand all"), &TFrmFiles::tbExpandAllClick);
    tbCollapseAll = tool("tbCollapseAll", QStringLiteral("Collapse All"), QStringLiteral("Collapse all"),
                         &TFrmFiles::tbCollapseAllClick);
    layout->addWidget(ToolBar);

    TVFiles = new QTreeWidget(body);
    TVFiles->setObjectName(QStringLiteral("TVFiles"));
    TVFiles->setHeaderHidden(true);
    TVFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TVFiles->setIconSize(QSize(16, 16));
    TVFiles->setUniformRowHeights(true);
    // The double-click handler below toggles folders itself; with the built-in toggling on as
    // well, the two would cancel each other.
    TVFiles->setExpandsOnDoubleClick(false);
    TVFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // Fires for each way a node opens: the expander, a double click or setExpanded from code.
    // tbExpandAllClick relies on this to get the children read.
    connect(TVFiles, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { vcl::RunHandled(this, [this, node] { TVFilesExpanding(node); }); });
    connect(TVFiles, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
        vcl::RunHandled(this, [this, node] {
            if (TTreeNodeHelper::GetData(node).IsFolder) node->setExpanded(!node->isExpanded());
            else Open1Click();
        });
    });
    layout->addWidget(TVFiles);

    PMFiles = new QMenu(this);
    PMFiles->setObjectName(QStringLiteral("PMFiles"));
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, std::function<void()> click) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, click] { vcl::RunHandled(this, click); });
        return a;
    };
    Setup1 = item(PMFiles, "Setup1", QStringLiteral("Setup"), [this] { tbSetupClick(); });
    Open1 = item(PMFiles, "Open1", QStringLiteral("Open"), [this] { Open1Click(); });
    PMFiles->setDefaultAction(Open1);
    QMenu* openAs = PMFiles->addMenu(QStringLiteral("Open as"));
    openAs->setObjectName(QStringLiteral("Openas1"));
    SQLWindow1 = item(openAs, "SQLWindow1", QStringLiteral("SQL Window"),
                      [this] { OpenAs(QStringLiteral("TFrmSQLWindow"), QStringLiteral("New")); });
    ProgramWindow1 = item(openAs, "ProgramWindow1", QStringLiteral("Program Window"),
                          [this] { OpenAs(QStringLiteral("TFrmProcWindow"), QString()); });
    CommandWindow1 = item(openAs, "CommandWindow1", QStringLiteral("Command Window"),
                          [this] { OpenAs(QStringLiteral("TFrmCommandWindow"), QStringLiteral("Command Window")); });
    PMFiles->addSeparator();
    Delete1 = item(PMFiles, "Delete1", QStringLiteral("Delete from disk"), [this] { Delete1Click(); });
    // The entries depend on the tree's roots and on the registered window factories, so they are
    // set again each time the menu opens.
    connect(PMFiles, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
    // A scroll area reports the position relative to its viewport, not to its frame, so the
    // viewport has to do the mapping.
    connect(TVFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PMFiles->popup(TVFiles->viewport()->mapToGlobal(pos)); });
    setWidget(body);
    UpdatePopup();
}

void TFrmFiles::UpdatePopup()
{
    // Setup is offered here only while the tree has no roots; the toolbar button is there in
    // either case.
    Setup1->setVisible(TVFiles->topLevelItemCount() == 0);
    // A window kind the build lacks cannot be opened into.
    SQLWindow1->setEnabled(static_cast<bool>(UFrmMDIChildWithScript::ScriptWindowFactory(QStringLiteral("TFrmSQLWindow"))));
    ProgramWindow1->setEnabled(static_cast<bool>(UFrmMDIChildWithScript::ScriptWindowFactory(QStringLiteral("TFrmProcWindow"))));
    CommandWindow1->setEnabled(static_cast<bool>(UFrmMDIChildWithScript::ScriptWindowFactory(QStringLiteral("TFrmCommandWindow"))));
}

// A floating panel counts as on the screen whatever its geometry, since its coordinates are global
// and may be negative on a monitor left of the main one. A docked panel at x = -500 with a width
// of 200 has its right edge at -301 and so counts as behind a tab.
void TFrmFiles::showEvent(QShowEvent* event)
{
    // A tab behind another panel is shown off the screen (the main window's first show shows
    // it so): its content waits until its tab is chosen.
    const bool behindTab = !isWindow() && (geometry().right() < 0 || geometry().bottom() < 0);
    if (!behindTab) CreateContent();
    QDockWidget::showEvent(event);
    if (!behindTab) ShowContent();
}

// One showing can come here twice, from showEvent and from visibilityChanged; after a load the
// stamps agree and the second call does nothing. An empty FLoadedStamp means that nothing was
// loaded yet or that the editor was left without OK.
void TFrmFiles::ShowContent()
{
    CreateContent();
    // A settings folder that cannot be made is told once by the start-up; the panel stays empty.
    QString fileName;
    try {
        fileName = GetXMLFileName();
    } catch (const rtl::EInOutError&) {
        return;
    }
    // A docked panel shows again whenever its tab is chosen: the folders as the user
    // left them stay unless the file or the table changed meanwhile.
    if (FLoadedStamp.isEmpty() || FLoadedStamp != FileStamp(fileName))
        vcl::RunHandled(this, [this] { FormShow(); });
}

void TFrmFiles::FormShow()
{
    CreateContent();
    const QString fileName = GetXMLFileName();
    // Taken before the load: if the file is replaced while it is being read, the stored stamp is
    // the older one and the next showing reads again.
    const QString stamp = FileStamp(fileName);
    try {
        TMemTableEhHelper::LoadFromXMLFile(MT_Files, fileName);
        FReportedDamage.clear();
    } catch (const rtl::EDamagedFileError& e) {
        // Rows of an earlier or partial load must not be drawn as if they came from this file.
        MT_Files->EmptyTable();
        // Said once for the file as it is; the file stays until OK writes the folders.
        if (stamp != FReportedDamage) {
            FReportedDamage = stamp;
            UFunc::ShowErrorMsg(e.Message());
        }
    }
    // A folder whose path cannot be listed keeps its row and shows without contents; said once
    // for the file as it is.
    QStringList bad;
    const db::TField* folder = MT_Files->FieldByName(QStringLiteral("Folder"));
    const db::TField* description = MT_Files->FieldByName(QStringLiteral("Description"));
    for (int row = 0; row < MT_Files->ViewRowCount(); ++row) {
        const QString path = MT_Files->RowValue(row, folder).toString();
        // The arg call with three strings replaces them in one pass, so a "%2" inside a
        // description stays as text. A NUL in the path is written as \0 to make it visible in the
        // message.
        if (const QString why = PathProblem(path); !why.isEmpty())
            bad << QStringLiteral("\"%1\" (%2): %3")
                       .arg(MT_Files->RowValue(row, description).toString(), QString(path).replace(QChar(0), QStringLiteral("\\0")), why);
    }
    if (!bad.isEmpty() && stamp != FReportedPaths) {
        FReportedPaths = stamp;
        UFunc::ShowErrorMsg(QStringLiteral("These folders of the Files panel cannot be listed:\r\n- ")
                            + bad.join(QStringLiteral("\r\n- ")));
    }
    // Set after a damaged load too; otherwise each choice of the tab would read the same bad file
    // again.
    FLoadedStamp = stamp;
    DrawTree();
}

// Builds the roots from the table alone, without reading the disk. Clearing deletes every node, so
// item pointers kept from before are invalid afterwards and the opened folders are closed.
void TFrmFiles::DrawTree()
{
    CreateContent();
    TVFiles->setUpdatesEnabled(false);
    TVFiles->clear();
    const db::TField* id = MT_Files->FieldByName(QStringLiteral("ID"));
    const db::TField* description = MT_Files->FieldByName(QStringLiteral("Description"));
    const db::TField* image = MT_Files->FieldByName(QStringLiteral("ImgInd"));
    const db::TField* folder = MT_Files->FieldByName(QStringLiteral("Folder"));
    for (int row = 0; row < MT_Files->ViewRowCount(); ++row)
        DrawFolder(nullptr, MT_Files->RowValue(row, id).toInt(), MT_Files->RowValue(row, description).toString(),
                   MT_Files->RowValue(row, image).toInt(), MT_Files->RowValue(row, folder).toString());
    TVFiles->setUpdatesEnabled(true);
}

QTreeWidgetItem* TFrmFiles::DrawFolder(QTreeWidgetItem* Parent, int ID, const QString& Caption, int ImageIndex,
                                       const QString& Path)
{
    auto* node = new TFileNode(TtnDataFile{true, ID, ImageIndex, Path, QString()}, Caption, ObjectIcon(ImageIndex));
    node->setToolTip(0, Path);
    // The path is checked again in TVFilesExpanding, because a node without an expander can still
    // be opened by a double click or by code.
    if (const QString why = PathProblem(Path); !why.isEmpty()) {
        node->setToolTip(0, QStringLiteral("This folder cannot be listed: ") + why);
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }
    // Either way the tree takes ownership of the node; without a Parent it becomes a root.
    if (Parent) Parent->addChild(node);
    else TVFiles->addTopLevelItem(node);
    return node;
}

QStringList TFrmFiles::ListFiles(const QString& Folder, const QString& IncludeFilter, const QString& ExcludeFilter)
{
    QStringList masks = SplitFilter(IncludeFilter);
    // With no include filter, a single empty mask stands for all files.
    if (masks.isEmpty()) masks << QString();
    const QStringList files = UFunc::GetFilesList(Folder, masks);
    QStringList dropped;
    // Patterns are cut down to bare extensions: "*.bak;tmp" gives "bak" and "tmp". "*." becomes
    // empty and so drops the names without an extension.
    for (QString pattern : SplitFilter(ExcludeFilter)) {
        pattern.remove(u'*');
        pattern.remove(u'.');
        dropped.append(pattern);
    }
    if (dropped.isEmpty()) return files;
    QStringList kept;
    kept.reserve(files.size());
    for (const QString& name : files) {
        // Only the part after the last dot counts: "a.tar.gz" has the extension "gz", and
        // ".profile" has "profile".
        const qsizetype dot = name.lastIndexOf(u'.');
        const QStringView extension = dot < 0 ? QStringView() : QStringView(name).mid(dot + 1);
        const bool drop = std::any_of(dropped.cbegin(), dropped.cend(), [extension](const QString& d) {
            return extension.compare(d, Qt::CaseInsensitive) == 0;
        });
        if (!drop) kept.append(name);
    }
    return kept;
}

// Reads the folder anew at each expansion, so closing and opening a node refreshes it. Its old
// children are deleted, and with them the expanded state of the levels below.
void TFrmFiles::TVFilesExpanding(QTreeWidgetItem* Node)
{
    const TtnDataFile data = TTreeNodeHelper::GetData(Node);
    if (!data.IsFolder || !PathProblem(data.AFilePath).isEmpty()) return;
    // Subfolders carry the ID of their root, so this finds the root's row at any depth. When the
    // row is gone the node keeps the children it has.
    const int row = RowOfID(MT_Files, data.ID);
    if (row < 0) return;
    const auto value = [this, row](const char* field) {
        return MT_Files->RowValue(row, MT_Files->FieldByName(QString::fromLatin1(field)));
    };
    TVFiles->setUpdatesEnabled(false);
    // takeChildren hands the items over to the caller, so they have to be deleted here.
    qDeleteAll(Node->takeChildren());
    QList<QTreeWidgetItem*> children;
    if (value("IncludeSubdir").toBool()) {
        QStringList folders;
        UFunc::GetFoldersList(data.AFilePath, folders, true);
        const QIcon folderIcon = ObjectIcon(0);
        // Trailing slashes go first, because the caption is the part after the last slash:
        // "/data/sql/" would give an empty caption, "/data/sql" gives "sql". A lone "/" is kept.
        for (QString path : std::as_const(folders)) {
            while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
            children.append(new TFileNode(TtnDataFile{true, data.ID, 0, path, QString()}, path.section(u'/', -1), folderIcon));
        }
    }
    const QStringList files = ListFiles(data.AFilePath, value("IncludeFilter").toString(), value("ExcludeFilter").toString());
    const QIcon fileIcon = ObjectIcon(kFileImage);
    const TtnDataFile file{false, data.ID, kFileImage, QString(), QString()};
    for (const QString& name : files) children.append(new TFileNode(file, name, fileIcon));
    // Added in one call, with the subfolders before the files.
    Node->addChildren(children);
    // Takes back the expander forced by the constructor, now that the folder is known to have
    // nothing to show.
    if (children.isEmpty()) Node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    TVFiles->setUpdatesEnabled(true);
}

void TFrmFiles::tbSetupClick()
{
    CreateContent();
    // The editor works on MT_Files itself, not on a copy. It gets no owner, so both ways out of
    // the dialog have to delete it.
    auto* editor = new TFrmFileDirectoryEditor(MT_Files);
    FrmFileDirectoryEditor = editor;
    int result = vcl::mrCancel;
    try {
        result = vcl::UI().ExecDialog(editor);
    } catch (...) {
        FrmFileDirectoryEditor = nullptr;
        delete editor;
        throw;
    }
    FrmFileDirectoryEditor = nullptr;
    delete editor;
    if (result != vcl::mrOk) {
        // The table may differ from the file now: the next showing reads the file again.
        FLoadedStamp.clear();
        return;
    }
    // A row still being edited is posted first, so that its last values are in the table when it
    // is saved.
    TMemTableEhHelper::PostIfEdit(MT_Files);
    TMemTableEhHelper::SaveToXMLFile(MT_Files, GetXMLFileName());
    FReportedDamage.clear();
    // Taken after the save, so that the next showing does not take the panel's own write for a
    // change from outside.
    FLoadedStamp = FileStamp(GetXMLFileName());
    DrawTree();
}

void TFrmFiles::tbExpandAllClick()
{
    CreateContent();
    TVFiles->setUpdatesEnabled(false);
    // Depth first, with the real folders above each node, so a link back up is not entered.
    struct TStep {
        QTreeWidgetItem* Node;
        QSet<QString> Above;
    };
    // Used as a stack. Nodes are pushed last to first, so the topmost is taken first: for roots A
    // and B, B is pushed, then A, and A is opened with all its levels before B.
    QList<TStep> steps;
    for (int i = TVFiles->topLevelItemCount() - 1; i >= 0; --i) steps.append(TStep{TVFiles->topLevelItem(i), {}});
    while (!steps.isEmpty()) {
        TStep step = steps.takeLast();
        const TtnDataFile data = TTreeNodeHelper::GetData(step.Node);
        if (!data.IsFolder) continue;
        const QString real = CanonicalPath(data.AFilePath);
        // If "/a/back" links to "/a", its real path is already in Above and it stays closed. Each
        // step has its own set, so a folder reached through two separate branches is still opened
        // in both.
        if (step.Above.contains(real)) continue;
        step.Above.insert(real);
        // The children are read during this call, through itemExpanded, so childCount must come
        // after it. A node that was already open gives no signal and is walked with the children
        // it has.
        step.Node->setExpanded(true);
        for (int i = step.Node->childCount() - 1; i >= 0; --i) steps.append(TStep{step.Node->child(i), step.Above});
    }
    TVFiles->setUpdatesEnabled(true);
}

void TFrmFiles::tbCollapseAllClick()
{
    CreateContent();
    // The children stay in the tree while closed and are replaced when their folder is opened
    // again.
    TVFiles->collapseAll();
}

QList<QTreeWidgetItem*> TFrmFiles::SelectedNodes() const
{
    // Before the content is made there is no tree, and the selection counts as empty.
    QList<QTreeWidgetItem*> nodes = TVFiles ? TVFiles->selectedItems() : QList<QTreeWidgetItem*>();
    // The order of the tree, not of the clicks.
    std::sort(nodes.begin(), nodes.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return TVFiles->visualItemRect(a).top() < TVFiles->visualItemRect(b).top();
    });
    return nodes;
}

void TFrmFiles::Open1Click()
{
    const QList<QTreeWidgetItem*> nodes = SelectedNodes();
    if (nodes.isEmpty()) return;
    // The list is sorted from top to bottom, so the topmost selected node decides, whichever was
    // clicked first.
    const TtnDataFile data = TTreeNodeHelper::GetData(nodes.first());
    if (data.IsFolder || data.AFilePath.isEmpty()) return;
    UFrmMain::OpenFileIg(data.AFilePath);
}

void TFrmFiles::OpenAs(const QString& WindowClass, const QString& Caption)
{
    const QList<QTreeWidgetItem*> nodes = SelectedNodes();
    if (nodes.isEmpty()) return;
    const TtnDataFile data = TTreeNodeHelper::GetData(nodes.first());
    if (data.IsFolder || data.AFilePath.isEmpty()) return;
    const UFrmMDIChildWithScript::TScriptWindowFactory factory = UFrmMDIChildWithScript::ScriptWindowFactory(WindowClass);
    // UpdatePopup disables the entry of a missing window kind; this covers calls that do not come
    // from the menu.
    if (!factory) return;
    TFrmMDIChildWithScript* window = factory(UMainWindow::Form());
    window->SetPanelCaption(Caption, false);
    window->show();
    if (editor::TSyntaxMemo* memo = window->GetActiveSynMemo()) memo->LoadFromFile(data.AFilePath);
    // Has to follow the load, so that the text just put in does not leave the new window marked as
    // unsaved.
    window->SetNeedSave(false);
}

void TFrmFiles::Delete1Click()
{
    const QList<QTreeWidgetItem*> nodes = SelectedNodes();
    if (nodes.isEmpty()) return;
    if (!UFunc::UserQ(QStringLiteral("Delete all selection file(s)?"))) return;
    QStringList left;
    for (QTreeWidgetItem* node : nodes) {
        // The path has to be read while the node still hangs under its folder, as GetData takes it
        // from the parent.
        const TtnDataFile data = TTreeNodeHelper::GetData(node);
        if (data.IsFolder) continue;
        // A file already gone from the disk counts as deleted, so its node goes too. Deleting an
        // item takes it out of the tree, and as only childless file nodes are deleted, the other
        // pointers in the list stay valid.
        if (QFile::remove(data.AFilePath) || !QFileInfo::exists(data.AFilePath)) delete node;
        else left << data.AFilePath;
    }
    if (!left.isEmpty())
        UFunc::ShowErrorMsg(QStringLiteral("These files could not be deleted:\n") + left.join(u'\n'));
}
