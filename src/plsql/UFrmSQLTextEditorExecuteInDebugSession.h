#pragma once
// "Enter SQL to execute in debug session": the SQL text editor with a history of the statements
// executed (the last 50, oldest first, an equal text not added twice) and Previous and Next to
// go through it. One instance for the program, made on first use and kept with the main window,
// so the editor still holds the last text.

#include <QStringList>

#include "core/UFrmSQLTextEditor.h"

class TFrmSQLTextEditorExecuteInDebugSession : public TFrmSQLTextEditor {
    Q_OBJECT
public:
    explicit TFrmSQLTextEditorExecuteInDebugSession(QWidget* owner = nullptr);
    ~TFrmSQLTextEditorExecuteInDebugSession() override;

    QToolBar* tbarPrevNextSQL;
    QAction* tbPrevieousSQL;
    QAction* tbNextSQL;

    QStringList FQuerysHistory;
    int FQuerysHistoryInd = -1;

    void bOKClick();
    void tbPrevieousSQLClick();
    void tbNextSQLClick();

    static constexpr int kHistorySize = 50;
};

namespace UFrmSQLTextEditorExecuteInDebugSession {
// The program's dialog, made on first use.
TFrmSQLTextEditorExecuteInDebugSession* Instance();
}
