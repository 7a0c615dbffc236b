#pragma once
// What the small object editors (sequences, directories, libraries, database links, synonyms)
// share: the owner combo that refuses to drop down while fixed, the look of a field naming an
// existing object, the owner a new object starts with, and the form's label-and-field rows.

#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <functional>

class QGridLayout;
class QLabel;
class QWidget;

namespace UEditorControls {

// An owner combo box: free text, the user list as items; while ReadOnly its list does not drop
// down (CBOwnerDropDown).
class TOwnerComboBox : public QComboBox {
public:
    explicit TOwnerComboBox(QWidget* parent);
    bool ReadOnly = false;
    void showPopup() override;
};

// A link label (blue, underlined, hand cursor): a click with the left button runs OnClick.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& Caption, QWidget* parent);
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The look of a field that names an existing object: read-only, painted $E1E1E1; a combo box
// also loses its drop-down.
void SetFixed(QWidget* Field);
bool IsFixed(const QWidget* Field);
// The owner a new object starts with: the single user chosen in the object browser's owner
// list, else the connected user.
QString DefaultOwner();
// A label and its field in the next row of a grid; the label's buddy is the field.
QLabel* AddRow(QGridLayout* Grid, int Row, int Column, const QString& Caption, QWidget* Field);

// How a script shows a password: the clause with the password masked.
extern const QString kMaskedPassword;
// Turns the masked clauses of a shown statement, in order, into "identified by" and the double-
// quoted passwords; a statement with fewer masks than passwords keeps the rest unused.
QString UnmaskPasswords(const QString& Shown, const QStringList& Passwords);

} // namespace UEditorControls
