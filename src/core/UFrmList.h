#pragma once
// A dialog that lets the user tick numbers of a range (months, days, hours...) or names of a
// list, or choose one item of a list.

#include <QString>
#include <QStringList>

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

// Lists AItems, ticking those the parts of AText name (ignoring case; with ANumbered a number n
// names the nth item), then, ticked, the parts that name no item, so that nothing the text held
// goes unless unticked. On OK replaces AText by the ticked entries joined by ", " (an item as the
// text wrote it, else as listed). False and AText unchanged on Cancel.
bool ShowFrmListNames(QString& AText, const QStringList& AItems, bool ANumbered);

// Lists AItems with AChoice current; on OK (or a double click) sets AChoice to the current item.
// False and AChoice unchanged on Cancel or with no item current.
bool ShowFrmListChoice(QString& AChoice, const QStringList& AItems, const QString& ACaption);

} // namespace UFrmList
