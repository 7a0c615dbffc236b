#include "framework/UFrmFindColumn.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

#include "platform/data/MemTableEh.h"

TFrmFindColumn::TFrmFindColumn(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmFindColumn"));
    setWindowTitle(QStringLiteral("Find Column In Grid"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    MTColumns = new db::TMemTableEh(this);
    MTColumns->FieldDefs().Add(QStringLiteral("ColumnName"), db::ftString, 4000);
    DSColumns = new db::TDataSource(this);
    DSColumns->SetDataSet(MTColumns);

    auto* row = new QHBoxLayout(this);
    row->addWidget(new QLabel(QStringLiteral("Column:"), this));
    CBColumns = new QComboBox(this);
    CBColumns->setObjectName(QStringLiteral("CBColumns"));
    CBColumns->setEditable(true);
    CBColumns->setInsertPolicy(QComboBox::NoInsert);
    CBColumns->setMaxVisibleItems(10);
    CBColumns->setMinimumWidth(260);
    auto* completer = new QCompleter(CBColumns->model(), CBColumns);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(10);
    CBColumns->setCompleter(completer);
    CBColumns->lineEdit()->installEventFilter(this);
    row->addWidget(CBColumns, 1);
    BSearch = new QPushButton(QStringLiteral("Search"), this);
    BSearch->setObjectName(QStringLiteral("BSearch"));
    BSearch->setAutoDefault(false);
    row->addWidget(BSearch);
    connect(BSearch, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmFindColumn::~TFrmFindColumn() = default;

void TFrmFindColumn::CreateColumns()
{
    MTColumns->CreateDataSet();
}

void TFrmFindColumn::AddColumn(const QString& name)
{
    if (!MTColumns->Active()) MTColumns->CreateDataSet();
    MTColumns->AppendRecord({name});
}

void TFrmFindColumn::showEvent(QShowEvent* e)
{
    // The list shows the names in the table, sorted.
    QStringList names;
    if (MTColumns->Active()) {
        db::TField* f = MTColumns->Fields()[0];
        for (int r = 0; r < MTColumns->ViewRowCount(); ++r) names << MTColumns->RowText(r, f);
    }
    names.sort(Qt::CaseInsensitive);
    const QString typed = CBColumns->currentText();
    CBColumns->clear();
    CBColumns->addItems(names);
    CBColumns->setCurrentText(typed);
    TBaseForm::showEvent(e);
    CBColumns->setFocus();
}

bool TFrmFindColumn::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            BSearch->click();
            return true;
        }
        if (k->key() == Qt::Key_Escape && !(CBColumns->completer()->popup() && CBColumns->completer()->popup()->isVisible())) {
            reject();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, e);
}
