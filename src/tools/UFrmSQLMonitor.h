#pragma once
// "SQL Monitor": a floating window that logs every statement the program's data-access
// components send, from any thread and any session, while it is shown and "Active" is ticked.
// There is one for the run (FrmSQLMonitor); closing it hides it and keeps its log.

#include <QElapsedTimer>
#include <QString>

#include "core/UBaseForm.h"

class QCheckBox;
class QTimer;
class QToolBar;
class QToolButton;
namespace dac { class TOraSQLMonitor; }
namespace editor { class TSyntaxMemo; }

class TFrmSQLMonitor : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSQLMonitor(QWidget* owner = nullptr);
    ~TFrmSQLMonitor() override;

    QCheckBox* CBSQLMonitorActive;
    QCheckBox* CBSQLMonitorSQLHighlight;
    QCheckBox* CBSQLMpnitorShowParameters;
    QCheckBox* CBSQLMonitorAutoScroll;
    QToolBar* TBSQLMonitor;
    QToolButton* TBClear;
    QToolButton* TBSave;
    editor::TSyntaxMemo* SMSQLWin;
    dac::TOraSQLMonitor* OraSQLMonitor1;

    void OraSQLMonitor1SQL(dac::TOraSQLMonitor* sender, const QString& text, unsigned flag);
    void UpdateSQLHighlight();
    void TBClearClick();
    void TBSaveClick();
    // Appends the entries received since the last batch and those the monitor still holds
    // (at most every 100 ms otherwise).
    void FlushPending();
    bool HasPending() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Puts the entries received into the editor (not those the monitor still holds: called while
    // it hands over a batch, taking more would put later entries before the batch's rest).
    void AppendPending();

    QString FPending;
    QTimer* FFlushTimer;
    QElapsedTimer FSinceFlush;
};

// The window of the run; null until the menu item first opens it.
extern TFrmSQLMonitor* FrmSQLMonitor;

namespace UFrmSQLMonitor {
// Creates the window at its first use, then shows it and brings it to the front.
void ShowSQLMonitor();
} // namespace UFrmSQLMonitor
