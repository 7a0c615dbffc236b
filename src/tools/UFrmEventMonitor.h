#pragma once
// "Event Monitor": listens for database alerts or pipe messages of the names typed (separated by
// commas) and logs each one received. The alerter listens on a session of its own made from the
// window's logon, so a wait never holds the session the window shares in the single- and
// dual-session modes; closing the window stops it first.

#include "framework/UFrmMDIChildWithScript.h"

class QComboBox;
class QPushButton;
class QToolButton;
namespace dac { class TOraAlerter; }

class TFrmEventMonitor : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmEventMonitor(QWidget* owner = nullptr);
    ~TFrmEventMonitor() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmEventMonitor"); }
    editor::TSyntaxMemo* GetActiveSynMemo() override { return SMOutput; }
    void LoadPreferences() override;
    void FormClose() override;

    QComboBox* CBEventType;
    QComboBox* CBEventNames;
    QPushButton* bStartStop;
    editor::TSyntaxMemo* SMOutput;
    QToolButton* tbSave;
    QToolButton* tbCopy;
    QToolButton* tbClear;
    dac::TOraAlerter* OraAlerter1;
    // Listening.
    bool bExecuting = false;

    void lStart();
    void lStop();
    void bStartStopClick();
    void OraAlerter1Event(const QString& event, const QString& message);

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Appends lines to the log, each ended by a line break.
    void Log(const QStringList& lines);
    void StartEnded(const QString& error);
};

namespace UFrmEventMonitor {
// Opens a new "Event Monitor" window.
TFrmEventMonitor* NewEventMonitorWindow();
}
