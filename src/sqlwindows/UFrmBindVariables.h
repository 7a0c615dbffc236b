#pragma once
// "Bind params": the values of a statement's bind parameters (":name") and
// substitution macros ("&name"), asked for before it runs. One grid row per
// parameter (name, data type, value) and per macro (name, value); the values
// given are remembered for the rest of the program's run and offered again in
// the value column's drop-down of the same name (found by type and name in a hash).

#include <QHash>
#include <QPair>
#include <QStringList>

#include "core/UBaseForm.h"

namespace db { class TMemTableEh; class TDataSource; }
namespace grid { class TDBGridEh; }
class QGroupBox;
class QSplitter;
class QWidget;
class QPushButton;
class TFrmQuerySelectResult;

class TFrmBindVariables : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmBindVariables(QWidget* owner = nullptr);
    ~TFrmBindVariables() override;

    // Name, Value, DataType (key into MT_DataTypes, shown by name).
    db::TMemTableEh* MT_Parameters;
    // Name, Value.
    db::TMemTableEh* MT_Macros;
    // ID, Name: 0 Auto, 1 Integer, 2 LargeInt, 3 Float, 4 Date, 5 DateTime, 6 String.
    db::TMemTableEh* MT_DataTypes;
    // Type (1 parameter, 2 macro), Name, Value: the values given so far, in order.
    db::TMemTableEh* MT_MemVariables;

    QGroupBox* GBParameters;
    grid::TDBGridEh* DBGridParameters;
    QSplitter* SplitterParamMacros;
    QGroupBox* GBMacros;
    grid::TDBGridEh* DBGridMacros;
    QWidget* PanelButtons;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnClearAll;

    // False (after naming the first row in the error window) when a typed
    // parameter holds a text that is not of its type.
    bool CheckParamsValues();
    void btnOKClick();
    void btnClearAllClick();
    void LoadPreferences();
    // The values remembered for a parameter (1) or macro (2) of this name, in
    // the order they were given.
    QStringList RememberedValues(int type, const QString& name) const;
    // Adds a value unless blank, NULL (parameters) or remembered already.
    void RememberValue(int type, const QString& name, const QString& value);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend int BindVariablesOf(TFrmBindVariables*, TFrmQuerySelectResult*);
    void FillPickList(db::TMemTableEh* table, grid::TDBGridEh* grid, int type);
    void LayoutGroups(bool params, bool macros);
    // MT_MemVariables by type and name, so a value is found without walking the table.
    QHash<QPair<int, QString>, QStringList> FRemembered;
};

extern TFrmBindVariables* FrmBindVariables;

namespace UFrmBindVariables {

// Asks for the values of the page query's bind parameters and macros with the
// dialog and puts them into the query. Returns 1 (OK) when there is nothing to
// ask or the user confirmed; any other value means the user cancelled, and
// then nothing is changed.
int BindVariables(TFrmQuerySelectResult* page);

} // namespace UFrmBindVariables
