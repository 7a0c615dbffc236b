// Every image list of the built forms shows a real picture at every index: one
// from the icon theme (or the program's own resources), never the numbered
// badge that stood in for the pictures before they came.

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFrmConnList.h"
#include "core/UImageTable.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/IconTheme.h"
#include "shell/ShellFixture.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "support/ScriptedUI.h"

namespace {

// The stand-in picture's look: a rounded square filled with a colour of the
// index's own (golden-angle hue) and the index's last digits in white.
QImage Placeholder(int index, const QSize& size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromHsv((index * 137) % 360, 150, 200);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 3, 3);
    QFont f = p.font();
    f.setPixelSize(qMax(6, size.height() / 2));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(index % 100));
    return img;
}

// Whether an image is that stand-in: most of it is the badge colour of its index.
bool LooksLikePlaceholder(const QImage& image, int index)
{
    const QColor badge = QColor::fromHsv((index * 137) % 360, 150, 200);
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int same = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 200 && qAbs(c.red() - badge.red()) + qAbs(c.green() - badge.green())
                                           + qAbs(c.blue() - badge.blue()) < 24)
                ++same;
        }
    return same * 3 > img.width() * img.height();
}

// An image that shows something: not null, of the list's size, and with more
// than a few visible pixels.
::testing::AssertionResult IsRealPicture(const QPixmap& pix, const QSize& size, int index)
{
    if (pix.isNull()) return ::testing::AssertionFailure() << "no image";
    if (pix.size() != size) return ::testing::AssertionFailure() << "size " << pix.width() << "x" << pix.height();
    const QImage img = pix.toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).alpha() > 64) ++visible;
    if (visible < 6) return ::testing::AssertionFailure() << "empty picture";
    if (LooksLikePlaceholder(img, index)) return ::testing::AssertionFailure() << "the numbered placeholder";
    return ::testing::AssertionSuccess();
}

class Images : public shelltest::TShellFixture {
protected:
    testsupport::TScriptedUI Ui;

    void SetUp() override
    {
        // The pictures come from the icon theme packages tools/install-deps installs.
        ASSERT_TRUE(vcl::IconThemeInstalled())
            << "icon theme '" << vcl::kIconTheme << "' not found on " << QIcon::themeSearchPaths().join(u':').toStdString()
            << ": install it with tools/install-deps";
        ASSERT_FALSE(QIcon(UImageTable::ProgramIconFile()).pixmap(16, 16).isNull())
            << "the program's SVG pictures cannot be drawn: Qt's SVG icon engine is missing (tools/install-deps)";
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
    }

    // Every index of the list, and the list's icons drawn as a button draws them.
    void ExpectRealPictures(const char* name, const vcl::TImageList& list)
    {
        ASSERT_GT(list.Count(), 0) << name;
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_TRUE(IsRealPicture(list.Image(i), list.Size(), i)) << name << " index " << i;
            EXPECT_FALSE(list.Icon(i).pixmap(list.Size()).isNull()) << name << " icon " << i;
        }
        EXPECT_TRUE(list.Image(list.Count()).isNull()) << name;
        EXPECT_TRUE(list.Icon(-1).isNull()) << name;
    }
};

TEST(ImagesPlaceholder, TheTestKnowsThePlaceholderWhenItSeesIt)
{
    for (int i : {0, 15, 94, 214})
        EXPECT_FALSE(IsRealPicture(QPixmap::fromImage(Placeholder(i, QSize(16, 16))), QSize(16, 16), i)) << i;
    EXPECT_FALSE(IsRealPicture(QPixmap::fromImage(Placeholder(15, QSize(24, 24))), QSize(24, 24), 15));
}

TEST_F(Images, EveryListOfTheBuiltFormsHasARealPictureAtEveryIndex)
{
    // The shared lists, the parameter hint's and the main toolbar's greyed copies.
    const struct {
        const char* Name;
        const vcl::TImageList* List;
        QSize Size;
        int Count;
    } lists[] = {
        {"ImageList24tbarMain", &DM->ImageList24tbarMain, {24, 24}, UImageTable::kToolbarImageCount},
        {"ImageList16_Object", &DM->ImageList16_Object, {16, 16}, UImageTable::kObjectImageCount},
        {"ImageList_12", &DM->ImageList_12, {12, 12}, UImageTable::kMarkerImageCount},
        {"ImageList_Colors", &DM->ImageList_Colors, {16, 16}, UImageTable::kColorImageCount},
        {"imglParams", &DM_Pref->imglParams, {11, 14}, 1},
        {"FMainToolBarDisabledImages", FrmMain->FMainToolBarDisabledImages.get(), {24, 24},
         UImageTable::kToolbarImageCount},
    };
    for (const auto& l : lists) {
        ASSERT_NE(l.List, nullptr) << l.Name;
        EXPECT_EQ(l.List->Size(), l.Size) << l.Name;
        EXPECT_EQ(l.List->Count(), l.Count) << l.Name;
        ExpectRealPictures(l.Name, *l.List);
    }
    // The indices a form names are in the list, up to the auto-refresh image.
    EXPECT_GE(DM->ImageList16_Object.Count(), 220);

    // Every image list a grid of a built form shows (the connection list's marks,
    // the script log's statement states).
    auto* resultPage = new TFrmQuerySelectResult(nullptr, tqsrOther);
    FrmConnList->setVisible(true);
    int gridLists = 0;
    QWidgetList forms = QApplication::topLevelWidgets();
    for (QWidget* form : forms)
        for (grid::TDBGridEh* g : form->findChildren<grid::TDBGridEh*>())
            for (const auto& column : g->Columns())
                if (const vcl::TImageList* list = column->ImageList()) {
                    ++gridLists;
                    ExpectRealPictures(qPrintable(g->objectName()), *list);
                }
    EXPECT_GE(gridLists, 2);

    // Every button and command of the built forms that names a picture shows one.
    int named = 0;
    for (QWidget* form : QApplication::topLevelWidgets()) {
        QList<QObject*> items;
        for (QToolButton* b : form->findChildren<QToolButton*>()) items << b;
        for (QAction* a : form->findChildren<QAction*>()) items << a;
        for (QObject* item : items) {
            const QVariant index = item->property("ImageIndex");
            if (!index.isValid()) continue;
            ++named;
            QIcon icon;
            if (auto* b = qobject_cast<QToolButton*>(item)) icon = b->defaultAction() ? b->defaultAction()->icon() : b->icon();
            else icon = qobject_cast<QAction*>(item)->icon();
            const QSize size = qobject_cast<QToolButton*>(item) ? QSize(24, 24) : QSize(16, 16);
            EXPECT_TRUE(IsRealPicture(icon.pixmap(size), size, index.toInt()))
                << item->objectName().toStdString() << " image " << index.toInt();
            EXPECT_FALSE(icon.pixmap(size, QIcon::Disabled).isNull()) << item->objectName().toStdString();
        }
    }
    EXPECT_GE(named, 20);
    delete resultPage;

    // The main window carries the program's own icon once it is on the screen.
    QSignalSpy continuation(FrmMain->TimerStartUp, &QTimer::timeout);
    ASSERT_TRUE(!continuation.isEmpty() || continuation.wait(5000));
    EXPECT_FALSE(FrmMain->windowIcon().pixmap(32, 32).isNull());
}

} // namespace
