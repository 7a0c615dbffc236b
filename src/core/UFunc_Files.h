#pragma once
// Files, folders, processes and mail: the per-user settings folder, environment
// and user name, folder and file lists, file checks, encoding sniffing of script
// files, whole text files, zip archives, running a program and waiting for it,
// showing a file in the file manager, choosing a folder and sending mail through
// the user's mail client. Paths end with the platform's separator where a
// trailing separator is promised.

#include <QString>
#include <QStringList>

class QIODevice;
namespace editor { class TSyntaxMemo; }

namespace UFunc {

// The settings folder when the program is not portable: Kestrin under the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), with a
// trailing separator. Decided once per run; created (with missing levels)
// whenever it is missing. Raises EInOutError naming the folder when it cannot
// be created.
QString GetProgramSettingsDir_USERPROFILE();
// The settings folder with a trailing separator: the program folder when
// "portable.ini" lies there, else GetProgramSettingsDir_USERPROFILE (created
// when missing; an error names a folder that cannot be created).
QString GetProgramSettingsDir();
// The program's folder (where "portable.ini" and the delivered templates lie).
QString GetProgramDir();
// Replaces the program's folder, for tests that must not touch the real one;
// an empty value restores it.
void SetProgramDir(const QString& dir);
// The variable's value, trimmed, with a separator appended; a missing variable
// gives the separator alone.
QString GetEnvVar(const QString& Name);
// The name of the user running the program (at most 254 characters), or "Unknown".
QString GetUserFromWindows();
// Path with a separator appended unless it is empty or already ends with one.
QString IncludeBackslash(const QString& Path);
// A folder of the program's own under the temporary folder, readable by the user only, made
// once per run for each purpose ("mail", "awr") and kept after it (the programs a file there is
// handed to read it later), so nothing another user plants in the shared folder is written through.
QString OwnTempFolder(const QString& Purpose);

// Saved passwords. CodePassw enciphers a password (as UTF-8) into the printable
// text stored with a saved connection; each call gives another text.
QString CodePassw(const QString& Text);
// Reads a stored password back. A text that is not cipher text (a password
// typed into the file in plain) comes back unchanged. Cipher text that fails
// the cipher's checks (damaged, or written under another key) gives false and
// an empty Password: there is no usable saved password, and it must never be
// sent to a server, where repeated bad logons lock accounts.
bool TryDecodePassw(const QString& Text, QString& Password);
// TryDecodePassw's password: empty for cipher text that fails its checks.
QString DecodePassw(const QString& Text);

// Appends the names of the sub-folders of Path (with Path in front when
// FullPath); the list is not cleared.
void GetFoldersList(const QString& Path, QStringList& List, bool FullPath);
// Fills List with the names of the files of Path matching Mask, without regard
// to case, sorted by name; a mask not starting with "*." gets it put in front
// ("sql" means "*.sql"); an empty mask lists every file, those without a dot too.
void GetFilesList(const QString& Path, const QString& Mask, QStringList& List);
// GetFilesList of each mask, joined in mask order, from one reading of the folder.
QStringList GetFilesList(const QString& Path, const QStringList& Masks);
// The size in bytes; 0 when the file is not found.
qint64 GetFileSize(const QString& FileName);
// Creates or empties the file; raises EFCreateError when it cannot.
void CreateEmptyFile(const QString& FileName);
// True when Name is not empty and holds none of  " * / : < > ? \ |
bool TestFilename(const QString& Name);
// Whether a file of that name exists or can be created (its folder is created
// when missing); Error receives the reason when there is one.
bool IsValidPathAndFileName(const QString& FileName, QString& Error);
// Writes the text in UTF-8 with a byte-order mark, every line ending with
// CR LF, through a temporary file; raises EFCreateError.
void SaveStringToFile(const QString& FileName, const QString& Text);
// The file's text (byte-order mark, else UTF-8 when valid, else Windows-1252),
// lines joined with CR LF and ending with CR LF; raises EFOpenError.
QString LoadStringFromFile(const QString& FileName);
// Creates (or replaces) the archive beside the file, same name with ".zip",
// holding the file deflated under its own name; raises EFCreateError.
// Callable from worker threads.
void CreateZipFile(const QString& FileName);
// The same into the archive ZipName; the old archive is replaced only by a complete new one
// (written beside it under a temporary name).
void CreateZipFile(const QString& FileName, const QString& ZipName);

// True when the stream is longer than 2 bytes and starts with the UTF-8
// byte-order mark. The position goes back to 0.
bool IsFileUTF8(QIODevice* Stream);
// True when the stream's first bytes (all but the last, at most 32767) are valid
// UTF-8 (a sequence cut off by the end of the sample is no error) holding at
// least one complete multi-byte sequence. The position goes back to 0.
bool IsFileUTF8NoBOM_(QIODevice* Stream);
bool IsFileUTF8NoBOM_FromStream(QIODevice* Stream);
// Puts the list's lines into the editor; an empty text clears it.
void SetTextToSyntMemoWithUTF8Chech(editor::TSyntaxMemo* Memo, const QStringList& List);

// Runs the command line (program and arguments, no shell) and waits until it
// ends; false, after a message, when it cannot be started.
bool ExecuteWait(const QString& CommandLine);
// Opens the file manager at Path with it selected; false when the desktop
// offers no way to do so.
bool OpenFolderAndSelectFile(const QString& Path);
// Shows the file selected in the file manager, or its folder; the error window
// (which ends the caller's action) when the folder does not exist.
void OpenDirectoryAndLocateFile(const QString& FileName);
// The folder chooser; Path receives the folder with a trailing separator, or
// the empty string when cancelled.
bool GetPathFromDialog(QString& Path);
// Opens a new mail in the user's mail client. Params holds "to=", "subject=",
// "body=" and "attachment0=", "attachment1=" ... lines.
void SendEMail(const QStringList& Params);
// The mailto: link of a mail request, every value percent-encoded (used when
// no mail program can take attachments).
QString GetMailToLink(const QStringList& Params);

} // namespace UFunc
