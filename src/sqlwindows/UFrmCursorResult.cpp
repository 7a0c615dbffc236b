// The cursor result window: a read-only result page over a cursor or a collection.

#include "sqlwindows/UFrmCursorResult.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraNestedTable.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraTextList.h"
#include "platform/data/DataDriverEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

namespace {

QLabel* NewPanel(QStatusBar* bar, const char* name, int width)
{
    auto* l = new QLabel(bar);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(width);
    bar->addWidget(l);
    return l;
}

} // namespace

TFrmCursorResult::TFrmCursorResult(QWidget* owner, const QString& caption, bool placeLater)
    : TFrmMDIChild(owner, caption.isEmpty() ? QStringLiteral("Cursor Result") : caption)
{
    FPlaceLater = placeLater;
    setObjectName(QStringLiteral("FrmCursorResult"));
    resize(688, 386);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    StatusBarCursorWindow = new QStatusBar(this);
    StatusBarCursorWindow->setObjectName(QStringLiteral("StatusBarCursorWindow"));
    StatusBarCursorWindow->setSizeGripEnabled(false);
    FStatusPanel = NewPanel(StatusBarCursorWindow, "StatusPanelStatus", 120);
    FTimerPanel = NewPanel(StatusBarCursorWindow, "StatusPanelTime", 50);
    OraNestedTable1 = new dac::TOraNestedTable(this);
    OraNestedTable1->setObjectName(QStringLiteral("OraNestedTable1"));

    FormCreate();

    FrmData = new TFrmQuerySelectResult(this, tqsrSelect);
    layout->addWidget(FrmData, 1);
    layout->addWidget(StatusBarCursorWindow);
    FrmData->tbRefresh->setVisible(true);
    FrmData->setVisible(true);
    FrmData->FrmSQLWindow = this;
    FrmData->LoadPreferences();
    // The scroll bar's panel (record and selection sum) shows, when the page offers it.
    if (auto* ext = FrmData->findChild<QAction*>(QStringLiteral("ExtHorzScrollBar"))) ext->trigger();
}

TFrmCursorResult::~TFrmCursorResult() = default;

void TFrmCursorResult::BreakSQL()
{
    SetCanBreak(false);
    TFrmMDIChild::BreakSQL();
    FetchAllRecordsStarted = false;
    if (FrmData) FrmData->BreakFetchWorker();
}

void TFrmCursorResult::SetStatusBarStatus(const QString& text)
{
    // Painted with the window's next paint: a repaint here would paint the grid's pending rows too.
    if (FStatusPanel->text() == text) return;
    FStatusPanel->setText(text);
}

void TFrmCursorResult::SetStatusBarTimer(double seconds)
{
    const QString text = UFunc::SecondsToStr(seconds);
    if (FTimerPanel->text() == text) return;
    FTimerPanel->setText(text);
}

QString TFrmCursorResult::StatusText() const
{
    return FStatusPanel->text();
}

QString TFrmCursorResult::TimerText() const
{
    return FTimerPanel->text();
}

bool TFrmCursorResult::FormCloseQuery()
{
    // The session is the one the cursor came from, another window's: closing settles nothing
    // on it; only a running fetch-all asks first.
    if (!FCanBreak) return true;
    return TFrmMDIChild::FormCloseQuery();
}

void TFrmCursorResult::FormClose()
{
    if (FrmData) {
        FrmData->StopFetchWorker();
        TComponentHelper::CloseDataSetsSafe(FrmData);
        FrmData->pOraQuery->SetCursor(nullptr);
    }
    TFrmMDIChild::FormClose();
}

// ---------------------------------------------------------------------------------------------

TFrmCursorResult* UFrmCursorResult::OpenDSCursorViewerForField(db::TField* Field, dac::TOraSession* Session)
{
    return OpenDSCursorViewer(Field, nullptr, Session);
}

TFrmCursorResult* UFrmCursorResult::OpenDSCursorViewerForParam(dac::TOraParam* Param, dac::TOraSession* Session)
{
    return OpenDSCursorViewer(nullptr, Param, Session);
}

TFrmCursorResult* UFrmCursorResult::OpenDSCursorViewer(db::TField* Field, dac::TOraParam* Param,
                                                       dac::TOraSession* Session)
{
    const QString caption = QStringLiteral("Cursor resultset for ")
                            + (Param ? QStringLiteral("param ") + Param->Name()
                                     : QStringLiteral("field ") + (Field ? Field->FieldName() : QString()));
    TMainWindow* main = UMainWindow::Get();
    auto* w = new TFrmCursorResult(main ? main->Form() : nullptr, caption);
    TFrmQuerySelectResult* page = w->FrmData;
    dac::TOraQuery* query = page->pOraQuery;
    query->SetSession(Session);

    const bool collection = !Param && Field && Field->DataType() == db::ftDataSet;
    // A cursor's round trips go to a worker: the session is the other window's, which may be
    // running a statement on it.
    if (!collection) {
        page->BeginRun();
        page->FetchOnWorker = true;
    }
    if (Param) {
        query->SetCursor(Param->AsCursor());
    } else if (collection) {
        w->OraNestedTable1->SetDataSetField(Field);
        page->DataSetDriverEh1->SetProviderDataSet(w->OraNestedTable1);
        // Every element came with its row, and the fetch commands are not the collection's.
        page->SmartQuery->SetFetchAllOnOpen(true);
    } else if (Field) {
        query->SetCursor(Field->Value().value<dac::TOraCursorRef>());
    }

    for (QAction* a : {page->tbRefresh, page->tbInsert, page->tbDelete, page->tbPost, page->tbCancel, page->tbLinks,
                       page->tbSelectDropdownLists})
        a->setEnabled(false);
    page->DBGridSelectResult->SetReadOnly(true);
    page->DBVertGridSelectResult->SetReadOnly(true);
    page->SmartQuery->SetReadOnly(true);
    query->SetReadOnly(true);

    w->show();
    TDBGridEhHelper::StartLoadingEx(page->DBGridSelectResult, QString());
    QCoreApplication::processEvents();
    struct TEndLoading {
        grid::TDBGridEh* Grid;
        ~TEndLoading() { TDBGridEhHelper::EndLoadingEx(Grid); }
    } endLoading{page->DBGridSelectResult};
    QElapsedTimer clock;   // the page's clock: monotonic milliseconds
    clock.start();
    page->QueryStartTime = clock.msecsSinceReference();
    try {
        if (collection) {
            TMemTableEhHelper::OpenSafe(page->SmartQuery);
        } else {
            const QPointer<TFrmCursorResult> alive(w);
            const QString error = page->OpenThroughWorker();
            if (!alive) return nullptr;
            page->EndRun(false);
            if (!error.isEmpty()) UFunc::ShowError(error);
        }
    } catch (const rtl::EAbort&) {
        // The error was shown; the window stays, empty.
        return w;
    }
    page->TimeOfExecution = double(clock.elapsed()) / 1000.0;
    w->SetStatusBarTimer(page->TimeOfExecution);
    page->StatusBarText = UFunc::GetStrRowsSelected(page->SmartQuery->RecordCount());
    w->SetStatusBarStatus(page->StatusBarText);
    // Rows read later (scrolling, the fetch commands) keep the count and the time.
    page->EndRun(!collection);
    page->InitVisibleFields(Prefs().Get(Pref::CBHideROWIDColumn));
    page->UpdateSelectAttrib();
    return w;
}

TFrmCursorResult* UFrmCursorResult::NewDatasetViewer(const QString& Caption, const QStringList& Columns)
{
    TMainWindow* main = UMainWindow::Get();
    auto* w = new TFrmCursorResult(main ? main->Form() : nullptr, Caption, true);
    TFrmQuerySelectResult* page = w->FrmData;
    db::TMemTableEh* t = page->SmartQuery;
    // The page's table holds the rows itself, all columns text.
    t->Close();
    t->SetDataDriver(nullptr);
    t->ClearFields();
    for (const QString& c : Columns) t->CreateField(c, db::ftString, 1000);
    TMemTableEhHelper::CloseAndCreateDataSet(t);
    for (QAction* a : {page->tbRefresh, page->tbInsert, page->tbDelete, page->tbPost, page->tbCancel, page->tbCopyRow, page->tbLinks,
                       page->tbFetchNextPage, page->tbFetchAllRecords, page->tbSelectDropdownLists})
        a->setEnabled(false);
    page->DBGridSelectResult->SetReadOnly(true);
    page->DBVertGridSelectResult->SetReadOnly(true);
    page->pOraQuery->SetReadOnly(true);
    // Its widgets styled now rather than at the first show.
    w->ensurePolished();
    for (QWidget* child : w->findChildren<QWidget*>()) child->ensurePolished();
    return w;
}

void UFrmCursorResult::ShowDatasetViewer(TFrmCursorResult* Viewer, const QVariant& Values)
{
    TFrmQuerySelectResult* page = Viewer->FrmData;
    db::TMemTableEh* t = page->SmartQuery;
    const qsizetype n = t->Fields().Count();
    if (n > 0) {
        // The page's edit events (the refusal of an insert, the commit state after a post) are
        // not for rows the window puts there itself, and holding them would cost every row an
        // Append and a Post with the page's buttons followed each time.
        const auto beforeInsert = std::exchange(t->BeforeInsert, nullptr);
        const auto afterPost = std::exchange(t->AfterPost, nullptr);
        const auto restore = qScopeGuard([t, &beforeInsert, &afterPost] {
            t->BeforeInsert = beforeInsert;
            t->AfterPost = afterPost;
        });
        // A collection of texts is read where its texts lie, a list as its values.
        const bool compact = Values.metaType() == QMetaType::fromType<dac::TOraTextList>();
        const dac::TOraTextList texts = compact ? Values.value<dac::TOraTextList>() : dac::TOraTextList();
        const QVariantList list = compact ? QVariantList() : Values.toList();
        const qsizetype count = compact ? texts.size() : list.size();
        t->ReplaceRecords([t, n, compact, count, &texts, &list] {
            // Each row packed straight into the table's storage (its own text columns allow it).
            const bool packed = t->CanLoadPacked();
            const auto load = [t, packed](int k, const QVariant& v) {
                const bool null = !v.isValid() || v.isNull();
                if (packed) {
                    if (null) t->LoadPackedNull();
                    else if (v.typeId() == QMetaType::QString) t->LoadPackedValue(v);
                    else t->LoadPackedValue(v.toString());
                } else if (!null) {
                    t->Fields().Fields(k)->SetAsString(v.toString());
                }
            };
            for (qsizetype i = 0; i < count; i += n) {
                if (packed) t->LoadPackedBegin();
                else t->Append();
                for (qsizetype k = 0; k < n && i + k < count; ++k) {
                    if (!compact) {
                        load(int(k), list.at(i + k));
                        continue;
                    }
                    // ASCII letters are their own UTF-8: packed from where they lie.
                    const dac::TOraTextList::TText x = texts.text(i + k);
                    if (packed && x.Form == dac::TOraTextList::TText::Ascii && x.Letters > 0) t->LoadPackedText(x.Data, x.Letters);
                    else load(int(k), texts.value(i + k));
                }
                if (packed) t->LoadPackedEnd();
                else t->Post();
            }
        });
    }
    t->First();
    t->SetReadOnly(true);
    Viewer->PlaceInMainWindow();
    page->StatusBarText = UFunc::GetStrRowsSelected(t->RecordCount());
    Viewer->SetStatusBarStatus(page->StatusBarText);
    page->InitVisibleFields(Prefs().Get(Pref::CBHideROWIDColumn));
    page->UpdateSelectAttrib();
    Viewer->show();
    // Settled as the event loop settles a shown window before painting it: its layouts (each one
    // activated asks its parent's again, so one pass a level of widgets) and the updates its
    // widgets' showing posted. A caller that paints it at once then paints it once, not a first
    // time at its unsettled size and a second time when those events come.
    for (int level = 0; level < 16; ++level) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}
