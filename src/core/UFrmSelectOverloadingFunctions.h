#pragma once
// "Select Overloading": the overloads of a stored subprogram, one row each (ID the
// overload number from 1, Func its call text), of which the user picks one. A double
// click or Enter in the grid closes it with OK, Escape with Cancel; the caller fills
// MT_SelectOverloading and reads the chosen row's ID.

#include "core/UBaseForm.h"

namespace db {
class TDataSource;
class TMemTableEh;
}
namespace grid { class TDBGridEh; }

class TFrmSelectOverloadingFunctions : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSelectOverloadingFunctions(QWidget* owner = nullptr);
    ~TFrmSelectOverloadingFunctions() override;

    db::TMemTableEh* MT_SelectOverloading;
    db::TDataSource* DS_SelectOverloading;
    grid::TDBGridEh* DBGridSelectOverloading;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
