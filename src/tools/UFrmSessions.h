#pragma once
// "Sessions": the user sessions of the connected instance, the current one's SQL text, and
// killing the sessions chosen. Every statement runs on a worker over the window's session, so a
// session another call holds never holds the window; what a run owns is left alone until it
// comes back.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "framework/UFrmMDIChild.h"

class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
namespace dac { class TOraQuery; }
namespace db { class TDataSource; class TMemTableEh; }
namespace grid { class TDBGridEh; }

class TFrmSessions : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmSessions(QWidget* owner = nullptr);
    ~TFrmSessions() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmSessions"); }
    void LoadPreferences() override;

    QToolBar* tbarSessions;
    QToolButton* tbRefresh;
    QToolButton* tbKill;
    grid::TDBGridEh* DBGridSesseions;
    db::TMemTableEh* MT_Sessions;
    QSplitter* SplitterSessions;
    QTabWidget* PCSessionInfo;
    QWidget* TSHide;
    QWidget* TSSQLText;
    grid::TDBGridEh* DBGridSQLText;
    dac::TOraQuery* QSessions;   // the list's query; its rows are copied into MT_Sessions
    dac::TOraQuery* QSQLText;    // shown once the worker has handed it back

    // Reads the list again; the current SID stays current when it is still there.
    void tbRefreshClick();
    void tbKillClick();
    void MT_SessionsAfterScroll();
    // Whether a statement of the window is running on its worker.
    bool Busy() const { return FRefreshing || FRefreshAfterConnect || FDetailLoading || FKilling; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct TKillTarget {
        QString Sid, Serial;
    };
    void Refresh();
    void RefreshEnded(const QString& error);
    void PCSessionInfoChange(int index);
    void LoadDetail();
    void KillNext();

    std::shared_ptr<dac::TOraQuery> FSessions;
    std::shared_ptr<dac::TOraQuery> FSQLText;
    std::shared_ptr<dac::TOraQuery> FKill;
    db::TDataSource* DS_Sessions;
    db::TDataSource* DS_SQLText;
    bool FRefreshing = false;
    bool FRefreshAfterConnect = false;
    bool FDetailLoading = false;
    bool FDetailAgain = false;
    bool FKilling = false;
    bool FAsking = false;
    int FPreviousTab = 0;
    QVariant FRememberedSid;
    int FRecNoAfterRefresh = -1;
    std::vector<TKillTarget> FKillTargets;
    size_t FKillAt = 0;
};

namespace UFrmSessions {
// Opens a new "Sessions" window and reads its list.
TFrmSessions* NewSessionsWindow();
}
