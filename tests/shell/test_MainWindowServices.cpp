/*
 * Checks that the main window can be reached through UMainWindow for exactly as long as it exists,
 * and that RegisterWindowRoutes fills the object-operation routes looked at here.
 */
#include <QAction>
#include <QMainWindow>
#include <gtest/gtest.h>

#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "shell/UFrmMain.h"
#include "shell/UProgram.h"

TEST(MainWindowServices, TheMainWindowServesTheLowerUnitsWhileItLives)
{
    {
        // Lives in an inner block so that its destructor has run before the null checks below.
        TFrmMain main;
        EXPECT_EQ(UMainWindow::Get(), static_cast<TMainWindow*>(&main));
        EXPECT_EQ(UMainWindow::Form(), &main);
        // What the lower units use is the main window's own.
        EXPECT_EQ(UMainWindow::Get()->actExecute, main.findChild<QAction*>(QStringLiteral("actExecute")));
        EXPECT_EQ(UMainWindow::Get()->MdiArea(), main.MdiArea());
    }
    EXPECT_EQ(UMainWindow::Get(), nullptr);
    EXPECT_EQ(UMainWindow::Form(), nullptr);
}

TEST(MainWindowServices, TheWindowFoldersFillTheirRoutesAtStartUp)
{
    const UObjectsOperations::TRoutes saved = UObjectsOperations::Routes();
    // Starting from empty routes proves that those found afterwards came from the registration;
    // the saved set goes back at the end for other tests.
    UObjectsOperations::Routes() = UObjectsOperations::TRoutes();
    UProgram::RegisterWindowRoutes();
    using UObjectsOperations::TRoutes;
    EXPECT_TRUE(UObjectsOperations::IsRouted(&TRoutes::NewSQLWindowWithText));
    EXPECT_TRUE(UObjectsOperations::IsRouted(&TRoutes::NewSQLWindowWithTextAndExecute));
    EXPECT_TRUE(UObjectsOperations::IsRouted(&TRoutes::RefreshObjectType));
    UObjectsOperations::Routes() = saved;
}
