#pragma once
// The main toolbar: which buttons are shown, and their images and greyed images.

class QToolButton;

namespace UMainToolbar {
void LoadToolbarButtonsPreferences();
// Makes the greyed copies of the tool-bar images and gives every button of the
// main toolbar its image (at the first show).
void CreateDisabledImageListForMainToolbar();
// Shows the image at index of the tool-bar images on a button of the main
// toolbar (on its command when it has one), greyed from the same image while
// disabled; the index is kept as the button's "ImageIndex".
void SetButtonImage(QToolButton* button, int index);
// Fills the preferences' button lists from the toolbar (on every show of the dialog).
void PaintPreferencesToolbarListBoxs();
// Writes the preferences' selected buttons and shows the new layout (Apply,
// only after the lists were edited).
void SaveToolbarSelectedButtons();
}
