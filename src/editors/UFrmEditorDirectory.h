#pragma once
// The directory editor (a name for a server folder) and the library editor (an owner, a name and
// a shared library file on the server). Each loads the path from the dictionary and always writes
// CREATE OR REPLACE; names by the identifier rule, paths as literals.

#include "editors/UFrmTemplateObjectEditor.h"

class QLineEdit;
class QToolButton;
namespace UEditorControls { class TOwnerComboBox; }

class TFrmEditorDirectory : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDirectory(QWidget* owner = nullptr, const QString& ACaption = QString());

    QWidget* PanelDirectory;
    QLineEdit* EDirectoryName;
    QLineEdit* EDirectoryPath;
    QToolButton* bOpenDialog;
    dac::TOraQuery* QDirInfo;

    void LoadData(bool bFirst) override;
    void GenerateSQL() override;
    // The folder chooser; a chosen folder ends in the separator, a cancel keeps the path.
    void bOpenDialogClick();

    static void Register();
};

class TFrmEditorLibrary : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorLibrary(QWidget* owner = nullptr, const QString& ACaption = QString());

    QWidget* PanelLibrary;
    UEditorControls::TOwnerComboBox* CBOwner;
    QLineEdit* EName;
    QLineEdit* EDLLPath;
    QToolButton* btnOpenDialog;

    void LoadData(bool bFirst) override;
    void GenerateSQL() override;
    // The file chooser ("Shared libraries (*.so)"); the chosen file's full name goes into the path.
    void btnOpenDialogClick();
    void LoadUsers();

    static void Register();
};
