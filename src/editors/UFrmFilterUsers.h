#pragma once
// The user filter of the object browser: the default owners of its owner list and the where and
// order-by clauses of the users query DM_SPR.QUsers. Its settings file comes with the settings
// of the object editors; until then the defaults of DM.TS stand.

#include "core/UBaseForm.h"

class QLineEdit;
class QPlainTextEdit;

class TFrmFilterUsers : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmFilterUsers(QWidget* owner = nullptr);
    ~TFrmFilterUsers() override;

    // Owners the owner list selects at logon, the first one it holds; separated by ";".
    QLineEdit* EDefualtUser;
    QPlainTextEdit* SMWhereClause;
    QPlainTextEdit* SMOrderByClause;

    // Gives DM_SPR.QUsers the filter's text (closed; the caller opens it).
    void DoChangeUsersFilterForDataSet();
};

extern TFrmFilterUsers* FrmFilterUsers;
