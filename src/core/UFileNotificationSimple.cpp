/*
 * Detects changes to a file by comparing a stored snapshot with a fresh one. CheckForChange does
 * this for both files and passes a difference to React, which reports a missing file or has the
 * owner reload, with or without a question. A difference is stored before anyone reacts to it, so
 * a file the user chose not to reload is not asked about again until it changes once more.
 * FMonitoring is off while the dialog is open and holds back nested checks.
 */
#include "core/UFileNotificationSimple.h"

#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <atomic>
#include <sys/stat.h>

#include "core/UDM_Dlg.h"
#include "core/UFrmFileChanged.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UPreferences.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {
std::atomic<qint64> GSnapshots{0};
}

qint64 UFileNotificationSimple::SnapshotCount()
{
    return GSnapshots.load();
}

void FGetFileRec(const QString& FileName, TATFileSimpleRec& Rec)
{
    Rec = TATFileSimpleRec();
    // Counted before the early returns, so an empty name or a failed stat counts too.
    ++GSnapshots;
    struct stat st;
    if (FileName.isEmpty() || ::stat(QFile::encodeName(FileName).constData(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) return;   // a folder in the file's place: the file is missing
    Rec.FExist = true;
    Rec.FSize = qint64(st.st_size);
    Rec.FTimeWrSec = qint64(st.st_mtim.tv_sec);
    Rec.FTimeWrNSec = qint64(st.st_mtim.tv_nsec);
}

bool FFileChanged(const QString& FileName, TATFileSimpleRec& Rec)
{
    TATFileSimpleRec now;
    FGetFileRec(FileName, now);
    if (now == Rec) return false;
    Rec = now;
    return true;
}

TFileInfo::TFileInfo(TFileInfoOwner* AFileOwner) : FFileOwner(AFileOwner) {}

void TFileInfo::SetFileName(const QString& Value)
{
    if (Value == FFileName) return;
    FFileName = Value;
    // FalseChanged does nothing for an empty name, so without this reset the old file's snapshot
    // would outlive its name.
    FFileRec = TATFileSimpleRec();
    FalseChanged();
}

void TFileInfo::SetFileName2(const QString& Value)
{
    if (Value == FFileName2) return;
    FFileName2 = Value;
    FFileRec2 = TATFileSimpleRec();
    FalseChanged2();
}

void TFileInfo::FalseChanged()
{
    if (!FFileName.isEmpty()) FGetFileRec(FFileName, FFileRec);
}

void TFileInfo::FalseChanged2()
{
    if (!FFileName2.isEmpty()) FGetFileRec(FFileName2, FFileRec2);
}

bool TFileInfo::FileChanged()
{
    // The comparison comes last because it renews the snapshot: while monitoring is off the old
    // one stays, and the change is still found once monitoring is on again.
    return !FFileName.isEmpty() && FMonitoring && FFileChanged(FFileName, FFileRec);
}

void TFileInfo::CheckForChange()
{
    if (UDM_Dlg::vFilesDialogShowing || !FMonitoring || FFileName.isEmpty()) return;
    if (FFileChanged(FFileName, FFileRec)) DoChanged();
    // The head's question comes first; the body is looked at after it.
    if (!FFileName2.isEmpty() && FMonitoring && FFileChanged(FFileName2, FFileRec2)) DoChanged2();
}

void TFileInfo::DoChanged()
{
    React(0, FFileName, FFileRec);
}

void TFileInfo::DoChanged2()
{
    // The snapshot is renewed by now, so a change skipped here is not reported at the next check.
    if (!FFileOwner || !FFileOwner->HasWatchedFile2()) return;
    React(1, FFileName2, FFileRec2);
}

void TFileInfo::React(int FormSynMemoIndex, const QString& FileName, const TATFileSimpleRec& Rec)
{
    if (TMainWindow* main = UMainWindow::Get())
        if (QMainWindow* form = main->Form(); form && form->isMinimized()) form->showNormal();
    // Monitoring is still on while these events run; a nested check does not report this change
    // again, because its snapshot is already renewed.
    QCoreApplication::processEvents();
    // The snapshot is renewed already: a disappearance is said once.
    if (!Rec.FExist) {
        UFunc::ShowErrorMsg(QStringLiteral("File to watch doesn't exist"));
        return;
    }
    if (!FFileOwner) return;
    // Unsaved changes are never thrown away without a question.
    const bool reload = (Prefs().Get(Pref::CBAutoReloadUpdatedFileWithoutDialog) && !FFileOwner->HasUnsavedText())
                        || ShowDialogFileChanged(FileName, FormSynMemoIndex);
    if (reload) FFileOwner->ReloadWatchedFile(FormSynMemoIndex, FileName);
}

bool TFileInfo::ShowDialogFileChanged(const QString& FileName, int FormSynMemoIndex)
{
    TFrmFileChanged dialog(UMainWindow::Form());
    dialog.FileName = FileName;
    dialog.FileOwner = FFileOwner;
    dialog.FormSynMemoIndex = FormSynMemoIndex;
    dialog.SetMessage(FileName);
    // Must precede the modal loop, where the window can be activated again and call
    // CheckForChange. Both ways out, normal and by exception, switch it back on; otherwise the
    // watcher would stay silent for good.
    FMonitoring = false;
    int result = vcl::mrCancel;
    try {
        result = vcl::UI().ExecDialog(&dialog);
    } catch (...) {
        FMonitoring = true;
        throw;
    }
    FMonitoring = true;
    return result == vcl::mrOk;
}
