#pragma once
// A new program unit from a template: a small dialog asks for the unit's name and the few
// facts of its kind (one group box per kind), then a new program window opens whose tabs come
// from the template files "Templates/Program units/<kind>.tpl" beside the program, their
// placeholders filled in and the caret at the template's "[mouse position]".
//
// Placeholders, replaced in this order, every occurrence, without regard to case (a field
// the kind lacks gives an empty text): "[For each row]" (triggers, first), "[Name]",
// "[Parameters]" ("(" text ")" when the box holds more than blanks), "[Return type]",
// "[Purpose]", "[Class]", "[Fires]", "[Event]", "[Table or view]", "[Date]", "[Time]",
// "[OSUSER]" (the login name). "[mouse position]" goes, each one; the first one's place is
// where the caret of the specification's tab lands. A missing template leaves its tab empty.

#include <QDialog>

#include "core/UObjectTypes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;
namespace editor { class TSyntaxMemo; }
class TFrmProcWindow;

class TFrmProgramUnitTemplateWizard : public QDialog {
    Q_OBJECT
public:
    explicit TFrmProgramUnitTemplateWizard(QWidget* owner = nullptr);
    ~TFrmProgramUnitTemplateWizard() override;

    TObjectTypeIg FPUType = igUnknown;
    // The 1-based place of the marker in the last text SetVariables filled; 0 when it had none.
    int FMousePosition = -1;

    QWidget* PanelButtons;
    QPushButton* btnCancel;
    QPushButton* btnOK;
    QGroupBox* GBFunction;
    QLineEdit* EFuncName;
    QLineEdit* EFuncParams;
    QComboBox* CBFuncReturnType;
    QGroupBox* GBProcedure;
    QLineEdit* EProcName;
    QLineEdit* EProcParams;
    QGroupBox* GBPackage;
    QLineEdit* EPackageName;
    QLineEdit* EPackagePurpose;
    QGroupBox* GBJavaSource;
    QLineEdit* EJavaSourceName;
    QLineEdit* EJavaSourceClass;
    QGroupBox* GBTrigger;
    QLineEdit* ETriggerName;
    QComboBox* CBTriggerTableView;
    QComboBox* CBTriggerFires;
    QComboBox* CBTriggerEvent;
    QCheckBox* CBForEachRow;
    QGroupBox* GBType;
    QLineEdit* ETypeName;
    QLineEdit* ETypePurpose;

    // Shows the group of FPUType (a trigger's table list from the user's tables).
    void Prepare();
    // Fills the placeholders of the editor's text; FMousePosition gets the marker's place.
    void SetVariables(editor::TSyntaxMemo* Memo);
    // The text with the placeholders filled from the answers (what SetVariables puts back).
    QString FilledText(const QString& Text);
    // The name box of FPUType's group; nullptr for a kind without one.
    QLineEdit* NameBox() const;
    void btnOKClick() { done(Accepted); }
    void btnCancelClick() { done(Rejected); }

protected:
    // The name box of the kind takes the focus.
    void showEvent(QShowEvent* Event) override;
};

namespace UFrmProgramUnitTemplateWizard {

// The whole command: asks, and on OK opens the new window (nullptr when cancelled).
TFrmProcWindow* ShowPUTemplateWizard(TObjectTypeIg PUType);
// The template files of a kind beside the program: specification and body (empty: none).
QString SpecificationTemplate(TObjectTypeIg PUType);
QString BodyTemplate(TObjectTypeIg PUType);

} // namespace UFrmProgramUnitTemplateWizard
