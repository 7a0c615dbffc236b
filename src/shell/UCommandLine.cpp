#include "shell/UCommandLine.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "core/UFrmConnections.h"
#include "core/UFunc.h"
#include "core/UObjectsOperations.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"

TCmdLineParams CmdLineParams;

namespace {

// Warns while parsing; the value is kept all the same.
void CheckFileExists(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        UFunc::ShowErrorMessageBox(QStringLiteral("File not found.\r\n") + fileName);
}

} // namespace

void TCmdLineParams::Init()
{
    *this = TCmdLineParams();
}

void TCmdLineParams::ParseParam(const QString& param)
{
    const QString lower = param.toLower();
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
        if (v == QLatin1String("1") || v == QLatin1String("single")) SessionMode = 1;
        else if (v == QLatin1String("2") || v == QLatin1String("dual")) SessionMode = 2;
        else if (v == QLatin1String("3") || v == QLatin1String("multi")) SessionMode = 3;
    } else if (lower.startsWith(QLatin1String("showconnectionlist"))) {
        // The value starts after the switch and one more character (normally "=").
        const QString v = param.mid(19).toLower();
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
        NoLogon = true;
        CheckFileExists(CommandFile);
    } else if (lower.startsWith(QLatin1String("openobject="))) {
        OpenObject = value("openobject=");
    } else if (lower.startsWith(QLatin1String("queryobject="))) {
        QueryObject = value("queryobject=");
    } else if (lower.startsWith(QLatin1String("openfile="))) {
        OpenFile = value("openfile=");
        NoLogon = true;
        CheckFileExists(OpenFile);
    } else if (!param.isEmpty() && QFileInfo(param).isFile()) {
        OpenFile = param;
        NoLogon = true;
    }
}

void TCmdLineParams::ApplyPreferenceOverlay() const
{
    if (!FrmPreferences) return;
    switch (SessionMode) {
    case 1: FrmPreferences->RBSingleSession->setChecked(true); break;
    case 2: FrmPreferences->RBDualSession->setChecked(true); break;
    case 3: FrmPreferences->RBMultiSession->setChecked(true); break;
    default: break;
    }
    if (!OracleHome.isEmpty()) FrmPreferences->CBOracleHome->setCurrentText(OracleHome);
}

void TCmdLineParams::ExecuteParams()
{
    ApplyPreferenceOverlay();
    if (!Connect.isEmpty()) ExecuteConnectParam();
    if (!OpenFile.isEmpty()) UFrmMain::OpenFileIg(OpenFile);
}

void TCmdLineParams::ExecuteConnectParam()
{
    Connect = UFunc::DeleteKavichki(Connect);
    try {
        FrmConnections->EUsername->setText(Connect);
        FrmConnections->bConnect->click();
    } catch (const rtl::EAbort&) {
        UFunc::pNull();
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMessageBox(e.Message());
    }
}

void TCmdLineParams::ExecuteParams2()
{
    if (!CommandFile.isEmpty()) UObjectsOperations::NewCmdWindowWithFileAndExecute(CommandFile);
    if (!OpenObject.isEmpty()) ExecuteOpenObject();
    if (!QueryObject.isEmpty()) ExecuteQueryObject();
    if (ShowInvalidObjects && FrmMain) FrmMain->tbInvalidObjects->click();
    if (ShowSessions && FrmMain) FrmMain->tbSessions->click();
}

void TCmdLineParams::ExecuteOpenObject()
{
    QString owner, name, sub, link;
    const TObjectTypeIg kind = UObjectsOperations::GetObjectTypeFromInputWord(
        OpenObject, OpenObject, 1, owner, name, sub, link, false, nullptr);
    UObjectsOperations::GlobOpenObjectEditor(kind, owner, name, sub, link, ReadOnly);
}

void TCmdLineParams::ExecuteQueryObject()
{
    QString owner, name, sub, link;
    const TObjectTypeIg kind = UObjectsOperations::GetObjectTypeFromInputWord(
        QueryObject, QueryObject, 1, owner, name, sub, link, false, nullptr);
    UObjectsOperations::QueryObject(kind, owner, name, ReadOnly, sub, link);
}

namespace UCommandLine {

void InitCommandLineParameters(const QStringList& params)
{
    CmdLineParams.Init();
    CmdLineParams.FirstParam = params.value(0);
    for (const QString& p : params) CmdLineParams.ParseParam(p);
}

} // namespace UCommandLine
