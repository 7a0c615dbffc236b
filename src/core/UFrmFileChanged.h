#pragma once
// "File was changed": a watched file was changed by another program. Yes reloads it,
// No keeps the window's text, "Differences..." shows both in the file compare program
// and leaves the question open.

#include "core/UBaseForm.h"

class QLabel;
class QPushButton;
class TFileInfoOwner;

class TFrmFileChanged : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmFileChanged(QWidget* owner = nullptr);
    ~TFrmFileChanged() override;

    QLabel* LabelMsg;
    QLabel* Label2;
    QPushButton* btnYes;
    QPushButton* btnNo;
    QPushButton* btnDiff;

    // The changed file, the window that watches it and which of its editors shows it.
    QString FileName;
    TFileInfoOwner* FileOwner = nullptr;
    int FormSynMemoIndex = 0;

    // The message names the file without its folder; the dialog grows to hold it.
    void SetMessage(const QString& AFileName);
    // The window's text against the file in the file compare program.
    void btnDiffClick();
};
