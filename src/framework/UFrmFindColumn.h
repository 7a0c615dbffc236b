#pragma once
// "Find Column In Grid": the caller fills MTColumns with one row per grid column
// (field "ColumnName") and shows the dialog; on OK it moves to the column named by
// CBColumns' text. The combo box takes free text and its list keeps the names that
// contain what is typed (ignoring case), ten rows at a time. Enter searches, Escape
// cancels.

#include "core/UBaseForm.h"

class QComboBox;
class QPushButton;

namespace db {
class TDataSource;
class TMemTableEh;
}

class TFrmFindColumn : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmFindColumn(QWidget* owner = nullptr);
    ~TFrmFindColumn() override;

    db::TMemTableEh* MTColumns;
    db::TDataSource* DSColumns;
    QComboBox* CBColumns;
    QPushButton* BSearch;

    // Creates MTColumns' data set (empty) and appends one name.
    void CreateColumns();
    void AddColumn(const QString& name);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
