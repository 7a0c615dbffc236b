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

} // namespace UMainToolbar
