#pragma once
// Session restore: the file that brings the open windows back at the next start, the offer of
// it ("Restore Last Session"), and the store of closed script windows' texts that File,
// "Recently closed windows" reopens.
//
// The restore file ("kestrin_restore_data.xml", a TNativeXmlIg tree): root restore_data with
// app_id (the writer's process id), date_save, saved_session (-1 kept on exit, 0 a backup),
// DBConnectionID, then windows with one window per saved window in window-list order (class,
// caption, panelcolor, script_file_name, script1 and the kind's own elements). A window kind is a
// row of a table (TWindowKind, registered by the folder that owns the window): how its main text
// is read back, how a window of it is made holding texts. A kind without a row is restored into
// a SQL window holding its texts, so no text is lost.
//
// Writing: the texts are taken on the main thread, a few windows per turn of the event loop, and
// a one-thread pool writes each turn's windows into a temporary file as they come, then syncs it
// and puts it in place; the exit save is taken whole and written before the program ends. No backup is written or deleted before the
// start-up check has ended; one due meanwhile follows at once. Each running copy writes a file of
// its own: the plain name when nobody else holds it, else "kestrin_restore_data-<pid>.xml"
// (chosen at its first write, under the plain file's save lock). A file another running copy
// wrote, or a session another run kept for the next start, is neither written over nor deleted
// (two running copies never erase each other's session). The next start offers every file no
// running copy wrote. A file that cannot be read is kept aside (rtl::KeepDamagedFile) and
// start-up goes on.
//
// Restoring: each element of windows in file order; a bad panelcolor takes the default colour,
// a bad saved_session counts as not kept; an element that cannot be restored is skipped and
// named in one message after the loop; the file is deleted only after every element was
// handled.
//
// The closed-window store ("SavedScriptsOnCloseWindow.dat", UTF-8, newest first, at most
// SECountSaveWindowsScripts lines "<file>;<kind word>;<caption>"): the text file (a GUID of 32
// hexadecimal digits and ".dat" in the settings folder) is written before its line. Only such
// names are read or deleted: a line naming anything else deletes nothing.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TFrmMDIChildWithScript;
class TNativeXmlIg;
class TXmlNodeIg;

namespace UFrmRestoreWindows {

// The restore file and the closed-window store in the settings folder.
QString GetRestoreFileName();
QString GetSaveScriptOnCloseWindowFileName();

// ---- window kinds
struct TWindowKind {
    QString ClassWord;   // the class element's word ("SQL Window")
    QString ClassName;   // WindowClassName() of its windows ("TFrmSQLWindow")
    // The main editor's text: a window whose text is empty is not saved.
    std::function<QString(TFrmMDIChildWithScript*)> MainText;
    // Optional: the same text as UTF-8, which a backup takes instead (no decoding, half the
    // bytes). It may lie over the editor's own bytes (QByteArray::fromRawData), which the
    // backup copies before the event loop runs again, and may hold bytes that are no UTF-8,
    // which the writer reads as QString::fromUtf8 does.
    std::function<QByteArray(TFrmMDIChildWithScript*)> MainTextUtf8;
    // A new document window of the main window with the caption, its main editor holding the
    // text, line marks cleared; not shown yet.
    std::function<TFrmMDIChildWithScript*(const QString& Caption, const QString& Text)> Create;
    // Optional: the kind's own elements after script1, and taking them back.
    std::function<void(TFrmMDIChildWithScript*, TXmlNodeIg* Window)> WriteMore;
    std::function<void(TFrmMDIChildWithScript*, const TXmlNodeIg* Window)> RestoreMore;
    // Optional: the text the closed-window store keeps (MainText when empty).
    std::function<QString(TFrmMDIChildWithScript*)> ClosedText;
};
void RegisterWindowKind(const TWindowKind& Kind);
void UnregisterWindowKind(const QString& ClassWord);
// The row of a class word; nullptr when the kind has none.
const TWindowKind* WindowKindOf(const QString& ClassWord);
// The five words of the kinds the restore file knows, in the table's order.
const QStringList& KnownClassWords();

// ---- the restore file
// At start: restores the kept sessions at once, offers the crashed ones (every file that no
// running copy wrote, each named by its time and windows), or does nothing.
void CheckRestoreWindows();
// Whether there is something to offer; fills the dialog. nullptr: only the answer.
class TFrmRestoreWindows;
bool CanShowingRestoreWindows(TFrmRestoreWindows* Dialog);
// Reopens the windows of the restore file and deletes it.
void RestoreBackupWindows();
// Writes the restore file from the document windows; keptOnExit marks a session kept at exit.
void SaveBackupWindowsForRestore(bool keptOnExit);
// Before an execution: writes the restore file when "CBBackupSaveOnExecute" is on.
void SaveBackupWindowsForRestoreBeforeExecute();
// At exit when the session is not kept: deletes the restore file (not another running copy's).
void DeleteRestoreFile();
// Finishes taking a backup's texts and waits until the backups are on disk.
void WaitForBackups();
// A new run's start-up check has not happened yet: backups wait for it (the main window's
// creation calls it), and its end (CheckRestoreWindows calls it) lets them go.
void BeginStartupCheck();
void EndStartupCheck();
// Whether the process that wrote a restore file still runs this program; tests put their own.
extern std::function<bool(qint64 Pid)> WriterRunning;
// Whether the file's app_id names another running copy of the program.
bool WrittenByRunningCopy(const QString& FileName);
// Every restore file in the settings folder: the plain one, then the running copies' own
// ("kestrin_restore_data-<pid>.xml", "-<pid>-<n>.xml"), the newest first.
QStringList RestoreFileNames();
// The file this run's backups write; empty before its first write.
QString OwnRestoreFileName();
// Files of ended runs whose offer this run declined: its next backup writes over them, its exit
// deletes them.
void AdoptRestoreFiles(const QStringList& FileNames);

// ---- the closed-window store
// Keeps a closing script window's text (kinds with a row, texts of 10 characters or more).
void SaveScriptOnCloseWindow(TFrmMDIChildWithScript* window);
struct TClosedWindow {
    QString Caption;   // the text after the line's second ";" (the whole line when it has fewer)
    QString Hint;      // the text before it: "<file>;<kind word>"
};
// The newest entries, at most Count.
QList<TClosedWindow> LoadClosedWindows(int Count);
// Opens a stored entry in a new window of its kind; "File not found." when its text is gone.
void OpenClosedWindow(const QString& Caption, const QString& Hint);
// Whether a store line's file name is one the store makes (32 hexadecimal digits and ".dat").
bool IsStoreFileName(const QString& Name);

// Whether the exit offers to keep the session for the next start and to save the script
// windows (on; a test switches it off to see the exit without them).
bool ExitSavingAvailable();
void SetExitSavingAvailable(bool on);

// ---- the offer
// One restore file found at start.
struct TOfferedSession {
    QString FileName;
    std::shared_ptr<TNativeXmlIg> Document;
    bool Kept = false;   // kept on exit: restored without a question
};

class TFrmRestoreWindows : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRestoreWindows(QWidget* owner = nullptr);
    ~TFrmRestoreWindows() override;

    QLabel* ImgRestore;
    QLabel* Label1;
    QCheckBox* CBRestoreConnection;
    QLabel* Label2;
    QLabel* LabelDateAndTimeRecoveryFail;
    QListWidget* ListBoxRestoreWindows;
    QPushButton* btnRestore;
    QPushButton* btnClose;

    // True when every session found was kept on exit (nothing to ask).
    bool FRestoreLastSession = false;
    // The files as the offer read them, restored from without reading them again; the first's
    // tree also in FDocument.
    QList<TOfferedSession> FSessions;
    std::shared_ptr<TNativeXmlIg> FDocument;

    // Reconnects when asked (a failed logon keeps the dialog open), then closes with OK.
    void btnRestoreClick();
    // "Close Restore window?": Yes closes with Cancel.
    void btnCloseClick();

    // Escape and the close box ask as Close does.
    void reject() override;
};

// Restores the windows of a tree read from a restore file, then deletes that file (empty: the
// plain one).
void RestoreBackupWindows(const TNativeXmlIg& Document, const QString& FileName = QString());
// Reads a restore file into a tree on a thread of its own while the event loop turns without
// the user's input (a file of many megabytes never holds it up); raises what
// TNativeXmlIg::LoadFromFile raises.
std::shared_ptr<TNativeXmlIg> ReadRestoreFile(const QString& FileName);

} // namespace UFrmRestoreWindows

using UFrmRestoreWindows::TFrmRestoreWindows;
