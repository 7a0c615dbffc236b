#pragma once
// The dockable history of executed statements.

#include <QHash>
#include <QString>
#include <QDockWidget>

namespace db { class TMemTableEh; }

class TFrmSQLStatementsHistory : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmSQLStatementsHistory(QWidget* owner = nullptr);
    ~TFrmSQLStatementsHistory() override;

    // The recorded statements, newest first: ID, Connection, StartTime,
    // Statement, StartTimeCardinal, ExecutionTime, SQLType.
    db::TMemTableEh* MT_SQLStatements;

    // Records a statement before it runs (an earlier row of the same one-line
    // text is dropped); the new row's ID, or 0 when nothing was recorded (a
    // blank text or a closed table).
    int AddSQLToHistory(const QString& Text, const QString& User, const QString& Server);
    // Completes a row after its call: the seconds since it was recorded and the
    // statement kind. Nothing happens for an unknown ID.
    void UpdateSQLHistoryStatement(int ID, int Kind);

private:
    // How many rows hold each one-line text (case-folded), so that a new
    // statement walks the history only when it is held already. Rebuilt when the
    // table's row count is not the one it was made for (a load, a delete).
    QHash<QString, int> FHeldTexts;
    int FHeldTextsRows = -1;
};

// A statement was recorded in this run.
extern bool bSQLHistoryChanged;

namespace UFrmSQLStatementsHistory {
// The one-line form of a statement shown in the history (at most 2000 characters).
QString GetMinSQLText(const QString& Text);
}

extern TFrmSQLStatementsHistory* FrmSQLStatementsHistory;
