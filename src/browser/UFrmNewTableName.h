#pragma once
// "New Table Name": the owner and name of a table's copy. Both must be given ("Owner is empty",
// "New table name is empty"); the name, trimmed, comes back as it is written in SQL (a plain
// identifier as typed, any other name or a case-sensitive one in double quotes). A double quote
// inside the name is refused: no Oracle name holds one.

#include <QString>

#include "core/UBaseForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmNewTableName : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmNewTableName(QWidget* owner = nullptr);

    QComboBox* CBOwner;
    QLineEdit* ENewTableName;
    QCheckBox* CBCaseSensitive;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The new name as it goes into SQL, set by OK.
    QString ResultName;

    // Ready for a copy of Owner.Name: the owner chosen among Users (or typed when not there), the
    // box ticked for a name that is not a plain upper-case identifier, the name without quotes.
    void Prepare(const QStringList& Users, const QString& Owner, const QString& Name);
    void CBCaseSensitiveClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
};
