// The main window's layout: the tool windows as docks on its left and right (the default layout,
// or the one Save Layout kept in "DefaultLayout.ini"), the View items that show and hide them with
// ticks that follow them, the object browser's kept search text ("LayoutSetup.ini"), the
// modal dialog brought back on top, and the notification of a finished execution.
//
// The main window's layout (`UFrmMain_Layout.cpp`): every tool window (`FrmObjects`, `FrmFiles`,
// `FrmWindowList`, `FrmConnList`, `FrmSQLStatementsHistory`) is a `QDockWidget` whose objectName
// is its global's name, docked by `LoadUISetup` in the default layout (object browser and files
// panel as tabs on the left, the object browser in front, the window list below, the connection list
// hidden below it, the statement history hidden on the right, 250 wide), then the layout Window,
// "Save Layout" kept in "DefaultLayout.ini" (`QMainWindow::saveState` as base64 under
// [DockLayout] State, with its Version) is restored over it. A file of 0 bytes is no layout; one
// that cannot be restored (checked by `vcl::CheckMainWindowState` before Qt reads it) is moved aside (`rtl::KeepDamagedFile`) and named in the start-up's
// damaged-files message. "LayoutSetup.ini" keeps the object browser's search text.
// The View items' ticks follow their panels and the toolbar (`visibilityChanged`, and synced
// after the layout, since a hidden main window sends no show events). Activation while a modal
// dialog is open raises that dialog (`changeEvent`); with "Notification" down,
// `NotificationQueryExecutionFinish` shows `TFrmNotification` at the bottom right of the available
// screen when the main window is not the active window.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "browser/UFrmObjects.h"
#include "core/UFrmConnList.h"
#include "core/UFunc.h"
#include "framework/UFrmWindowList.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MainWindowState.h"
#include "shell/UFrmFiles.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmNotification.h"
#include "sqlwindows/UFrmSQLStatementsHistory.h"

namespace {

// "DefaultLayout.ini": [DockLayout] Version, and State, the docks' arrangement as the main
// window saves it (base64). A state of another version is not restored.
const int kDockLayoutVersion = 1;
const QString kDockSection = QStringLiteral("DockLayout");
const int kLeftWidth = 250;

// The object names of the main window's own docks or toolbars, which a saved layout may name.
template <class T>
QStringList OwnNames(const QMainWindow* main)
{
    QStringList names;
    for (const T* w : main->findChildren<T*>(Qt::FindDirectChildrenOnly)) names << w->objectName();
    return names;
}

QToolBar* MainToolBar(const QMainWindow* main)
{
    return main->findChild<QToolBar*>(QStringLiteral("ToolBarMain"), Qt::FindDirectChildrenOnly);
}

struct TPanel {
    QDockWidget* Dock;
    QAction* Item;
};

} // namespace

void TFrmMain::CreateLayoutCommands()
{
    const auto checkItem = [this](const char* name, const QString& caption, bool ticked,
                                  void (TFrmMain::*handler)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setChecked(ticked);
        // A panel's item is enabled once the panel is docked (LoadUISetup).
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
        return a;
    };
    NObjects = checkItem("Objects1", QStringLiteral("Objects"), true, &TFrmMain::NObjectsClick);
    NFiles = checkItem("Files1", QStringLiteral("Files"), true, &TFrmMain::NFilesClick);
    NToolbar = checkItem("Toolbar1", QStringLiteral("Toolbar"), true, &TFrmMain::NToolbarClick);
    NToolbar->setEnabled(true);
    actSQLStatementsHistory = checkItem("actSQLStatementsHistory", QStringLiteral("SQL Statements History"), false,
                                        &TFrmMain::actSQLStatementsHistoryExecute);
    SaveLayout1 = new QAction(QStringLiteral("Save Layout"), this);
    SaveLayout1->setObjectName(QStringLiteral("SaveLayout1"));
    connect(SaveLayout1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { NSaveLayoutClick(); }); });
}

QString TFrmMain::GetDockLayoutFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("DefaultLayout.ini");
}

QString TFrmMain::GetLayoutSetupFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("LayoutSetup.ini");
}

void TFrmMain::DockDefaultLayout()
{
    // The object browser and the files panel share the top as tabs, the window list below
    // them; the connection list waits hidden below it, the statement history hidden on the right.
    const auto dock = [this](QDockWidget* panel, Qt::Orientation split,
                             Qt::DockWidgetArea area = Qt::LeftDockWidgetArea) {
        if (!panel) return;
        panel->setFloating(false);
        addDockWidget(area, panel, split);
    };
    dock(FrmObjects, Qt::Vertical);
    if (FrmObjects && FrmFiles) {
        dock(FrmFiles, Qt::Vertical);
        tabifyDockWidget(FrmObjects, FrmFiles);
    } else {
        dock(FrmFiles, Qt::Vertical);
    }
    dock(FrmWindowList, Qt::Vertical);
    dock(FrmConnList, Qt::Vertical);
    dock(FrmSQLStatementsHistory, Qt::Vertical, Qt::RightDockWidgetArea);
    for (QDockWidget* hidden : std::initializer_list<QDockWidget*>{FrmConnList, FrmSQLStatementsHistory})
        if (hidden) hidden->hide();
    // Shown in this order, so that the object browser is the tab in front.
    for (QDockWidget* shown : std::initializer_list<QDockWidget*>{FrmWindowList, FrmFiles, FrmObjects})
        if (shown) shown->show();
    if (FrmObjects) FrmObjects->raise();
    QList<QDockWidget*> left;
    for (QDockWidget* d : std::initializer_list<QDockWidget*>{FrmObjects, FrmFiles, FrmWindowList})
        if (d) left << d;
    if (!left.isEmpty()) resizeDocks({left.first()}, {kLeftWidth}, Qt::Horizontal);
}

void TFrmMain::LoadDockLayout()
{
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    const TPanel panels[] = {{FrmObjects, NObjects},
                             {FrmFiles, NFiles},
                             {FrmWindowList, NWindowList},
                             {FrmConnList, NConnections},
                             {FrmSQLStatementsHistory, actSQLStatementsHistory}};
    for (const TPanel& p : panels) {
        if (!p.Dock || !p.Item) continue;
        p.Item->setEnabled(true);
        // Tabbed behind another panel it is still shown; only closing it unticks its item.
        QDockWidget* dock = p.Dock;
        QAction* item = p.Item;
        connect(dock, &QDockWidget::visibilityChanged, item, [dock, item](bool) { item->setChecked(!dock->isHidden()); });
    }
    if (QToolBar* bar = MainToolBar(this))
        connect(bar, &QToolBar::visibilityChanged, NToolbar, [this, bar](bool) { NToolbar->setChecked(!bar->isHidden()); });
    DockDefaultLayout();

    QString fileName;
    try {
        fileName = GetDockLayoutFileName();
    } catch (const rtl::EInOutError&) {
        // No settings folder (reported once the window shows): the default layout.
    }
    // An empty file is no layout: the default one, without a word.
    if (!fileName.isEmpty() && UFunc::GetFileSize(fileName) > 0) {
        QString damage;
        try {
            rtl::TIniFile ini{QString()};   // read here: its reader would rewrite a damaged file
            ini.SetText(rtl::LoadTextFile(fileName));
            bool decoded = false;
            QByteArray state;
            const QByteArray::FromBase64Result base64 = QByteArray::fromBase64Encoding(
                ini.ReadString(kDockSection, QStringLiteral("State"), QString()).toLatin1(),
                QByteArray::AbortOnBase64DecodingErrors);
            if (base64) {
                state = *base64;
                decoded = !state.isEmpty();
            }
            const int version = ini.ReadInteger(kDockSection, QStringLiteral("Version"), 0);
            if (ini.JunkLines() > 0)
                damage = QStringLiteral("line %1 is neither a section nor a key=value").arg(ini.FirstJunkLine());
            else if (version != kDockLayoutVersion)
                damage = QStringLiteral("it holds no layout of version %1").arg(kDockLayoutVersion);
            else if (!decoded)
                damage = QStringLiteral("its layout is no base64 text");
            else if (const QString why = vcl::CheckMainWindowState(state, kDockLayoutVersion, OwnNames<QDockWidget>(this),
                                                                  OwnNames<QToolBar>(this));
                     !why.isEmpty())
                // Checked first: restoreState trusts the bytes it is given.
                damage = QStringLiteral("its layout cannot be restored: ") + why;
            else if (!restoreState(state, kDockLayoutVersion))
                damage = QStringLiteral("its layout cannot be restored");
        } catch (const rtl::EInOutError& e) {
            damage = e.Message();
        }
        if (!damage.isEmpty()) {
            // Kept aside and named in the start-up's message; the next Save Layout writes anew.
            rtl::KeepDamagedFile(fileName, damage);
            DockDefaultLayout();
        }
    }
    SyncViewTicks();
    try {
        const QString setup = GetLayoutSetupFileName();
        UFrmMain::LoadObjectWindowState(rtl::TIniFile(setup));
    } catch (const rtl::EInOutError&) {
        UFrmMain::LoadObjectWindowState(rtl::TIniFile(QString()));
    }
}

void TFrmMain::SyncViewTicks()
{
    const TPanel panels[] = {{FrmObjects, NObjects},
                             {FrmFiles, NFiles},
                             {FrmWindowList, NWindowList},
                             {FrmConnList, NConnections},
                             {FrmSQLStatementsHistory, actSQLStatementsHistory}};
    for (const TPanel& p : panels)
        if (p.Dock && p.Item) p.Item->setChecked(!p.Dock->isHidden());
    if (QToolBar* bar = MainToolBar(this)) NToolbar->setChecked(!bar->isHidden());
}

namespace {

// After a View item's click has flipped its tick: the panel shows (in front of its tabs) or hides.
void ShowPanel(QDockWidget* dock, QAction* item)
{
    if (!dock || !item) return;
    dock->setVisible(item->isChecked());
    if (item->isChecked()) dock->raise();
    item->setChecked(!dock->isHidden());
}

} // namespace

void TFrmMain::NObjectsClick()
{
    ShowPanel(FrmObjects, NObjects);
}

void TFrmMain::NFilesClick()
{
    ShowPanel(FrmFiles, NFiles);
}

void TFrmMain::actSQLStatementsHistoryExecute()
{
    ShowPanel(FrmSQLStatementsHistory, actSQLStatementsHistory);
    // Its first showing in a run gives it its width; later ones keep the user's.
    QDockWidget* dock = FrmSQLStatementsHistory;
    if (!dock || dock->isHidden() || dock->isFloating() || dock->property("kestrinSized").toBool()) return;
    dock->setProperty("kestrinSized", true);
    layout()->activate();   // the dock takes its place first, then its width
    resizeDocks({dock}, {kLeftWidth}, Qt::Horizontal);
    layout()->activate();
}

void TFrmMain::NToolbarClick()
{
    QToolBar* bar = MainToolBar(this);
    if (!bar) return;
    bar->setVisible(bar->isHidden());
    NToolbar->setChecked(!bar->isHidden());
}

void TFrmMain::NSaveLayoutClick()
{
    rtl::TIniFile setup(GetLayoutSetupFileName());
    setup.WriteBool(QStringLiteral("MainWindow"), QStringLiteral("WindowStateMaximized"), isMaximized());
    UFrmMain::SaveObjectWindowState(setup);
    setup.UpdateFile();

    rtl::TIniFile layout(GetDockLayoutFileName());
    layout.Clear();
    layout.WriteInteger(kDockSection, QStringLiteral("Version"), kDockLayoutVersion);
    layout.WriteString(kDockSection, QStringLiteral("State"),
                       QString::fromLatin1(saveState(kDockLayoutVersion).toBase64()));
    layout.UpdateFile();
}

void TFrmMain::RepaintFormElements()
{
    if (auto* panel = findChild<QWidget*>(QStringLiteral("PanelMainMenu"))) UFunc::InvalidateAllControlForWinControl(panel);
    if (FrmWindowList) UFunc::InvalidateAllControlForWinControl(FrmWindowList);
    if (FrmObjects) UFunc::InvalidateAllControlForWinControl(FrmObjects);
    update();
}

void TFrmMain::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Made active (its task-bar button) while a modal dialog is open: the dialog comes back on top.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && QApplication::activeModalWidget())
        RestoreFormsPositions();
}

void TFrmMain::RestoreFormsPositions()
{
    if (FRestoringForms) return;
    FRestoringForms = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FRestoringForms};
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this) return;
    modal->raise();
    modal->activateWindow();
}

void TFrmMain::NotificationQueryExecutionFinish()
{
    auto* notification = findChild<QToolButton*>(QStringLiteral("tbNotification"));
    if (!notification || !notification->isChecked() || isActiveWindow()) return;
    if (!FrmNotification) FrmNotification = new TFrmNotification(this);
    FrmNotification->setWindowTitle(QStringLiteral(" ") + GetTitleConnStr());
    // Shown first, so that its frame is known when it is placed.
    FrmNotification->show();
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        const QSize size = FrmNotification->frameGeometry().size();
        FrmNotification->move(work.x() + work.width() - size.width() - 3, work.y() + work.height() - size.height() - 3);
    }
    FrmNotification->raise();
    FrmNotification->activateWindow();
}

// ---------------------------------------------------------------------------------------------

namespace UFrmMain {

void LoadObjectWindowState(const rtl::TIniFile& ini)
{
    if (!FrmObjects) return;
    if (FrmObjects->CBUsersList->currentIndex() < 0 && FrmObjects->CBUsersList->count() > 0)
        FrmObjects->CBUsersList->setCurrentIndex(0);
    const QString section = QStringLiteral("ObjectsWindow");
    FrmObjects->mObjSearchCaseSensitive->setChecked(
        ini.ReadBool(section, QStringLiteral("mObjSearchCaseSensitive"), FrmObjects->mObjSearchCaseSensitive->isChecked()));
    FrmObjects->mObjSearchCaseSensitiveClick();
    FrmObjects->mObjSearchShowclearbuttonisnotisempty->setChecked(ini.ReadBool(
        section, QStringLiteral("mObjSearchShowclearbuttonisnotisempty"),
        FrmObjects->mObjSearchShowclearbuttonisnotisempty->isChecked()));
    FrmObjects->ESearch->setText(ini.ReadString(section, QStringLiteral("ESearch"), QString()));
    FrmObjects->ESearchChange();
}

void SaveObjectWindowState(rtl::TIniFile& ini)
{
    if (!FrmObjects) return;
    const QString section = QStringLiteral("ObjectsWindow");
    ini.WriteString(section, QStringLiteral("ESearch"), FrmObjects->ESearch->text());
    ini.WriteBool(section, QStringLiteral("mObjSearchCaseSensitive"), FrmObjects->mObjSearchCaseSensitive->isChecked());
    ini.WriteBool(section, QStringLiteral("mObjSearchShowclearbuttonisnotisempty"),
                  FrmObjects->mObjSearchShowclearbuttonisnotisempty->isChecked());
}

} // namespace UFrmMain
