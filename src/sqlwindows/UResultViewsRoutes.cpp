// This folder's result views behind the seam other folders' windows use.

#include "sqlwindows/UResultViewsRoutes.h"

#include <QCheckBox>
#include <QPointer>

#include "framework/UFrmMDIChild.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/grid/DBGridEh.h"
#include "core/UPreferenceAppliers.h"
#include "sqlwindows/UFrameStatistics.h"
#include "sqlwindows/UFrmCursorResult.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmValueEditor.h"

namespace {

// Adapts a query result page to the view interface. A run goes through BeginRun, OpenOnWorker and
// EndRun in that order. The page is also a child of the parent widget, which may destroy it first;
// the QPointer then turns null and the destructor has nothing left to close or delete.
class TSelectResultPage : public TSelectResultView {
public:
    TSelectResultPage(TFrmMDIChild* window, QWidget* parent)
    {
        FPage = new TFrmQuerySelectResult(nullptr, tqsrSelect);
        FPage->setParent(parent);
        FPage->FrmSQLWindow = window;
        FPage->LoadPreferences();
    }
    ~TSelectResultPage() override
    {
        if (!FPage) return;
        FPage->FormClose();
        delete FPage.data();
    }
    QWidget* Widget() const override { return FPage; }
    dac::TOraQuery* Query() const override { return FPage->ACustomSmartQuery; }
    void BeginRun() override { FPage->BeginRun(); }
    void OpenOnWorker(bool HideRowId) override
    {
        // The query is opened first because the visible fields are set up from its result.
        FPage->SmartQuery->Open();
        FPage->InitVisibleFields(HideRowId);
    }
    void EndRun(bool Opened, double Seconds) override
    {
        FPage->EndRun(Opened);
        // A failed run still reaches the page's EndRun, but stops here, so the execution time and
        // column information are not updated from a query that did not open.
        if (!Opened) return;
        FPage->TimeOfExecution = Seconds;
        FPage->UpdateSelectAttrib();
        FPage->InitQueryColumnsInfo();
    }

private:
    QPointer<TFrmQuerySelectResult> FPage;
};

// Wraps a statistics frame created under the given parent. There is no destructor here: destroying
// the wrapper leaves the frame to its parent. Once the frame is gone, Widget() gives null,
// Enabled() gives false and the other calls do nothing.
class TStatisticsFrame : public TStatisticsView {
public:
    explicit TStatisticsFrame(QWidget* parent) : FFrame(new TFrameStatistics(parent)) {}
    QWidget* Widget() const override { return FFrame; }
    bool Enabled() const override { return FFrame && FFrame->CBStatisticsEnabled->isChecked(); }
    void SetEnabled(bool Value) override
    {
        if (FFrame) FFrame->CBStatisticsEnabled->setChecked(Value);
    }
    void SetExecutionSession(std::function<dac::TOraSession*()> Session) override
    {
        // A function is stored rather than a session pointer, so the session is looked up whenever
        // the frame calls it.
        if (FFrame) FFrame->ExecutionSession = std::move(Session);
    }
    void InitStatistics() override
    {
        if (FFrame) FFrame->InitStatistics();
    }
    void GetStatistics() override
    {
        if (FFrame) FFrame->GetStatistics();
    }
    void LoadPreferences() override
    {
        if (FFrame) UPreferences::LoadGridPreferences(FFrame->DBGridStatistics);
    }

private:
    QPointer<TFrameStatistics> FFrame;
};

} // namespace

namespace UResultViewsRoutes {

// Fills the shared route table with functions that capture nothing, so they stay valid for the
// whole run. It has to be called before another window uses one of these routes; calling it again
// just assigns equivalent functions.
void RegisterRoutes()
{
    UResultViews::TRoutes& r = UResultViews::Routes();
    // The caller owns the returned view through the unique_ptr, and releasing it closes and
    // deletes the page if that still exists.
    r.NewSelectResult = [](TFrmMDIChild* window, QWidget* parent) -> std::unique_ptr<TSelectResultView> {
        return std::make_unique<TSelectResultPage>(window, parent);
    };
    r.NewStatistics = [](QWidget* parent) -> std::unique_ptr<TStatisticsView> {
        return std::make_unique<TStatisticsFrame>(parent);
    };
    r.ShowValueEditorForField = [](db::TField* field) { UFrmValueEditor::ShowValueEditorForField(field); };
    r.ShowValueEditorForParamAndDataType = [](dac::TOraParam* param, db::TFieldType type) {
        UFrmValueEditor::ShowValueEditorForParamAndDataType(param, type);
    };
    r.OpenDSCursorViewerForParam = [](dac::TOraParam* param, dac::TOraSession* session) {
        UFrmCursorResult::OpenDSCursorViewerForParam(param, session);
    };
    r.NewDatasetViewer = [](const QString& caption, const QStringList& columns) -> QWidget* {
        return UFrmCursorResult::NewDatasetViewer(caption, columns);
    };
    r.ShowDatasetViewer = [](QWidget* viewer, const QVariant& values) {
        // The cast is unchecked: the widget must really be a TFrmCursorResult, so pass only one
        // obtained from NewDatasetViewer.
        UFrmCursorResult::ShowDatasetViewer(static_cast<TFrmCursorResult*>(viewer), values);
    };
}

} // namespace UResultViewsRoutes
