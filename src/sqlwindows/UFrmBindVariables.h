#pragma once
// The values of a statement's bind variables.

#include "core/UBaseForm.h"

class TFrmBindVariables : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmBindVariables(QWidget* owner = nullptr);
    ~TFrmBindVariables() override;
};

extern TFrmBindVariables* FrmBindVariables;

class TFrmQuerySelectResult;

namespace UFrmBindVariables {

// Asks for the values of the page query's bind parameters (":name") and
// substitution macros ("&name") and puts them into the query. Returns 1 (OK)
// when there is nothing to ask or every value was given; any other value means
// the user cancelled, and then nothing is changed.
// For now each value is asked with the UI service's input box, offering the
// value the parameter or macro holds; an empty value or "NULL" makes a
// parameter null, any other is a number, a date, a date-time or else a text.
int BindVariables(TFrmQuerySelectResult* page);

} // namespace UFrmBindVariables
