/*
 * Exceptions are thrown from inside the event loop, and the scripted UI records what the user
 * would see. The outcome depends on the exception's type and on whether a TFrmMain exists: an
 * abort is silent, a file error opens the error window, others get a plain error box.
 */
#include <QObject>
#include <QMdiArea>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"
#include "support/ScriptedUI.h"

namespace {

// Throws the given exception from a slot, as an event handler would.
template <typename E>
void ThrowFromEventHandler(E error)
{
    // As the timer's context object, it drops a call still pending when this function returns.
    QObject target;
    QTimer::singleShot(0, &target, [error] { throw error; });
    QCoreApplication::processEvents();
    // A second round also runs events posted while the first one handled the throw.
    QCoreApplication::processEvents();
}

} // namespace

TEST(ApplicationException, SilentAbortShowsNothing)
{
    testsupport::TScriptedUI ui;
    // Not used by name afterwards; its mere existence puts the main window's handling in place.
    TFrmMain frm;
    ThrowFromEventHandler(rtl::EAbort());
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST(ApplicationException, FileErrorsGoToTheErrorWindow)
{
    testsupport::TScriptedUI ui;
    TFrmMain frm;
    ThrowFromEventHandler(rtl::EFOpenError(QStringLiteral("Cannot open file \"a.sql\"")));
    // An ASSERT, since Last() below needs a recorded message.
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Last().Kind, QStringLiteral("errorwindow"));
    EXPECT_EQ(ui.Last().Text, QStringLiteral("Cannot open file \"a.sql\""));
    EXPECT_EQ(ui.Beeps, 1);
}

TEST(ApplicationException, OtherErrorsGoToTheDefaultBox)
{
    testsupport::TScriptedUI ui;
    TFrmMain frm;
    // The box carries the program's title, which an earlier logon may have changed.
    vcl::Application()->SetTitle(QStringLiteral("Kestrin for Oracle"));
    ThrowFromEventHandler(rtl::EOraError(QStringLiteral("ORA-00942: table or view does not exist")));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Last().Kind, QStringLiteral("error"));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Kestrin for Oracle"));
    // The box closes the message with a full stop: "does not exist" comes out as "does not
    // exist.", while the error window above keeps its text unchanged.
    EXPECT_EQ(ui.Last().Text, QStringLiteral("ORA-00942: table or view does not exist."));
}

// No TFrmMain is created here, so the error has to surface without one.
TEST(ApplicationException, WithoutMainWindowTheDefaultHandlerShows)
{
    testsupport::TScriptedUI ui;
    ThrowFromEventHandler(rtl::EConvertError(QStringLiteral("'x' is not a valid integer value")));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Last().Kind, QStringLiteral("error"));
}

TEST(MainWindow, CaptionAndClientArea)
{
    TFrmMain frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Kestrin for Oracle"));
    EXPECT_NE(frm.findChild<QMdiArea*>(QStringLiteral("MDIClient")), nullptr);
}
