#pragma once
// The materialized view log editor: the log of one master table (owner and master name, the log
// table's name), what it records (rowids, primary key, object ids, sequence numbers, filter
// columns, new values) and its table's logging, cache and parallel settings. It writes only the
// log's CREATE statement; Apply on an existing log runs it again, which the server refuses while
// the log exists. It reads on the main session in the background and connects none of its own.

#include "editors/UFrmTemplateObjectEditor.h"

#include <utility>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace UEditorControls { class TOwnerComboBox; }
namespace db { class TMemTableEh; }

class TFrmMatViewLogEditor : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmMatViewLogEditor(QWidget* owner = nullptr, const QString& ACaption = QString());

    QWidget* Panel_MatViewLog;
    QWidget* PanelHead;
    UEditorControls::TOwnerComboBox* CBOwner;
    QLineEdit *ETableName, *EMVLTableName;
    QGroupBox* GBNewValues;
    QCheckBox* CBNewValues;
    QRadioButton *RBIncluding, *RBExcluding;
    QCheckBox *CBLogging, *CBCache, *CBEnableRowMovement;
    QGroupBox* GBParallel;
    QCheckBox* CBParallel;
    QLineEdit *EDegree, *EInstances;
    QGroupBox* GBWith;
    QCheckBox *CBRowid, *CBPrimaryKey, *CBObjectID, *CBSequence;
    QLineEdit* EColumns;
    // The ellipsis of EColumns: the column picker over the master's columns.
    QPushButton* bColumns;
    // The master's columns (COLUMN_ID, COLUMN_NAME, COMMENTS): as the load read them, or for a new
    // log those of the master chosen, read when the picker is asked for.
    db::TMemTableEh* MT_Columns;

    void LoadData(bool bFirst) override;
    void DisableFormControls() override;
    void GenerateSQL() override;
    void CBNewValuesClick();
    void DBEditEh1EditButtons0Click();

    static void Register();

private:
    // The master (owner, name in dictionary spelling) MT_Columns holds the columns of.
    std::pair<QString, QString> FPickerMaster;
};
