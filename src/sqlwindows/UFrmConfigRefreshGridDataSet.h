#pragma once
// The auto-refresh delays the result grids offer, their dialog ("Auto refresh
// configuration") and its writing of them into the preferences file.

#include <QString>

#include "core/UBaseForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace UFrmConfigRefreshGridDataSet {

// Comma-separated delays in seconds, as the grids offer them.
extern QString v_RefreshDelayList;
// The list "Default" restores.
extern const QString DefaultRefreshDelays;

// Writes the delays into the preferences file (key "RefreshDelays" of section
// "ConfigRefreshGridDataSet"), keeping everything else the file holds.
void SaveRefreshDelays(const QString& delays);

} // namespace UFrmConfigRefreshGridDataSet

// The caller puts the current list into ERefreshDelays; OK writes the text as typed
// (not checked: the result page reads it) into the preferences file and closes.
class TFrmConfigRefreshGridDataSet : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmConfigRefreshGridDataSet(QWidget* owner = nullptr);
    ~TFrmConfigRefreshGridDataSet() override;

    QLineEdit* ERefreshDelays;
    QLabel* LabelSetDefault;
    QPushButton* BOk;
    QPushButton* BCancel;

    void LabelSetDefaultClick();
    void BOkClick();
};
