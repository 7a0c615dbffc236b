/*
 * Two editor windows, one for Oracle directories and one for libraries, that work the same way.
 * The constructor builds the panel and its query, LoadData fills the fields, and GenerateSQL turns
 * the fields into a CREATE OR REPLACE statement in the SQL memo. For an existing object the
 * dictionary is read in a background step that works on the query and two shared values, and a
 * second step puts the result into the controls. bNewObject ties this together: it skips the read,
 * picks the Create or Modify heading, and is switched on when no row is found.
 */
#include "editors/UFrmEditorDirectory.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

using UEditorControls::TOwnerComboBox;

namespace {

// Serves the name fields as well as the path fields. The parent widget owns the edit, so nothing
// here has to delete it.
QLineEdit* PathEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QToolButton* BrowseButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    // A theme may lack the icon set above; the tool button then falls back to showing this text.
    b->setText(QStringLiteral("..."));
    return b;
}

// The statement's first line: the comment of a new or a changed object.
QString Head(bool isNew, const char* kind)
{
    return QStringLiteral("-- %1 %2").arg(isNew ? QStringLiteral("Create") : QStringLiteral("Modify"), QLatin1String(kind));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Directory

TFrmEditorDirectory::TFrmEditorDirectory(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Edit Directory") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDirectory"));
    // The size asked for is 564 by 298, but the minimum set next is 580 wide, so the window stands
    // at 580 by 298 after both calls.
    resize(564, 258 + 40);
    setMinimumSize(580, 190);
    PanelDirectory = new QWidget(this);
    PanelDirectory->setObjectName(QStringLiteral("PanelDirectory"));
    auto* grid = new QGridLayout(PanelDirectory);
    EDirectoryName = PathEdit(PanelDirectory, "EDirectoryName");
    EDirectoryName->setMaxLength(128);
    EDirectoryPath = PathEdit(PanelDirectory, "EDirectoryPath");
    bOpenDialog = BrowseButton(PanelDirectory, "bOpenDialog");
    UEditorControls::AddRow(grid, 0, 0, QStringLiteral("Name"), EDirectoryName);
    UEditorControls::AddRow(grid, 1, 0, QStringLiteral("Path"), EDirectoryPath);
    grid->addWidget(bOpenDialog, 1, 2);
    // Row 2 is empty and takes the spare height, which keeps the two fields together at the top.
    grid->setRowStretch(2, 1);
    // The window is the context object of the connection, so Qt drops it when the window is
    // destroyed and the captured pointer is not used afterwards.
    connect(bOpenDialog, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bOpenDialogClick(); }); });
    QDirInfo = new dac::TOraQuery(this);
    QDirInfo->setObjectName(QStringLiteral("QDirInfo"));
    QDirInfo->SetSQL(QStringLiteral("select directory_path from sys.all_directories where directory_name = :n"));
    SetUIObjectControl(PanelDirectory);
    FormCreate();
    // Comes after QDirInfo has been created as a child of this window, so the query is there to be
    // given the session.
    UDM::SetMainSessionForAllDS(this);
}

void TFrmEditorDirectory::Register()
{
    UObjectEditors::RegisterEditorClass(igDirectory, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDirectory(owner, caption);
    });
}

void TFrmEditorDirectory::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    // A new directory has no row to read, so the load ends here without starting the background
    // step.
    if (bNewObject) {
        EndLoadData();
        return;
    }
    EDirectoryName->setText(ObjectName);
    // The name identifies the directory being edited. CREATE OR REPLACE under another name would
    // create a second directory, not rename this one.
    UEditorControls::SetFixed(EDirectoryName);
    dac::TOraQuery* q = QDirInfo;
    // Copied before the background step starts, so that step need not read the window's own
    // fields.
    const QString name = ObjectNameLD;
    // Both lambdas share these two values. Plain locals would be gone by the time the background
    // step writes to them, because LoadData has returned by then.
    auto path = std::make_shared<QString>();
    auto found = std::make_shared<bool>(false);
    StartBackgroundLoad(
        [q, name, path, found] {
            q->Close();
            UDM::SetQueryParams(q, {QStringLiteral("n")}, {name});
            q->Open();
            *found = !q->Eof();
            // Without a row the path stays empty, and the second step then clears the path field.
            if (*found) *path = q->Fields().Fields(0)->AsString();
            q->Close();
        },
        [this, path, found] {
            if (!*found) {
                // From here on the window treats the directory as new, so GenerateSQL writes the
                // "Create" heading for it.
                bNewObject = true;
                UFunc::ShowInfoMsg(QStringLiteral("Directory ") + ObjectName + QStringLiteral(" not found in database"));
            }
            EDirectoryPath->setText(*path);
        });
}

void TFrmEditorDirectory::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    const QString name = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EDirectoryName->text());
    ObjectName = name;
    // A new directory DATA_DIR with the path /u01/data gives "-- Create directory", "create or
    // replace directory DATA_DIR" and " as '/u01/data'", followed by the terminator from the
    // preferences.
    SMSQLWin->SetText(Head(bNewObject, "directory") + QStringLiteral("\ncreate or replace directory ") + name + QStringLiteral("\n as ")
                      + dac::SqlStringLiteral(EDirectoryPath->text()) + UPreferences::EndDDLChar());
}

void TFrmEditorDirectory::bOpenDialogClick()
{
    QString path = EDirectoryPath->text();
    if (UFunc::GetPathFromDialog(path)) EDirectoryPath->setText(path);
}

// ---------------------------------------------------------------------------------------------
// Library

TFrmEditorLibrary::TFrmEditorLibrary(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Edit Library") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorLibrary"));
    resize(564, 258 + 40);
    setMinimumSize(580, 190);
    PanelLibrary = new QWidget(this);
    PanelLibrary->setObjectName(QStringLiteral("PanelLibrary"));
    auto* grid = new QGridLayout(PanelLibrary);
    CBOwner = new TOwnerComboBox(PanelLibrary);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    EName = PathEdit(PanelLibrary, "EName");
    EName->setMaxLength(128);
    EDLLPath = PathEdit(PanelLibrary, "EDLLPath");
    btnOpenDialog = BrowseButton(PanelLibrary, "btnOpenDialog");
    UEditorControls::AddRow(grid, 0, 0, QStringLiteral("Owner"), CBOwner);
    UEditorControls::AddRow(grid, 1, 0, QStringLiteral("Name"), EName);
    UEditorControls::AddRow(grid, 2, 0, QStringLiteral("Path"), EDLLPath);
    grid->addWidget(btnOpenDialog, 2, 2);
    grid->setRowStretch(3, 1);
    // Tab order starts at the name and leaves the owner, which stands in the top row, for last.
    setTabOrder(EName, EDLLPath);
    setTabOrder(EDLLPath, btnOpenDialog);
    setTabOrder(btnOpenDialog, CBOwner);
    connect(btnOpenDialog, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnOpenDialogClick(); }); });
    OraQuery1->SetSQL(QStringLiteral("select file_spec from sys.all_libraries where owner = :o and library_name = :n"));
    SetUIObjectControl(PanelLibrary);
    FormCreate();
    UDM::SetMainSessionForAllDS(this);
}

void TFrmEditorLibrary::Register()
{
    UObjectEditors::RegisterEditorClass(igLibrary, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorLibrary(owner, caption);
    });
}

void TFrmEditorLibrary::LoadUsers()
{
    // Without the shared lists the box keeps its items and its text.
    if (!DM_SPR) return;
    // Clearing and refilling an editable combo box changes its text, so what was typed is saved
    // first and put back at the end.
    const QString text = CBOwner->currentText();
    CBOwner->clear();
    CBOwner->addItems(DM_SPR->UsersList);
    CBOwner->setEditText(text);
}

void TFrmEditorLibrary::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    LoadUsers();
    // Must follow LoadUsers, which restores the text from before the load; the owner of the object
    // now being loaded replaces it.
    CBOwner->setEditText(!ObjectOwner.isEmpty() ? ObjectOwner : UEditorControls::DefaultOwner());
    if (bNewObject) {
        EndLoadData();
        return;
    }
    UEditorControls::SetFixed(CBOwner);
    EName->setText(ObjectName);
    UEditorControls::SetFixed(EName);
    // This query comes from the base class, so its text is set again inside the step before the
    // parameters are bound.
    dac::TOraQuery* q = OraQuery1;
    const QString owner = ObjectOwnerLD, name = ObjectNameLD;
    auto path = std::make_shared<QString>();
    auto found = std::make_shared<bool>(false);
    // Read in the background like the other editors: the window never waits on the session.
    StartBackgroundLoad(
        [q, owner, name, path, found] {
            q->Close();
            q->SetSQL(QStringLiteral("select file_spec from sys.all_libraries where owner = :o and library_name = :n"));
            UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {owner, name});
            try {
                q->Open();
            } catch (...) {
                // A failed open closes the query before the error travels on, so the next load
                // starts from a closed query.
                q->Close();
                throw;
            }
            *found = !q->Eof();
            if (*found) *path = q->Fields().Fields(0)->AsString();
            q->Close();
        },
        [this, path, found] {
            if (!*found) {
                bNewObject = true;
                UFunc::ShowInfoMsg(QStringLiteral("Library ") + ObjectOwner + QLatin1Char('.') + ObjectName
                                   + QStringLiteral(" not found in database"));
            }
            EDLLPath->setText(*path);
        });
}

void TFrmEditorLibrary::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    // Owner and name come from the form, so a new library is found again after Apply.
    ObjectOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBOwner->currentText().trimmed());
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EName->text());
    // The prefix is taken before an empty owner is replaced below. With no owner and the name
    // MYLIB the statement says just "library MYLIB", while ObjectOwner becomes the session's user.
    const QString owner = ObjectOwner.isEmpty() ? QString() : ObjectOwner + QLatin1Char('.');
    // Without an owner the library goes to the session's schema, where the reload looks.
    if (ObjectOwner.isEmpty() && DM) ObjectOwner = DM->User;
    SMSQLWin->SetText(Head(bNewObject, "library") + QStringLiteral("\ncreate or replace library ") + owner + ObjectName + QStringLiteral("\n as ")
                      + dac::SqlStringLiteral(EDLLPath->text()) + UPreferences::EndDDLChar());
}

void TFrmEditorLibrary::btnOpenDialogClick()
{
    QString file = EDLLPath->text();
    // The prompt works on a copy of the path, and the field changes only when the prompt returns
    // true.
    if (vcl::UI().PromptForFileName(file, QStringLiteral("Shared libraries (*.so)|*.so"), QString(), QString(), QString(), false))
        EDLLPath->setText(file);
}
