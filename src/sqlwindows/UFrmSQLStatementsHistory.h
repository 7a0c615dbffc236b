#pragma once
// The dockable history of executed statements.

#include <QWidget>

class TFrmSQLStatementsHistory : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSQLStatementsHistory(QWidget* owner = nullptr);
    ~TFrmSQLStatementsHistory() override;
};

extern TFrmSQLStatementsHistory* FrmSQLStatementsHistory;
