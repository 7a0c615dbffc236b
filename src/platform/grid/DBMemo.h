#pragma once
// A memo that shows one field of the current record of a data source and
// writes what the user types back into it: the first change puts the dataset
// into edit, and the record is posted wherever the dataset's edits are posted
// (moving to another record, a save). Without a record it is read-only and empty.

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>

namespace db {
class TDataSource;
class TField;
}

namespace grid {

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    ~TDBMemo() override;

    db::TDataSource* DataSource() const;
    void SetDataSource(db::TDataSource* source);
    QString DataField() const { return FDataField; }
    void SetDataField(const QString& name);

private:
    db::TField* Field() const;   // nullptr without an open dataset, a record or the field
    void LoadField();
    void StoreText();

    QPointer<db::TDataSource> FSource;
    QString FDataField;
    bool FLoading = false;
    bool FStoring = false;
    QList<QMetaObject::Connection> FConnections;
};

} // namespace grid
