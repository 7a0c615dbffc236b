#pragma once
// The cursor result window: a REF CURSOR value (a cursor column of a result row, a cursor
// parameter) or a collection value (a nested table or VARRAY column) shown as the rows of a
// read-only result page (FrmData) in a document window of its own.
//
// A cursor is read by the page's own query (pOraQuery takes the cursor), so the page pages,
// fetches all and stops on Break (BreakSQL) as in the SQL window, as long as the cursor can
// still fetch; its rows stay after the statement that made it has ended. A collection is read
// by OraNestedTable1, which the page's driver takes as its provider: its rows came with the
// row, all are shown, and the fetch commands stay disabled. The status bar's first panel shows
// the row count, the second the time.
//
// The window opens on the session it is given and owns none of its own: closing it closes the
// page's datasets and detaches the cursor from the page's query, and settles no transaction.
// A cursor of an earlier connection of its session, or one that fails to open, shows its error
// and leaves the window empty.

#include "framework/UFrmMDIChild.h"

class QStatusBar;
class QLabel;
class TFrmQuerySelectResult;

namespace db {
class TField;
}
namespace dac {
class TOraNestedTable;
class TOraParam;
class TOraSession;
}

class TFrmCursorResult : public TFrmMDIChild {
    Q_OBJECT
public:
    // placeLater: made hidden, out of the main window, until PlaceInMainWindow.
    explicit TFrmCursorResult(QWidget* owner = nullptr, const QString& caption = QString(), bool placeLater = false);
    ~TFrmCursorResult() override;

    // ---- components
    QStatusBar* StatusBarCursorWindow;
    // The provider of a collection's rows.
    dac::TOraNestedTable* OraNestedTable1;
    // The embedded result page (read-only).
    TFrmQuerySelectResult* FrmData = nullptr;

    // The main window's Break: ends a running fetch-all of the page at its next check.
    void BreakSQL() override;
    // First panel: the status text (the row count); second: the time.
    void SetStatusBarStatus(const QString& text) override;
    void SetStatusBarTimer(double seconds) override;
    QString StatusText() const;
    QString TimerText() const;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    QLabel* FStatusPanel;
    QLabel* FTimerPanel;
};

namespace UFrmCursorResult {
// Shows the cursor or collection a field of an open dataset holds in its current row.
TFrmCursorResult* OpenDSCursorViewerForField(db::TField* Field, dac::TOraSession* Session);
// Shows the cursor a parameter holds.
TFrmCursorResult* OpenDSCursorViewerForParam(dac::TOraParam* Param, dac::TOraSession* Session);
// Either of the two (the other one nullptr): the window, shown; its page empty when the
// rows could not be opened (the error was shown).
TFrmCursorResult* OpenDSCursorViewer(db::TField* Field, dac::TOraParam* Param, dac::TOraSession* Session);
// Rows given as text in a read-only window of that caption, every editing and fetch command
// disabled; it holds no session. Made in two steps, so that the window can be made while its
// rows are still being read: NewDatasetViewer makes it hidden, out of the main window, with
// Columns as its text columns (its maker deletes it if it is never shown); ShowDatasetViewer
// fills it with Values, row by row (a last, short row keeps its other columns empty), and
// places and shows it. Values: a QVariantList or a dac::TOraTextList (a collection as a bind
// carries it), read alike.
TFrmCursorResult* NewDatasetViewer(const QString& Caption, const QStringList& Columns);
void ShowDatasetViewer(TFrmCursorResult* Viewer, const QVariant& Values);
}
