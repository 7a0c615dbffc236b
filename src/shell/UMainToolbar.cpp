#include "shell/UMainToolbar.h"

#include <QAction>
#include <QToolButton>

#include "core/UDM.h"
#include "core/UDisabledImages.h"
#include "shell/UFrmMain.h"

namespace UMainToolbar {

void LoadToolbarButtonsPreferences()
{
    // Every button is shown until the toolbar layout file is read.
}

void CreateDisabledImageListForMainToolbar()
{
    if (!DM || !FrmMain) return;
    const vcl::TImageList images = DM->ImageList24tbarMain;   // shares the images
    FrmMain->FMainToolBarDisabledImages = std::make_unique<vcl::TImageList>(
        images.Size(), images.Count(), [images](int index, const QSize& size) {
            return UDisabledImages::CreateDisabledImageList({images.Image(index)}, size).value(0);
        });
    auto* panel = FrmMain->findChild<QWidget*>(QStringLiteral("PanelMainMenu"));
    if (!panel) return;
    for (QToolButton* b : panel->findChildren<QToolButton*>()) {
        b->setIconSize(images.Size());
        const QVariant index = b->property("ImageIndex");
        if (index.isValid()) SetButtonImage(b, index.toInt());
    }
}

void SetButtonImage(QToolButton* button, int index)
{
    button->setProperty("ImageIndex", index);
    if (!DM) return;
    const QIcon icon =
        DM->ImageList24tbarMain.Icon(index, FrmMain ? FrmMain->FMainToolBarDisabledImages.get() : nullptr);
    if (QAction* command = button->defaultAction()) command->setIcon(icon);
    else button->setIcon(icon);
}

void PaintPreferencesToolbarListBoxs()
{
    // The preferences' toolbar page shows no lists until the toolbar layout comes.
}

void SaveToolbarSelectedButtons()
{
    // Nothing to write until the toolbar page has its lists.
}

} // namespace UMainToolbar
