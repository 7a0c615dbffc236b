#pragma once
// A dialog that lets the user tick numbers of a range (months, days, hours...).

#include <QString>

#include "core/UBaseForm.h"

class QListWidget;
class QPushButton;

class TFrmList : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmList(QWidget* owner = nullptr);
    ~TFrmList() override;

    QListWidget* CLB_List;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

namespace UFrmList {

// Lists AFrom..ATo (zero-padded to the width of ATo with ALeadingZeros), ticks the
// numbers of AText (parts split at commas and blanks) and, on OK, replaces AText by
// the ticked items joined by ", ". False and AText unchanged on Cancel.
bool ShowFrmListDigInterval(QString& AText, int AFrom, int ATo, bool ALeadingZeros);

} // namespace UFrmList
