/*
 * Turns the start-up parameters into the fields of one global record, CmdLineParams, and acts on
 * them later. InitCommandLineParameters resets the record and feeds it one parameter at a time;
 * ExecuteParams then lays the preferences over the store, logs on and opens the file, and
 * ExecuteParams2 carries out the rest. Every window request passes a flag in CmdLineTargets, and
 * what a flag holds back is listed by UnbuiltRequests instead. A password in "connect=" is located
 * by one helper for both the masked text and the masked process arguments, and Connect is wiped
 * once the logon attempt is over.
 */
#include "shell/UCommandLine.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cstring>

#include "core/UFrmConnections.h"
#include "core/UFunc.h"
#include "core/UObjectsOperations.h"
#include "platform/rtl/SecureMemory.h"
#include "shell/UFrmMain.h"
#include "core/UPreferences.h"

// Defined ahead of the registration below: globals of one source file are initialised in order, so
// PrefFile is already constructed when its address is handed over.
TCmdLineParams CmdLineParams;

namespace {
// The preferences file the command line names ("preffile=") is the store's.
const bool kPrefFileRegistered = (UPreferences::SetFileNameOverride(&CmdLineParams.PrefFile), true);
} // namespace
TCmdLineTargets CmdLineTargets;

namespace {

// Warns while parsing; the value is kept all the same.
void CheckFileExists(const QString& fileName)
{
    // A directory passes too, since only the presence of the path is tested. A relative name is
    // looked up from the current directory.
    if (!QFileInfo::exists(fileName))
        UFunc::ShowErrorMessageBox(QStringLiteral("File not found.\r\n") + fileName);
}

// The equals sign belongs to the switch, so its size, 8, is also the offset at which the value
// starts.
const QLatin1String kConnectSwitch("connect=");

// Where the password of a "connect=" parameter stands in it (start, length);
// length 0 when it has none. The value is read as ExecuteConnectParam reads it.
std::pair<int, int> ConnectPasswordSpan(const QString& param)
{
    if (!param.startsWith(kConnectSwitch, Qt::CaseInsensitive)) return {0, 0};
    const QString value = param.mid(kConnectSwitch.size());
    // The parser sees the value without its quotes, so a leading quote shifts its positions by one
    // against the parameter.
    const int unquoted = value.startsWith(u'"') ? 1 : 0;
    const UFrmConnections::TTypedLogon r = UFrmConnections::ParseConnectionString(UFunc::DeleteKavichki(value), false);
    if (!r.Changed || r.Password.isEmpty()) return {0, 0};
    // If the parser reports a password at 6 with 5 characters, the span is {14, 5}, or {15, 5}
    // behind a leading quote.
    return {int(kConnectSwitch.size()) + unquoted + r.PasswordStart, int(r.Password.size())};
}

} // namespace

// Assigns a default record over the existing object, so the address of PrefFile registered above
// stays valid.
void TCmdLineParams::Init()
{
    *this = TCmdLineParams();
}

// The first branch that matches wins. Switches are tested on a lower-cased copy, but values are
// cut from the original text, because paths and passwords depend on case. Text that matches no
// switch and names no existing file is ignored.
void TCmdLineParams::ParseParam(const QString& param)
{
    QString lower = param.toLower();
    auto value = [&](const char* sw) { return param.mid(int(qstrlen(sw))); };
    if (lower.startsWith(QLatin1String("nologon"))) {
        NoLogon = true;
        ShowConnectionList = false;
    } else if (lower.startsWith(QLatin1String("nosplash"))) {
        NoSplash = true;
    } else if (lower.startsWith(QLatin1String("readonly"))) {
        ReadOnly = true;
    } else if (lower.startsWith(QLatin1String("fullscreen"))) {
        FullScreen = true;
    } else if (lower.startsWith(QLatin1String("showinvalidobjects"))) {
        ShowInvalidObjects = true;
    } else if (lower.startsWith(QLatin1String("showsessions"))) {
        ShowSessions = true;
    } else if (lower.startsWith(QLatin1String("sessionmode="))) {
        const QString v = value("sessionmode=").toLower();
        // Any other value leaves SessionMode as it was, so a mistyped mode keeps the preference.
        if (v == QLatin1String("1") || v == QLatin1String("single")) SessionMode = 1;
        else if (v == QLatin1String("2") || v == QLatin1String("dual")) SessionMode = 2;
        else if (v == QLatin1String("3") || v == QLatin1String("multi")) SessionMode = 3;
    } else if (lower.startsWith(QLatin1String("showconnectionlist"))) {
        // The value starts after the switch and one more character (normally "=").
        const QString v = param.mid(19).toLower();
        // The bare switch gives an empty value and so turns the list on. Parameters act in order:
        // this can bring back a list that an earlier "nologon" or "connect=" turned off.
        ShowConnectionList = !(v == QLatin1String("n") || v == QLatin1String("no"));
    } else if (lower.startsWith(QLatin1String("connect="))) {
        Connect = value("connect=");
        ShowConnectionList = false;
        NoLogon = true;
    } else if (lower.startsWith(QLatin1String("oraclehome="))) {
        OracleHome = value("oraclehome=");
    } else if (lower.startsWith(QLatin1String("preffile="))) {
        PrefFile = value("preffile=");
        CheckFileExists(PrefFile);
    } else if (lower.startsWith(QLatin1String("commandfile="))) {
        CommandFile = value("commandfile=");
        // The logon offer is dropped only if the command window is built to take the file. The
        // "or" keeps a true set by an earlier parameter.
        NoLogon = NoLogon || CmdLineTargets.CommandFile;
        CheckFileExists(CommandFile);
    } else if (lower.startsWith(QLatin1String("openobject="))) {
        OpenObject = value("openobject=");
    } else if (lower.startsWith(QLatin1String("queryobject="))) {
        QueryObject = value("queryobject=");
    } else if (lower.startsWith(QLatin1String("openfile="))) {
        OpenFile = value("openfile=");
        NoLogon = NoLogon || CmdLineTargets.OpenFile;
        CheckFileExists(OpenFile);
    } else if (!param.isEmpty() && QFileInfo(param).isFile()) {
        // A bare file name works like "openfile=" without the warning, as the file is known to
        // exist here. With several files the last one stays.
        OpenFile = param;
        NoLogon = NoLogon || CmdLineTargets.OpenFile;
    }
    // For a "connect=" parameter this copy holds the password as well, in lower case.
    rtl::Wipe(lower);
}

void TCmdLineParams::ApplyPreferenceOverlay() const
{
    // A layer over the store: reads see it, the file keeps the user's choice.
    TPreferences& p = Prefs();
    // Clearing first lets this run again without leftovers. With SessionMode at -1 and no Oracle
    // home the layer stays empty and the stored values show through.
    p.ClearOverlay();
    switch (SessionMode) {
    case 1: p.SetOverlay(Pref::RBSingleSession.Index, 1); break;
    case 2: p.SetOverlay(Pref::RBDualSession.Index, 1); break;
    case 3: p.SetOverlay(Pref::RBMultiSession.Index, 1); break;
    default: break;
    }
    if (!OracleHome.isEmpty()) p.SetOverlayText(Pref::CBOracleHome.Index, OracleHome);
}

// The overlay goes first, so that the session mode and Oracle home of the command line are in
// place before the logon and the file window.
void TCmdLineParams::ExecuteParams()
{
    ApplyPreferenceOverlay();
    if (!Connect.isEmpty()) ExecuteConnectParam();
    if (!OpenFile.isEmpty() && CmdLineTargets.OpenFile) UFrmMain::OpenFileIg(OpenFile);
}

// Logs on through the dialog itself: the whole connect text goes into the user name box and the
// button is clicked. FrmConnections must exist by then. click() runs directly connected handlers
// before it returns, so the wiping below comes after the attempt.
void TCmdLineParams::ExecuteConnectParam()
{
    Connect = UFunc::DeleteKavichki(Connect);
    try {
        FrmConnections->EUsername->setText(Connect);
        FrmConnections->bConnect->click();
    } catch (const rtl::EAbort&) {
        // An abort ends the attempt without a message; other exceptions are shown, and both go on
        // to the wiping.
        UFunc::pNull();
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMessageBox(e.Message());
    }
    // The password has been used (or refused): it is kept neither here nor in the dialog.
    FrmConnections->ForgetTypedPassword();
    rtl::Wipe(Connect);
}

void TCmdLineParams::ExecuteParams2()
{
    const TCmdLineTargets& built = CmdLineTargets;
    if (!CommandFile.isEmpty() && built.CommandFile) UObjectsOperations::NewCmdWindowWithFileAndExecute(CommandFile);
    if (!OpenObject.isEmpty() && built.OpenObject) ExecuteOpenObject();
    if (!QueryObject.isEmpty() && built.QueryObject) ExecuteQueryObject();
    // Clicking the button takes the same path as the user's own click; without a main window the
    // request is passed over.
    if (ShowInvalidObjects && built.InvalidObjects && FrmMain) FrmMain->tbInvalidObjects->click();
    if (ShowSessions && built.Sessions && FrmMain) FrmMain->tbSessions->click();
}

// The mirror image of the tests in ExecuteParams and ExecuteParams2. A new target needs its flag
// tested on both sides, or a request could be neither carried out nor reported.
QStringList TCmdLineParams::UnbuiltRequests() const
{
    const TCmdLineTargets& built = CmdLineTargets;
    auto quoted = [](const QString& s) { return u'"' + s + u'"'; };
    QStringList lines;
    if (!OpenFile.isEmpty() && !built.OpenFile) lines << QStringLiteral("open the file ") + quoted(OpenFile);
    if (!CommandFile.isEmpty() && !built.CommandFile)
        lines << QStringLiteral("run the file ") + quoted(CommandFile) + QStringLiteral(" in a command window");
    if (!OpenObject.isEmpty() && !built.OpenObject)
        lines << QStringLiteral("open the object ") + quoted(OpenObject) + QStringLiteral(" in its editor");
    if (!QueryObject.isEmpty() && !built.QueryObject)
        lines << QStringLiteral("query the rows of ") + quoted(QueryObject);
    if (ShowInvalidObjects && !built.InvalidObjects) lines << QStringLiteral("show the invalid objects");
    if (ShowSessions && !built.Sessions) lines << QStringLiteral("show the sessions");
    return lines;
}

void TCmdLineParams::ReportUnbuiltRequests() const
{
    const QStringList lines = UnbuiltRequests();
    if (lines.isEmpty()) return;
    UFunc::ShowInfoMsg(QStringLiteral("This version cannot yet do what the command line asks for:\r\n- ")
                       + lines.join(QStringLiteral("\r\n- ")));
}

void TCmdLineParams::ExecuteOpenObject()
{
    QString owner, name, sub, link;
    // Splits the text into owner, name, sub and link, which start out empty, and returns the kind
    // of object.
    const TObjectTypeIg kind = UObjectsOperations::GetObjectTypeFromInputWord(
        OpenObject, OpenObject, 1, owner, name, sub, link, false, nullptr);
    UObjectsOperations::GlobOpenObjectEditor(kind, owner, name, sub, link, ReadOnly);
}

void TCmdLineParams::ExecuteQueryObject()
{
    QString owner, name, sub, link;
    const TObjectTypeIg kind = UObjectsOperations::GetObjectTypeFromInputWord(
        QueryObject, QueryObject, 1, owner, name, sub, link, false, nullptr);
    // ReadOnly stands before sub and link here, but last in the call that opens the editor.
    UObjectsOperations::QueryObject(kind, owner, name, ReadOnly, sub, link);
}

namespace UCommandLine {

void InitCommandLineParameters(const QStringList& params)
{
    CmdLineParams.Init();
    // value(0) gives an empty string for an empty list. The password is masked before the text is
    // stored.
    CmdLineParams.FirstParam = HideConnectPassword(params.value(0));
    for (const QString& p : params) CmdLineParams.ParseParam(p);
}

QString HideConnectPassword(const QString& param)
{
    const auto [start, length] = ConnectPasswordSpan(param);
    QString hidden = param;
    // One star per character keeps the rest of the text in its place.
    if (length > 0) hidden.replace(start, length, QString(length, u'*'));
    return hidden;
}

// Whoever needs the real password must have copied the arguments before this runs, as it is gone
// from them afterwards.
void HideConnectPasswords(int argc, char** argv)
{
    const qsizetype switchSize = kConnectSwitch.size();
    for (int i = 1; i < argc && argv[i]; ++i) {
        char* arg = argv[i];
        const size_t size = std::strlen(arg);
        if (size < size_t(switchSize) || qstrnicmp(arg, kConnectSwitch.data(), switchSize) != 0) continue;
        rtl::TWipedBytes raw(QByteArray(arg, qsizetype(size)));
        QString param = QString::fromLocal8Bit(raw.Bytes);
        size_t from = size_t(switchSize), to = size;   // bytes that do not read back: the whole value
        rtl::TWipedBytes back(param.toLocal8Bit());
        // Positions in the text can be turned into byte positions only if the text encodes back to
        // the very same bytes.
        if (back.Bytes == raw.Bytes) {
            const auto [start, length] = ConnectPasswordSpan(param);
            // Characters and bytes can differ: in UTF-8, "connect=jürgen/pw" has 15 characters
            // before "pw" but 16 bytes, so bytes 16 and 17 are overwritten. Without a password the
            // span is {0, 0} and nothing is written.
            rtl::TWipedBytes before(QStringView(param).left(start).toLocal8Bit());
            rtl::TWipedBytes password(QStringView(param).mid(start, length).toLocal8Bit());
            from = size_t(before.Bytes.size());
            to = from + size_t(length > 0 ? password.Bytes.size() : 0);
        }
        rtl::Wipe(param);
        // Overwrites in place, so the argument keeps its length and its closing zero.
        std::memset(arg + from, '*', to - from);
    }
}

} // namespace UCommandLine
