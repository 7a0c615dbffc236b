#pragma once
// The main toolbar: which buttons are shown, and their greyed images.

namespace UMainToolbar {
void LoadToolbarButtonsPreferences();
void CreateDisabledImageListForMainToolbar();
// Fills the preferences' button lists from the toolbar (on every show of the dialog).
void PaintPreferencesToolbarListBoxs();
// Writes the preferences' selected buttons and shows the new layout (Apply,
// only after the lists were edited).
void SaveToolbarSelectedButtons();
}
