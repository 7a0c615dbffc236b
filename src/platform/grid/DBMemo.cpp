#include "platform/grid/DBMemo.h"

#include "platform/data/DB.h"

namespace grid {

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!FLoading) StoreText();
    });
    LoadField();
}

TDBMemo::~TDBMemo()
{
    for (const QMetaObject::Connection& c : FConnections) disconnect(c);
}

db::TDataSource* TDBMemo::DataSource() const
{
    return FSource.data();
}

void TDBMemo::SetDataSource(db::TDataSource* source)
{
    for (const QMetaObject::Connection& c : FConnections) disconnect(c);
    FConnections.clear();
    FSource = source;
    if (source) {
        FConnections << connect(source, &db::TDataSource::OnDataChange, this,
                                [this](db::TDataSource*, db::TField* f) {
                                    if (!f || f == Field()) LoadField();
                                });
        FConnections << connect(source, &db::TDataSource::OnStateChange, this, [this] { LoadField(); });
        FConnections << connect(source, &db::TDataSource::DataSetChanged, this, [this] { LoadField(); });
    }
    LoadField();
}

void TDBMemo::SetDataField(const QString& name)
{
    FDataField = name;
    LoadField();
}

db::TField* TDBMemo::Field() const
{
    db::TDataSet* ds = FSource ? FSource->DataSet() : nullptr;
    if (!ds || !ds->Active() || FDataField.isEmpty()) return nullptr;
    if (ds->IsEmpty() && ds->State() != db::dsInsert) return nullptr;
    return ds->FindField(FDataField);
}

void TDBMemo::LoadField()
{
    if (FStoring) return;   // the memo's own write: its text is the value
    db::TField* f = Field();
    const QString text = f ? f->AsString() : QString();
    setReadOnly(!f || f->ReadOnly());
    // The memo's own writes come back here: the text it holds stays, and so does the caret.
    if (text == toPlainText()) return;
    FLoading = true;
    setPlainText(text);
    FLoading = false;
}

void TDBMemo::StoreText()
{
    db::TField* f = Field();
    if (!f) return;
    db::TDataSet* ds = FSource->DataSet();
    FStoring = true;
    try {
        if (ds->State() == db::dsBrowse) ds->Edit();
        if ((f = Field())) f->SetAsString(toPlainText());
    } catch (...) {
        FStoring = false;
        LoadField();
        throw;
    }
    FStoring = false;
}

} // namespace grid
