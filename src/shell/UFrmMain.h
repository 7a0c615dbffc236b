#pragma once
// The main window: an MDI frame whose client area holds the document windows.

#include <QMainWindow>

#include "platform/rtl/SysUtils.h"

class QMdiArea;

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    QMdiArea* MdiArea() const { return FMdiArea; }

    // Unhandled exceptions of event handlers end here (installed on the application).
    void ApplicationException(QObject* sender, const rtl::Exception& e);

private:
    QMdiArea* FMdiArea;
};

extern TFrmMain* FrmMain;

namespace UFrmMain {
// The settings folder with a trailing separator: the program folder when
// "portable.ini" lies there, else GetProgramSettingsDir_USERPROFILE (created
// when missing; an error names a folder that cannot be created).
QString GetProgramSettingsDir();
}
