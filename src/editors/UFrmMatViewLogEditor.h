#pragma once
// The materialized view log editor: the log of one master table (owner and master name, the log
// table's name), what it records (rowids, primary key, object ids, sequence numbers, filter
// columns, new values) and its table's logging, cache and parallel settings. It writes only the
// log's CREATE statement; Apply on an existing log runs it again, which the server refuses while
// the log exists. It reads on the main session in the background and connects none of its own.

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
namespace UEditorControls { class TOwnerComboBox; }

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

    void LoadData(bool bFirst) override;
    void DisableFormControls() override;
    void GenerateSQL() override;
    void CBNewValuesClick();

    static void Register();
};
