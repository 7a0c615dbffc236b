#pragma once
// Message routines: the error window and the standard message boxes.

#include <QString>

namespace UFunc {

// Error window, then the silent abort (whatever button was used).
[[noreturn]] void ShowError(const QString& msg);
// Error window; returns normally.
void ShowErrorMsg(const QString& msg);
// Error window with Cancel; 1 for OK, 2 for Cancel.
int ShowErrorDlg(const QString& msg);
// Error window only when the text holds ORA-, PLS-, OCI- or TNS-.
void ShowErrorFromStatusBar(const QString& msg);
void ShowErrorMessageBox(const QString& msg);
void ShowWarningMsg(const QString& msg, const QString& caption = QString());
void ShowInfoMsg(const QString& msg, const QString& caption = QString());
int UserQuestion(const QString& msg, int flags);
bool UserQ(const QString& msg);
int UserQ_Confirm(const QString& msg);
// The empty routine of exception handlers that ignore their exception.
inline void pNull() {}

} // namespace UFunc
