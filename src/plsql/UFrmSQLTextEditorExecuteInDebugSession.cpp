// The statement dialog of "Execute SQL in Debug Session..." and its history.

#include "plsql/UFrmSQLTextEditorExecuteInDebugSession.h"

#include <QAction>
#include <QBoxLayout>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

#include "core/UDM.h"
#include "core/UMainWindow.h"
#include "platform/editor/SyntaxMemo.h"

TFrmSQLTextEditorExecuteInDebugSession::TFrmSQLTextEditorExecuteInDebugSession(QWidget* owner) : TFrmSQLTextEditor(owner)
{
    setObjectName(QStringLiteral("FrmSQLTextEditorExecuteInDebugSession"));
    setWindowTitle(QStringLiteral("Enter SQL to execute in debug session"));
    tbarPrevNextSQL = new QToolBar(this);
    tbarPrevNextSQL->setObjectName(QStringLiteral("tbarPrevNextSQL"));
    tbarPrevNextSQL->setOrientation(Qt::Vertical);
    tbPrevieousSQL = tbarPrevNextSQL->addAction(QStringLiteral("Previous"));
    tbPrevieousSQL->setObjectName(QStringLiteral("tbPrevieousSQL"));
    tbNextSQL = tbarPrevNextSQL->addAction(QStringLiteral("Next"));
    tbNextSQL->setObjectName(QStringLiteral("tbNextSQL"));
    if (DM) {
        tbPrevieousSQL->setIcon(DM->ImageList16_Object.Icon(90));
        tbNextSQL->setIcon(DM->ImageList16_Object.Icon(91));
    }
    tbPrevieousSQL->setEnabled(false);
    tbNextSQL->setEnabled(false);
    // The bar stands left of the editor.
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        const int at = box->indexOf(SynMemo1);
        box->removeWidget(SynMemo1);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(tbarPrevNextSQL);
        row->addWidget(SynMemo1, 1);
        box->insertLayout(at, row, 1);
    }
    disconnect(bOK, &QPushButton::clicked, nullptr, nullptr);
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(tbPrevieousSQL, &QAction::triggered, this, [this] { tbPrevieousSQLClick(); });
    connect(tbNextSQL, &QAction::triggered, this, [this] { tbNextSQLClick(); });
}

TFrmSQLTextEditorExecuteInDebugSession::~TFrmSQLTextEditorExecuteInDebugSession() = default;

void TFrmSQLTextEditorExecuteInDebugSession::bOKClick()
{
    const QString text = SynMemo1->Text();
    if (FQuerysHistory.isEmpty()) {
        FQuerysHistory << text;
        FQuerysHistoryInd = 0;
    } else if (text != FQuerysHistory.last()) {
        FQuerysHistory << text;
        tbPrevieousSQL->setEnabled(true);
        tbNextSQL->setEnabled(false);
        while (FQuerysHistory.size() > kHistorySize) FQuerysHistory.removeFirst();
        FQuerysHistoryInd = int(FQuerysHistory.size()) - 1;
    }
    accept();
}

void TFrmSQLTextEditorExecuteInDebugSession::tbPrevieousSQLClick()
{
    if (FQuerysHistory.isEmpty() || FQuerysHistoryInd <= 0) return;
    // An edited text not yet executed is kept as the newest entry.
    if (FQuerysHistoryInd == FQuerysHistory.size() - 1 && SynMemo1->Text() != FQuerysHistory.last()) {
        while (FQuerysHistory.size() > kHistorySize) FQuerysHistory.removeFirst();
        FQuerysHistory << SynMemo1->Text();
        FQuerysHistoryInd = int(FQuerysHistory.size()) - 1;
    }
    --FQuerysHistoryInd;
    SynMemo1->SetText(FQuerysHistory.at(FQuerysHistoryInd));
    tbNextSQL->setEnabled(true);
    tbPrevieousSQL->setEnabled(FQuerysHistoryInd > 0);
}

void TFrmSQLTextEditorExecuteInDebugSession::tbNextSQLClick()
{
    if (FQuerysHistoryInd + 1 >= FQuerysHistory.size()) return;
    ++FQuerysHistoryInd;
    SynMemo1->SetText(FQuerysHistory.at(FQuerysHistoryInd));
    tbNextSQL->setEnabled(FQuerysHistoryInd < FQuerysHistory.size() - 1);
    tbPrevieousSQL->setEnabled(true);
}

TFrmSQLTextEditorExecuteInDebugSession* UFrmSQLTextEditorExecuteInDebugSession::Instance()
{
    static QPointer<TFrmSQLTextEditorExecuteInDebugSession> instance;
    if (!instance) instance = new TFrmSQLTextEditorExecuteInDebugSession(UMainWindow::Form());
    return instance;
}
