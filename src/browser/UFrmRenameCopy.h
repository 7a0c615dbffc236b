#pragma once
// "New name": asks for an object's new name and gives it back as it is written in SQL: a plain
// identifier upper-cased, any other name (or any name with "Case Sensitive" ticked) in double
// quotes. An empty name says "String is empty" and the dialog stays.

#include <QString>

#include "core/UBaseForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmRenameCopy : public TBaseForm {
    Q_OBJECT
public:
    // AValue: the current name, in double quotes or not.
    TFrmRenameCopy(const QString& AFormCaption, const QString& ALabelCaption, const QString& AValue);

    QLabel* LabelCaption;
    QLineEdit* EName;
    QCheckBox* CBCaseSensitive;
    QPushButton* bOK;
    QPushButton* bCancel;

    // The name to use, set by OK.
    QString ResultName;

    void CBCaseSensitiveClick();
    void bOKClick();
};
