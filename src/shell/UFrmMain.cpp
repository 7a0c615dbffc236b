#include "shell/UFrmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>

#include "core/UFunc.h"
#include "platform/vcl/Forms.h"

TFrmMain* FrmMain = nullptr;

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent), FMdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Kestrin for Oracle"));
    FMdiArea->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(FMdiArea);
    resize(1024, 700);
    if (auto* app = vcl::Application()) {
        app->OnException = [this](QObject* sender, const rtl::Exception& e) {
            ApplicationException(sender, e);
        };
    }
}

TFrmMain::~TFrmMain()
{
    if (auto* app = vcl::Application()) app->OnException = nullptr;
    if (FrmMain == this) FrmMain = nullptr;
}

void TFrmMain::ApplicationException(QObject* sender, const rtl::Exception& e)
{
    // File, conversion and clipboard failures are the user's to read in the error
    // window; anything else gets the default handler.
    const bool inErrorWindow =
        dynamic_cast<const rtl::EInOutError*>(&e) || dynamic_cast<const rtl::EConvertError*>(&e)
        || dynamic_cast<const rtl::EClipboardException*>(&e);
    if (!inErrorWindow) {
        vcl::Application()->ShowException(e);
        return;
    }
    try {
        UFunc::ShowError(e.Message());
    } catch (const rtl::EAbort&) {
        UFunc::pNull();
    }
}

QString UFrmMain::GetProgramSettingsDir()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty() && QFileInfo::exists(QDir(exeDir).filePath(QStringLiteral("portable.ini"))))
        return UFunc::IncludeBackslash(QDir::toNativeSeparators(QDir(exeDir).absolutePath()));
    return UFunc::GetProgramSettingsDir_USERPROFILE();
}
