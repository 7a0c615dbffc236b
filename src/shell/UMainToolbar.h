#pragma once
// The main toolbar: which buttons are shown, and their greyed images.

namespace UMainToolbar {
void LoadToolbarButtonsPreferences();
void CreateDisabledImageListForMainToolbar();
}
