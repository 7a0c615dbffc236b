#pragma once
// The file watcher of a script window: a snapshot of its file (and of a program
// window's separate body file) taken whenever the program itself binds, loads or
// writes the file, compared when the window is activated. A change made by another
// program asks whether to reload ("File was changed"), or reloads at once when the
// preference says so and nothing unsaved would be lost. The logon dialog keeps one
// more watcher on the TNS names file and only asks it FileChanged.
//
// A snapshot is existence, 64-bit size and modification time to the nanosecond (a folder
// counts as missing); CheckForChange costs one stat and reads nothing. The question is
// TFrmFileChanged (Yes reloads, No keeps, "Differences..." stays open); a missing file is
// said once. The owner is reached through TFileInfoOwner.

#include <QString>
#include <QtGlobal>

// One file's snapshot: existence, size and last-write time to the nanosecond. A file
// not found (or a folder in its place) gives the all-zero snapshot.
struct TATFileSimpleRec {
    bool FExist = false;
    qint64 FSize = 0;
    qint64 FTimeWrSec = 0;
    qint64 FTimeWrNSec = 0;
    bool operator==(const TATFileSimpleRec&) const = default;
};

// Takes a snapshot of the file (one status call, nothing read).
void FGetFileRec(const QString& FileName, TATFileSimpleRec& Rec);
// True, with Rec renewed, when a new snapshot differs from Rec; Rec unchanged otherwise.
bool FFileChanged(const QString& FileName, TATFileSimpleRec& Rec);

namespace UFileNotificationSimple {
// Snapshots taken since the start (what activation costs is counted by it).
qint64 SnapshotCount();
}

// What a watcher needs of the window that owns it. Index 0 is the window's file and
// main editor, 1 a program window's body file and editor.
class TFileInfoOwner {
public:
    virtual ~TFileInfoOwner() = default;
    // Reads the changed file into the editor of that index.
    virtual void ReloadWatchedFile(int FormSynMemoIndex, const QString& FileName) = 0;
    // Whether the window has a body file of its own that index 1 reloads.
    virtual bool HasWatchedFile2() const { return false; }
    // Whether the window's text holds changes not yet saved.
    virtual bool HasUnsavedText() const = 0;
    // The editor text of that index, for the comparison with the file.
    virtual QString WatchedEditorText(int FormSynMemoIndex) const = 0;
};

class TFileInfo {
public:
    explicit TFileInfo(TFileInfoOwner* AFileOwner = nullptr);

    // Checks are made only while on; off while the change dialog is open.
    bool FMonitoring = true;
    QString FFileName;
    QString FFileName2;
    TATFileSimpleRec FFileRec;
    TATFileSimpleRec FFileRec2;
    TFileInfoOwner* FFileOwner;

    // A new name is stored with a fresh snapshot: binding never reports a change.
    void SetFileName(const QString& Value);
    void SetFileName2(const QString& Value);
    // A fresh snapshot without a report, after the program wrote or read the file.
    void FalseChanged();
    void FalseChanged2();
    // Whether the file changed since the last snapshot (renewing it); false without
    // a file or while monitoring is off.
    bool FileChanged();
    // At activation: reacts to a change of the file, then of the second file. Nothing
    // while a shared file dialog is open, while monitoring is off, or without a file.
    void CheckForChange();
    void DoChanged();
    void DoChanged2();
    // "File was changed" for the file; true when the user chose Yes (reload).
    bool ShowDialogFileChanged(const QString& FileName, int FormSynMemoIndex);

private:
    void React(int FormSynMemoIndex, const QString& FileName, const TATFileSimpleRec& Rec);
};
