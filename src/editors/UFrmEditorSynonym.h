#pragma once
// The synonym editor: owner (a user or PUBLIC) and name, and the object the synonym stands for
// (owner, name, optional database link). An existing synonym shows its target's kind with links
// that open or query it. It always writes CREATE OR REPLACE [PUBLIC] SYNONYM.

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
namespace UEditorControls { class TOwnerComboBox; class TLinkLabel; }

class TFrmEditorSynonym : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorSynonym(QWidget* owner = nullptr, const QString& ACaption = QString());

    QWidget* PanelSynonym;
    QLineEdit* EName;
    UEditorControls::TOwnerComboBox* CBOwner;
    QCheckBox* CBPublic;
    QComboBox *CBObjectOwner, *CBObjectName, *CBDatabaseLink;
    QLabel *LabelObjectTypeLabel, *LabelObjectType;
    UEditorControls::TLinkLabel *LabelOpen, *LabelQuery;
    // The object-name list's query (the load's runs on the window's scratch query meanwhile).
    dac::TOraQuery* QObjectNames;

    void LoadData(bool bFirst) override;
    void GenerateSQL() override;

    void LoadUsers();
    void CBOwnerChange();
    void CBPublicClick();
    // Fills the object-name list for the object owner, once per owner.
    void CBObjectNameEnter();
    void LabelOpenClick();
    void LabelQueryClick();

    static void Register();
    // The owner the object-name list was last filled for.
    QString LastSelectedUser;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
