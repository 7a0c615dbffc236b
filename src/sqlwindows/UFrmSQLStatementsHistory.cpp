#include "sqlwindows/UFrmSQLStatementsHistory.h"

TFrmSQLStatementsHistory* FrmSQLStatementsHistory = nullptr;

TFrmSQLStatementsHistory::TFrmSQLStatementsHistory(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmSQLStatementsHistory"));
}

TFrmSQLStatementsHistory::~TFrmSQLStatementsHistory()
{
    if (FrmSQLStatementsHistory == this) FrmSQLStatementsHistory = nullptr;
}
