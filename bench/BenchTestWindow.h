#pragma once
// A test window on the benchmarks' shared stand-in logon, its session connected.

#include "BenchSQLWindow.h"
#include "plsql/UFrmTestWindow.h"

namespace bench {

inline TFrmTestWindow* NewConnectedTestWindow()
{
    SharedSQLWindow();
    TFrmTestWindow* win = UFrmTestWindow::NewTestWndFromObj(QString());
    WaitFor([win] { return !win->SessionConnectRunning(); });
    return win;
}

} // namespace bench
