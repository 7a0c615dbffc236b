#include "shell/UMainToolbar.h"

namespace UMainToolbar {

void LoadToolbarButtonsPreferences()
{
    // Every button is shown until the toolbar layout file is read.
}

void CreateDisabledImageListForMainToolbar()
{
    // Qt greys the images of disabled buttons itself until the toolbar images come.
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
