// The history panel: kind filter boxes and search box, the command buttons and
// popup, the grid, CSV export.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExport.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/UFrmSQLStatementsHistory.h"

namespace {

enum { cmdNewTab, cmdInsert, cmdReplace, cmdClipboard };

bool IsDML(int kind) { return kind == 3 || kind == 5 || kind == 9 || kind == 189; }

} // namespace

void TFrmSQLStatementsHistory::setVisible(bool visible)
{
    if (visible) BuildPanel();
    QDockWidget::setVisible(visible);
}

void TFrmSQLStatementsHistory::BuildPanel()
{
    if (DBGridSQLStatementsHistory) return;
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("PanelClient"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Rows of their own, so the panel fits the 250 pixels of its dock.
    auto* kinds = new QHBoxLayout();
    kinds->setSpacing(0);
    layout->addLayout(kinds);
    auto* top = new QGridLayout();
    top->setSpacing(2);
    layout->addLayout(top);

    auto box = [&](QCheckBox*& b, const char* name, const char* text) {
        b = new QCheckBox(QString::fromUtf8(text), client);
        b->setObjectName(QString::fromLatin1(name));
        b->setChecked(true);
        connect(b, &QCheckBox::toggled, this, [this] { DoChangeSQLTypeFilter(); });
        kinds->addWidget(b);
    };
    box(CBSelect, "CBSelect", "Select");
    box(CBPLSQL, "CBPLSQL", "PL/SQL");
    box(CBDML, "CBDML", "DML");
    box(CBOther, "CBOther", "Other");
    auto button = [&](QPushButton*& b, const char* name, const char* text, int row, int column) {
        b = new QPushButton(QString::fromUtf8(text), client);
        b->setObjectName(QString::fromLatin1(name));
        top->addWidget(b, row, column);
    };
    button(bNewTab, "bNewTab", "New Tab", 1, 0);
    button(bInsert, "bInsert", "Insert", 1, 1);
    button(bReplace, "bReplace", "Replace", 1, 2);
    button(bClipboard, "bClipboard", "Clipboard", 2, 0);
    button(bDelete, "bDelete", "Delete", 2, 1);
    button(bCleanup, "bCleanup", "Cleanup", 2, 2);
    connect(bNewTab, &QPushButton::clicked, this, [this] { RunCommand(cmdNewTab); });
    connect(bInsert, &QPushButton::clicked, this, [this] { RunCommand(cmdInsert); });
    connect(bReplace, &QPushButton::clicked, this, [this] { RunCommand(cmdReplace); });
    connect(bClipboard, &QPushButton::clicked, this, [this] { RunCommand(cmdClipboard); });
    connect(bDelete, &QPushButton::clicked, this, [this] { DeleteStatement(); });
    connect(bCleanup, &QPushButton::clicked, this, [this] { Cleanup(); });

    auto* doubleClick = new QHBoxLayout();
    doubleClick->setSpacing(2);
    layout->addLayout(doubleClick);
    doubleClick->addWidget(new QLabel(QStringLiteral("Double-click:"), client));
    CBDoubleClickSQLHistoryGrid = new QComboBox(client);
    CBDoubleClickSQLHistoryGrid->setObjectName(QStringLiteral("CBDoubleClickSQLHistoryGrid"));
    CBDoubleClickSQLHistoryGrid->addItems(
        {QStringLiteral("New Tab"), QStringLiteral("Insert"), QStringLiteral("Replace"), QStringLiteral("Clipboard")});
    doubleClick->addWidget(CBDoubleClickSQLHistoryGrid, 1);
    EditSearch = new QLineEdit(client);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setPlaceholderText(QStringLiteral("Search"));
    EditSearch->setClearButtonEnabled(true);
    connect(EditSearch, &QLineEdit::textChanged, this, [this] { DoChangeSQLTypeFilter(); });
    layout->addWidget(EditSearch);

    DBGridSQLStatementsHistory = new grid::TDBGridEh(client);
    DBGridSQLStatementsHistory->setObjectName(QStringLiteral("DBGridSQLStatementsHistory"));
    auto* source = new db::TDataSource(DBGridSQLStatementsHistory);
    source->SetDataSet(MT_SQLStatements);
    DBGridSQLStatementsHistory->SetDataSource(source);
    DBGridSQLStatementsHistory->SetReadOnly(true);
    DBGridSQLStatementsHistory->SetOptions(DBGridSQLStatementsHistory->Options() | grid::dgRowSelect);
    DBGridSQLStatementsHistory->SetOptionsEh(DBGridSQLStatementsHistory->OptionsEh() | grid::dghAutoSortMarking
                                             | grid::dghShowRecNo);
    struct { const char* Field; const char* Title; int Width; } columns[] = {
        {"StartTime", "Last Executed", 120}, {"StatementForShow", "Statement", 300},
        {"ExecutionTime", "Execution Time (sec)", 60}, {"Connection", "Connection", 100}};
    for (const auto& c : columns) {
        grid::TColumnEh* col = DBGridSQLStatementsHistory->Columns().Add();
        col->SetFieldName(QString::fromLatin1(c.Field));
        col->Title().SetCaption(QString::fromLatin1(c.Title));
        col->SetWidth(c.Width);
    }
    grid::TColumnEh* statement = DBGridSQLStatementsHistory->Columns().Items(1);
    statement->SetButtonStyle(grid::cbsEllipsis);
    statement->OnEditButtonClick = [this](grid::TColumnEh*) { EditStatement(); };
    layout->addWidget(DBGridSQLStatementsHistory, 1);
    connect(DBGridSQLStatementsHistory, &QAbstractItemView::doubleClicked, this,
            [this] { RunCommand(CBDoubleClickSQLHistoryGrid->currentIndex()); });
    DBGridSQLStatementsHistory->installEventFilter(this);

    PMSQLStatementsHistory = new QMenu(this);
    PMSQLStatementsHistory->setObjectName(QStringLiteral("PMSQLStatementsHistory"));
    PMSQLStatementsHistory->addAction(QStringLiteral("New Tab"), this, [this] { RunCommand(cmdNewTab); });
    PMSQLStatementsHistory->addAction(QStringLiteral("Insert"), this, [this] { RunCommand(cmdInsert); });
    PMSQLStatementsHistory->addAction(QStringLiteral("Replace"), this, [this] { RunCommand(cmdReplace); });
    PMSQLStatementsHistory->addAction(QStringLiteral("Copy statement"), this, [this] { RunCommand(cmdClipboard); });
    PMSQLStatementsHistory->addAction(QStringLiteral("Delete statement"), this, [this] { DeleteStatement(); });
    PMSQLStatementsHistory->addSeparator();
    actShowRecNo = PMSQLStatementsHistory->addAction(QStringLiteral("Show RecNo"));
    actShowRecNo->setCheckable(true);
    actShowRecNo->setChecked(true);
    connect(actShowRecNo, &QAction::toggled, this, [this](bool on) { SetShowRecNo(on); });
    PMSQLStatementsHistory->addAction(QStringLiteral("Export"), this, [this] { Export(); });
    DBGridSQLStatementsHistory->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridSQLStatementsHistory, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PMSQLStatementsHistory->popup(DBGridSQLStatementsHistory->viewport()->mapToGlobal(p));
    });

    MT_SQLStatements->OnFilterRecord = [this](db::TDataSet* t, bool& accept) {
        const QVariant kindValue = t->FieldByName(QStringLiteral("SQLType"))->Value();
        const int kind = kindValue.isNull() ? 0 : kindValue.toInt();
        const bool shown = kind == 4 ? CBSelect->isChecked()
                           : kind == 34 ? CBPLSQL->isChecked()
                           : IsDML(kind) ? CBDML->isChecked()
                                         : CBOther->isChecked();
        const QString search = EditSearch->text();
        accept = shown && (search.isEmpty()
                           || t->FieldByName(QStringLiteral("StatementForShow"))->AsString().contains(search, Qt::CaseInsensitive));
    };
    setWidget(client);
}

void TFrmSQLStatementsHistory::DoChangeSQLTypeFilter()
{
    BuildPanel();
    ShowRecorded();
    const bool all = CBSelect->isChecked() && CBPLSQL->isChecked() && CBDML->isChecked() && CBOther->isChecked()
                     && EditSearch->text().isEmpty();
    if (all) {
        MT_SQLStatements->SetFiltered(false);
    } else if (MT_SQLStatements->Filtered()) {
        MT_SQLStatements->RefilterRecords();
    } else {
        MT_SQLStatements->SetFiltered(true);
    }
}

void TFrmSQLStatementsHistory::SetShowRecNo(bool show)
{
    BuildPanel();
    ShowRecorded();
    grid::TDBGridEh* g = DBGridSQLStatementsHistory;
    g->SetOptionsEh(show ? g->OptionsEh() | grid::dghShowRecNo : g->OptionsEh() & ~grid::dghShowRecNo);
    actShowRecNo->setChecked(show);
}

QString TFrmSQLStatementsHistory::CurrentStatement() const
{
    return MT_SQLStatements->FieldByName(QStringLiteral("Statement"))->AsString();
}

void TFrmSQLStatementsHistory::RunCommand(int command)
{
    ShowRecorded();
    if (MT_SQLStatements->IsEmpty()) {
        if (command == cmdClipboard) UFunc::ShowInfoMsg(QStringLiteral("Dataset is empty."));
        return;
    }
    const QString text = CurrentStatement();
    if (command == cmdNewTab) {
        UObjectsOperations::NewSQLWindowWithText(text, QString());
        return;
    }
    if (command == cmdClipboard) {
        QApplication::clipboard()->setText(text);
        return;
    }
    editor::TSyntaxMemo* ed = GetActiveEditor ? GetActiveEditor() : nullptr;
    if (!ed || ed->ReadOnly()) return;
    if (command == cmdReplace) {
        ed->SelectAll();
        ed->SetSelText(text);
    } else {
        const int last = std::max(0, ed->LinesCount() - 1);
        const QString all = ed->Text();
        ed->SetCaretPos({int(ed->LineText(last).size()), last});
        if (!all.isEmpty() && !all.endsWith(u'\n')) ed->SetSelText(QStringLiteral("\n") + text);
        else ed->SetSelText(text);
    }
    ed->setFocus();
}

void TFrmSQLStatementsHistory::DeleteStatement()
{
    ShowRecorded();
    if (MT_SQLStatements->IsEmpty() || !UFunc::UserQ(QStringLiteral("Delete selected statement?"))) return;
    MT_SQLStatements->Delete();
    FHeldTextsRows = -1;
    bSQLHistoryChanged = true;
}

void TFrmSQLStatementsHistory::Cleanup()
{
    ShowRecorded();
    if (!UFunc::UserQ(QStringLiteral("Clear SQL statements history?"))) return;
    MT_SQLStatements->EmptyTable();
    FHeldTextsRows = -1;
    bSQLHistoryChanged = true;
}

void TFrmSQLStatementsHistory::EditStatement()
{
    ShowRecorded();
    if (MT_SQLStatements->IsEmpty()) return;
    QString text = CurrentStatement();
    if (!UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, nullptr, QString())) return;
    MT_SQLStatements->Edit();
    SetStatement(text);
    MT_SQLStatements->Post();
    FHeldTextsRows = -1;
    bSQLHistoryChanged = true;
}

void TFrmSQLStatementsHistory::Export()
{
    BuildPanel();
    ShowRecorded();
    QString fileName;
    if (!vcl::UI().PromptForFileName(fileName, QStringLiteral("csv|*.csv"), QStringLiteral("csv"), QString(),
                                     QString(), true))
        return;
    try {
        grid::TDBGridEhExportAsCSV csv(DBGridSQLStatementsHistory);
        csv.ExportToFile(fileName, true);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(QString::fromUtf8(e.what()));
    }
}

bool TFrmSQLStatementsHistory::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == DBGridSQLStatementsHistory && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunCommand(CBDoubleClickSQLHistoryGrid->currentIndex());
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, e);
}

void TFrmSQLStatementsHistory::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDockWidget::keyPressEvent(e);
}
