#pragma once
// The update check window: the program's version, the result of the last check,
// and the download of a newer setup. The setup is saved in the temporary folder
// and handed to the desktop's opener (its package installer), never run by the
// program; the program then leaves through the main window's exit road, so
// unsaved work is asked about. Closing the window during the download stops it
// and keeps the program.

#include "core/UBaseForm.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSaveFile;
class QUrl;
class QTimer;

namespace UCheckForUpdates {
class TCheckForUpdatesThread;
}

class TFrmCheckForUpdates : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmCheckForUpdates(QWidget* owner = nullptr);
    ~TFrmCheckForUpdates() override;

    QLabel* Label1;
    QLabel* LabelCurrentVersion;
    QLabel* LabelCheckResult;
    QLabel* LabelChangelog;
    QLabel* LabelLink;
    QProgressBar* ProgressBar1;
    QPushButton* btnDownloadAndInstall;
    QPushButton* btnClose;
    QTimer* TimerStayOnTop;

    bool pAbortInstall = false;
    qint64 Download = 0;
    // The running request of the download, else null.
    QObject* pHTTPSend = nullptr;   // the running request (UCheckForUpdates)

    // Shows a check's result; a newer version shows the window (not modal) when
    // it is not showing yet.
    void HandleCheckForUpdatesTerminate(UCheckForUpdates::TCheckForUpdatesThread* Check);
    // Downloads the setup (64: the 64-bit one) and installs it.
    void DownloadUpdateProg(int xVersion);
    // Bytes of the download arrived.
    void Status(qint64 Bytes);
    // Help, "Check Online Updates": a check with this window shown modally.
    void CheckOnlineUpdates();

    void LabelChangelogClick();
    void LabelLinkClick();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    qint64 FExpected = -1;
    QSaveFile* FSetupFile = nullptr;
    // The setup's length is known (-1: not told): its download starts.
    void DownloadSetup(const QUrl& url, const QString& path, qint64 Length);
    void DownloadEnded(bool Ok);
};

extern TFrmCheckForUpdates* FrmCheckForUpdates;
