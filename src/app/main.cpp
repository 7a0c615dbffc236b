// The program module: the application, the shared windows and data modules, the loop.

#include <QStringList>

#include "core/UFunc_Files.h"
#include "platform/dac/standin/StandinDriver.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/rtl/SecureMemory.h"
#include "platform/vcl/Forms.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmMain.h"
#include "shell/UProgram.h"

int main(int argc, char* argv[])
{
    // A core file would hold the passwords in memory.
    rtl::DisableCoreDumps();
    vcl::TApplication app(argc, argv);   // takes Qt's own options out of argv
    QStringList params = app.arguments().mid(1);
    UCommandLine::HideConnectPasswords(argc, argv);
    app.setApplicationName(QStringLiteral("Kestrin"));
    app.SetTitle(QStringLiteral("Kestrin for Oracle"));
    app.setQuitOnLastWindowClosed(true);

    // The stand-in server is reached with the server string "standin"; its database
    // lives in the settings folder and is opened only at the first logon.
    try {
        dac::standin::TStandinServer::SetDefaultDatabaseFile(UFunc::GetProgramSettingsDir()
                                                             + QStringLiteral("standin.db"));
    } catch (const rtl::EInOutError&) {
        // The main window says so once it is shown.
    }
    dac::standin::RegisterStandinDriver();

    UProgram::CreateSharedForms(params);
    for (QString& p : params) rtl::Wipe(p);   // what was kept of them is kept elsewhere
    FrmMain->showMaximized();
    const int rc = app.exec();
    UProgram::FreeSharedForms();
    return rc;
}
