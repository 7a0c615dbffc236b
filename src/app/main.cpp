// The program module: creates the application and the main window, then runs the loop.

#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"

int main(int argc, char* argv[])
{
    vcl::TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kestrin"));
    app.SetTitle(QStringLiteral("Kestrin for Oracle"));

    FrmMain = new TFrmMain();
    FrmMain->show();
    const int rc = app.exec();
    delete FrmMain;
    return rc;
}
