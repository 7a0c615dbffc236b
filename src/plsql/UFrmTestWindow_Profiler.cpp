// The test window's "Profiler" page: a run of the script under DBMS_PROFILER, the list of the
// runs the server keeps (newest first), the lines of the selected run with their times in the
// chosen unit and the total time drawn as a bar, and deleting and renaming runs.
//
// The runs and lines are read on the main session. Deleting, renaming and creating the tables
// commit, so they run on the shared module's own session (TDMTestWGeneral::WithProfilerSession).
// The run itself starts and stops the profiler on TARGET_SESSION around the script, on the run's
// worker (UFrmTestWindow_Run.cpp).

#include "plsql/UFrmTestWindow.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>

#include <cmath>
#include <iterator>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "plsql/UDMTestWGeneral.h"

// Builds the profiler page and moves data from the server into it in two steps: the run list fills
// the combo box, and the selected run's lines are copied from QProfiler into the memory table
// MT_Profiler, which the grid shows. ProfilerMaxValue is set by that copy and read back when the
// bars are painted, so code that empties MT_Profiler also resets it to 0. CreateProfilerPage must
// run first, since the other methods use the widgets and queries it makes. Refreshing rebuilds the
// list with the combo's signals blocked, then loads the lines by an explicit call.
std::function<void()> TFrmTestWindow::ShowPreferences;

// Needs TSProfiler with a layout, MT_Profiler and PCTestScript to exist already. The order inside
// matters as well: the grid gets its object name and columns before the saved layout is restored,
// and the signals are connected last, when the objects their handlers use have been made.
void TFrmTestWindow::CreateProfilerPage()
{
    TDMTestWGeneral* dm = TDMTestWGeneral::Get();
    auto* panel = new QWidget(TSProfiler);
    panel->setObjectName(QStringLiteral("PanelProfiler"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    SBExecuteWithProfiler = new QPushButton(QStringLiteral("Execute with profiler"), panel);
    SBExecuteWithProfiler->setObjectName(QStringLiteral("SBExecuteWithProfiler"));
    SBExecuteWithProfiler->setIcon(dm->ImageList_Debug->Icon(1));
    row->addWidget(SBExecuteWithProfiler);
    auto* label = new QLabel(QStringLiteral("Test:"), panel);
    row->addWidget(label);
    CBProfileTestsList = new QComboBox(panel);
    CBProfileTestsList->setObjectName(QStringLiteral("CBProfileTestsList"));
    CBProfileTestsList->setMinimumContentsLength(30);
    CBProfileTestsList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(CBProfileTestsList);
    row->addWidget(CBProfileTestsList, 1);
    ToolBar2 = new QToolBar(panel);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    const auto tool = [this, dm](const char* name, const QString& caption, int image) {
        QAction* a = ToolBar2->addAction(dm->ImageList_Debug->Icon(image), caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    tbRefreshProfilerTest = tool("tbRefreshProfilerTest", QStringLiteral("Refresh"), 7);
    tbDeleteProfilerTest = tool("tbDeleteProfilerTest", QStringLiteral("Delete"), 8);
    tbRenameProfilerTest = tool("tbRenameProfilerTest", QStringLiteral("Rename"), 9);
    tbChartProfilerTest = tool("tbChartProfilerTest", QStringLiteral("Chart"), 10);
    tbChartProfilerTest->setVisible(false);
    tbPreferences = tool("tbPreferences", QStringLiteral("Preferences"), 11);
    row->addWidget(ToolBar2);
    TSProfiler->layout()->addWidget(panel);

    auto* source = new db::TDataSource(this);
    // The grid is bound to the memory table and not to QProfiler, so it shows the converted times,
    // and QProfiler can be closed and reopened without touching the grid's own source.
    source->SetDataSet(MT_Profiler);
    DBGridProfiler = new grid::TDBGridEh(TSProfiler);
    DBGridProfiler->setObjectName(QStringLiteral("DBGridProfiler"));
    DBGridProfiler->SetDataSource(source);
    DBGridProfiler->SetReadOnly(true);
    DBGridProfiler->SetOptionsEh(DBGridProfiler->OptionsEh() | grid::dghAutoSortMarking | grid::dghMultiSortMarking
                                 | grid::dghShowRecNo);
    DBGridProfiler->SetSortLocal(true);
    DBGridProfiler->STFilter().SetLocal(true);
    DBGridProfiler->STFilter().SetVisible(true);
    DBGridProfiler->Columns().BeginUpdate();
    // The field names passed here must be those of MT_Profiler, which CBProfileTestsListChange
    // fills under the same names. The new column is returned so that a caller can go on to set its
    // width or drawing.
    const auto column = [this](const char* field, const QString& title, bool visible) {
        grid::TColumnEh* c = DBGridProfiler->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(title);
        c->Title().SetTitleButton(true);
        c->SetVisible(visible);
        return c;
    };
    column("Unit_type", QStringLiteral("Unit type"), false);
    column("Unit_owner", QStringLiteral("Unit owner"), false);
    column("Unit_name", QStringLiteral("Unit name"), true);
    column("Line#", QStringLiteral("Line"), true);
    grid::TColumnEh* total = column("total_time", QStringLiteral("Total time"), true);
    total->SetWidth(120);
    column("total_occur", QStringLiteral("Occurrences"), true);
    column("min_time", QStringLiteral("Min time"), true);
    column("max_time", QStringLiteral("Max time"), true);
    column("Text", QStringLiteral("Text"), true)->SetWidth(400);
    DBGridProfiler->Columns().EndUpdate();
    // The grid draws the cell, then the bar covers it.
    total->OnAdvDrawDataCell = [this](grid::TColumnEh* c, QPainter* painter, const QRect& rect, int row) {
        const TProfilerBar bar = ProfilerBar(row);
        const QColor color = vcl::ColorToQColor(Prefs().Get(Pref::PanelProfilerGraphicalTimeDisplayColor));
        const QRect r = rect.adjusted(1, 1, -1, -1);
        // White goes over the whole inner cell first, because the grid has already drawn its own
        // text there and it would show through beside a short bar.
        painter->fillRect(r, Qt::white);
        if (bar.Max > 0 && bar.Value > 0) {
            // The share is capped at 1 so a bar cannot leave its cell. With a value of 10, a
            // largest time of 40 and a cell 200 pixels wide inside, the bar is 50 pixels wide.
            const int width = int(std::lround(r.width() * std::min(1.0, bar.Value / bar.Max)));
            painter->fillRect(QRect(r.left(), r.top(), width, r.height()), color);
        }
        painter->setPen(color);
        // Qt draws a one-pixel outline one pixel beyond the rectangle's width and height, so both
        // are reduced by one to keep the frame on the edge of the filled area.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->setFont(c->Grid() ? c->Grid()->font() : painter->font());
        painter->setPen(Qt::black);
        painter->drawText(r.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, bar.Text);
    };
    TSProfiler->layout()->addWidget(DBGridProfiler);
    RestoreProfilerGridLayout();

    // The window's own statements.
    OraSQL_ProfilerOn = dm->NewSQL(dm->OraSQL_ProfilerOn, this, nullptr);
    // The start and stop statements are created with no session, unlike the two queries below,
    // which get the main session as soon as they are made if the data module exists.
    OraSQL_ProfilerOff = dm->NewSQL(dm->OraSQL_ProfilerOff, this, nullptr);
    QProfilerTestsList = dm->NewQuery(dm->QProfilerTestsList, this, DM ? DM->OraSessionMain : nullptr);
    QProfiler = dm->NewQuery(dm->QProfiler, this, DM ? DM->OraSessionMain : nullptr);

    // The handlers that reach the database can throw, and Qt does not support an exception leaving
    // a slot, so they are called through vcl::RunHandled.
    connect(SBExecuteWithProfiler, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { SBExecuteWithProfilerClick(); }); });
    connect(CBProfileTestsList, &QComboBox::currentIndexChanged, this,
            [this] { vcl::RunHandled(this, [this] { CBProfileTestsListChange(); }); });
    connect(tbRefreshProfilerTest, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { tbRefreshProfilerTestClick(); }); });
    connect(tbDeleteProfilerTest, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { tbDeleteProfilerTestClick(); }); });
    connect(tbRenameProfilerTest, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { tbRenameProfilerTestClick(); }); });
    connect(tbPreferences, &QAction::triggered, this, [] {
        // The hook is a static member that may be unset; the button then does nothing.
        if (ShowPreferences) ShowPreferences();
    });
    connect(PCTestScript, &QTabWidget::currentChanged, this, [this] {
        // The list is read when the page is first shown, not when the window is made. An open
        // QProfilerTestsList means it has been read already, so coming back to the page keeps the
        // current selection. Without a connection nothing is opened, and the next visit tries
        // again.
        if (PCTestScript->currentWidget() != TSProfiler || QProfilerTestsList->Active()) return;
        if (!DM || !DM->OraSessionMain->Connected()) return;
        vcl::RunHandled(this, [this] { Refresh_ProfilerTestsList(true); });
    });
}

namespace {

// Saving and restoring both take the section name from here, so they cannot drift apart. It is
// built from the grid's object name, giving "FrmTestWindow.DBGridProfiler"; renaming the grid
// would orphan the layouts users have saved.
QString ProfilerGridSection(const TFrmTestWindow* w)
{
    return QStringLiteral("FrmTestWindow.") + w->DBGridProfiler->objectName();
}

} // namespace

void TFrmTestWindow::SaveProfilerGridLayout() const
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    try {
        // Another running copy's saves to the same file stay.
        const rtl::TIniFile read(main->IniPropStorageEh.IniFileName);
        // The untouched copy must be taken before anything is written to ini: SaveIniChanges gets
        // both, and the difference between them is what this window changed.
        rtl::TIniFile ini = read;
        DBGridProfiler->SaveColumnsLayoutIni(ini, ProfilerGridSection(this));
        // The watch grid's Format column, shown or not, with its menu item.
        ini.WriteBool(QStringLiteral("FrmTestWindow.miWatchListFormat1"), QStringLiteral("Checked"), miWatchListFormat1->isChecked());
        rtl::SaveIniChanges(read, ini);
    } catch (const rtl::Exception&) {
        // A layout that cannot be written leaves the next window with the columns as made.
    }
}

void TFrmTestWindow::RestoreProfilerGridLayout()
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    try {
        DBGridProfiler->RestoreColumnsLayoutIni(rtl::TIniFile(main->IniPropStorageEh.IniFileName), ProfilerGridSection(this));
    } catch (const rtl::Exception&) {
        // An unreadable layout file leaves the grid as it is.
    }
}

void TFrmTestWindow::SBExecuteWithProfilerClick()
{
    // 1. A run under way (a debug run or a plain one) owns the script and the session.
    if (FRunning || FDebugSessionAttached)
        UFunc::ShowError(QStringLiteral("You can not execute a script with profiler because the script is already running."));
    // 2.
    MT_Profiler->EmptyTable();
    ProfilerMaxValue = 0;
    // 3.
    if (!Check_ProfilerSchema()) return;
    bRunWithProfiler = true;
    {
        // The flag must hold for this one command only. The guard clears it even when RunCommand
        // throws; otherwise the next ordinary execution would still be marked as a profiler run.
        const auto clear = qScopeGuard([this] { bRunWithProfiler = false; });
        RunCommand(&TFrmMDIChild::ExecuteSQL);
    }
    // Loading is requested as well, so the page moves to the first entry, which is the newest run,
    // and shows its lines.
    Refresh_ProfilerTestsList(true);
}

// Returns true when the tables can be selected from or the install script has finished, and false
// when the user declines or an error has been shown. Callers can therefore stop on false without a
// message of their own. An abort is passed on to the caller.
bool TFrmTestWindow::Check_ProfilerSchema()
{
    // 1. - 2.
    try {
        // The condition is never true, so no rows come back, yet the server still has to resolve
        // the table name and reports ORA-00942 if it cannot.
        SelectSQLText(QStringLiteral("select * from plsql_profiler_runs where 1=0"));
        return true;
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // Only ORA-00942, table or view does not exist, leads on to the offer to create the
        // tables. Any other error is shown and ends the check, since creating tables would not
        // answer it.
        if (!e.Message().contains(QLatin1String("ORA-00942"))) {
            UFunc::ShowErrorMsg(e.Message());
            return false;
        }
    }
    // 3.
    if (!UFunc::UserQ(QStringLiteral("The profiler tables do not exist, should Kestrin create them for you?"))) return false;
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    // 4. The script's handler shows a failing statement; a failing logon is shown here.
    bool shown = false;
    try {
        TDMTestWGeneral* dm = TDMTestWGeneral::Get();
        dm->WithProfilerSession([&](dac::TOraSession* session) {
            std::unique_ptr<dac::TOraScript> script(dm->NewScript(dm->OraScript_Install_Profiler, nullptr, session));
            script->OnError = [&](dac::TOraScript* sender, const rtl::Exception& e, const QString& sql, dac::TErrorAction& action) {
                TDMTestWGeneral::OraScript_Install_ProfilerError(sender, e, sql, action);
                // Records that the user has already seen this error. When the script then fails
                // with an exception, the outer handler stays silent instead of showing the same
                // problem twice. A logon failure happens before the script runs, so the flag is
                // still false and the message appears there.
                if (action == dac::eaFail) shown = true;
            };
            script->Execute();
        });
    } catch (const rtl::Exception& e) {
        if (!shown) UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    return true;
}

// With Load set, the lines of the newest run are loaded as well. Callers that want to keep another
// run selected pass false and call SelectProfilerRun afterwards, which avoids loading one run's
// lines only to replace them.
void TFrmTestWindow::Refresh_ProfilerTestsList(bool Load)
{
    {
        // 1. The change event waits until the list stands.
        const QSignalBlocker detached(CBProfileTestsList);
        const auto fill = [this] {
            // 2. Open, or read again when open; the newest run first.
            QProfilerTestsList->Close();
            QProfilerTestsList->Open();
            CBProfileTestsList->clear();
            db::TField* id = QProfilerTestsList->FieldByName(QStringLiteral("RUNID"));
            db::TField* comment = QProfilerTestsList->FieldByName(QStringLiteral("RUN_COMMENT"));
            // The run's number is stored as the item's data and the comment is only its text, so
            // runs with equal comments stay distinct and a renamed run can still be found.
            for (QProfilerTestsList->First(); !QProfilerTestsList->Eof(); QProfilerTestsList->Next())
                CBProfileTestsList->addItem(comment->AsString(), QVariant(id->AsLargeInt()));
            QProfilerTestsList->First();
            CBProfileTestsList->setCurrentIndex(CBProfileTestsList->count() > 0 ? 0 : -1);
        };
        try {
            fill();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            // 3. The tables may be missing: made on request, then the list again.
            CBProfileTestsList->clear();
            // Any database error lands here, not just missing tables. If the tables turn out to be
            // readable, the check returns true without asking anything and the list is tried once
            // more; a second failure goes to the caller.
            if (!Check_ProfilerSchema()) return;
            fill();
        }
    }
    // 4.
    if (Load) CBProfileTestsListChange();
}

// Gives 0 when nothing is selected, so callers that change data on the server check for an empty
// list first.
qint64 TFrmTestWindow::SelectedProfilerRun() const
{
    return CBProfileTestsList->currentIndex() < 0 ? 0 : CBProfileTestsList->currentData().toLongLong();
}

void TFrmTestWindow::SelectProfilerRun(qint64 RunId)
{
    {
        const QSignalBlocker detached(CBProfileTestsList);
        const int at = CBProfileTestsList->findData(QVariant(RunId));
        // A run that has gone from the list, perhaps deleted from elsewhere, falls back to the
        // newest one, and an empty list to no selection.
        CBProfileTestsList->setCurrentIndex(at >= 0 ? at : (CBProfileTestsList->count() > 0 ? 0 : -1));
    }
    // Called directly because the blocked signal did not fire, and because the lines must be read
    // again even if the index ends up unchanged.
    CBProfileTestsListChange();
}

// Loads the selected run from scratch. The old lines and their maximum are dropped before anything
// can fail, so an error or an empty selection leaves an empty grid and not the lines of another
// run.
void TFrmTestWindow::CBProfileTestsListChange()
{
    // 1.
    MT_Profiler->EmptyTable();
    ProfilerMaxValue = 0;
    QProfiler->Close();
    if (CBProfileTestsList->currentIndex() < 0) return;
    QProfiler->ParamByName(QStringLiteral("r"))->SetValue(QVariant(SelectedProfilerRun()));
    // 2.
    QProfiler->MacroByName(QStringLiteral("total_occur"))
        ->SetValue(Prefs().Get(Pref::CBProfilerShow0Occurrences) ? QString() : QStringLiteral(" and d.total_occur != 0 "));
    // 3. DBA_SOURCE when it may be tried; once refused, ALL_SOURCE without a word.
    dac::TMacro* source = QProfiler->MacroByName(QStringLiteral("source_table"));
    if (UseDBAViews.GetDBA_Source_available()) {
        source->SetValue(QStringLiteral("dba_source"));
        try {
            QProfiler->Open();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            // Cleared before the retry, on the object that holds the setting, so the refusal stays
            // recorded even if reading all_source fails too.
            UseDBAViews.FDBA_Source_available = false;
            source->SetValue(QStringLiteral("all_source"));
            TOraDataSetHelper::OpenSafe(QProfiler);
        }
    } else {
        source->SetValue(QStringLiteral("all_source"));
        TOraDataSetHelper::OpenSafe(QProfiler);
    }
    // 5. The server counts nanoseconds.
    static const double divisors[] = {1000000000.0, 1000000.0, 1000.0};
    const int unit = Prefs().Get(Pref::RGProfilerTimeUnits);
    // Index 0 gives seconds, 1 milliseconds and 2 microseconds; a preference outside that range
    // counts as milliseconds. For example, 2500000 at unit 1 becomes 2.5 and is stored as 2, while
    // 3500000 becomes 3.5 and is stored as 4.
    const double divisor = divisors[unit >= 0 && unit <= 2 ? unit : 1];
    // 4. and 6. Every row copied, its times converted on the way and rounded to the even
    // neighbour at a half: one pass, and the grid told once.
    struct TColumn {
        const char* Name;
        bool Time;
    };
    static const TColumn columns[] = {{"Unit_type", false}, {"Unit_owner", false}, {"Unit_name", false},
                                      {"Line#", false},     {"total_time", true},  {"total_occur", false},
                                      {"min_time", true},   {"max_time", true},    {"Text", false}};
    std::vector<db::TField*> from, to;
    for (const TColumn& c : columns) {
        // A field missing from the query gives a null pointer, and its column is loaded as null.
        // The memory table must have every column, as the packed load goes by position.
        from.push_back(QProfiler->FindField(QLatin1String(c.Name)));
        to.push_back(MT_Profiler->FieldByName(QLatin1String(c.Name)));
    }
    // The copy below counts rows with ViewRowCount, so everything is fetched first. The loop also
    // ends when a fetch brings no more rows.
    while (!QProfiler->IsFetchedAll() && QProfiler->FetchMore() > 0) {}
    double largest = 0;
    MT_Profiler->ReplaceRecords([&] {
        const bool packed = MT_Profiler->CanLoadPacked();
        for (int row = 0; row < QProfiler->ViewRowCount(); ++row) {
            if (packed) MT_Profiler->LoadPackedBegin();
            else MT_Profiler->Append();
            for (size_t i = 0; i < std::size(columns); ++i) {
                QVariant v = from[i] ? QProfiler->RowValue(row, from[i]) : QVariant();
                if (columns[i].Time && !v.isNull() && v.isValid()) {
                    // Exact NUMBER values come as decimal text.
                    const double d = std::nearbyint(v.toString().toDouble() / divisor);
                    // Index 4 is total_time in the columns array and must follow it if the array
                    // is reordered. The maximum is taken after rounding, so it equals a value the
                    // grid really shows and that row's bar fills its cell.
                    if (i == 4) largest = std::max(largest, d);
                    v = d;
                }
                if (packed) {
                    // Packed values carry no field name, so each column has to add exactly one
                    // entry, a null included; skipping one would shift the rest of the row.
                    if (v.isNull() || !v.isValid()) MT_Profiler->LoadPackedNull();
                    else MT_Profiler->LoadPackedValue(v);
                } else if (!v.isNull() && v.isValid()) {
                    to[i]->SetValue(v);
                }
            }
            if (packed) MT_Profiler->LoadPackedEnd();
            else MT_Profiler->Post();
        }
    });
    MT_Profiler->First();
    // The maximum is kept as a whole number of ten-thousandths, and ProfilerBar divides it back:
    // 40 is stored as 400000 and read as 40.0.
    ProfilerMaxValue = qint64(std::llround(largest * 10000.0));
}

// Row is a position in the table's current view, and one outside it gives a default bar. The
// maximum comes from the whole load, so filtering the grid does not change the scale of the bars.
TFrmTestWindow::TProfilerBar TFrmTestWindow::ProfilerBar(int Row) const
{
    TProfilerBar bar;
    if (Row < 0 || Row >= MT_Profiler->ViewRowCount()) return bar;
    const QVariant value = MT_Profiler->RowValue(Row, MT_Profiler->FieldByName(QStringLiteral("total_time")));
    bar.Value = value.isNull() ? 0 : value.toDouble();
    // A time of 0 fills nothing of the largest range there is.
    bar.Max = bar.Value == 0 ? 2147483647.0 : double(ProfilerMaxValue) / 10000.0;
    // A null time draws no bar and no text, while a real 0 draws no bar but shows "0".
    bar.Text = value.isNull() ? QString() : QString::number(bar.Value, 'f', 0);
    return bar;
}

// Only builds the text and leaves showing it to the caller. Code 2 with Start set gives
// "DBMS_PROFILER.start_profiler returned 2 (error_io: the profiler tables cannot be written)."
QString TFrmTestWindow::ProfilerCodeText(int Code, bool Start)
{
    const QString call = Start ? QStringLiteral("start_profiler") : QStringLiteral("stop_profiler");
    QString name;
    switch (Code) {
    case 1: name = QStringLiteral("error_param: a parameter is wrong"); break;
    case 2: name = QStringLiteral("error_io: the profiler tables cannot be written"); break;
    case -1: name = QStringLiteral("error_version: the profiler tables do not match the server's profiler"); break;
    default: name = QStringLiteral("unknown code"); break;
    }
    return QStringLiteral("DBMS_PROFILER.%1 returned %2 (%3).").arg(call).arg(Code).arg(name);
}

void TFrmTestWindow::tbRefreshProfilerTestClick()
{
    // The run must be noted before the refresh, which clears the combo box and selects the first
    // entry.
    const qint64 run = SelectedProfilerRun();
    Refresh_ProfilerTestsList(false);
    SelectProfilerRun(run);
}

void TFrmTestWindow::tbDeleteProfilerTestClick()
{
    if (CBProfileTestsList->count() == 0) return;
    const qint64 run = SelectedProfilerRun();
    if (!UFunc::UserQ(QStringLiteral("Delete \"") + CBProfileTestsList->currentText() + QStringLiteral("\"?"))) return;
    TDMTestWGeneral::Get()->WithProfilerSession([run](dac::TOraSession* session) {
        dac::TOraSQL sql;
        sql.SetSession(session);
        sql.SetAutoCommit(false);
        // Rows go from the most dependent table to the least: data, units, then runs, as the
        // profiler's standard tables reference each other that way. The block commits only after
        // all three deletes, so a failure in one leaves the run whole. The parameter is set once
        // by name for its three uses.
        sql.SetSQL(QStringLiteral("begin delete plsql_profiler_data where runid=:n;delete plsql_profiler_units where runid=:n;"
                                  "delete plsql_profiler_runs where runid=:n;commit;end;"));
        sql.ParamByName(QStringLiteral("n"))->SetValue(QVariant(run));
        sql.Execute();
    });
    // Emptied here because the refresh can return early without loading, which would leave the
    // deleted run's lines on screen.
    MT_Profiler->EmptyTable();
    ProfilerMaxValue = 0;
    Refresh_ProfilerTestsList(true);
}

void TFrmTestWindow::tbRenameProfilerTestClick()
{
    if (CBProfileTestsList->count() == 0) return;
    const qint64 run = SelectedProfilerRun();
    const QString current = CBProfileTestsList->currentText();
    QString name = current;
    if (!vcl::UI().InputQuery(QStringLiteral("Rename Test Script"), QStringLiteral("Enter new name for Test Script:"), name)) return;
    // An unchanged name sends nothing to the server and leaves the loaded lines alone.
    if (name == current) return;
    TDMTestWGeneral::Get()->WithProfilerSession([run, name](dac::TOraSession* session) {
        dac::TOraSQL sql;
        sql.SetSession(session);
        sql.SetAutoCommit(false);
        sql.SetSQL(QStringLiteral("begin update plsql_profiler_runs set run_comment = :c where runid = :n; commit; end;"));
        dac::TOraParam* c = sql.ParamByName(QStringLiteral("c"));
        c->SetDataType(db::ftString);
        c->SetParamType(db::ptInput);
        c->SetValue(name);
        sql.ParamByName(QStringLiteral("n"))->SetValue(QVariant(run));
        sql.Execute();
    });
    Refresh_ProfilerTestsList(false);
    // The selection is restored by run number, which renaming does not change, so the same run is
    // found under its new text.
    SelectProfilerRun(run);
}
