#pragma once
// What the password dialogs share: the live comparison of a new password with
// its verification, the dialogs' colours and the splash picture they show.

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace UPasswordFields {

// TColor values of the dialogs: the light background and the grey of fields
// that cannot be edited.
inline constexpr int clDialogBackground = 16514043;
inline constexpr int clDisabledField = 16316664;

// Sets a widget's background to a TColor value.
void SetBackground(QWidget* Widget, int Color);
// The splash window's picture, when the splash window exists.
void CopySplashImage(QLabel* Target);
// While both fields hold text: "Passwords do not match!" in red or
// "Passwords match!" in black; otherwise empty.
void ShowMatch(QLabel* LMsg, const QLineEdit* Password, const QLineEdit* Verify);

} // namespace UPasswordFields
