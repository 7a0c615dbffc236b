#pragma once
// "Record Count": counts the rows of a table, view or materialized view in the background (a
// query of its own on the main session) while the type, owner and name boxes are disabled and the
// count shows "Query..."; a new name starts a new count, and closing the dialog breaks a count
// still running, whose end then touches nothing. "Copy to Clipboard" copies the count, after the
// object's description when "Include object info" is ticked (kept for the run).

#include <QFutureWatcher>
#include <QString>
#include <memory>

#include "core/UBaseForm.h"
#include "core/UObjectTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
namespace dac { class TOraQuery; }

class TFrmRecordCount : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmRecordCount(QWidget* owner = nullptr);
    ~TFrmRecordCount() override;

    QComboBox* CBType;
    QComboBox* CBOwner;
    QComboBox* CBName;
    QLabel* LabelRecordCount;
    QCheckBox* CBIncludeObjectInfo;
    QPushButton* bCopyToClipboard;
    QPushButton* bOK;

    void CBTypeChange();
    void CBOwnerChange();
    // Loads the names of the type and owner when the list is empty.
    void CBNameEnter();
    void CBNameChange();
    void bCopyToClipboardClick();
    void SetControlState(bool Enabled);
    // Starts the count of the object shown (nothing while hidden or without owner and name).
    void QueryRecordCount();
    // Whether a count runs.
    bool Counting() const;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TCount;
    std::shared_ptr<TCount> FCount;
    QFutureWatcher<void>* FWatcher;
    void CountFinished();
    // Breaks a running count; its end then changes nothing.
    void AbandonCount();
};

namespace UFrmRecordCount {
// Whether "Include object info" is ticked when the dialog next opens (kept for the run).
extern bool bCBIncludeObjectInfo;
// Shows the dialog modally on the object (type box: table, view, materialized view).
void ShowFrmRecordCount(TObjectTypeIg AType, const QString& AOwner, const QString& AName);
} // namespace UFrmRecordCount
