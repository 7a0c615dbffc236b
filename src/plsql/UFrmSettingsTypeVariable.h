#pragma once
// "Settings Type Variable": how a watched collection, %ROWTYPE record or record or object
// variable is shown. The choice is kept with the watch row (ExtVarSettings) as the watch
// settings text, one key=value line each, in this order: Type, CollectionItemsType,
// CollectionN, CollectionM, ChBoxCollectionCount, ChBoxCollectionShowOnlyExistingItems,
// DataType, ChBoxAllFields and one MT_Fields line per field ("True;name;type;comment", line
// breaks of the comment as blanks); no final line break. For a record or object the checked
// fields become child watch rows (Parent_ID the row's ID, named variable.field); confirming
// again replaces them, "Collection" removes them.
//
// Refresh fields reads the columns of a table, view or materialized view, or the attributes of
// an object type (or of a variable's object type), named by the data type text, on the main
// session.

#include "core/UBaseForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
namespace db { class TMemTableEh; }
namespace grid { class TDBGridEh; }

// The kind of variable the dialog is opened for.
enum TTWVariableType { vtUnknown, vtAny, vtCollection, vtType, vtRowType };
// Which elements of a collection are shown.
enum TColType { ctAll, ctFirst, ctLast, ctBetween, ctMinMax };

struct TCollectionSettings {
    TColType ColType = ctAll;
    int sItem = 0;
    int eItem = 0;
    bool ACount = false;
    bool ShowOnlyExistingItems = false;
};

class TFrmSettingsTypeVariable : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSettingsTypeVariable(QWidget* owner = nullptr);
    ~TFrmSettingsTypeVariable() override;

    QLineEdit* EVariableName;
    QComboBox* CBType;
    QWidget* PanelCollection;
    QComboBox* CBCollectionItemsType;
    QLineEdit* ECollectionN;
    QLabel* LabelBetween;
    QLineEdit* ECollectionM;
    QCheckBox* ChBoxCollectionCount;
    QCheckBox* ChBoxCollectionShowOnlyExistingItems;
    QWidget* PanelVarType;
    QLineEdit* EDataType;
    QCheckBox* ChBoxAllFields;
    QLabel* LabelLinkRefreshFields;
    grid::TDBGridEh* DBGridFields;
    QPushButton* bOK;
    QPushButton* bCancel;

    // Ch (watched), ColName, DataType, Comment.
    db::TMemTableEh* MT_Fields;
    // The watch table whose current row the dialog edits.
    db::TMemTableEh* pMTVars = nullptr;

    // Fills the dialog from a watch settings text. A CollectionItemsType that is no integer
    // leaves no item chosen.
    void ReadFromFieldExtVarSettings(const QString& Text);
    // The watch settings text of the dialog as it stands.
    QString SettingsText() const;
    void CBTypeChange();
    void CBCollectionItemsTypeChange();
    void ChBoxAllFieldsClick();
    void LabelLinkRefreshFieldsClick();
    void bOKClick();

private:
    void UpdateCommentColumn();
};

namespace UFrmSettingsTypeVariable {

// Shows the dialog for the current row of the watch table; true when the user confirmed it.
bool ShowFrmSettingsTypeVariable(db::TMemTableEh* MTVars, TTWVariableType VarType, const QString& DataType);
// Whether the watch settings text describes a collection; fills Settings from its lines (fields
// without a line keep the caller's values).
bool GetCollectionSettings(const QString& Text, TCollectionSettings& Settings);

} // namespace UFrmSettingsTypeVariable
