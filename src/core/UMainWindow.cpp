#include "core/UMainWindow.h"

#include <QMainWindow>

#include "core/UFrmConnections.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_UIRoutines.h"
#include "platform/data/MemTableEh.h"

namespace {

TMainWindow* g_mainWindow = nullptr;

int IntField(const char* name)
{
    return FrmConnections->MT_Connections->FieldByName(QString::fromLatin1(name))->AsInteger();
}

} // namespace

void TActiveConnectionSettings::ClearSettings()
{
    ProtDropCmd = 0;
    ProtExecProgWnd = 0;
    ProtExecSQLTestWnd = 0;
}

void TActiveConnectionSettings::SetSettings()
{
    if (!FrmConnections || !FrmConnections->MT_Connections->Active() || FrmConnections->MT_Connections->IsEmpty())
        return;
    ProtDropCmd = IntField("ProtectDropCommand");
    ProtExecProgWnd = IntField("ProtectExecProgWnd");
    ProtExecSQLTestWnd = IntField("ProtectExecSQLTestWnd");
}

void TIniPropStorageManEh::SaveForm(QWidget* form) const
{
    if (!IniFileName.isEmpty()) UFunc::SaveFormSizeAndPosition(form, IniFileName);
}

void TIniPropStorageManEh::RestoreForm(QWidget* form) const
{
    if (!IniFileName.isEmpty()) UFunc::LoadFormSizeAndPosition(form, IniFileName);
}

namespace UMainWindow {

TMainWindow* Get()
{
    return g_mainWindow;
}

QMainWindow* Form()
{
    return g_mainWindow ? g_mainWindow->Form() : nullptr;
}

void Register(TMainWindow* window)
{
    g_mainWindow = window;
}

void Withdraw(TMainWindow* window)
{
    if (g_mainWindow == window) g_mainWindow = nullptr;
}

bool ExecPermitted(int level)
{
    if (level <= 0) return true;
    const QString text = QStringLiteral("It was protection level set for Execute command for this connection.");
    if (level == 1) {
        UFunc::ShowErrorMsg(text);
        return false;
    }
    if (level == 2) return UFunc::UserQ(text + QStringLiteral("\r\nDo you really want to Execute?"));
    return false;
}

bool DropPermitted()
{
    const int level = Get() ? Get()->ActiveConnectionSettings.ProtDropCmd : 0;
    if (level <= 0) return true;
    const QString text = QStringLiteral("It was protection level set for Drop command execution for this connection.");
    if (level == 1) {
        UFunc::ShowErrorMsg(text);
        return false;
    }
    if (level == 2) return UFunc::UserQ(text + QStringLiteral("\r\nDo you really want to execute Drop command?"));
    return false;
}

} // namespace UMainWindow
