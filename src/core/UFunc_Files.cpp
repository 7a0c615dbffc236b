/*
 * Connects the program to the user's system: it settles where settings live, lists, probes, writes
 * and zips files, recognises UTF-8, hands work to other programs and turns passwords into storable
 * text and back. The portable folder is looked for first and the per-user one is the fallback.
 * That per-user path and the program folder override are plain globals without a lock, so set the
 * override before other threads ask for folders; the temporary folders have a mutex of their own.
 * Failures to create files or folders are raised as rtl exceptions, which IsValidPathAndFileName
 * turns into a text, while the process and desktop calls answer with false or a message.
 */
#include "core/UFunc_Files.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QBuffer>
#include <QCoreApplication>
#include <QStringDecoder>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <filesystem>
#include <map>
#include <memory>
#include <pwd.h>
#include <unistd.h>

#include "core/UCript.h"
#include "core/UFunc_Messages.h"
#include "modules/zip/ZipModule.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/Modules.h"
#include "platform/rtl/SecureMemory.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"

namespace UFunc {

namespace {

// Decided once per run.
QString SettingsDir;
// Set by tests; empty: the executable's folder.
QString ProgramDirOverride;

// Lines as a string list holds them: every line ends with CR LF; an empty text stays empty.
QString WithCrLfLines(const QString& text)
{
    // Without this return the line-end check below would turn an empty text into one blank line.
    if (text.isEmpty()) return text;
    QString t = text;
    // CR LF must be folded before the lone CR, or each pair would become two line breaks.
    // "a\r\nb\rc" becomes "a\nb\nc", then gets its last "\n", and leaves as "a\r\nb\r\nc\r\n".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!t.endsWith(u'\n')) t += u'\n';
    return t.replace(u'\n', QStringLiteral("\r\n"));
}

// The first line that begins with the name and "=" wins, in upper or lower case, and just that
// prefix is cut: "Subject=a=b" gives "a=b". A missing line and an empty value both give an empty
// string.
QString ParamValue(const QStringList& params, const QString& name)
{
    const QString prefix = name + u'=';
    for (const QString& line : params)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) return line.mid(prefix.size());
    return QString();
}

QStringList Attachments(const QStringList& params)
{
    QStringList files;
    for (int i = 0;; ++i) {
        const QString file = ParamValue(params, QStringLiteral("attachment%1").arg(i));
        // The numbering must have no gap: with attachment0 and attachment2 the search ends at 1
        // and the list holds one file.
        if (file.isEmpty()) break;
        files.append(file);
    }
    return files;
}

// Percent-encoding leaves pure ASCII, so the Latin-1 step loses nothing. "a b&c" becomes
// "a%20b%26c"; a bare "&" would start a new field of the link.
QString Encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString GetProgramSettingsDir_USERPROFILE()
{
    // The path is kept after the first call, so a later change of XDG_CONFIG_HOME has no effect.
    // The check for the folder itself stands outside this block, so one deleted during the run is
    // made again.
    if (SettingsDir.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (base.isEmpty()) base = QDir::home().filePath(QStringLiteral(".config"));
        SettingsDir = IncludeBackslash(QDir::toNativeSeparators(
            QDir(QDir(base).filePath(QStringLiteral("Kestrin"))).absolutePath()));
    }
    if (!QFileInfo(SettingsDir).isDir()) {
        // Saved logons live here: the folder is its owner's alone from the start.
        const QString folder = QDir::cleanPath(SettingsDir);
        // The parent levels get the default permissions and just the last level is restricted. The
        // path was cleaned of its trailing separator first, because with it absolutePath would
        // give the folder itself instead of its parent.
        if (!QDir().mkpath(QFileInfo(folder).absolutePath())
            || !QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            throw rtl::EInOutError(QStringLiteral("Cannot create the settings folder \"%1\"").arg(SettingsDir));
    }
    return SettingsDir;
}

QString GetProgramSettingsDir()
{
    const QString exeDir = GetProgramDir();
    // Looked up on each call, not remembered. The test for an empty exeDir matters because QDir
    // reads an empty path as the current directory, where a stray portable.ini would then decide.
    if (!exeDir.isEmpty() && QFileInfo::exists(QDir(exeDir).filePath(QStringLiteral("portable.ini"))))
        return IncludeBackslash(QDir::toNativeSeparators(QDir(exeDir).absolutePath()));
    return GetProgramSettingsDir_USERPROFILE();
}

QString GetProgramDir()
{
    // applicationDirPath needs a living QCoreApplication; without one it gives an empty string.
    return ProgramDirOverride.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDirOverride;
}

void SetProgramDir(const QString& dir)
{
    ProgramDirOverride = dir;
}

QString GetEnvVar(const QString& Name)
{
    const QString value = qEnvironmentVariable(Name.toLocal8Bit().constData()).trimmed();
    return value.isEmpty() ? QString(QDir::separator()) : IncludeBackslash(value);
}

QString GetUserFromWindows()
{
    QString name;
    // getpwuid gives null for a user id without an account entry, and its result lies in storage
    // that a later call may overwrite, so the name is copied at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty()) name = qEnvironmentVariable("USER");
    if (name.isEmpty()) return QStringLiteral("Unknown");
    return name.left(254);
}

QString IncludeBackslash(const QString& Path)
{
    if (Path.isEmpty() || Path.endsWith(QDir::separator())) return Path;
    return Path + QDir::separator();
}

void GetFoldersList(const QString& Path, QStringList& List, bool FullPath)
{
    // Hidden folders are left out, since QDir::Hidden is not asked for.
    const QStringList names = QDir(Path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
        List.append(FullPath ? IncludeBackslash(Path) + name : name);
}

void GetFilesList(const QString& Path, const QString& Mask, QStringList& List)
{
    List = GetFilesList(Path, QStringList{Mask});
}

QStringList GetFilesList(const QString& Path, const QStringList& Masks)
{
    QStringList names;
    QDirIterator it(Path, QDir::Files);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    // The iterator promises no order. This comparison goes by character code, so "B.sql" comes
    // before "a.sql", although the masks themselves ignore case.
    std::sort(names.begin(), names.end());
    QStringList result;
    for (const QString& Mask : Masks) {
        // An empty mask becomes "*", "*.sql" stays, "sql" becomes "*.sql", and "a*.sql" becomes
        // "*.a*.sql". Each mask adds its own matches, so a file that fits two masks is listed
        // twice.
        const QString mask = Mask.isEmpty()                      ? QStringLiteral("*")
                             : Mask.startsWith(QStringLiteral("*.")) ? Mask
                                                                     : QStringLiteral("*.") + Mask;
        // "*.ext", the usual mask, is a plain comparison of the name's end.
        const QStringView tail = QStringView(mask).mid(1);
        if (mask == QLatin1String("*")) {
            result += names;
        } else if (!tail.contains(u'*') && !tail.contains(u'?') && !tail.contains(u'[')) {
            // For "*.sql" the tail is ".sql": "Report.SQL" has 10 characters against 4 and ends
            // with it, so it is taken. The size test asks for at least one character before the
            // tail.
            for (const QString& name : std::as_const(names))
                if (name.size() > tail.size() && name.endsWith(tail, Qt::CaseInsensitive)) result.append(name);
        } else {
            // The converted pattern is anchored at both ends, so the whole name has to match, not
            // a part of it.
            const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(mask),
                                           QRegularExpression::CaseInsensitiveOption);
            for (const QString& name : std::as_const(names))
                if (match.match(name).hasMatch()) result.append(name);
        }
    }
    return result;
}

qint64 GetFileSize(const QString& FileName)
{
    const QFileInfo fi(FileName);
    // A folder gives 0 too, so 0 does not tell an empty file from a missing one.
    return fi.isFile() ? fi.size() : 0;
}

void CreateEmptyFile(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
}

bool TestFilename(const QString& Name)
{
    // The separator is among the refused characters, so this takes a bare name, not a path: "a/b"
    // is refused.
    static const QString invalid = QStringLiteral("\"*/:<>?\\|");
    if (Name.isEmpty()) return false;
    for (QChar c : Name)
        if (invalid.contains(c)) return false;
    return true;
}

bool IsValidPathAndFileName(const QString& FileName, QString& Error)
{
    Error.clear();
    // This return must stay ahead of the probe below, which would empty an existing file and then
    // delete it.
    if (QFileInfo(FileName).isFile()) return true;
    // Without a separator slash is -1: folder stays empty, name is the whole text, and the probe
    // works in the current directory.
    const int slash = FileName.lastIndexOf(QDir::separator());
    const QString folder = slash >= 0 ? FileName.left(slash + 1) : QString();
    const QString name = FileName.mid(slash + 1);
    if (!folder.isEmpty()) {
        // The result of mkpath is ignored because the isDir test decides. A folder made here
        // stays, even when the name is refused afterwards.
        QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir()) {
            Error = QStringLiteral("Directory \"%1\" don't exist").arg(folder);
            return false;
        }
    }
    // Error stays empty here, so callers must go by the returned value and not by the text alone.
    if (!TestFilename(name)) return false;
    try {
        CreateEmptyFile(FileName);
        QFile::remove(FileName);
    } catch (const rtl::Exception& e) {
        Error = e.Message();
    }
    return Error.isEmpty();
}

QString OwnTempFolder(const QString& Purpose)
{
    static QMutex lock;
    static std::map<QString, std::unique_ptr<QTemporaryDir>> folders;
    QMutexLocker locked(&lock);
    // A reference into the map, so a folder made below is stored for the next call. A new purpose
    // starts with a null pointer.
    std::unique_ptr<QTemporaryDir>& folder = folders[Purpose];
    // Temporary folders may be cleaned up during a long run, so the stored one is checked on disk
    // and replaced when gone. A failed attempt leaves an invalid entry, which the next call tries
    // again.
    if (!folder || !folder->isValid() || !QFileInfo(folder->path()).isDir()) {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrin-%1-XXXXXX").arg(Purpose));
        // Otherwise the static map would delete the folders when it is destroyed at program end.
        folder->setAutoRemove(false);
        if (!folder->isValid())
            throw rtl::EInOutError(QStringLiteral("Cannot create a folder in \"%1\". %2").arg(QDir::tempPath(), folder->errorString()));
    }
    return folder->path();
}

void SaveStringToFile(const QString& FileName, const QString& Text)
{
    rtl::SaveTextFile(FileName, WithCrLfLines(Text), rtl::TTextEncoding::Utf8Bom);
}

QString LoadStringFromFile(const QString& FileName)
{
    // Text that already has CR LF line ends passes through unchanged, so repeated loading and
    // saving adds no lines.
    return WithCrLfLines(rtl::LoadTextFile(FileName));
}

void CreateZipFile(const QString& FileName)
{
    const QFileInfo fi(FileName);
    // Just the last suffix is replaced: "log.2.sql" goes to "log.2.zip".
    CreateZipFile(FileName, QDir(fi.absolutePath()).filePath(fi.completeBaseName() + QStringLiteral(".zip")));
}

void CreateZipFile(const QString& FileName, const QString& zipName)
{
    const QFileInfo fi(FileName);
    // The partial file lies beside the target so that the final rename stays within one file
    // system.
    const QString partName = zipName + QStringLiteral(".part");
    // Does not return: it removes the partial file and raises. The steps below rely on that and do
    // not check again.
    auto fail = [&](const QString& why) {
        QFile::remove(partName);
        throw rtl::EFCreateError(QStringLiteral("Cannot create archive \"%1\". %2").arg(zipName, why));
    };
    QFile source(FileName);
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, source.errorString()));
    zipmodule::TWriteFile writeFile = nullptr;
    try {
        // The function is found by name at run time, so the compiler cannot check the cast: the
        // module's function must keep exactly the signature of TWriteFile. A failed lookup is
        // reported as a failed archive.
        writeFile = reinterpret_cast<zipmodule::TWriteFile>(
            rtl::ModuleFunction(QString::fromLatin1(zipmodule::kModule), zipmodule::kWriteFile));
    } catch (const rtl::Exception& e) {
        fail(e.Message());
    }
    QString error;
    if (!writeFile(partName, fi.fileName(), FileName, source, error)) fail(error);
    // The old archive is replaced only by a complete new one.
    std::error_code ec;
    // std::filesystem::rename replaces an existing target, whereas QFile::rename refuses to.
    std::filesystem::rename(partName.toStdString(), zipName.toStdString(), ec);
    if (ec) fail(QString::fromStdString(ec.message()));
}

bool IsFileUTF8(QIODevice* Stream)
{
    // The stream must be seekable; a sequential device cannot be rewound.
    Stream->seek(0);
    const QByteArray head = Stream->size() > 2 ? Stream->peek(3) : QByteArray();
    Stream->seek(0);
    return head == QByteArray("\xEF\xBB\xBF");
}

bool IsFileUTF8NoBOM_(QIODevice* Stream)
{
    const qint64 size = Stream->size();
    Stream->seek(0);
    // The sample leaves out the last byte, so a two-byte stream is judged by one byte and a lone
    // "é" gives false.
    if (size < 2) return false;
    QByteArray sample = Stream->read(qMin<qint64>(size - 1, 32767));
    Stream->seek(0);
    // A sequence cut off by the end of the sample counts as valid.
    int lead = sample.size() - 1;
    while (lead >= 0 && lead > sample.size() - 4 && (uchar(sample[lead]) & 0xC0) == 0x80) --lead;
    // lead now stands on the last byte that can begin a sequence, at most three bytes back. A
    // sample ending in E2 82 finds E2, which needs 3 bytes where 2 are left, so both are cut; E2
    // 82 AC is complete and stays.
    if (lead >= 0) {
        const uchar b = uchar(sample[lead]);
        const int need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (need > sample.size() - lead) sample.truncate(lead);
    }
    bool multiByte = false;
    for (char c : sample)
        if (uchar(c) >= 0x80) {
            multiByte = true;
            break;
        }
    // Plain ASCII gives false although it is valid UTF-8, because nothing in it tells the
    // encodings apart.
    return multiByte && rtl::IsValidUtf8(sample);
}

bool IsFileUTF8NoBOM_FromStream(QIODevice* Stream)
{
    return IsFileUTF8(Stream) || IsFileUTF8NoBOM_(Stream);
}

void SetTextToSyntMemoWithUTF8Chech(editor::TSyntaxMemo* Memo, const QStringList& List)
{
    const QString text = List.join(QStringLiteral("\r\n"));
    // No encoding is examined here: the list already holds decoded text.
    Memo->SetText(text.isEmpty() ? QString() : text);
}

bool ExecuteWait(const QString& CommandLine)
{
    // Quotes group words, but pipes, wildcards and variables reach the program as ordinary text.
    // An empty command line falls through to the message.
    QStringList args = QProcess::splitCommand(CommandLine);
    if (!args.isEmpty()) {
        QProcess process;
        process.setProgram(args.takeFirst());
        process.setArguments(args);
        // Nothing of ours is handed down: no input, output thrown away.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        // Neither wait has a time limit, so the calling thread stands still until the program
        // ends. True means that it started; its exit code is not looked at.
        if (process.waitForStarted(-1)) {
            process.waitForFinished(-1);
            return true;
        }
    }
    vcl::UI().MessageBox(QStringLiteral("Error: \"%1\"").arg(CommandLine), QStringLiteral("Error"),
                         vcl::MB_OK | vcl::MB_ICONERROR);
    return false;
}

bool OpenFolderAndSelectFile(const QString& Path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The path is made absolute because the file manager does not share this program's current
    // directory. The second argument, a startup id, is left empty.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(Path).absoluteFilePath()).toString()} << QString();
    // An error reply, or none within 5000 milliseconds, gives false, which lets
    // OpenDirectoryAndLocateFile fall back to opening the folder.
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

void OpenDirectoryAndLocateFile(const QString& FileName)
{
    const QFileInfo fi(FileName);
    const QString folder = fi.absolutePath();
    if (!QFileInfo(folder).isDir())
        ShowError(QStringLiteral("Directory %1 not found").arg(QDir::toNativeSeparators(folder)));
    // Without a file manager that selects, its folder is opened instead.
    const QString target = fi.exists() ? fi.absoluteFilePath() : folder;
    if (!OpenFolderAndSelectFile(target)) vcl::UI().OpenUrl(QUrl::fromLocalFile(folder));
}

bool GetPathFromDialog(QString& Path)
{
    QString folder;
    if (!vcl::UI().SelectDirectory(QStringLiteral("Choose a folder"), folder) || folder.isEmpty()) {
        // Cancelling also wipes the path the caller passed in.
        Path.clear();
        return false;
    }
    Path = IncludeBackslash(QDir::toNativeSeparators(folder));
    return true;
}

QString GetMailToLink(const QStringList& Params)
{
    QString link = QStringLiteral("mailto:") + Encoded(ParamValue(Params, QStringLiteral("to")))
                   + QStringLiteral("?subject=") + Encoded(ParamValue(Params, QStringLiteral("subject")))
                   + QStringLiteral("&body=") + Encoded(ParamValue(Params, QStringLiteral("body")));
    const QString attachment = ParamValue(Params, QStringLiteral("attachment0"));
    // A mailto link carries just the first attachment. The quotes are encoded with the path: "/a
    // b" is sent as "%22%2Fa%20b%22".
    if (!attachment.isEmpty()) link += QStringLiteral("&file=") + Encoded(u'"' + attachment + u'"');
    return link;
}

void SendEMail(const QStringList& Params)
{
    const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!xdgEmail.isEmpty()) {
        // Arguments go over as a list, so spaces and quotes in the subject or body need no
        // escaping.
        QStringList args{QStringLiteral("--subject"), ParamValue(Params, QStringLiteral("subject")),
                         QStringLiteral("--body"), ParamValue(Params, QStringLiteral("body"))};
        for (const QString& file : Attachments(Params)) args << QStringLiteral("--attach") << file;
        const QString to = ParamValue(Params, QStringLiteral("to"));
        if (!to.isEmpty()) args << to;
        // True means that xdg-email was started; what it does later is not seen here. If it cannot
        // start, the mailto link is tried.
        if (QProcess::startDetached(xdgEmail, args)) return;
    }
    // The link is already encoded, so strict mode takes it as it is instead of repairing it.
    if (!vcl::UI().OpenUrl(QUrl(GetMailToLink(Params), QUrl::StrictMode)))
        vcl::UI().MessageBox(QStringLiteral("Error while trying to send email"), QStringLiteral("Error"),
                             vcl::MB_OK | vcl::MB_ICONERROR);
}

// ---- saved passwords

namespace {
// Holds the key for one scope: the destructor overwrites the bytes even when an exception leaves
// the scope.
struct TPasswKey {
    uint8_t Bytes[16];
    // Built at run time on every use, never stored.
    TPasswKey() { UCript::GenerateLMDKeyW(Bytes, 16, QString()); }
    ~TPasswKey() { rtl::SecureZero(Bytes, sizeof Bytes); }
};
} // namespace

QString CodePassw(const QString& Text)
{
    const TPasswKey key;
    const rtl::TWipedBytes plain(Text.toUtf8());
    return QString::fromLatin1(UCript::RDLEncryptStringCBCExA(plain.Bytes, key.Bytes, 16, true));
}

bool TryDecodePassw(const QString& Text, QString& Password)
{
    // Set first, so that each early return of true hands the text back as a plain password.
    Password = Text;
    QByteArray cipher;
    {
        QByteArray text = Text.toLatin1();
        // toLatin1 puts a substitute for characters it cannot hold, so a text that changes on the
        // way back had such characters and must be returned as typed.
        if (QString::fromLatin1(text) != Text) return true;   // not base64: a plain password
        QBuffer in(&text);
        in.open(QIODevice::ReadOnly);
        QBuffer out(&cipher);
        out.open(QIODevice::WriteOnly);
        try {
            // Decoding alone proves little: "abcd" is valid base64 but gives 3 bytes, and the
            // length test below then returns it as a plain password.
            UCript::LbDecodeBase64A(in, out);
        } catch (const UCript::ECipherException&) {
            return true;
        }
    }
    // Cipher text is whole blocks, at least the leading and the count block.
    if (cipher.size() < 32 || cipher.size() % 16 != 0) return true;

    // From here on the text counts as cipher text, and a failure no longer gives it back.
    const TPasswKey key;
    QBuffer in(&cipher);
    in.open(QIODevice::ReadOnly);
    rtl::TWipedBytes plain;
    QBuffer out(&plain.Bytes);
    out.open(QIODevice::WriteOnly);
    bool ok = true;
    try {
        UCript::RDLEncryptStreamCBC(in, out, key.Bytes, 16, false);
    } catch (const UCript::ECipherException&) {
        ok = false;
    }
    out.close();
    if (ok) {
        // Only whole, valid UTF-8 is a password; anything else is no password.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        Password = utf8.decode(plain.Bytes);
        ok = !utf8.hasError();
    }
    // After a cipher failure Password still holds the stored text from the top, and after a
    // decoding error a damaged one; neither may reach the caller.
    if (!ok) rtl::Wipe(Password);
    return ok;
}

QString DecodePassw(const QString& Text)
{
    QString password;
    // The result is dropped, so callers that must tell a damaged password from an empty one need
    // TryDecodePassw.
    TryDecodePassw(Text, password);
    return password;
}

} // namespace UFunc
