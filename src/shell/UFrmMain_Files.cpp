// Opening files from outside a window: File, Open, the Reopen list ("ReOpenFiles.dat", also the
// drop-down of tbReopen), files dropped on the main window, objects dragged from the object
// browser, and the recently closed windows of the closed-window store.
//
// A file goes to the window its extension calls for (TDM_Pref::GetExtensionID); a kind whose
// window is not built opens in a SQL window, and a DBF file in the DBF viewer. A window already bound to the file (canonical paths compared exactly,
// so two names differing in case are two files) comes to the front instead. A file that cannot
// be read leaves no window behind.

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include "browser/UFrmObjects.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFunc.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmDBFViewer.h"
#include "sqlwindows/UFrmSQLWindow.h"

namespace {

constexpr int kReopenLimit = 15;
const QString kReopenItemPrefix = QStringLiteral("Reopen___");

// The path a file is known by: canonical when it exists (links and relative names resolved).
QString KnownPath(const QString& FileName)
{
    const QFileInfo fi(FileName);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

QString DoubledAmpersands(const QString& S)
{
    return QString(S).replace(u'&', QStringLiteral("&&"));
}

void ShowWindow(TFrmMDIChild* w)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (!sub || !FrmMain) return;
    if (sub->isMinimized()) sub->showNormal();
    FrmMain->MdiArea()->setActiveSubWindow(sub);
}

void CloseUnfinished(TFrmMDIChild* w)
{
    w->HasCloseQuery = false;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
    else w->close();
}

// The window class a file kind opens in; empty for the SQL-window kinds.
QString WindowClassOfKind(int ID)
{
    if ((ID >= 2 && ID <= 9) || ID == 12 || ID == 13) return QStringLiteral("TFrmProcWindow");
    if (ID == 10) return QStringLiteral("TFrmTestWindow");
    return QString();
}

} // namespace

namespace UFrmMain {

void OpenFileIg(const QString& FileName)
{
    TryOpenFileIg(FileName);
}

bool TryOpenFileIg(const QString& FileName)
{
    if (FileName.isEmpty() || !FrmMain) return false;
    const QFileInfo fi(FileName);
    if (!fi.isFile()) {
        UFunc::ShowErrorMsg(QStringLiteral("File not found."));
        return false;
    }
    const QString known = KnownPath(FileName);
    const QList<TFrmMDIChild*> children = FrmMain->MDIChildren();
    for (TFrmMDIChild* child : children) {
        auto* script = qobject_cast<TFrmMDIChildWithScript*>(child);
        if (!script || script->Closing || script->ScriptFileName().isEmpty()) continue;
        if (KnownPath(script->ScriptFileName()) == known) {
            ShowWindow(script);
            return true;
        }
    }
    const int kind = DM_Pref ? DM_Pref->GetExtensionID(FileName) : 1;
    TFrmMDIChildWithScript* w = nullptr;
    bool created = false;
    if (kind == 99) {
        w = new TFrmDBFViewer(FrmMain);
        created = true;
        w->SetPanelCaption(QStringLiteral("New"), false);
    } else if (const QString cls = WindowClassOfKind(kind); !cls.isEmpty()) {
        w = UFrmMDIChildWithScript::NewScriptWindow(cls, FrmMain);
        if (w) {
            created = true;
            w->SetPanelCaption(QStringLiteral("New"), false);
        }
    }
    // The SQL-window kinds, and kinds whose window is not built: an empty SQL window, else a new one.
    if (!w) {
        for (TFrmMDIChild* child : children) {
            auto* sql = qobject_cast<TFrmSQLWindow*>(child);
            if (sql && !sql->Closing && sql->SMSQLWin->CharCount() == 0) {
                w = sql;
                break;
            }
        }
    }
    if (!w) {
        auto* sql = new TFrmSQLWindow(FrmMain);
        sql->SetPanelCaption(fi.fileName(), false);
        w = sql;
        created = true;
    }
    try {
        w->LoadFromFile(fi.absoluteFilePath());
    } catch (const rtl::EAbort&) {
        if (created) CloseUnfinished(w);
        throw;
    } catch (const rtl::Exception& e) {
        // Nothing half-opens: a new window goes, a reused one stays empty.
        if (created) CloseUnfinished(w);
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    ShowWindow(w);
    return true;
}

QString GetReOpenFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("ReOpenFiles.dat");
}

} // namespace UFrmMain

void TFrmMain::CreateFileCommands()
{
    OpenAction = new QAction(QStringLiteral("Open"), this);
    OpenAction->setObjectName(QStringLiteral("OpenAction"));
    connect(OpenAction, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { OpenActionExecute(); }); });
    Reopen1 = new QMenu(QStringLiteral("Reopen"), this);
    Reopen1->setObjectName(QStringLiteral("Reopen1"));
    Reopen1->menuAction()->setObjectName(QStringLiteral("Reopen1Item"));
    DropDowmMenuOpen = new QMenu(this);
    DropDowmMenuOpen->setObjectName(QStringLiteral("DropDowmMenuOpen"));
    connect(DropDowmMenuOpen, &QMenu::aboutToShow, this, [this] { DropDowmMenuOpenPopup(); });
    RecentlyClosedWindowsMenu = new QMenu(QStringLiteral("Recently closed windows"), this);
    RecentlyClosedWindowsMenu->setObjectName(QStringLiteral("RecentlyClosedWindowsMenu"));
    RecentlyClosedWindows1 = RecentlyClosedWindowsMenu->menuAction();
    RecentlyClosedWindows1->setObjectName(QStringLiteral("RecentlyClosedWindows1"));
}

void TFrmMain::ConnectReopenButton()
{
    tbReopen = findChild<QToolButton*>(QStringLiteral("tbReopen"));
    if (!tbReopen) return;
    tbReopen->setMenu(DropDowmMenuOpen);
    tbReopen->setPopupMode(QToolButton::MenuButtonPopup);
}

void TFrmMain::OpenActionExecute()
{
    if (!DM_Dlg) return;
    vcl::TOpenDialog* d = DM_Dlg->OpenDialog1;
    d->FileName.clear();
    // Beside the active window's file, else where the dialog was last.
    if (auto* script = qobject_cast<TFrmMDIChildWithScript*>(ActiveMDIChild()))
        if (!script->ScriptFileName().isEmpty()) d->InitialDir = QFileInfo(script->ScriptFileName()).absolutePath();
    if (!d->Execute()) return;
    const QString name = d->FileName;
    if (UFrmMain::TryOpenFileIg(name)) AddReOpenFile(name);
}

QList<QAction*> TFrmMain::ReopenItems() const
{
    QList<QAction*> items;
    for (QAction* a : Reopen1->actions())
        if (a->objectName().startsWith(kReopenItemPrefix)) items.append(a);
    return items;
}

QAction* TFrmMain::NewReopenItem(const QString& Caption, const QString& Name)
{
    auto* item = new QAction(Caption, Reopen1);
    item->setObjectName(kReopenItemPrefix + Name);
    connect(item, &QAction::triggered, this, [this, item] { vcl::RunHandled(this, [this, item] { ReOpenMenuItemClick(item); }); });
    return item;
}

void TFrmMain::AddReOpenFile(const QString& FileName)
{
    if (FileName.isEmpty() || !Reopen1) return;
    const QString path = KnownPath(FileName);
    QString fileName;
    try {
        fileName = UFrmMain::GetReOpenFileName();
    } catch (const rtl::EInOutError&) {
        // No settings folder: the menu alone keeps the list.
    }
    QList<QAction*> items = ReopenItems();
    // Another running copy adds to the same file: the list is what the file holds now (this
    // copy's menu when it cannot be read), the new file on top, within the list's length.
    try {
        std::unique_ptr<rtl::TFileSaveLock> lock;
        if (!fileName.isEmpty()) lock = std::make_unique<rtl::TFileSaveLock>(fileName);
        QStringList texts;
        bool read = false;
        if (!fileName.isEmpty() && QFile::exists(fileName)) {
            try {
                QString text = rtl::LoadTextFile(fileName);
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                for (const QString& line : text.split(u'\n'))
                    if (!line.isEmpty()) texts << line;
                read = true;
            } catch (const rtl::Exception&) {
                // Unreadable: this copy's menu stands for it.
            }
        }
        if (!read)
            for (QAction* a : items) texts << a->text();
        QStringList list = {DoubledAmpersands(path)};
        QStringList paths = {path};
        for (const QString& t : std::as_const(texts)) {
            if (list.size() >= kReopenLimit) break;
            const QString known = KnownPath(UFunc::CheckDblI(t));
            if (paths.contains(known)) continue;
            paths << known;
            list << t;
        }
        // The menu becomes the list; an entry it had keeps its item.
        QList<QAction*> all = Reopen1->actions();
        QAction* before = nullptr;
        if (!items.isEmpty()) before = all.value(all.indexOf(items.last()) + 1, nullptr);
        QHash<QString, QAction*> old;
        for (QAction* a : std::as_const(items)) {
            old.insert(a->text(), a);
            Reopen1->removeAction(a);
        }
        for (const QString& t : std::as_const(list)) {
            QAction* item = old.take(t);
            if (!item) item = NewReopenItem(t, UFunc::GetNewGUID());
            Reopen1->insertAction(before, item);
        }
        qDeleteAll(old);
        SaveReOpenFiles();
    } catch (const rtl::EInOutError&) {
        // No lock to be had: the menu and the file stay as they were.
    }
}

void TFrmMain::SaveReOpenFiles()
{
    QString text;
    for (QAction* a : ReopenItems()) text += a->text() + QStringLiteral("\r\n");
    try {
        rtl::SaveTextFile(UFrmMain::GetReOpenFileName(), text, rtl::TTextEncoding::Utf8);
    } catch (const rtl::EInOutError&) {
        // The list in the menu stands; the next addition tries again.
    }
}

void TFrmMain::LoadReOpenFiles()
{
    if (!Reopen1) return;
    QString fileName;
    try {
        fileName = UFrmMain::GetReOpenFileName();
    } catch (const rtl::EInOutError&) {
        return;   // no settings folder: the continuation says so
    }
    if (!QFile::exists(fileName)) return;
    QString text = rtl::LoadTextFile(fileName);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (!lines.at(i).isEmpty()) Reopen1->addAction(NewReopenItem(lines.at(i), QString::number(i)));
}

void TFrmMain::ReOpenMenuItemClick(QAction* item)
{
    // The list keeps its order; an entry whose file is gone says so and stays.
    if (item) UFrmMain::OpenFileIg(UFunc::CheckDblI(item->text()));
}

void TFrmMain::DropDowmMenuOpenPopup()
{
    for (QAction* a : DropDowmMenuOpen->actions()) {
        DropDowmMenuOpen->removeAction(a);
        delete a;
    }
    for (QAction* item : ReopenItems()) {
        auto* copy = new QAction(item->text(), DropDowmMenuOpen);
        copy->setObjectName(item->objectName());
        connect(copy, &QAction::triggered, this, [this, copy] { vcl::RunHandled(this, [this, copy] { ReOpenMenuItemClick(copy); }); });
        DropDowmMenuOpen->addAction(copy);
    }
}

void TFrmMain::LoadRecentlyClosedWindowsList()
{
    for (QAction* a : RecentlyClosedWindowsMenu->actions()) {
        RecentlyClosedWindowsMenu->removeAction(a);
        delete a;
    }
    if (!Prefs().Get(Pref::CBSaveWindowScript)) return;
    QList<UFrmRestoreWindows::TClosedWindow> entries;
    try {
        entries = UFrmRestoreWindows::LoadClosedWindows(Prefs().Get(Pref::SECountSaveWindowsScripts));
    } catch (const rtl::EInOutError&) {
        return;   // an unreadable store lists nothing; the menu still opens
    }
    for (const UFrmRestoreWindows::TClosedWindow& e : entries) {
        auto* item = new QAction(DoubledAmpersands(e.Caption), RecentlyClosedWindowsMenu);
        item->setData(e.Caption);
        item->setStatusTip(e.Hint);
        item->setToolTip(e.Hint);
        connect(item, &QAction::triggered, this,
                [this, item] { vcl::RunHandled(this, [this, item] { LoadRecentlyClosedWindowMenuItemClick(item); }); });
        RecentlyClosedWindowsMenu->addAction(item);
    }
}

void TFrmMain::LoadRecentlyClosedWindowMenuItemClick(QAction* item)
{
    // The entry stays in the store.
    if (item) UFrmRestoreWindows::OpenClosedWindow(item->data().toString(), item->statusTip());
}

// ---------------------------------------------------------------------------------------------
// Drops

bool TFrmMain::FormDragOver(const QDropEvent* e) const
{
    const QMimeData* data = e->mimeData();
    if (!data) return false;
    if (data->hasFormat(QString::fromLatin1(UObjectsOperations::ObjectTreeDragType())))
        return FrmObjects && FrmObjects->TVObjects && e->source() == static_cast<QObject*>(FrmObjects->TVObjects);
    return data->hasUrls();
}

void TFrmMain::FormDragDrop(const QDropEvent* e)
{
    const QMimeData* data = e->mimeData();
    if (data->hasFormat(QString::fromLatin1(UObjectsOperations::ObjectTreeDragType()))) {
        if (FrmObjects) FrmObjects->DragDropOnMainForm(data);
        return;
    }
    // Each file in the order the drop lists them; what is no local file is not found.
    for (const QUrl& url : data->urls()) {
        const QString name = url.isLocalFile() ? url.toLocalFile() : QString();
        if (name.isEmpty()) {
            UFunc::ShowErrorMsg(QStringLiteral("File not found."));
            continue;
        }
        if (UFrmMain::TryOpenFileIg(name)) AddReOpenFile(name);
    }
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* e)
{
    if (FormDragOver(e)) e->acceptProposedAction();
    else e->ignore();
}

void TFrmMain::dragMoveEvent(QDragMoveEvent* e)
{
    if (FormDragOver(e)) e->acceptProposedAction();
    else e->ignore();
}

void TFrmMain::dropEvent(QDropEvent* e)
{
    if (!FormDragOver(e)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    vcl::RunHandled(this, [this, e] { FormDragDrop(e); });
}

void TFrmMain::OpenFile(const QString& FileName)
{
    UFrmMain::OpenFileIg(FileName);
}
