#pragma once
// "Fields Selection": the columns of one table with a tick each, to choose the select list of
// the CSV and XML exports ("*" with "All Fields").

#include "core/UBaseForm.h"

class QPushButton;
class QRadioButton;
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace dac {
class TOraQuery;
}
namespace grid {
class TDBGridEh;
}

class TFrmFieldsSelection : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmFieldsSelection(QWidget* owner = nullptr);

    QRadioButton* RBAllFields;
    QRadioButton* RBSelectedFields;
    grid::TDBGridEh* DBGridFieldsSelection;
    db::TMemTableEh* MT_Fields;
    db::TDataSource* DS_Fields;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    // The table's columns in their order (main session).
    dac::TOraQuery* QFields;

    // The grid is usable only with "Selected Fields".
    void UpdateGridState();

protected:
    void showEvent(QShowEvent* e) override;
};

namespace UFrmFieldsSelection {
// Shows the columns of Owner.Table, ticked when Fields is "*" or empty, else those that Fields
// names as a whole word (without regard to case). OK: true, and Fields becomes "*" or the
// ticked names joined by ", " (empty when none is ticked); Cancel: false, Fields unchanged.
bool ShowFrmFieldsSelection(QString& Fields, const QString& Owner, const QString& Table);
} // namespace UFrmFieldsSelection
