#pragma once
// What the password dialogs share: the live comparison of a new password with
// its verification, the dialogs' colours and the splash picture they show.

#include <QList>
#include <QString>

class QCheckBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace UPasswordFields {

// TColor values of the dialogs: the light background and the grey of fields
// that cannot be edited.
inline constexpr int clDialogBackground = 16514043;
inline constexpr int clDisabledField = 16316664;

// Sets a widget's background to a TColor value.
void SetBackground(QWidget* Widget, int Color);
// The splash window's picture (the product picture).
void CopySplashImage(QLabel* Target);
// While both fields hold text: "Passwords do not match!" in red or
// "Passwords match!" in black; otherwise empty.
void ShowMatch(QLabel* LMsg, const QLineEdit* Password, const QLineEdit* Verify);

// A field masked with "*".
QLineEdit* NewPasswordEdit(QWidget* Owner, const char* Name);
// "Show chars": the fields show their text while it is ticked.
QCheckBox* NewShowChars(QWidget* Owner, const QList<QLineEdit*>& Fields);
// "OK" (the default button, BtnOK) and "Cancel" (BtnCancel, closes with Cancel)
// at the right of a row.
QHBoxLayout* NewOkCancel(QDialog* Dialog, QPushButton*& Ok, QPushButton*& Cancel);
// Every field filled ("All entries are required.") and the new password equal
// to its verification ("Passwords do not match."); else the error window and
// the silent abort.
void CheckNewPassword(const QList<const QLineEdit*>& Required, const QLineEdit* Password, const QLineEdit* Verify);
// Empties a password field, its undo steps included, and wipes the text it held
// when no one else (a session, a caller) shares it. Earlier copies the field
// made while it was typed in are Qt's and cannot be reached.
void ForgetText(QLineEdit* Field);

} // namespace UPasswordFields
