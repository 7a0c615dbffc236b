#pragma once
// The base of the document windows in the main window's MDI area.

#include <QWidget>

namespace dac {
class TOraSession;
}

// A document window's execution status.
enum TExecutingTypes { etNoExecute, etExecuting };

class TFrmMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMDIChild(QWidget* owner = nullptr);
    ~TFrmMDIChild() override;

    // An execution of the window is running and can be broken.
    bool FCanBreak = false;
    // The window's session may hold an open transaction.
    bool FCanCommitRollback = false;
    TExecutingTypes ExecuteStatus = etNoExecute;
    // The session the window works on: its own, the shared dual session or the
    // main session; none until the window binds one.
    dac::TOraSession* OraSession1 = nullptr;
    // Whether closing the window asks its own questions (FormCloseQuery); the exit
    // switches it off once it has decided.
    bool HasCloseQuery = true;

    // Breaks the running execution.
    virtual void BreakSQL();
    // What closing the window does with an open transaction of its session: the
    // preference "Logoff with open transaction" commits, rolls back, or asks
    // "Commit transaction of <caption>?" (Yes commits, No rolls back). False
    // when the user cancels; errors of a dead connection are ignored.
    bool ResolveOpenTransaction();
    // The window's own close question; false keeps it open.
    virtual bool FormCloseQuery() { return true; }

protected:
    void closeEvent(QCloseEvent* e) override;
};
