// The program module: creates the application and the main window, then runs the loop.

#include "platform/dac/standin/StandinDriver.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"

int main(int argc, char* argv[])
{
    vcl::TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kestrin"));
    app.SetTitle(QStringLiteral("Kestrin for Oracle"));

    // The stand-in server is reached with the server string "standin"; its database
    // lives in the settings folder.
    dac::standin::TStandinServer::SetDefaultDatabaseFile(UFrmMain::GetProgramSettingsDir()
                                                         + QStringLiteral("standin.db"));
    dac::standin::RegisterStandinDriver();

    FrmMain = new TFrmMain();
    FrmMain->show();
    const int rc = app.exec();
    delete FrmMain;
    return rc;
}
