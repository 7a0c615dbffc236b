/*
 * Edits a project of test folders and tests as a tree, with the variables of the current test
 * beside it, and keeps it in two XML files. Two memory tables hold everything: the tree table,
 * linked by ID and ParentID, and one table with the variables of all tests, filtered by the
 * current ID. Scrolling the tree loads the controls and moves the filter; typing in the controls
 * writes back to the node at once. Code that moves through many nodes takes the AfterScroll
 * handler off first, puts it back and then calls it once by hand.
 */
#include "plsql/UFrmTestManager.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>
#include <utility>

#include "core/UDM.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

const QString kNewFolder = QStringLiteral("New Test Folder");
const QString kNewTest = QStringLiteral("New Test");
// Serves both as the section and as the key in the ini file, so the reader and the writer must
// keep passing it twice.
const QString kIniSection = QStringLiteral("LatestTestProject");

// These values are stored in the Type field and go into the project file with it, so renumbering
// them would make saved projects read folders as tests.
enum { kFolder = 1, kTest = 2 };

// The hint doubles as the button text: Qt draws the text in place of the picture when the icon
// theme has no icon of that name.
QToolButton* NewToolButton(QWidget* parent, const char* name, const QString& hint, const char* icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(hint);
    b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The order matters. The layout binds its grids to the data sources made by CreateTables, and
// opening the latest project comes last because it fills the tables and ends in
// MT_TestElAfterScroll, which uses nearly every control of the right side.
TFrmTestManager::TFrmTestManager(QWidget* owner) : TFrmMDIChild(owner, QStringLiteral("Test Manager"))
{
    setObjectName(QStringLiteral("FrmTestManager"));
    setWindowTitle(QStringLiteral("Test Manager"));
    resize(860, 560);
    CreateTables();
    CreateLayout();
    FormCreate();
    ProjectFileName.clear();
    UPreferences::LoadGridPreferences(DBGridTestVariables);
    OpenLatestProject();
}

// Builds both tables before any control exists. The AfterScroll handler set here touches controls,
// so nothing may scroll the tree table until CreateLayout has run.
void TFrmTestManager::CreateTables()
{
    MT_TestEl = new db::TMemTableEh(this);
    MT_TestEl->setObjectName(QStringLiteral("MT_TestEl"));
    // Each entry gives field name, type and size; the size matters for strings and is 0 for the
    // other types. LoadProject copies this field list for its temporary tables, so a field added
    // here is loaded as well.
    for (const auto& [name, type, size] : std::initializer_list<std::tuple<const char*, db::TFieldType, int>>{
             {"ID", db::ftInteger, 0}, {"ParentID", db::ftInteger, 0}, {"Type", db::ftInteger, 0}, {"ImgInd", db::ftInteger, 0},
             {"TestName", db::ftString, 500}, {"Description", db::ftString, 3000}, {"TestScript", db::ftString, 1000},
             {"Enabled", db::ftBoolean, 0}, {"NewSession", db::ftBoolean, 0}, {"Performance", db::ftInteger, 0},
             {"ForDel", db::ftBoolean, 0}, {"TestResult", db::ftString, 15000}})
        MT_TestEl->CreateField(QLatin1String(name), type, size);
    MT_TestEl->CreateDataSet();
    // A node hangs under the record whose ID equals its ParentID. A node at the top level has a
    // null ParentID, which is how AddNode leaves it when there is no parent.
    db::TMemTreeList& tree = MT_TestEl->TreeList();
    tree.SetKeyFieldName(QStringLiteral("ID"));
    tree.SetRefParentFieldName(QStringLiteral("ParentID"));
    tree.SetDefaultNodeExpanded(true);
    tree.SetActive(true);
    // Applies to folders as well as tests, since both are records of this table.
    MT_TestEl->OnNewRecord = [](db::TDataSet* ds) {
        ds->FieldByName(QStringLiteral("Enabled"))->SetAsBoolean(true);
        ds->FieldByName(QStringLiteral("NewSession"))->SetAsBoolean(false);
    };
    MT_TestEl->AfterScroll = [this](db::TDataSet*) { MT_TestElAfterScroll(); };
    DS_TestEl = new db::TDataSource(this);
    DS_TestEl->SetDataSet(MT_TestEl);

    MT_Variables = new db::TMemTableEh(this);
    MT_Variables->setObjectName(QStringLiteral("MT_Variables"));
    for (const auto& [name, type, size] : std::initializer_list<std::tuple<const char*, db::TFieldType, int>>{
             {"IDTest", db::ftInteger, 0}, {"VarName", db::ftString, 300}, {"Global", db::ftBoolean, 0},
             {"InputValue", db::ftString, 4000}, {"OutputValue", db::ftString, 4000}})
        MT_Variables->CreateField(QLatin1String(name), type, size);
    MT_Variables->CreateDataSet();
    // Ties a new variable to the node that is current at that moment. Without the ID set here the
    // row would fail the filter below and vanish from the grid once posted.
    MT_Variables->OnNewRecord = [this](db::TDataSet* ds) {
        // A node still being inserted is posted first, so that the variable refers to a record
        // that is really in the table.
        if (MT_TestEl->State() == db::dsInsert) MT_TestEl->Post();
        ds->FieldByName(QStringLiteral("IDTest"))->SetAsInteger(CurrentID());
        ds->FieldByName(QStringLiteral("Global"))->SetAsBoolean(false);
    };
    // The current test's variables: an integer compare per record, as the filter "IDTest=<ID>" would.
    MT_Variables->OnFilterRecord = [this](db::TDataSet* ds, bool& accept) {
        // The field is looked up once and kept, because this handler runs for every record on each
        // refilter. The pointer stays valid as long as the fields of the table are not created
        // anew.
        if (!FIDTestField) FIDTestField = ds->FieldByName(QStringLiteral("IDTest"));
        accept = FIDTestField->AsInteger() == FFilterID;
    };
    MT_Variables->SetFiltered(true);
    // A change to a variable marks the project by itself, even when code makes it. The tree table
    // has no such handler, so code that changes nodes has to call MarkModified, and ClearResults
    // can post every node without marking anything.
    MT_Variables->AfterPost = [this](db::TDataSet*) { MarkModified(); };
    MT_Variables->AfterDelete = [this](db::TDataSet*) { MarkModified(); };
    DS_Variables = new db::TDataSource(this);
    DS_Variables->SetDataSet(MT_Variables);
}

// Creates the controls and then connects them. The signals are connected at the end, so the
// initial values set while building do not reach SetNodeField.
void TFrmTestManager::CreateLayout()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbAdd = NewToolButton(bar, "tbAdd", QStringLiteral("Add ..."), "list-add");
    tbDelete = NewToolButton(bar, "tbDelete", QStringLiteral("Delete"), "list-remove");
    tbNewTestProject = NewToolButton(bar, "tbNewTestProject", QStringLiteral("New Test Project"), "document-new");
    tbOpenTestProject = NewToolButton(bar, "tbOpenTestProject", QStringLiteral("Open Test Project"), "document-open");
    tbSaveTestProject = NewToolButton(bar, "tbSaveTestProject", QStringLiteral("Save Test Project"), "document-save");
    tbSaveAsTestProject = NewToolButton(bar, "tbSaveAsTestProject", QStringLiteral("Save Test Project As ..."), "document-save-as");
    SBRunTestProjects = NewToolButton(bar, "SBRunTestProjects", QStringLiteral("Run Test Project"), "media-seek-forward");
    SBRunTest = NewToolButton(bar, "SBRunTest", QStringLiteral("Run Test"), "media-playback-start");
    for (QToolButton* b : {tbAdd, tbDelete, tbNewTestProject, tbOpenTestProject, tbSaveTestProject, tbSaveAsTestProject,
                           SBRunTestProjects, SBRunTest})
        bar->addWidget(b);
    main->addWidget(bar);

    AddTest1 = new QAction(QStringLiteral("Add Test"), this);
    AddTest1->setObjectName(QStringLiteral("AddTest1"));
    AddFolder1 = new QAction(QStringLiteral("Add Folder"), this);
    AddFolder1->setObjectName(QStringLiteral("AddFolder1"));
    AddSubfolder1 = new QAction(QStringLiteral("Add Subfolder"), this);
    AddSubfolder1->setObjectName(QStringLiteral("AddSubfolder1"));
    Delete1 = new QAction(QStringLiteral("Delete"), this);
    Delete1->setObjectName(QStringLiteral("Delete1"));
    PMTM_Plus = new QMenu(this);
    PMTM_Plus->setObjectName(QStringLiteral("PMTM_Plus"));
    PMTM_Plus->addActions({AddTest1, AddFolder1, AddSubfolder1});
    // The plus button has no action of its own: with InstantPopup a click opens the menu, which
    // shares its three actions with the context menu of the tree.
    tbAdd->setMenu(PMTM_Plus);
    tbAdd->setPopupMode(QToolButton::InstantPopup);
    PopupMenuTestProject = new QMenu(this);
    PopupMenuTestProject->setObjectName(QStringLiteral("PopupMenuTestProject"));
    PopupMenuTestProject->addActions({AddTest1, AddFolder1, AddSubfolder1});
    PopupMenuTestProject->addSeparator();
    PopupMenuTestProject->addAction(Delete1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("  Test Project"), left);
    caption->setObjectName(QStringLiteral("PanelTestProjectCaption"));
    leftLayout->addWidget(caption);
    DBGridTestProject = new grid::TDBGridEh(left);
    DBGridTestProject->setObjectName(QStringLiteral("DBGridTestProject"));
    DBGridTestProject->SetDataSource(DS_TestEl);
    // The tree grid cannot be edited in place, so a node is renamed through ETestName and its
    // change passes through SetNodeField.
    DBGridTestProject->SetOptions(DBGridTestProject->Options() & ~(grid::dgEditing | grid::dgTitles | grid::dgIndicator));
    DBGridTestProject->Columns().BeginUpdate();
    grid::TColumnEh* name = DBGridTestProject->Columns().Add();
    name->SetFieldName(QStringLiteral("TestName"));
    name->SetWidth(220);
    grid::TColumnEh* state = DBGridTestProject->Columns().Add();
    state->SetFieldName(QStringLiteral("ImgInd"));
    state->SetWidth(24);
    // The guard lets the window be built without DM; the column then gets no image list.
    if (DM) state->SetImageList(&DM->ImageList16_Object);
    DBGridTestProject->Columns().EndUpdate();
    DBGridTestProject->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridTestProject, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenuTestProject->popup(DBGridTestProject->mapToGlobal(at)); });
    leftLayout->addWidget(DBGridTestProject);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QGridLayout();
    LabelTestName = new QLabel(QStringLiteral("Test name"), right);
    LabelTestName->setObjectName(QStringLiteral("LabelTestName"));
    ETestName = new QLineEdit(right);
    ETestName->setObjectName(QStringLiteral("ETestName"));
    EDescription = new QPlainTextEdit(right);
    EDescription->setObjectName(QStringLiteral("EDescription"));
    EDescription->setMaximumHeight(60);
    head->addWidget(LabelTestName, 0, 0);
    head->addWidget(ETestName, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Description"), right), 1, 0, Qt::AlignTop);
    head->addWidget(EDescription, 1, 1);
    rightLayout->addLayout(head);

    SplitterResult = new QSplitter(Qt::Vertical, right);
    SplitterResult->setObjectName(QStringLiteral("SplitterResult"));
    SBTestData = new QWidget(SplitterResult);
    SBTestData->setObjectName(QStringLiteral("SBTestData"));
    auto* data = new QGridLayout(SBTestData);
    data->setContentsMargins(0, 0, 0, 0);
    ETestScript = new QLineEdit(SBTestData);
    ETestScript->setObjectName(QStringLiteral("ETestScript"));
    btnTestScript = new QToolButton(SBTestData);
    btnTestScript->setObjectName(QStringLiteral("btnTestScript"));
    btnTestScript->setText(QStringLiteral("..."));
    bOpenTestFile = new QPushButton(QStringLiteral("open"), SBTestData);
    bOpenTestFile->setObjectName(QStringLiteral("bOpenTestFile"));
    bCreateTest = new QPushButton(QStringLiteral("create"), SBTestData);
    bCreateTest->setObjectName(QStringLiteral("bCreateTest"));
    CBTestEnabled = new QCheckBox(QStringLiteral("Enabled"), SBTestData);
    CBTestEnabled->setObjectName(QStringLiteral("CBTestEnabled"));
    CBNewSession = new QCheckBox(QStringLiteral("New Session"), SBTestData);
    CBNewSession->setObjectName(QStringLiteral("CBNewSession"));
    EPerformance = new QSpinBox(SBTestData);
    EPerformance->setObjectName(QStringLiteral("EPerformance"));
    // QSpinBox clamps to this range, so a stored value outside it is shown clamped. The stored
    // value itself stays until the user changes the number, because loading does not write back.
    EPerformance->setRange(0, 999999999);
    auto* scriptRow = new QHBoxLayout();
    scriptRow->addWidget(ETestScript, 1);
    scriptRow->addWidget(btnTestScript);
    scriptRow->addWidget(bOpenTestFile);
    scriptRow->addWidget(bCreateTest);
    data->addWidget(new QLabel(QStringLiteral("Test script"), SBTestData), 0, 0);
    data->addLayout(scriptRow, 0, 1, 1, 4);
    data->addWidget(CBTestEnabled, 1, 1);
    data->addWidget(CBNewSession, 1, 2);
    data->addWidget(new QLabel(QStringLiteral("Performance"), SBTestData), 1, 3, Qt::AlignRight);
    auto* perf = new QHBoxLayout();
    perf->addWidget(EPerformance);
    perf->addWidget(new QLabel(QStringLiteral("seconds"), SBTestData));
    data->addLayout(perf, 1, 4);
    auto* varsHead = new QHBoxLayout();
    varsHead->addWidget(new QLabel(QStringLiteral("Variables"), SBTestData));
    varsHead->addStretch(1);
    SBAddTestVariable = NewToolButton(SBTestData, "SBAddTestVariable", QStringLiteral("Add variable"), "list-add");
    SBDelTestVariable = NewToolButton(SBTestData, "SBDelTestVariable", QStringLiteral("Delete variable"), "list-remove");
    varsHead->addWidget(SBAddTestVariable);
    varsHead->addWidget(SBDelTestVariable);
    data->addLayout(varsHead, 2, 0, 1, 5);
    DBGridTestVariables = new grid::TDBGridEh(SBTestData);
    DBGridTestVariables->setObjectName(QStringLiteral("DBGridTestVariables"));
    DBGridTestVariables->SetDataSource(DS_Variables);
    DBGridTestVariables->Columns().BeginUpdate();
    for (const auto& [field, title, width] : std::initializer_list<std::tuple<const char*, const char*, int>>{
             {"VarName", "Variable name", 140}, {"Global", "Global", 40}, {"InputValue", "Input value", 180},
             {"OutputValue", "Required value (for out variables)", 220}}) {
        grid::TColumnEh* c = DBGridTestVariables->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(title));
        c->SetWidth(width);
        // Global is hidden but keeps its place in the column list, so VarName is 0, Global 1 and
        // InputValue 2. The add button below selects column 2 and depends on this order.
        c->SetVisible(QLatin1String(field) != QLatin1String("Global"));
    }
    DBGridTestVariables->Columns().EndUpdate();
    PMParams = new QMenu(this);
    PMParams->setObjectName(QStringLiteral("PMParams"));
    ScanVariables1 = PMParams->addAction(QStringLiteral("Scan Variables"));
    ScanVariables1->setObjectName(QStringLiteral("ScanVariables1"));
    DBGridTestVariables->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridTestVariables, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PMParams->popup(DBGridTestVariables->mapToGlobal(at)); });
    data->addWidget(DBGridTestVariables, 3, 0, 1, 5);
    PanelTestResult = new QWidget(SplitterResult);
    PanelTestResult->setObjectName(QStringLiteral("PanelTestResult"));
    auto* result = new QVBoxLayout(PanelTestResult);
    result->setContentsMargins(0, 0, 0, 0);
    result->addWidget(new QLabel(QStringLiteral("  Test Result"), PanelTestResult));
    MemoTestResult = new QPlainTextEdit(PanelTestResult);
    MemoTestResult->setObjectName(QStringLiteral("MemoTestResult"));
    MemoTestResult->setReadOnly(true);
    result->addWidget(MemoTestResult);
    rightLayout->addWidget(SplitterResult, 1);
    // A folder hides the test's panels: its name and description stay at the top.
    rightLayout->addStretch(0);
    // Extra width goes to the right side when the window grows.
    split->setStretchFactor(1, 1);
    main->addWidget(split, 1);

    // Wraps a method without parameters into a slot that runs it through vcl::RunHandled. Methods
    // that take arguments need a lambda of their own, as the lines below show.
    const auto handled = [this](auto f) { return [this, f] { vcl::RunHandled(this, [this, f] { (this->*f)(); }); }; };
    // The second argument asks for a place below the current node: tests and subfolders get one,
    // while Add Folder passes false and lands at the top level.
    connect(AddTest1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { AddNode(kTest, true); }); });
    connect(AddFolder1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { AddNode(kFolder, false); }); });
    connect(AddSubfolder1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { AddNode(kFolder, true); }); });
    connect(Delete1, &QAction::triggered, this, handled(&TFrmTestManager::DeleteNode));
    connect(tbDelete, &QToolButton::clicked, this, handled(&TFrmTestManager::DeleteNode));
    connect(tbNewTestProject, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { NewTestProject(true); }); });
    connect(tbOpenTestProject, &QToolButton::clicked, this, handled(&TFrmTestManager::OpenTestProject));
    connect(tbSaveTestProject, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { SaveTestProject(false); }); });
    connect(tbSaveAsTestProject, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { SaveTestProject(true); }); });
    connect(SBRunTest, &QToolButton::clicked, this, handled(&TFrmTestManager::SBRunTestClick));
    connect(SBRunTestProjects, &QToolButton::clicked, this, handled(&TFrmTestManager::SBRunTestProjectsClick));
    connect(ScanVariables1, &QAction::triggered, this, handled(&TFrmTestManager::ScanVariables));
    connect(SBAddTestVariable, &QToolButton::clicked, this, [this] {
        vcl::RunHandled(this, [this] {
            // Without a node there is no ID to attach the variable to.
            if (MT_TestEl->IsEmpty()) return;
            // Append fills IDTest through OnNewRecord, and the immediate Post leaves a finished
            // row, which the user then edits in the grid.
            MT_Variables->Append();
            MT_Variables->Post();
            DBGridTestVariables->setFocus();
            DBGridTestVariables->SetSelectedColumn(DBGridTestVariables->Columns()[2]);
        });
    });
    connect(SBDelTestVariable, &QToolButton::clicked, this, [this] {
        vcl::RunHandled(this, [this] {
            if (!MT_Variables->IsEmpty()) MT_Variables->Delete();
        });
    });
    connect(bCreateTest, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [] { UObjectsOperations::NewTestWndFromObj(QString()); }); });
    connect(bOpenTestFile, &QPushButton::clicked, this, [this] {
        vcl::RunHandled(this, [this] {
            if (TMainWindow* m = UMainWindow::Get()) m->OpenFile(ETestScript->text());
        });
    });
    connect(btnTestScript, &QToolButton::clicked, this, [this] {
        vcl::RunHandled(this, [this] {
            QString name = ETestScript->text();
            // Cancelling the prompt leaves the script name and the variables as they were.
            if (!vcl::UI().PromptForFileName(name, QString(), QStringLiteral("tst"), QString(), QString(), false)) return;
            ETestScript->setText(name);
            // QLineEdit emits textEdited for typing but not for setText, so the name chosen in the
            // prompt has to be written to the node explicitly. ScanVariables then reads the new
            // name from the control.
            SetNodeField("TestScript", name);
            ScanVariables();
        });
    });
    // The controls write the current node's fields as the user types.
    connect(ETestName, &QLineEdit::textEdited, this, [this](const QString& t) { SetNodeField("TestName", t); });
    connect(ETestScript, &QLineEdit::textEdited, this, [this](const QString& t) { SetNodeField("TestScript", t); });
    // Unlike textEdited, the signals textChanged, toggled and valueChanged also fire when code
    // sets the control. FLoadingControls keeps those from writing to the node while
    // MT_TestElAfterScroll is loading it.
    connect(EDescription, &QPlainTextEdit::textChanged, this, [this] { SetNodeField("Description", EDescription->toPlainText()); });
    connect(CBTestEnabled, &QCheckBox::toggled, this, [this](bool on) { SetNodeField("Enabled", on); });
    connect(CBNewSession, &QCheckBox::toggled, this, [this](bool on) { SetNodeField("NewSession", on); });
    connect(EPerformance, &QSpinBox::valueChanged, this, [this](int v) { SetNodeField("Performance", v); });
}

// Returns 0 for an empty tree. AddNode numbers nodes from 1, so 0 does not collide with an ID it
// has given out.
int TFrmTestManager::CurrentID() const
{
    return MT_TestEl->IsEmpty() ? 0 : MT_TestEl->FieldByName(QStringLiteral("ID"))->AsInteger();
}

// Writes one field of the current node and posts at once, so the tree shows a new name while it is
// being typed and no edit stays open on the node.
void TFrmTestManager::SetNodeField(const char* Field, const QVariant& Value)
{
    // During loading the controls change one after another; writing them back then would post
    // half-loaded states and mark an untouched project as modified.
    if (FLoadingControls || MT_TestEl->IsEmpty()) return;
    db::TField* f = MT_TestEl->FieldByName(QLatin1String(Field));
    // An unchanged value is not posted, so setting a control to what the node already holds does
    // not mark the project.
    if (f->Value() == Value) return;
    MT_TestEl->Edit();
    f->SetValue(Value);
    MT_TestEl->Post();
    MarkModified();
}

// Ends an open edit or insert in both tables. Methods call it before they move to other records,
// save the project or ask about changes, since a row still being typed in the variables grid is
// not yet stored.
void TFrmTestManager::PostPending()
{
    for (db::TMemTableEh* t : {MT_TestEl, MT_Variables})
        if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
}

// Brings the right side in line with the current node: controls first, then the variables. It runs
// on each scroll, and callers that took the handler off call it directly. An empty tree is shown
// like a folder, with blank name and description.
void TFrmTestManager::MT_TestElAfterScroll()
{
    // A variable row still being edited belongs to the node just left, so it is posted before the
    // filter moves on to the new one.
    if (MT_Variables->State() == db::dsEdit || MT_Variables->State() == db::dsInsert) MT_Variables->Post();
    FLoadingControls = true;
    const bool empty = MT_TestEl->IsEmpty();
    const bool test = !empty && MT_TestEl->FieldByName(QStringLiteral("Type"))->AsInteger() == kTest;
    ETestName->setText(empty ? QString() : MT_TestEl->FieldByName(QStringLiteral("TestName"))->AsString());
    EDescription->setPlainText(empty ? QString() : MT_TestEl->FieldByName(QStringLiteral("Description"))->AsString());
    LabelTestName->setText(test ? QStringLiteral("Test name") : QStringLiteral("Folder name"));
    // For a folder the script, options, variables and result are hidden and also not reloaded, so
    // these controls still hold the values of the test shown before.
    SplitterResult->setVisible(test);
    if (test) {
        ETestScript->setText(MT_TestEl->FieldByName(QStringLiteral("TestScript"))->AsString());
        CBTestEnabled->setChecked(MT_TestEl->FieldByName(QStringLiteral("Enabled"))->AsBoolean());
        CBNewSession->setChecked(MT_TestEl->FieldByName(QStringLiteral("NewSession"))->AsBoolean());
        EPerformance->setValue(MT_TestEl->FieldByName(QStringLiteral("Performance"))->AsInteger());
        MemoTestResult->setPlainText(MT_TestEl->FieldByName(QStringLiteral("TestResult"))->AsString());
    }
    // The filter compares against FFilterID, so it has to be set before refiltering. Moving from
    // test 2 to test 5 sets it to 5, and the rows with IDTest 5 replace those with IDTest 2.
    FFilterID = CurrentID();
    MT_Variables->RefilterRecords();
    MT_Variables->First();
    FLoadingControls = false;
}

// Makes the found node current, which scrolls the table; callers that do not want the controls
// reloaded take AfterScroll off beforehand. Returns false when no node has this ID.
bool TFrmTestManager::LocateNode(int ID)
{
    return MT_TestEl->Locate(QStringLiteral("ID"), ID);
}

// Adds a folder or test and makes it current. With Sub set, a current folder 3 becomes the parent,
// and a current test 5 inside folder 3 also gives parent 3, so the new node becomes its sibling.
// Without Sub, or in an empty tree, the node goes to the top level.
void TFrmTestManager::AddNode(int Type, bool Sub)
{
    PostPending();
    QVariant parent;
    if (Sub && !MT_TestEl->IsEmpty()) {
        const bool folder = MT_TestEl->FieldByName(QStringLiteral("Type"))->AsInteger() == kFolder;
        parent = folder ? QVariant(CurrentID()) : MT_TestEl->FieldByName(QStringLiteral("ParentID"))->Value();
        // A test without a folder becomes the parent itself.
        if (!folder && parent.isNull()) parent = CurrentID();
    }
    // The counter only moves on here, so an ID is not given twice within a project, even after its
    // node was deleted or the insert failed.
    const int id = FNextID++;
    // Append and Locate both scroll; with the handler in place the controls would be loaded from a
    // record that has no ID or type yet.
    const auto scroll = std::exchange(MT_TestEl->AfterScroll, nullptr);
    try {
        MT_TestEl->Append();
        MT_TestEl->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        // A null parent is left unset, because a 0 would name a parent record that does not exist.
        if (!parent.isNull()) MT_TestEl->FieldByName(QStringLiteral("ParentID"))->SetAsInteger(parent.toInt());
        MT_TestEl->FieldByName(QStringLiteral("Type"))->SetAsInteger(Type);
        MT_TestEl->FieldByName(QStringLiteral("TestName"))->SetAsString(Type == kFolder ? kNewFolder : kNewTest);
        // The same pair of picture numbers is written by ClearResults, so a change has to be made
        // in both places.
        MT_TestEl->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(Type == kFolder ? 0 : 79);
        MT_TestEl->Post();
        LocateNode(id);
    } catch (...) {
        // The handler must come back on failure too, or later scrolling would no longer update the
        // right side.
        MT_TestEl->AfterScroll = scroll;
        throw;
    }
    MT_TestEl->AfterScroll = scroll;
    // One call now does the work of the scrolls held back above, with the new node complete and
    // current.
    MT_TestElAfterScroll();
    MarkModified();
}

// Deletes the current node with all its descendants and their variables, after asking. The IDs are
// collected first and the records deleted afterwards, so the search does not run over a table that
// is changing.
void TFrmTestManager::DeleteNode()
{
    if (MT_TestEl->IsEmpty()) return;
    PostPending();
    const int id = CurrentID();
    const bool folder = MT_TestEl->FieldByName(QStringLiteral("Type"))->AsInteger() == kFolder;
    if (!UFunc::UserQ(folder ? QStringLiteral("Delete folder with tests?") : QStringLiteral("Delete test?"))) return;
    // The node and everything below it, read from every record (a collapsed folder hides its own).
    std::set<int> doomed = {id};
    const db::TField* idField = MT_TestEl->FieldByName(QStringLiteral("ID"));
    const db::TField* parentField = MT_TestEl->FieldByName(QStringLiteral("ParentID"));
    MT_TestEl->TreeList().FullExpand();
    // Each pass adds nodes whose parent is already in the set, until a pass adds none. Say folder
    // 1 holds folder 2, which holds test 3: starting with 1, a row order of 3, 2, 1 finds 2 in the
    // first pass, 3 in the second and nothing in the third. Because insert reports only new IDs as
    // grown, the loop ends.
    for (bool grown = true; grown;) {
        grown = false;
        for (int r = 0; r < MT_TestEl->ViewRowCount(); ++r) {
            const QVariant parent = MT_TestEl->RowValue(r, parentField);
            if (!parent.isNull() && doomed.count(parent.toInt()) && doomed.insert(MT_TestEl->RowValue(r, idField).toInt()).second)
                grown = true;
        }
    }
    // The handler would otherwise reload the controls and refilter the variables for every node
    // passed on the way.
    const auto scroll = std::exchange(MT_TestEl->AfterScroll, nullptr);
    MT_TestEl->DisableControls();
    // An ID that can no longer be found is skipped, so it does no harm if a node has already gone
    // along with its parent.
    for (int doomedId : doomed)
        if (LocateNode(doomedId)) MT_TestEl->Delete();
    // A deleted test takes its variables along: they could attach to a later test.
    MT_Variables->SetFiltered(false);
    MT_Variables->DisableControls();
    // The filter is off at this point, because it would show the variables of a single node while
    // the set may hold many.
    MT_Variables->First();
    while (!MT_Variables->Eof()) {
        // After Delete the following record becomes the current one, so Next is called only when
        // nothing was deleted; otherwise a record would be skipped.
        if (doomed.count(MT_Variables->FieldByName(QStringLiteral("IDTest"))->AsInteger())) MT_Variables->Delete();
        else MT_Variables->Next();
    }
    MT_Variables->SetFiltered(true);
    MT_Variables->EnableControls();
    MT_TestEl->EnableControls();
    MT_TestEl->AfterScroll = scroll;
    MT_TestEl->First();
    MT_TestElAfterScroll();
    MarkModified();
}

// Matches the variables of the current node to the parameters of its script. If the script uses a
// and B while the table holds A and C, then A stays with its values, B is added and C is deleted.
// Names are compared without regard to case.
void TFrmTestManager::ScanVariables()
{
    if (MT_TestEl->IsEmpty()) return;
    PostPending();
    const QString script = GetTestSQL(ETestScript->text());
    OraQuery1->Close();
    // The query is not opened: setting the text is enough to fill its parameter list, from which
    // the names are read.
    OraQuery1->SetSQL(script);
    QStringList params;
    for (int i = 0; i < OraQuery1->ParamCount(); ++i) params << OraQuery1->Params()[i]->Name();
    const int id = CurrentID();
    QStringList have;
    // The table is filtered to the current node, so variables of the same name in other tests are
    // neither counted here nor deleted below.
    for (MT_Variables->First(); !MT_Variables->Eof(); MT_Variables->Next())
        have << MT_Variables->FieldByName(QStringLiteral("VarName"))->AsString().toUpper();
    for (const QString& p : std::as_const(params)) {
        if (have.contains(p.toUpper())) continue;
        MT_Variables->Append();
        MT_Variables->FieldByName(QStringLiteral("IDTest"))->SetAsInteger(id);
        MT_Variables->FieldByName(QStringLiteral("VarName"))->SetAsString(p);
        MT_Variables->Post();
    }
    MT_Variables->First();
    while (!MT_Variables->Eof()) {
        const QString name = MT_Variables->FieldByName(QStringLiteral("VarName"))->AsString();
        bool used = false;
        for (const QString& p : std::as_const(params)) used = used || p.compare(name, Qt::CaseInsensitive) == 0;
        // As in DeleteNode, the cursor moves on only if the record stays.
        if (used) MT_Variables->Next();
        else MT_Variables->Delete();
    }
    MT_Variables->First();
    MarkModified();
}

// Empties both tables and sets up a folder with one test. Startup passes false for Ask, so the
// user is not questioned when no earlier project can be opened.
void TFrmTestManager::NewTestProject(bool Ask)
{
    if (Ask && !UFunc::UserQ(QStringLiteral("Create new Test Project?"))) return;
    const auto scroll = std::exchange(MT_TestEl->AfterScroll, nullptr);
    MT_TestEl->EmptyTable();
    MT_Variables->EmptyTable();
    MT_TestEl->AfterScroll = scroll;
    // The tables are empty, so numbering starts again: the folder gets ID 1 and the test ID 2.
    FNextID = 1;
    // Without a file name the first save asks for one.
    ProjectFileName.clear();
    // AddNode leaves the folder current, and the next call relies on that to put the test below it
    // with ParentID 1.
    AddNode(kFolder, false);
    AddNode(kTest, true);
    MT_TestEl->First();
    MT_TestElAfterScroll();
    // AddNode marks the project, so the flag is reset last; a new project the user has not touched
    // closes without a question.
    FModified = false;
}

void TFrmTestManager::OpenTestProject()
{
    QString name;
    if (!vcl::UI().PromptForFileName(name, QString(), QString(), QString(), QString(), false)) return;
    ProjectFileName = name;
    LoadProject();
}

// Replaces the contents of both tables with those of ProjectFileName and its variables file, so
// the caller sets the name first. Reading goes into two temporary tables, which are then copied
// over.
void TFrmTestManager::LoadProject()
{
    // Both files are read before either table changes: a damaged one leaves the project as it was.
    db::TMemTableEh tree, vars;
    // The temporary tables get the same fields as the real ones but neither tree mode nor filter
    // nor handlers, so reading into them touches nothing on screen.
    for (auto [from, to] : {std::pair{MT_TestEl, &tree}, std::pair{MT_Variables, &vars}}) {
        for (int i = 0; i < from->FieldCount(); ++i) {
            const db::TField* f = from->Fields()[i];
            to->CreateField(f->FieldName(), f->DataType(), f->Size());
        }
        to->CreateDataSet();
    }
    try {
        TMemTableEhHelper::LoadFromXMLFile(&tree, ProjectFileName);
        // A project without a variables file is accepted and simply has no variables.
        if (QFileInfo::exists(VarsFileName(ProjectFileName))) TMemTableEhHelper::LoadFromXMLFile(&vars, VarsFileName(ProjectFileName));
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    const auto scroll = std::exchange(MT_TestEl->AfterScroll, nullptr);
    // The filter and the tree are off while the records are copied: the variables belong to many
    // tests, and the tree is shaped once when it is switched on again.
    MT_Variables->SetFiltered(false);
    MT_TestEl->TreeList().SetActive(false);
    TMemTableEhHelper::LoadFromDS(MT_TestEl, &tree);
    MT_TestEl->TreeList().SetActive(true);
    TMemTableEhHelper::LoadFromDS(MT_Variables, &vars);
    MT_Variables->SetFiltered(true);
    int top = 0;
    // Numbering continues above the highest ID in the file: with nodes 1, 2 and 7 the next one
    // gets 8. The plain temporary table lists every record, and an empty one leaves top at 0, so
    // the next ID is 1.
    for (int r = 0; r < tree.ViewRowCount(); ++r) top = std::max(top, tree.RowValue(r, tree.FieldByName(QStringLiteral("ID"))).toInt());
    FNextID = top + 1;
    MT_TestEl->AfterScroll = scroll;
    MT_TestEl->First();
    MT_TestElAfterScroll();
    // Copying the variables can run the handlers that mark the project, so the flag is cleared
    // after everything is in place.
    FModified = false;
}

// Asks for a file name on Save As or when the project has none yet. Returns false if that prompt
// was cancelled, which FormCloseQuery uses to keep the window open.
bool TFrmTestManager::SaveTestProject(bool SaveAs)
{
    if (SaveAs || ProjectFileName.isEmpty()) {
        QString name = ProjectFileName;
        if (!vcl::UI().PromptForFileName(name, QStringLiteral("tpg|*.tpg"), QStringLiteral("tpg"), QString(), QString(), true))
            return false;
        ProjectFileName = name;
    }
    SaveProjectToFile();
    return true;
}

// Resets the picture and the result text of every node and returns to the node that was current.
// It runs before saving, so results are not written to the project file, and they disappear from
// the screen as well.
void TFrmTestManager::ClearResults()
{
    const auto scroll = std::exchange(MT_TestEl->AfterScroll, nullptr);
    const int id = CurrentID();
    MT_TestEl->DisableControls();
    // Each post in tree mode would shape the whole tree again: once, at the end.
    MT_TestEl->TreeList().SetActive(false);
    for (MT_TestEl->First(); !MT_TestEl->Eof(); MT_TestEl->Next()) {
        MT_TestEl->Edit();
        MT_TestEl->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(
            MT_TestEl->FieldByName(QStringLiteral("Type"))->AsInteger() == kFolder ? 0 : 79);
        MT_TestEl->FieldByName(QStringLiteral("TestResult"))->SetAsString(QString());
        MT_TestEl->Post();
    }
    // The tree is switched on again before the node is located, so that the position is found in
    // the final order of the rows.
    MT_TestEl->TreeList().SetActive(true);
    LocateNode(id);
    MT_TestEl->EnableControls();
    MT_TestEl->AfterScroll = scroll;
    MT_TestElAfterScroll();
}

// Writes the tree to ProjectFileName and the variables to the file named by VarsFileName. The
// modified flag is cleared only after both are written, so a failed save still counts as unsaved.
void TFrmTestManager::SaveProjectToFile()
{
    PostPending();
    ClearResults();
    TMemTableEhHelper::SaveToXMLFile(MT_TestEl, ProjectFileName);
    // With the filter on, the table shows the variables of the current test alone; it is lifted so
    // that those of every test are saved, and restored on failure too.
    MT_Variables->SetFiltered(false);
    try {
        TMemTableEhHelper::SaveToXMLFile(MT_Variables, VarsFileName(ProjectFileName));
    } catch (...) {
        MT_Variables->SetFiltered(true);
        throw;
    }
    MT_Variables->SetFiltered(true);
    FModified = false;
}

// Puts _vars before the extension: demo.tpg gives demo_vars.tpg, a.b.tpg gives a.b_vars.tpg, and
// demo without extension gives demo_vars. Loading and saving both use it, so a change here would
// separate existing projects from their variables.
QString TFrmTestManager::VarsFileName(const QString& ProjectFile)
{
    const QFileInfo fi(ProjectFile);
    const QString suffix = fi.suffix();
    // The extra 1 is the dot, which suffix does not include. QFileInfo looks at the file name
    // alone, so a dot in a folder name is not taken for an extension.
    const QString stem = suffix.isEmpty() ? ProjectFile : ProjectFile.left(ProjectFile.size() - suffix.size() - 1);
    return stem + QStringLiteral("_vars") + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

QString TFrmTestManager::IniFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("TestManager.ini");
}

// Opens the project noted in the ini file by FormClose. A new project is made instead when there
// is no ini file, when it names no project, when that file is gone, or when loading is aborted.
void TFrmTestManager::OpenLatestProject()
{
    if (!QFileInfo::exists(IniFileName())) {
        NewTestProject(false);
        return;
    }
    const rtl::TIniFile ini(IniFileName());
    const QString latest = ini.ReadString(kIniSection, kIniSection, QString());
    if (!latest.isEmpty() && QFileInfo::exists(latest)) {
        ProjectFileName = latest;
        try {
            LoadProject();
            return;
        } catch (const rtl::EAbort&) {
            // Shown; a new project takes its place.
        }
    }
    NewTestProject(false);
    ProjectFileName = latest;
}

// Decides whether the window may close. Cancel keeps it open, and so does Yes followed by a
// cancelled file prompt; No goes on to the base class without saving.
bool TFrmTestManager::FormCloseQuery()
{
    // Posting comes before the flag is tested, because a variable row still being typed marks the
    // project only once it is posted.
    PostPending();
    if (FModified && HasCloseQuery) {
        const int answer = UFunc::UserQ_Confirm(QStringLiteral("Save changes?"));
        if (answer == vcl::IDCANCEL) return false;
        if (answer == vcl::IDYES && !SaveTestProject(false)) return false;
    }
    return TFrmMDIChild::FormCloseQuery();
}

// Notes the project for the next start. A project that was never given a file name leaves the
// earlier entry in place.
void TFrmTestManager::FormClose()
{
    if (!ProjectFileName.isEmpty()) {
        const rtl::TIniFile read(IniFileName());
        // The copy takes the change while the first object keeps the state as read; SaveIniChanges
        // receives both.
        rtl::TIniFile ini = read;
        ini.WriteString(kIniSection, kIniSection, ProjectFileName);
        rtl::SaveIniChanges(read, ini);
    }
    TFrmMDIChild::FormClose();
}

namespace UFrmTestManager {

// The constructor has already opened or created a project by the time the window is shown.
TFrmTestManager* NewTestManager()
{
    auto* w = new TFrmTestManager(UMainWindow::Form());
    w->show();
    return w;
}

} // namespace UFrmTestManager
