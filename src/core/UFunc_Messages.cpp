/*
 * Shows messages either in the program's own error window, made through ShowMsgWindow, or in the
 * standard message box of vcl::UI(). Each public routine except ShowErrorFromStatusBar first puts
 * the screen cursor back to the default, directly or through the routine it calls. ShowError
 * leaves by an exception; the others return to the caller, some with the user's answer.
 */
#include "core/UFunc_Messages.h"

#include <memory>

#include "core/UFrmMsg.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace UFunc {

namespace {

const QString kProgramCaption = QStringLiteral("Kestrin for Oracle");

// A fresh error window per message, freed when it closes.
int ShowMsgWindow(const QString& msg, bool withCancel)
{
    auto frm = std::make_unique<TFrmMsg>(nullptr);
    frm->WithCancelButton = withCancel;
    return frm->ShowAsError(msg);
}

void CursorReset()
{
    vcl::SetScreenCursor(vcl::crDefault);
}

} // namespace

void ShowError(const QString& msg)
{
    CursorReset();
    vcl::UI().Beep();
    ShowMsgWindow(msg, false);
    // Raises the silent exception, so statements after a ShowError call never run; ShowErrorMsg is
    // for callers that must go on.
    rtl::Abort();
}

void ShowErrorMsg(const QString& msg)
{
    CursorReset();
    vcl::UI().Beep();
    ShowMsgWindow(msg, false);
}

int ShowErrorDlg(const QString& msg)
{
    CursorReset();
    vcl::UI().Beep();
    return ShowMsgWindow(msg, true);
}

void ShowErrorFromStatusBar(const QString& msg)
{
    // The match is case-sensitive and may lie anywhere in the text: "Done" opens nothing, "Error:
    // ORA-00942" opens the window.
    if (msg.contains(QLatin1String("ORA-")) || msg.contains(QLatin1String("PLS-"))
        || msg.contains(QLatin1String("OCI-")) || msg.contains(QLatin1String("TNS-")))
        ShowMsgWindow(msg, false);
}

void ShowErrorMessageBox(const QString& msg)
{
    CursorReset();
    vcl::UI().MessageBox(msg, QStringLiteral("Error"), vcl::MB_OK | vcl::MB_ICONERROR);
}

void ShowWarningMsg(const QString& msg, const QString& caption)
{
    CursorReset();
    vcl::UI().Beep();
    vcl::UI().MessageBox(msg, caption.isEmpty() ? QStringLiteral("Warning") : caption,
                         vcl::MB_OK | vcl::MB_ICONWARNING);
}

void ShowInfoMsg(const QString& msg, const QString& caption)
{
    CursorReset();
    vcl::UI().MessageBox(msg, caption.isEmpty() ? kProgramCaption : caption,
                         vcl::MB_OK | vcl::MB_ICONINFORMATION);
}

int UserQuestion(const QString& msg, int flags)
{
    CursorReset();
    return vcl::UI().MessageBox(msg, kProgramCaption, flags);
}

bool UserQ(const QString& msg)
{
    // Any answer but Yes counts as false.
    return UserQuestion(msg, vcl::MB_YESNO | vcl::MB_ICONQUESTION) == vcl::IDYES;
}

int UserQ_Confirm(const QString& msg)
{
    CursorReset();
    // The raw answer is returned because No and Cancel must stay distinct for the caller.
    return vcl::UI().MessageBox(msg, QStringLiteral("Confirm"), vcl::MB_YESNOCANCEL | vcl::MB_ICONQUESTION);
}

} // namespace UFunc
