// The SQL window's form beyond the editor and the run: the previous/next text
// buttons, the Output tab's commands, the lazily made Statistics and Monitor
// tabs, the result tabs' popup, the status bar click and the window's keys.

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCheckBox>

#include "core/UFunc_Messages.h"
#include "core/UFrmGoToLine.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IconTheme.h"
#include "sqlwindows/UFrameMonitor.h"
#include "sqlwindows/UFrameStatistics.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "sqlwindows/UWindowEvents.h"

namespace {

const QString kCantClose = QStringLiteral("You can't close page in execution statement time");

using UWindowEvents::IsWindowKey;
using UWindowEvents::TFormEvents;

} // namespace

void TFrmSQLWindow::InitFormPieces()
{
    // Previous/next text, at the editor's right edge.
    tbarPrevNextSQL = new QToolBar(PanelForMemo);
    tbarPrevNextSQL->setObjectName(QStringLiteral("tbarPrevNextSQL"));
    tbarPrevNextSQL->setOrientation(Qt::Vertical);
    tbarPrevNextSQL->setIconSize({16, 16});
    tbPrevieousSQL = tbarPrevNextSQL->addAction(vcl::DeferredStandardIcon(QStyle::SP_ArrowUp), QStringLiteral("Previous SQL"));
    tbPrevieousSQL->setObjectName(QStringLiteral("tbPrevieousSQL"));
    tbNextSQL = tbarPrevNextSQL->addAction(vcl::DeferredStandardIcon(QStyle::SP_ArrowDown), QStringLiteral("Next SQL"));
    tbNextSQL->setObjectName(QStringLiteral("tbNextSQL"));
    tbPrevieousSQL->setEnabled(false);
    tbNextSQL->setEnabled(false);
    connect(tbPrevieousSQL, &QAction::triggered, this, [this] { tbPrevieousSQLClick(); });
    connect(tbNextSQL, &QAction::triggered, this, [this] { tbNextSQLClick(); });
    PanelForMemo->layout()->addWidget(tbarPrevNextSQL);

    // Output: Clear and Save beside "Enabled".
    auto* outBar = findChild<QWidget*>(QStringLiteral("PanelOutputControl"));
    auto* outLayout = static_cast<QHBoxLayout*>(outBar->layout());
    btnOutputClear = new QPushButton(QStringLiteral("Clear"), outBar);
    btnOutputClear->setObjectName(QStringLiteral("btnOutputClear"));
    SBSaveOutput = new QToolButton(outBar);
    SBSaveOutput->setObjectName(QStringLiteral("SBSaveOutput"));
    SBSaveOutput->setIcon(vcl::DeferredStandardIcon(QStyle::SP_DialogSaveButton));
    SBSaveOutput->setToolTip(QStringLiteral("Save"));
    outLayout->insertWidget(1, btnOutputClear);
    outLayout->insertWidget(2, SBSaveOutput);
    connect(btnOutputClear, &QPushButton::clicked, this, [this] { btnOutputClearClick(); });
    connect(SBSaveOutput, &QToolButton::clicked, this, [this] { SBSaveOutputClick(); });

    // Statistics and Monitor: empty until first shown.
    TSStatistics = new QWidget;
    TSStatistics->setObjectName(QStringLiteral("TSStatistics"));
    (new QVBoxLayout(TSStatistics))->setContentsMargins(0, 0, 0, 0);
    PageControlSqlWin->addTab(TSStatistics, QStringLiteral("Statistics"));
    TSMonitor = new QWidget;
    TSMonitor->setObjectName(QStringLiteral("TSMonitor"));
    (new QVBoxLayout(TSMonitor))->setContentsMargins(0, 0, 0, 0);
    PageControlSqlWin->addTab(TSMonitor, QStringLiteral("Monitor"));
    connect(PageControlSqlWin, &QTabWidget::currentChanged, this, [this] { PageControlSqlWinChange(); });

    // The result tabs' popup, on the tab under the mouse.
    PopupMenuQueryResults = new QMenu(this);
    PopupMenuQueryResults->setObjectName(QStringLiteral("PopupMenuQueryResults"));
    auto item = [this](const char* name, const char* text, std::function<void()> run) {
        QAction* a = PopupMenuQueryResults->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    qrCloseActivePage1 = item("qrCloseActivePage1", "Close Page", [this] { CloseCurrentResultTab(); });
    qrCloseAllPages1 = item("qrCloseAllPages1", "Close All Pages", [this] { CloseAllPages(); });
    qrCloseAllOtherPages1 = item("qrCloseAllOtherPages1", "Close All Other Pages", [this] { CloseAllOtherPages(); });
    qrClosePagesWithErrors1 = item("qrClosePagesWithErrors1", "Close Pages With Error", [this] { ClosePagesByError(true); });
    ClosePagesWithoutError1 = item("ClosePagesWithoutError1", "Close Pages Without Error", [this] { ClosePagesByError(false); });
    QTabBar* tabs = PCQueryResults->tabBar();
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& p) {
        const int tab = tabs->tabAt(p);
        if (tab < 0) return;
        PCQueryResults->setCurrentIndex(tab);
        PopupMenuQueryResults->popup(tabs->mapToGlobal(p));
    });

    auto* events = new TFormEvents(this, [this, tabs](QObject* watched, QEvent* e) {
        // No other result tab while one fetches all its rows.
        if (watched == tabs && FetchAllRecordsStarted
            && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel || e->type() == QEvent::KeyPress))
            return true;
        if (e->type() == QEvent::MouseButtonRelease && watched != tabs) {
            StatusBarSQLWindowClick();
            return false;
        }
        if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)
            && qobject_cast<editor::TSyntaxMemo*>(watched)) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!IsWindowKey(k)) return false;
            k->accept();
            return e->type() == QEvent::ShortcutOverride ? true : SQLWindowKeyDown(k);
        }
        return false;
    });
    tabs->installEventFilter(events);
    StatusBarSQLWindow->installEventFilter(events);
    for (QWidget* panel : StatusBarSQLWindow->findChildren<QWidget*>()) panel->installEventFilter(events);
    SMSQLWin->installEventFilter(events);
    SMOutput->installEventFilter(events);
}

void TFrmSQLWindow::tbPrevieousSQLClick()
{
    ClearUserRangesErrorSQL();
    if (FQuerysHistory.isEmpty()) return;
    const QString text = SMSQLWin->Text();
    if (FQuerysHistoryInd == FQuerysHistory.size() - 1 && FQuerysHistory.last() != text) {
        while (FQuerysHistory.size() > 50) FQuerysHistory.removeFirst();
        FQuerysHistory << text;
        FQuerysHistoryInd = int(FQuerysHistory.size()) - 1;
    }
    if (FQuerysHistoryInd <= 0) return;
    --FQuerysHistoryInd;
    // As typing does: the window needs saving.
    SMSQLWin->SelectAll();
    SMSQLWin->SetSelText(FQuerysHistory[FQuerysHistoryInd]);
    tbNextSQL->setEnabled(true);
    tbPrevieousSQL->setEnabled(FQuerysHistoryInd > 0);
}

void TFrmSQLWindow::tbNextSQLClick()
{
    ClearUserRangesErrorSQL();
    if (FQuerysHistoryInd + 1 >= FQuerysHistory.size()) return;
    ++FQuerysHistoryInd;
    SMSQLWin->SelectAll();
    SMSQLWin->SetSelText(FQuerysHistory[FQuerysHistoryInd]);
    tbNextSQL->setEnabled(FQuerysHistoryInd < FQuerysHistory.size() - 1);
    tbPrevieousSQL->setEnabled(true);
}

void TFrmSQLWindow::btnOutputClearClick() { SMOutput->SetText(QString()); }

void TFrmSQLWindow::SBSaveOutputClick()
{
    QString fileName;
    if (!vcl::UI().PromptForFileName(fileName, QString(), QString(), QString(), QString(), true)) return;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(SMOutput->Text().toUtf8()) < 0) {
        UFunc::ShowErrorMsg(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
        return;
    }
}

void TFrmSQLWindow::PageControlSqlWinChange()
{
    QWidget* tab = PageControlSqlWin->currentWidget();
    if (tab == TSStatistics && !frmStatistics) {
        frmStatistics = new TFrameStatistics(TSStatistics);
        TSStatistics->layout()->addWidget(frmStatistics);
        frmStatistics->CBStatisticsEnabled->setChecked(Prefs().Get(Pref::CBOracleStatisticsEnabled));
        UPreferences::LoadGridPreferences(frmStatistics->DBGridStatistics);
    } else if (tab == TSMonitor) {
        if (!frmMonitor) {
            frmMonitor = new TFrameMonitor(TSMonitor);
            TSMonitor->layout()->addWidget(frmMonitor);
            frmMonitor->InitFrame();
            UPreferences::LoadGridPreferences(frmMonitor->DBGridLongOps);
        }
        frmMonitor->MonitorSID = CurrentSID;
    }
}

void TFrmSQLWindow::CloseAllPages()
{
    if (!FCanExecute) {
        UFunc::ShowErrorMsg(kCantClose);
        return;
    }
    DestroyPCQueryResults();
    HidePCQueryResults();
}

void TFrmSQLWindow::CloseAllOtherPages()
{
    if (!FCanExecute) {
        UFunc::ShowErrorMsg(kCantClose);
        return;
    }
    QWidget* keep = PCQueryResults->currentWidget();
    setUpdatesEnabled(false);
    for (TTabSheetIg* tab : ResultTabs())
        if (tab != keep) delete tab;
    setUpdatesEnabled(true);
}

void TFrmSQLWindow::ClosePagesByError(bool withError)
{
    if (!FCanExecute) {
        UFunc::ShowErrorMsg(kCantClose);
        return;
    }
    setUpdatesEnabled(false);
    for (TTabSheetIg* tab : ResultTabs())
        if (tab->bErr == withError) delete tab;
    setUpdatesEnabled(true);
    if (PCQueryResults->count() == 0) HidePCQueryResults();
}

void TFrmSQLWindow::StatusBarSQLWindowClick() { UFunc::ShowErrorFromStatusBar(StatusText()); }

bool TFrmSQLWindow::SQLWindowKeyDown(QKeyEvent* key)
{
    if (!IsWindowKey(key)) return false;
    if (key->key() == Qt::Key_F5) {
        if (PageControlSqlWin->currentWidget() == TSMonitor) {
            if (frmMonitor) frmMonitor->RefreshInfo();
        } else {
            UObjectsOperations::NewExplainPlanWndFromSynMemo(SMSQLWin);
        }
        return true;
    }
    int k = key->key();
    UFrmGoToLine::ShowGoToLineDialog(k, key->modifiers(), SMSQLWin);
    return true;
}

void TFrmSQLWindow::keyPressEvent(QKeyEvent* e)
{
    if (SQLWindowKeyDown(e)) return;
    TFrmMDIChildWithScript::keyPressEvent(e);
}
