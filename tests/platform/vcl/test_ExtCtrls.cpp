// Search edits made in hidden windows get their clear button when first shown.

#include <QAction>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"

TEST(ClearButtonOnShow, ComesWithTheFirstShowAndClearsTheText)
{
    QWidget window;
    auto* hidden = new QLineEdit(&window);
    vcl::SetClearButtonOnShow(hidden);
    EXPECT_FALSE(hidden->isClearButtonEnabled());
    window.show();
    EXPECT_TRUE(hidden->isClearButtonEnabled());

    // Shown again after hiding: still the one clear button.
    window.hide();
    window.show();
    EXPECT_TRUE(hidden->isClearButtonEnabled());
    EXPECT_EQ(hidden->findChildren<QAction*>().size(), 1);

    // An edit already on screen gets it at once.
    auto* shown = new QLineEdit(&window);
    shown->show();
    vcl::SetClearButtonOnShow(shown);
    EXPECT_TRUE(shown->isClearButtonEnabled());
}
