/*
 * Searches the database for a text and works on the hits. ExecuteSQL copies the controls into a
 * TFindParams and hands it to a worker thread; its rows come back into a memory table behind the
 * grid, from which the menu commands and the detail panel read the current or selected rows.
 * Searching, recompiling and reading source lines share one path: StartWork marks the window busy,
 * HandleThreadCompletion runs the job's callback on the window's thread, and ResetToIdle ends it.
 * FExecuted guards that path, so one job runs at a time.
 */
#include "browser/UFrmFindDatabaseObjects.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "browser/UFrmFindDBObjExpndPanel.h"
#include "browser/UFrmObjects.h"
#include "browser/UFrmPanelFindDbObj.h"
#include "browser/UMenuOperationForObjectType.h"
#include "browser/UObjectsOperations_Drop.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFrmDBMS_metadata.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "core/TextsStore.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_RowDetail.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

using namespace UFindDbObjects;

namespace {

// The ini section in which LoadSettings and SaveSettings keep the ticks; a changed name would
// leave the values already stored unread.
const QString kSection = QStringLiteral("CheckBoxes");
const QString kFinished = QStringLiteral("The search is finished.");
const QString kCancelled = QStringLiteral("Execution was cancelled by user");

// Captions of the kind panel's boxes, column by column.
const std::pair<const char*, const char*> kKindPanel[5][5] = {
    {{"CBFunctions", "Functions"}, {"CBProcedures", "Procedures"}, {"CBPackageSpecifications", "Package Specifications"},
     {"CBPackageBodies", "Package Bodies"}, {"CBJavaSources", "Java Sources"}},
    {{"CBTriggers", "Triggers"}, {"CBTypeSpecifications", "Type Specifications"}, {"CBTypeBodies", "Type Bodies"},
     {"CBViews", "Views"}, {"CBMaterializedViews", "Materialized Views"}},
    {{"CBTables", "Tables"}, {"CBColumns", "Columns"}, {"CBColComments", "Col comments"}, {"CBConstraints", "Constraints"},
     {"CBComments", "Comments"}},
    {{"CBIndexes", "Indexes"}, {"CBSequences", "Sequences"}, {"CBSynonyms", "Synonyms"}, {"CBLibraries", "Libraries"},
     {"CBQueues", "Queues"}},
    {{"CBSchedulers", "Schedulers"}, {"CBSchedulersComments", "Comments"}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}},
};

// The object name does three jobs: DefaultChecked looks up the starting tick by it, Box finds the
// widget by it, and the ini file stores the value under it. Renaming a box therefore means
// changing the key lists as well, and a value stored under the old name is no longer read.
QCheckBox* NewCheck(QWidget* parent, const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setChecked(DefaultChecked(name));
    return c;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QAction* NewItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// The menu's pictures from the shared object image list.
void SetPicture(QAction* a, int index)
{
    if (DM && index >= 0 && index < DM->ImageList16_Object.Count()) a->setIcon(DM->ImageList16_Object.Icon(index));
}

} // namespace

// Builds the widgets from top to bottom, connects them, and fills them last. That order matters at
// the end: LoadSettings finds the boxes by name, so they must exist, and the "+" button takes its
// visibility from a tick that LoadSettings may have changed.
TFrmFindDatabaseObjects::TFrmFindDatabaseObjects(QWidget* owner) : TFrmMDIChildWithScript(owner)
{
    setObjectName(QStringLiteral("FrmFindDatabaseObjects"));
    setWindowTitle(QStringLiteral("Find DB Objects"));
    resize(900, 600);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    const QString grey = QStringLiteral("background-color: rgb(245, 245, 245);");

    // The text panel.
    PanelTxtF = new QWidget(this);
    PanelTxtF->setObjectName(QStringLiteral("PanelTxtF"));
    PanelTxtF->setFixedHeight(41);
    PanelTxtF->setAutoFillBackground(true);
    // The name selector keeps the grey to this panel; a bare rule would pass down to the edit and
    // buttons inside it.
    PanelTxtF->setStyleSheet(QStringLiteral("#PanelTxtF { ") + grey + u'}');
    auto* text = new QHBoxLayout(PanelTxtF);
    text->setContentsMargins(6, 4, 6, 4);
    auto* textLabel = new QLabel(QStringLiteral("Text to find:"), PanelTxtF);
    CBSearch = new QComboBox(PanelTxtF);
    CBSearch->setObjectName(QStringLiteral("CBSearch"));
    CBSearch->setEditable(true);
    // Entered text must not add itself to the list, since SaveStringForFindInHistory rebuilds the
    // entries from the shared history.
    CBSearch->setInsertPolicy(QComboBox::NoInsert);
    CBSearch->setMaxVisibleItems(15);
    CBSearch->setFixedWidth(332);
    textLabel->setBuddy(CBSearch);
    PanelClearBtn = new QWidget(PanelTxtF);
    PanelClearBtn->setObjectName(QStringLiteral("PanelClearBtn"));
    auto* clear = new QHBoxLayout(PanelClearBtn);
    clear->setContentsMargins(0, 0, 0, 0);
    ImageClrBtn = new QToolButton(PanelClearBtn);
    ImageClrBtn->setObjectName(QStringLiteral("ImageClrBtn"));
    ImageClrBtn->setText(QStringLiteral("x"));
    ImageClrBtn->setAutoRaise(true);
    clear->addWidget(ImageClrBtn);
    PanelClearBtn->hide();
    CBAnywhere = new QComboBox(PanelTxtF);
    CBAnywhere->setObjectName(QStringLiteral("CBAnywhere"));
    // The order is fixed: CBAnywhereChange turns index 0, 1 and 2 into the three search modes.
    CBAnywhere->addItems({QStringLiteral("anywhere"), QStringLiteral("start with"), QStringLiteral("whole words")});
    btnSearch = NewButton(PanelTxtF, "btnSearch", QStringLiteral("Search"));
    text->addWidget(textLabel);
    text->addWidget(CBSearch);
    text->addWidget(PanelClearBtn);
    text->addWidget(CBAnywhere);
    text->addWidget(btnSearch);
    text->addStretch(1);
    main->addWidget(PanelTxtF);

    // The additional search rows stack under the text panel.
    auto* rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("PanelFindRows"));
    FRowsLayout = new QVBoxLayout(rows);
    FRowsLayout->setContentsMargins(0, 0, 0, 0);
    FRowsLayout->setSpacing(0);
    main->addWidget(rows);

    // The parameter panel.
    PanelFindDBObjParams = new QWidget(this);
    PanelFindDBObjParams->setObjectName(QStringLiteral("PanelFindDBObjParams"));
    // The expanded height; SBCollapseClick sets the same 202 again when the panel is opened, so
    // both places change together.
    PanelFindDBObjParams->setFixedHeight(202);
    PanelFindDBObjParams->setMinimumWidth(625);
    PanelFindDBObjParams->setAutoFillBackground(true);
    PanelFindDBObjParams->setStyleSheet(QStringLiteral("#PanelFindDBObjParams { ") + grey + u'}');
    auto* params = new QVBoxLayout(PanelFindDBObjParams);
    params->setContentsMargins(6, 2, 6, 2);
    auto* upper = new QHBoxLayout;
    auto* ownerLabel = new QLabel(QStringLiteral("Owner:"), PanelFindDBObjParams);
    CBUsersList = new QComboBox(PanelFindDBObjParams);
    CBUsersList->setObjectName(QStringLiteral("CBUsersList"));
    CBUsersList->setEditable(true);
    CBUsersList->setInsertPolicy(QComboBox::NoInsert);
    CBUsersList->setMaxVisibleItems(25);
    CBUsersList->setMinimumWidth(160);
    ownerLabel->setBuddy(CBUsersList);
    SBCollapse = new QToolButton(PanelFindDBObjParams);
    SBCollapse->setObjectName(QStringLiteral("SBCollapse"));
    SBCollapse->setText(QStringLiteral("Collapse"));
    SBCollapse->setAutoRaise(true);
    SBCollapse->setStyleSheet(QStringLiteral("QToolButton { color: grey; }"));
    SBAddTextToFind = new QToolButton(PanelFindDBObjParams);
    SBAddTextToFind->setObjectName(QStringLiteral("SBAddTextToFind"));
    SBAddTextToFind->setText(QStringLiteral("+"));
    SBAddTextToFind->setAutoRaise(true);
    CBCaseSensitive = NewCheck(PanelFindDBObjParams, QStringLiteral("CBCaseSensitive"), QStringLiteral("Case sensitive"));
    auto* statusLabel = new QLabel(QStringLiteral("Status:"), PanelFindDBObjParams);
    CBStateCondition = new QComboBox(PanelFindDBObjParams);
    CBStateCondition->setObjectName(QStringLiteral("CBStateCondition"));
    // The first entry is empty, so with it chosen CollectParams hands over an empty Status.
    CBStateCondition->addItems({QString(), QStringLiteral("VALID"), QStringLiteral("INVALID")});
    statusLabel->setBuddy(CBStateCondition);
    upper->addWidget(ownerLabel);
    upper->addWidget(CBUsersList);
    upper->addWidget(CBCaseSensitive);
    upper->addWidget(statusLabel);
    upper->addWidget(CBStateCondition);
    upper->addStretch(1);
    upper->addWidget(SBAddTextToFind);
    upper->addWidget(SBCollapse);
    params->addLayout(upper);
    auto* where = new QHBoxLayout;
    CBFindInNames = NewCheck(PanelFindDBObjParams, QStringLiteral("CBFindInNames"), QStringLiteral("Find in names"));
    CBFindInSourceCodes =
        NewCheck(PanelFindDBObjParams, QStringLiteral("CBFindInSourceCodes"), QStringLiteral("Find in source codes"));
    btnAll = NewButton(PanelFindDBObjParams, "btnAll", QStringLiteral("All"));
    btnNone = NewButton(PanelFindDBObjParams, "btnNone", QStringLiteral("None"));
    btnInvert = NewButton(PanelFindDBObjParams, "btnInvert", QStringLiteral("Invert"));
    where->addWidget(CBFindInNames);
    where->addWidget(CBFindInSourceCodes);
    where->addStretch(1);
    where->addWidget(btnAll);
    where->addWidget(btnNone);
    where->addWidget(btnInvert);
    params->addLayout(where);
    PanelWithCB = new QWidget(PanelFindDBObjParams);
    PanelWithCB->setObjectName(QStringLiteral("PanelWithCB"));
    auto* kinds = new QGridLayout(PanelWithCB);
    kinds->setContentsMargins(0, 0, 0, 0);
    kinds->setVerticalSpacing(1);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) {
            // The table is addressed column first, then row, while the grid layout wants row
            // first. A null name marks a cell without a box, as in the last three places of the
            // fifth column.
            const auto& [name, caption] = kKindPanel[c][r];
            if (!name) continue;
            QCheckBox* box = NewCheck(PanelWithCB, QLatin1String(name), QLatin1String(caption));
            // The scheduler comments box stands indented under its box.
            if (c == 4 && r == 1) box->setStyleSheet(QStringLiteral("QCheckBox { margin-left: 16px; }"));
            kinds->addWidget(box, r, c);
        }
    params->addWidget(PanelWithCB, 1);
    main->addWidget(PanelFindDBObjParams);

    // The result grid.
    MT_FindDbObj = new db::TMemTableEh(this);
    MT_FindDbObj->setObjectName(QStringLiteral("MT_FindDbObj"));
    // ShowHits looks these ten fields up by name, and the grid columns and RowText use the same
    // names, so a renamed field has to be changed in all of them.
    db::TFieldDefs& defs = MT_FindDbObj->FieldDefs();
    defs.Add(QStringLiteral("Name"), db::ftString, 70);
    defs.Add(QStringLiteral("Type"), db::ftString, 300);
    defs.Add(QStringLiteral("Parent"), db::ftString, 70);
    defs.Add(QStringLiteral("Img"), db::ftInteger, 0);
    defs.Add(QStringLiteral("Compiled"), db::ftDateTime, 0);
    defs.Add(QStringLiteral("Owner"), db::ftString, 70);
    defs.Add(QStringLiteral("FullName"), db::ftString, 200);
    // Holds the matched line numbers between semicolons, as in ";12;40;". OpenFDbObj1Click reads
    // the first number from it and the detail panel all of them; a row with an empty value has no
    // detail panel.
    defs.Add(QStringLiteral("Lines"), db::ftString, 90000);
    defs.Add(QStringLiteral("Cnt"), db::ftInteger, 0);
    // The text of a view or materialized view travels with its row, so the detail panel can show
    // its lines without another query.
    defs.Add(QStringLiteral("Src"), db::ftMemo, 0);
    MT_FindDbObj->CreateDataSet();
    DS_FindDbObj = new db::TDataSource(this);
    DS_FindDbObj->SetDataSet(MT_FindDbObj);
    DBGridFindDatabaseObjects = new grid::TDBGridEh(this);
    DBGridFindDatabaseObjects->setObjectName(QStringLiteral("DBGridFindDatabaseObjects"));
    grid::TDBGridEh* g = DBGridFindDatabaseObjects;
    g->SetDataSource(DS_FindDbObj);
    g->SetReadOnly(true);
    g->SetOptions((g->Options() | grid::dgRowSelect | grid::dgMultiSelect) & ~grid::dgEditing);
    g->SetOptionsEh(g->OptionsEh() | grid::dghAutoSortMarking | grid::dghShowRecNo);
    g->SetSortLocal(true);
    // Filtering, like the sorting above, works on the rows already in the memory table and starts
    // no new search.
    g->STFilter().SetLocal(true);
    g->STFilter().SetInstantApply(true);
    g->STFilter().SetVisible(true);
    grid::TDBGridColumnsEh& cols = g->Columns();
    cols.BeginUpdate();
    cols.Clear();
    const auto add = [&cols](const char* field, const QString& caption, int width) {
        grid::TColumnEh* c = cols.Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(caption);
        c->SetWidth(width);
        return c;
    };
    // Has to stay the first column: TakeRows reaches it as cols[0] when it restores the width of
    // 48.
    grid::TColumnEh* img = add("Img", QStringLiteral(" "), 48);
    img->SetAlignment(Qt::AlignCenter);
    if (DM) img->SetImageList(&DM->ImageList16_Object);
    img->SetSTFilterVisible(false);
    grid::TColumnEh* count = add("Cnt", QStringLiteral("Count"), 45);
    // Hidden until TakeRows finds that a search with source codes ticked has brought hits.
    count->SetVisible(false);
    count->SetSTFilterVisible(false);
    add("Type", QStringLiteral("Type"), 150);
    add("Owner", QStringLiteral("Owner"), 108);
    add("Name", QStringLiteral("Name"), 230);
    add("Parent", QStringLiteral("Parent"), 150);
    add("Compiled", QStringLiteral("Compiled"), 130);
    cols.EndUpdate();
    grid::TGridRowDetailEh& detail = g->RowDetail();
    detail.SetHeight(90);
    detail.OnCheckRowHaveDetailPanel = [this](int row) { return DBGridFindDatabaseObjectsCheckRowHaveDetailPanel(row); };
    detail.OnRowDetailPanelShow = [this](int row, bool& canShow) {
        // Set before the handler runs, so a handler that ends in an exception leaves the panel
        // closed. The flag is captured by reference, which requires the handler to finish before
        // this callback returns.
        canShow = false;
        vcl::RunHandled(this, [this, row, &canShow] { DBGridFindDatabaseObjectsRowDetailPanelShow(row, canShow); });
    };
    detail.OnRowDetailPanelHide = [this](int row) { DBGridFindDatabaseObjectsRowDetailPanelHide(row); };
    detail.SetActive(true);
    SBSrcCode = new QScrollArea(detail.Panel());
    SBSrcCode->setObjectName(QStringLiteral("SBSrcCode"));
    SBSrcCode->setWidgetResizable(true);
    // The contents widget gets no layout: the row's panels are placed in it by coordinates, and
    // the minimum height set after placing them is what makes the area scroll.
    SBSrcCode->setWidget(new QWidget);
    SBSrcCode->widget()->setObjectName(QStringLiteral("SBSrcCodeContents"));
    auto* detailLayout = new QVBoxLayout(detail.Panel());
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(SBSrcCode);
    SBSrcCode->hide();
    main->addWidget(g, 1);

    // The status bar: the execution indicator, the seconds, the status text.
    StatusBarSQLWindow = new QStatusBar(this);
    StatusBarSQLWindow->setObjectName(QStringLiteral("StatusBarSQLWindow"));
    StatusBarSQLWindow->setSizeGripEnabled(false);
    main->addWidget(StatusBarSQLWindow);
    CreateStatusbarExecutionIndicator(StatusBarSQLWindow);
    auto* spacer = new QLabel(StatusBarSQLWindow);
    spacer->setFixedWidth(60);
    StatusBarSQLWindow->addWidget(spacer);
    StatusPanelTime = new QLabel(StatusBarSQLWindow);
    StatusPanelTime->setObjectName(QStringLiteral("StatusPanelTime"));
    StatusPanelTime->setFixedWidth(120);
    StatusBarSQLWindow->addWidget(StatusPanelTime);
    StatusPanelStatus = new QLabel(StatusBarSQLWindow);
    StatusPanelStatus->setObjectName(QStringLiteral("StatusPanelStatus"));
    StatusBarSQLWindow->addWidget(StatusPanelStatus, 1);

    // The menu of the hits.
    PMFindDatabaseObjects = new QMenu(this);
    PMFindDatabaseObjects->setObjectName(QStringLiteral("PMFindDatabaseObjects"));
    QMenu* m = PMFindDatabaseObjects;
    ViewFDbObj1 = NewItem(m, "ViewFDbObj1", QStringLiteral("View"));
    OpenFDbObj1 = NewItem(m, "OpenFDbObj1", QStringLiteral("Open"));
    ViewDataFDbObj1 = NewItem(m, "ViewDataFDbObj1", QStringLiteral("View data"));
    QueryDataFDbObj1 = NewItem(m, "QueryDataFDbObj1", QStringLiteral("Query data"));
    CompareFDbObj1 = NewItem(m, "CompareFDbObj1", QStringLiteral("Compare"));
    DDLFDbObj1 = NewItem(m, "DDLFDbObj1", QStringLiteral("DDL"));
    dbmsmetadata1 = m->addMenu(QStringLiteral("dbms_metadata"));
    dbmsmetadata1->setObjectName(QStringLiteral("dbmsmetadata1"));
    dbmsmetadata1->menuAction()->setObjectName(QStringLiteral("dbmsmetadata1Item"));
    DDL1 = NewItem(dbmsmetadata1, "DDL1", QStringLiteral("DDL"));
    XML1 = NewItem(dbmsmetadata1, "XML1", QStringLiteral("XML"));
    m->addSeparator();
    DropFDbObj1 = NewItem(m, "DropFDbObj1", QStringLiteral("Drop"));
    DropWithPurgeFDbObj1 = NewItem(m, "DropWithPurgeFDbObj1", QStringLiteral("Drop with purge"));
    m->addSeparator();
    RecompileFDbObj1 = NewItem(m, "RecompileFDbObj1", QStringLiteral("Recompile"));
    m->addSeparator();
    Hidefromset1 = NewItem(m, "Hidefromset1", QStringLiteral("Hide from set"));
    const std::pair<QAction*, int> pictures[] = {{ViewFDbObj1, 127}, {OpenFDbObj1, 128}, {ViewDataFDbObj1, 129},
                                                 {QueryDataFDbObj1, 130}, {CompareFDbObj1, 123}, {DDLFDbObj1, 143},
                                                 {DropFDbObj1, 186}, {DropWithPurgeFDbObj1, 187}, {RecompileFDbObj1, 133},
                                                 {Hidefromset1, 193}};
    for (const auto& [a, index] : pictures) SetPicture(a, index);
    const auto item = [this](QAction* a, void (TFrmFindDatabaseObjects::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    item(ViewFDbObj1, &TFrmFindDatabaseObjects::ViewFDbObj1Click);
    item(OpenFDbObj1, &TFrmFindDatabaseObjects::OpenFDbObj1Click);
    item(ViewDataFDbObj1, &TFrmFindDatabaseObjects::ViewDataFDbObj1Click);
    item(QueryDataFDbObj1, &TFrmFindDatabaseObjects::QueryDataFDbObj1Click);
    item(CompareFDbObj1, &TFrmFindDatabaseObjects::CompareFDbObj1Click);
    item(DDLFDbObj1, &TFrmFindDatabaseObjects::DDLFDbObj1Click);
    item(DDL1, &TFrmFindDatabaseObjects::DDL1Click);
    item(XML1, &TFrmFindDatabaseObjects::XML1Click);
    item(DropFDbObj1, &TFrmFindDatabaseObjects::DropFDbObj1Click);
    item(DropWithPurgeFDbObj1, &TFrmFindDatabaseObjects::DropWithPurgeFDbObj1Click);
    item(RecompileFDbObj1, &TFrmFindDatabaseObjects::RecompileFDbObj1Click);
    item(Hidefromset1, &TFrmFindDatabaseObjects::Hidefromset1Click);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        vcl::RunHandled(this, [this, at] {
            // An empty result table has no menu, nor has a busy window.
            if (MT_FindDbObj->IsEmpty() || FExecuted) return;
            // Has to come before popup(), since it decides for the current row which items the
            // menu shows.
            PMFindDatabaseObjectsPopup();
            PMFindDatabaseObjects->popup(DBGridFindDatabaseObjects->viewport()->mapToGlobal(at));
        });
    });
    connect(g, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        vcl::RunHandled(this, [this] { DBGridFindDatabaseObjectsDblClick(); });
    });

    const auto click = [this](QAbstractButton* b, void (TFrmFindDatabaseObjects::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    click(btnSearch, &TFrmFindDatabaseObjects::btnSearchClick);
    click(ImageClrBtn, &TFrmFindDatabaseObjects::ImageClrBtnClick);
    click(SBCollapse, &TFrmFindDatabaseObjects::SBCollapseClick);
    click(SBAddTextToFind, &TFrmFindDatabaseObjects::SBAddTextToFindClick);
    click(btnAll, &TFrmFindDatabaseObjects::btnAllClick);
    click(btnNone, &TFrmFindDatabaseObjects::btnNoneClick);
    click(btnInvert, &TFrmFindDatabaseObjects::btnInvertClick);
    click(CBFindInSourceCodes, &TFrmFindDatabaseObjects::CBFindInSourceCodesClick);
    connect(CBSearch, &QComboBox::editTextChanged, this, [this] { CBSearchChange(); });
    connect(CBAnywhere, &QComboBox::currentIndexChanged, this, [this] { CBAnywhereChange(); });
    // In an editable combo box the keys go to the inner line edit, so the filter sits there and
    // not on the combo box.
    CBSearch->lineEdit()->installEventFilter(this);

    sWindowCaptionFull = QStringLiteral("Find DB Objects - ");
    sWindowCaptionShort = QStringLiteral("FDBO - ");
    FormCreate();
    SetCanExecute(true);
    UpdateUsersListCB();
    if (TMainWindow* w = UMainWindow::Get())
        if (QStringList* history = w->FindStringList()) CBSearch->addItems(*history);
    // Adding entries to an empty combo box selects the first one, which would leave the latest
    // history text standing in the edit.
    CBSearch->setEditText(QString());
    LoadSettings();
    // LoadSettings uses setChecked, which does not emit clicked, so CBFindInSourceCodesClick has
    // not run and the button is set here.
    SBAddTextToFind->setVisible(CBFindInSourceCodes->isChecked());
    SetPanelCaptionAbsolute(QStringLiteral("Find DB Objects"));
    LoadPreferences();
}

TFrmFindDatabaseObjects::~TFrmFindDatabaseObjects()
{
    // A search still running is broken; its worker ends before its session may go.
    if (FindExecThread) {
        // Cut off first, so the thread's end cannot call HandleThreadCompletion on a window being
        // destroyed; the job's callback is then not run.
        disconnect(FindExecThread, nullptr, this, nullptr);
        FindExecThread->requestInterruption();
        FindExecThread->BreakExec = true;
        FindExecThread->BreakOraQueryes();
        // The thread object may be deleted only after run() has returned, because destroying a
        // running QThread brings the program down. The calls above are there to make this wait
        // short.
        FindExecThread->wait();
        delete std::exchange(FindExecThread, nullptr);
    }
    // A row removed by its own button has already left this list and is destroyed through
    // deleteLater, so it is not deleted a second time here.
    for (int i = FListOfPanelFind.size() - 1; i >= 0; --i) delete FListOfPanelFind[i];
    FListOfPanelFind.clear();
}

// Looks through all descendants by object name and gives null when there is no such box. The
// settings code tests for that; the All, None and Invert buttons do not, so each key of
// KindBoxes() must have its box.
QCheckBox* TFrmFindDatabaseObjects::Box(const QString& Key) const { return findChild<QCheckBox*>(Key); }

void TFrmFindDatabaseObjects::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadGridPreferences(DBGridFindDatabaseObjects);
}

// repaint() draws at once instead of waiting for the event loop, so the text is visible even if
// the caller goes on with blocking work. An unchanged text is left alone and costs no redraw.
void TFrmFindDatabaseObjects::SetStatusBarStatus(const QString& msg)
{
    if (StatusPanelStatus->text() == msg) return;
    StatusPanelStatus->setText(msg);
    StatusPanelStatus->repaint();
}

// A negative time empties the field, which StartWork uses to clear the seconds of the run before.
void TFrmFindDatabaseObjects::SetStatusBarTimer(double ExecTimeInSec)
{
    const QString s = ExecTimeInSec < 0 ? QString() : UFunc::SecondsToStr(ExecTimeInSec);
    if (StatusPanelTime->text() == s) return;
    StatusPanelTime->setText(s);
    StatusPanelTime->repaint();
}

// The ticks are saved before the base class decides, so they are stored even when the closing is
// then refused.
bool TFrmFindDatabaseObjects::FormCloseQuery()
{
    SaveSettings();
    return TFrmMDIChildWithScript::FormCloseQuery();
}

// ---------------------------------------------------------------------------------------------
// Settings and history

QString TFrmFindDatabaseObjects::GetSettingsFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("FindDatabaseObjects.ini");
}

// Without the file, or without a key in it, a box keeps the tick NewCheck gave it. A stored "0"
// unticks a box; other values tick it.
void TFrmFindDatabaseObjects::LoadSettings()
{
    const QString file = GetSettingsFileName();
    if (!QFile::exists(file)) return;
    rtl::TIniFile ini(file);
    for (const QString& key : SettingsKeys()) {
        if (!ini.ValueExists(kSection, key)) continue;
        // A value that cannot be read counts as ticked.
        const QString v = ini.ReadString(kSection, key, QString()).trimmed();
        if (QCheckBox* b = Box(key)) b->setChecked(v != QLatin1String("0"));
    }
}

// Goes through the same SettingsKeys() as LoadSettings, so a key added there is both saved and
// restored once a box of that name exists.
void TFrmFindDatabaseObjects::SaveSettings()
{
    rtl::TIniFile ini(GetSettingsFileName());
    for (const QString& key : SettingsKeys())
        if (QCheckBox* b = Box(key)) ini.WriteBool(kSection, key, b->isChecked());
    try {
        ini.UpdateFile();
    } catch (const rtl::Exception& e) {
        // A settings folder that cannot be written keeps the window closable.
        UFunc::ShowErrorMsg(e.Message());
    }
}

// Moves the text to the front of the main window's shared history, dropping earlier entries that
// differ at most in case, and then reloads this window's list from it. Without a main window, or
// without its list, nothing is stored.
void TFrmFindDatabaseObjects::SaveStringForFindInHistory(const QString& Text)
{
    TMainWindow* w = UMainWindow::Get();
    QStringList* list = w ? w->FindStringList() : nullptr;
    if (!list) return;
    // Runs backwards, because removing an entry shifts those after it and a forward loop would
    // step over one.
    for (int i = list->size() - 1; i >= 0; --i)
        if (list->at(i).compare(Text, Qt::CaseInsensitive) == 0) list->removeAt(i);
    // The cut comes before the new entry goes in, so the list settles at 51: with 51 entries one
    // leaves and one arrives, while 50 simply grow to 51.
    if (list->size() > 50) list->removeLast();
    list->prepend(Text);
    // clear() also empties the edit, so the typed text is kept aside and put back. Signals are
    // blocked meanwhile, or the clear button would flicker through CBSearchChange.
    const QString typed = CBSearch->currentText();
    CBSearch->blockSignals(true);
    CBSearch->clear();
    CBSearch->addItems(*list);
    CBSearch->setEditText(typed);
    CBSearch->blockSignals(false);
}

// Puts the two fixed entries first and adds the database users when the main session is connected
// and their query is open with rows. Afterwards the object browser's owner, if it gives one,
// replaces the default.
void TFrmFindDatabaseObjects::UpdateUsersListCB()
{
    CBUsersList->clear();
    CBUsersList->addItems({QStringLiteral("<CURRENT USER>"), QStringLiteral("<ALL USERS>")});
    if (DM && DM->OraSessionMain->Connected() && DM_SPR && DM_SPR->QUsers->Active() && !DM_SPR->QUsers->IsEmpty())
        CBUsersList->addItems(DM_SPR->UsersList);
    CBUsersList->setCurrentIndex(0);
    int index = 0;
    QString browserText;
    // Sets the edit text and not the index; that is enough, since CollectParams reads
    // currentText(), which for an editable combo box is the text in its edit.
    if (UObjectsOperations::BrowserOwnerList(index, browserText)) CBUsersList->setEditText(browserText);
}

// ---------------------------------------------------------------------------------------------
// The search

TFindParams TFrmFindDatabaseObjects::CollectParams() const
{
    // The worker gets a plain copy of the controls made on the window's thread, so it has no need
    // to touch a widget and later changes in the window do not affect a running search.
    TFindParams p;
    p.Text = FTextForSearch;
    // With neither flag set the mode falls back to anywhere, so RBAnywhere itself is not asked.
    p.Mode = RBStartWith ? fmStartWith : RBWholeWordsOnly ? fmWholeWords : fmAnywhere;
    for (const QString& key : SettingsKeys())
        if (QCheckBox* b = Box(key)) p.Boxes[key] = b->isChecked();
    p.Owner = CBUsersList->currentText();
    p.Status = CBStateCondition->currentText();
    p.User = DM ? DM->User : QString();
    p.DBASource = UseDBAViews.GetDBA_Source_available();
    p.SchedulerText = DM ? DM->TS->GetMinSQL(QStringLiteral("FindScheduler")) : QString();
    // The first member is true unless the row's second choice, index 1, is selected; no selection
    // (-1) therefore counts like the first choice. Rows are passed in the order they were added,
    // also those with an empty text.
    for (TFrmPanelFindDbObj* row : FListOfPanelFind)
        p.Extra.push_back({row->CBIncExc->currentIndex() != 1, row->CBSearch->currentText()});
    return p;
}

// Refuses a second start while a job runs, and an empty text; a text of blanks passes, as the test
// comes before any trimming. The old hits are cleared before the worker starts, so a broken search
// does not leave earlier rows in the table.
void TFrmFindDatabaseObjects::ExecuteSQL()
{
    if (FExecuted) return;
    FTextForSearch = CBSearch->currentText();
    if (FTextForSearch.isEmpty()) {
        CBSearch->setFocus();
        UFunc::ShowInfoMsg(QStringLiteral("Please, enter text for search."));
        return;
    }
    TFrmMDIChildWithScript::ExecuteSQL();
    SaveStringForFindInHistory(FTextForSearch);
    // The open detail panel belongs to a row of the old result, so it is closed before the table
    // under it is rebuilt.
    DBGridFindDatabaseObjects->RowDetail().Collapse();
    TMemTableEhHelper::CloseAndCreateDataSet(MT_FindDbObj);
    // The caption takes at most the first 25 characters of the trimmed text; the search itself
    // uses the text as typed.
    SetPanelCaption(FTextForSearch.trimmed().left(25), false);
    StartWork(new TFindExecThread(CollectParams(), OraSession1), [this](TFindExecThread& t) {
        TakeRows(t);
        return kFinished;
    });
}

// Takes over the thread object, which HandleThreadCompletion or the destructor deletes. Callers
// must have checked that FExecuted is false, since a running job's pointer and callback would be
// overwritten. Done runs later on the window's thread, once the worker has ended, and returns the
// text for the status bar.
void TFrmFindDatabaseObjects::StartWork(TFindExecThread* Thread, std::function<QString(TFindExecThread&)> Done)
{
    btnSearch->setText(QStringLiteral("Break"));
    FExecuted = true;
    // The mark of an earlier break must go, or ResetToIdle would report this run as cancelled too.
    bBreakExec = false;
    SetCanExecute(false);
    SetCanBreak(true);
    InsideTimerTimeSec = 0;
    SetStatusBarTimer(-1);
    SetStatusBarStatus(QStringLiteral("Executing..."));
    FindExecThread = Thread;
    FWorkDone = std::move(Done);
    // Queued, so the completion runs from the window's event loop and not on the worker. It is
    // connected before start(), because a short job could otherwise end before anyone listens.
    connect(FindExecThread, &QThread::finished, this, [this] { HandleThreadCompletion(); }, Qt::QueuedConnection);
    TimerSQLExecute->start(1000);
    FindExecThread->start();
}

// Ends a job in a fixed order: stop the timer, wait, take the thread and callback out of the
// members, run the callback, go idle. FExecuted stays true while the callback runs, so a message
// box opened there, whose event loop lets clicks through, cannot start another job.
void TFrmFindDatabaseObjects::HandleThreadCompletion()
{
    TFindExecThread* t = FindExecThread;
    if (!t) return;
    TimerSQLExecute->stop();
    // finished is emitted from the thread just before it is really over, so it is waited for
    // before the object is destroyed.
    t->wait();
    FindExecThread = nullptr;
    // Owns the thread from here on, so it is deleted on the normal way out and on an exception,
    // but after the callback has read its results.
    const std::unique_ptr<TFindExecThread> owned(t);
    const auto done = std::exchange(FWorkDone, {});
    QString status = kFinished;
    try {
        if (done) status = done(*t);
    } catch (...) {
        // The window must not stay busy when the callback fails; the exception then goes on to the
        // caller.
        ResetToIdle(status);
        throw;
    }
    ResetToIdle(status);
}

// Shows whatever rows the worker has, also after an error or a break, so hits found until then are
// kept. It runs after the thread has ended, which is why it reads the thread's members without a
// lock.
void TFrmFindDatabaseObjects::TakeRows(TFindExecThread& t)
{
    // Remembers that the DBA source view could not be read; CollectParams asks the same object
    // when it prepares the next search.
    if (t.DBASourceFailed) UseDBAViews.FDBA_Source_available = false;
    ShowHits(t.Rows);
    db::TMemTableEh* mt = MT_FindDbObj;
    if (!t.s.isEmpty()) {
        // Written before the message box opens, so the bar shows the error while the box waits;
        // ResetToIdle then replaces it with the final status.
        SetStatusBarStatus(t.s);
        UFunc::ShowErrorMsg(t.s);
    }
    if (CBFindInSourceCodes->isChecked() && !mt->IsEmpty()) {
        grid::TDBGridColumnsEh& cols = DBGridFindDatabaseObjects->Columns();
        grid::TColumnEh* count = DBGridFindDatabaseObjects->FindFieldColumn(QStringLiteral("Cnt"));
        // Acts when the picture column has been narrowed or the count column is still hidden, and
        // leaves the grid's layout alone otherwise.
        if (cols.Count() > 0 && (cols[0]->Width() < 48 || (count && !count->Visible()))) {
            cols[0]->SetWidth(48);
            if (count) count->SetVisible(true);
        }
    }
}

// Appends to the table, so the caller has to have emptied it. Controls are off during the loop to
// spare the grid a redraw for each row, and the guard turns them on again even if a field refuses
// its value.
void TFrmFindDatabaseObjects::ShowHits(const std::vector<TFindRow>& Rows)
{
    db::TMemTableEh* mt = MT_FindDbObj;
    mt->DisableControls();
    const auto enable = qScopeGuard([mt] { mt->EnableControls(); });
    db::TField* f[10];
    // The positions here are the indexes f[0] to f[9] used in the loop below; the two have to be
    // changed together.
    const char* names[10] = {"Name", "Type", "Parent", "Img", "Compiled", "Owner", "FullName", "Lines", "Cnt", "Src"};
    for (int i = 0; i < 10; ++i) f[i] = mt->FieldByName(QLatin1String(names[i]));
    for (const TFindRow& r : Rows) {
        mt->Append();
        f[0]->SetAsString(r.Name);
        f[1]->SetAsString(r.Type);
        // An empty parent is left unset and not written as an empty string; the compile time,
        // lines, count and source below are treated alike.
        if (!r.Parent.isEmpty()) f[2]->SetAsString(r.Parent);
        f[3]->SetAsInteger(r.Img);
        if (!r.Compiled.isNull()) f[4]->SetValue(r.Compiled);
        f[5]->SetAsString(r.Owner);
        f[6]->SetAsString(r.FullName);
        if (!r.Lines.isEmpty()) f[7]->SetAsString(r.Lines);
        if (r.Cnt > 0) f[8]->SetAsInteger(r.Cnt);
        if (!r.Src.isEmpty()) f[9]->SetAsString(r.Src);
        mt->Post();
    }
    mt->First();
}

// Asks for the end of a job and does not wait for it: the window stays busy until
// HandleThreadCompletion has run. Without a worker there is no such end to come, so the controls
// are put back at once and the status text stays unless a break is marked.
void TFrmFindDatabaseObjects::BreakSQL()
{
    TFrmMDIChildWithScript::BreakSQL();
    if (!FindExecThread) {
        ResetToIdle(StatusPanelStatus->text());
        return;
    }
    // The worker's call is cancelled; the window goes idle when its end arrives.
    FindExecThread->requestInterruption();
    // The window's own mark, read by ResetToIdle and by the line-reading callbacks; the next two
    // lines are for the worker. Its flag is set before the running call is cancelled, so a worker
    // coming out of that call already finds it.
    bBreakExec = true;
    FindExecThread->BreakExec = true;
    FindExecThread->BreakOraQueryes();
}

// Undoes what StartWork set. After a break the cancelled text wins over the status handed in,
// whichever job it was.
void TFrmFindDatabaseObjects::ResetToIdle(const QString& Status)
{
    SetCanExecute(true);
    SetCanBreak(false);
    btnSearch->setText(QStringLiteral("Search"));
    FExecuted = false;
    SetStatusBarStatus(bBreakExec ? kCancelled : Status);
}

// ---------------------------------------------------------------------------------------------
// Text and parameter controls

void TFrmFindDatabaseObjects::CBSearchChange() { PanelClearBtn->setVisible(!CBSearch->currentText().isEmpty()); }

void TFrmFindDatabaseObjects::ImageClrBtnClick()
{
    CBSearch->setEditText(QString());
    PanelClearBtn->hide();
}

// No selection (-1) counts as anywhere. CollectParams reads these flags, not the combo box.
void TFrmFindDatabaseObjects::CBAnywhereChange()
{
    const int i = CBAnywhere->currentIndex();
    RBAnywhere = i <= 0;
    RBStartWith = i == 1;
    RBWholeWordsOnly = i == 2;
}

// One button both starts and breaks. FExecuted decides, not the caption, so the caption may be
// changed without touching this.
void TFrmFindDatabaseObjects::btnSearchClick()
{
    if (FExecuted) RunCommand(&TFrmMDIChild::BreakSQL);
    else RunCommand(&TFrmMDIChild::ExecuteSQL);
}

// Hides just the button that adds rows; rows already added stay in the window and are still handed
// to the search by CollectParams.
void TFrmFindDatabaseObjects::CBFindInSourceCodesClick() { SBAddTextToFind->setVisible(CBFindInSourceCodes->isChecked()); }

void TFrmFindDatabaseObjects::SBCollapseClick()
{
    // The button's caption is the state itself, so the texts here must match the one set in the
    // constructor. The panel shrinks to 30 pixels and is not hidden, which keeps this button
    // within reach.
    if (SBCollapse->text() == QLatin1String("Collapse")) {
        PanelFindDBObjParams->setFixedHeight(30);
        SBCollapse->setText(QStringLiteral("Expand"));
    } else {
        PanelFindDBObjParams->setFixedHeight(202);
        SBCollapse->setText(QStringLiteral("Collapse"));
    }
}

void TFrmFindDatabaseObjects::SBAddTextToFindClick() { AddPanelForFind(); }

// Covers the kind boxes alone; case sensitivity and the two "Find in" boxes are not in that panel
// and keep their ticks if KindBoxes() leaves them out.
void TFrmFindDatabaseObjects::btnAllClick()
{
    for (const QString& key : KindBoxes()) Box(key)->setChecked(true);
}

void TFrmFindDatabaseObjects::btnNoneClick()
{
    for (const QString& key : KindBoxes()) Box(key)->setChecked(false);
}

void TFrmFindDatabaseObjects::btnInvertClick()
{
    for (const QString& key : KindBoxes()) Box(key)->setChecked(!Box(key)->isChecked());
}

// The row is made without a parent and gets one from the layout. FListOfPanelFind is what counts
// afterwards: CollectParams reads the rows from it and the destructor deletes them, so a row has
// to be entered there.
void TFrmFindDatabaseObjects::AddPanelForFind()
{
    auto* row = new TFrmPanelFindDbObj(nullptr);
    row->DelPanelEvn = [this](TFrmPanelFindDbObj* r) { DelPanelForFind(r); };
    row->setStyleSheet(QStringLiteral("#FrmPanelFindDbObj { background-color: rgb(245, 245, 245); }"));
    for (int i = 0; i < CBSearch->count(); ++i) row->CBSearch->addItem(CBSearch->itemText(i));
    // Clears the first history entry, which the combo box selected by itself while it was being
    // filled.
    row->CBSearch->setEditText(QString());
    FRowsLayout->addWidget(row);
    row->show();
    row->CBSearch->setFocus();
    FListOfPanelFind << row;
}

// Leaves the list at once, so a search started right after it no longer sees the row, though the
// widget lives until the event loop deletes it.
void TFrmFindDatabaseObjects::DelPanelForFind(TFrmPanelFindDbObj* Row)
{
    FListOfPanelFind.removeAll(Row);
    Row->hide();
    // The row's own button is still handling its click.
    Row->deleteLater();
}

bool TFrmFindDatabaseObjects::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CBSearch->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The main Enter key and the one on the number pad have different codes. Returning true
        // uses the key up, so the combo box does not act on it as well.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter during a search does nothing.
            if (!FExecuted) btnSearch->click();
            return true;
        }
        // Runs before the key reaches the edit, whose own paste then takes the clipboard as this
        // call left it; the event itself goes on.
        if (k->matches(QKeySequence::Paste)) UFunc::UpdatePasteBufferOnlyOneLine();
    }
    return TFrmMDIChildWithScript::eventFilter(watched, event);
}

void TFrmFindDatabaseObjects::keyPressEvent(QKeyEvent* e)
{
    TFrmMDIChildWithScript::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// The rows

QString TFrmFindDatabaseObjects::RowText(const char* Field) const
{
    // Reads the table's current row, so a caller that works on a selection has to move there with
    // GotoBookmark first. The field name must be one of those defined in the constructor.
    return MT_FindDbObj->FieldByName(QLatin1String(Field))->AsString();
}

TObjectTypeIg TFrmFindDatabaseObjects::RowKind() const { return UObjectTypes::GetObjectTypeFromText(RowText("Type")); }

// Gives the additional name that opening or dropping some kinds needs: the parent for columns,
// indexes and comments, a derived name for constraints, nothing for the rest.
QString TFrmFindDatabaseObjects::GetDopInfo(TObjectTypeIg Kind) const
{
    switch (Kind) {
    case igColumn:
    case igColumnComment:
    case igIndex:
    case igTableComment:
        return RowText("Parent");
    case igConstraint: {
        const QString parent = RowText("Parent");
        const int dot = parent.indexOf(u'.');
        // Takes what follows the first dot: parent "HR.EMP" gives "X_EMP", and "EMP" without an
        // owner gives the same.
        return QStringLiteral("X_") + (dot >= 0 ? parent.mid(dot + 1) : parent);
    }
    default:
        return {};
    }
}

// Calls Fn with the table standing on each selected row in turn, or once on the current row when
// none is selected. Fn reads its values through RowText and RowKind. The table is left on the last
// row visited, and an exception from Fn ends the loop but still restores the cursor.
void TFrmFindDatabaseObjects::ForEachRow(const std::function<void()>& Fn)
{
    if (MT_FindDbObj->IsEmpty()) return;
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    // Lets waiting events through, such as the repaint under the closing menu, before the window
    // is held up by the work.
    QCoreApplication::processEvents();
    const grid::TBMListEh& selected = DBGridFindDatabaseObjects->SelectedRows();
    if (selected.Count() == 0) {
        Fn();
        return;
    }
    std::vector<db::TBookmark> marks;
    // Copied first, because Fn may open windows or otherwise change the grid's selection while the
    // loop is running.
    for (int i = 0; i < selected.Count(); ++i) marks.push_back(selected[i]);
    for (const db::TBookmark& b : marks) {
        MT_FindDbObj->GotoBookmark(b);
        Fn();
    }
}

void TFrmFindDatabaseObjects::DBGridFindDatabaseObjectsDblClick()
{
    if (!MT_FindDbObj->IsEmpty()) OpenFDbObj1Click();
}

// Sets the items' visibility from the current row's kind; just Compare looks at the selection.
// Some items take over the state of one set a line earlier, so Open has to be decided before View
// and DDL, and Query data before View data.
void TFrmFindDatabaseObjects::PMFindDatabaseObjectsPopup()
{
    using namespace UMenuOperationForObjectType;
    const TObjectTypeIg kind = RowKind();
    const bool readOnly = Prefs().Get(Pref::CBShowReadOnlyMenuItems);
    OpenFDbObj1->setVisible(CheckMenuItem_Open(kind));
    ViewFDbObj1->setVisible(OpenFDbObj1->isVisible() && readOnly);
    QueryDataFDbObj1->setVisible(CheckMenuItem_Query(kind));
    ViewDataFDbObj1->setVisible(QueryDataFDbObj1->isVisible() && readOnly);
    bool compare = false;
    const grid::TBMListEh& selected = DBGridFindDatabaseObjects->SelectedRows();
    if (selected.Count() == 2) {
        // Both selected rows have to be visited to learn their kinds. The current row is kept and
        // the controls are off meanwhile, so the grid does not jump and the menu still belongs to
        // the clicked row.
        const db::TBookmark current = MT_FindDbObj->GetBookmark();
        MT_FindDbObj->DisableControls();
        MT_FindDbObj->GotoBookmark(selected[0]);
        const TObjectTypeIg k1 = RowKind();
        MT_FindDbObj->GotoBookmark(selected[1]);
        const TObjectTypeIg k2 = RowKind();
        MT_FindDbObj->GotoBookmark(current);
        MT_FindDbObj->EnableControls();
        const auto tableLike = [](TObjectTypeIg k) {
            return k == igTable || k == igIndOrgTable || k == igPartitionedTable || k == igPartitionedIndOrgTable;
        };
        // Equal kinds can be compared, and so can the four table kinds among each other: a table
        // with a partitioned table passes, a table with a view does not.
        compare = k1 == k2 || (tableLike(k1) && tableLike(k2));
    }
    CompareFDbObj1->setVisible(compare);
    DDLFDbObj1->setVisible(OpenFDbObj1->isVisible());
    DropFDbObj1->setVisible(CheckMenuItem_Drop(kind));
    DropWithPurgeFDbObj1->setVisible(CheckMenuItem_DropWithPurge(kind));
    RecompileFDbObj1->setVisible(UObjectsOperations::GetObjectEditorType(kind) == UObjectsOperations::oetScriptEditor);
}

// A single row with matched lines opens at the first of them. Without matches, or with several
// rows selected, the objects open in the ordinary way with no line to go to.
void TFrmFindDatabaseObjects::OpenFDbObj1Click()
{
    if (MT_FindDbObj->IsEmpty()) return;
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    QCoreApplication::processEvents();
    const grid::TBMListEh& selected = DBGridFindDatabaseObjects->SelectedRows();
    if (selected.Count() <= 1) {
        // The one selected row need not be the current one, so the table moves there before its
        // fields are read.
        if (selected.Count() == 1) MT_FindDbObj->GotoBookmark(selected[0]);
        const TObjectTypeIg kind = RowKind();
        const QString lines = RowText("Lines");
        const int cnt = MT_FindDbObj->FieldByName(QStringLiteral("Cnt"))->AsInteger();
        if (cnt >= 1 && !lines.isEmpty()) {
            // The first matched line: the digits after the first ";".
            int at = 1, goLine = 0;
            while (at < lines.size() && lines[at].isDigit()) goLine = goLine * 10 + lines[at++].digitValue();
            const QString k = UObjectTypes::GetObjectTypeAsTextUpper(kind);
            // The same choice as in the panel's SBGoClick: views open in the object editor, which
            // is given no line, other kinds in the script editor.
            if (k == QLatin1String("VIEW") || k == QLatin1String("MATERIALIZED VIEW"))
                UObjectsOperations::OpenObjectEditor(kind, RowText("Owner"), RowText("Name"), QString(), false, false, QString());
            else
                UObjectsOperations::OpenScriptEditor(kind, RowText("Owner"), RowText("Name"), QString(), QString(), false, false,
                                                     goLine, true);
            return;
        }
        UObjectsOperations::GlobOpenObjectEditor(kind, RowText("Owner"), RowText("Name"), GetDopInfo(kind), QString(), false);
        return;
    }
    std::vector<db::TBookmark> marks;
    // The marks are copied because opening an editor may change focus and selection while the loop
    // still needs them.
    for (int i = 0; i < selected.Count(); ++i) marks.push_back(selected[i]);
    for (const db::TBookmark& b : marks) {
        MT_FindDbObj->GotoBookmark(b);
        const TObjectTypeIg kind = RowKind();
        UObjectsOperations::GlobOpenObjectEditor(kind, RowText("Owner"), RowText("Name"), GetDopInfo(kind), QString(), false);
    }
}

// Opens the same way as OpenFDbObj1Click does for several rows, but with the last argument true;
// matched lines play no part here.
void TFrmFindDatabaseObjects::ViewFDbObj1Click()
{
    ForEachRow([this] {
        const TObjectTypeIg kind = RowKind();
        UObjectsOperations::GlobOpenObjectEditor(kind, RowText("Owner"), RowText("Name"), GetDopInfo(kind), QString(), true);
    });
}

void TFrmFindDatabaseObjects::ViewDataFDbObj1Click()
{
    ForEachRow([this] { UObjectsOperations::QueryObject(RowKind(), RowText("Owner"), RowText("Name"), true, QString(), QString()); });
}

void TFrmFindDatabaseObjects::QueryDataFDbObj1Click()
{
    ForEachRow([this] { UObjectsOperations::QueryObject(RowKind(), RowText("Owner"), RowText("Name"), false, QString(), QString()); });
}

// Collects the statements of the rows into one text, so several rows end up in a single window.
void TFrmFindDatabaseObjects::DDLFDbObj1Click()
{
    QString text;
    ForEachRow([this, &text] { text += UObjectsOperations::GetDDLForObj(RowKind(), RowText("Owner"), RowText("Name"), QString()); });
    // ForEachRow does nothing on an empty table, and without this test an empty window would open.
    if (!MT_FindDbObj->IsEmpty()) UObjectsOperations::NewCmdWindowWithText(text);
}

void TFrmFindDatabaseObjects::DDL1Click() { Show_dbms_metadata_DDL(false); }
void TFrmFindDatabaseObjects::XML1Click() { Show_dbms_metadata_DDL(true); }

// The rows' type, owner and name go to dbms_metadata as they stand in the table, so the Type
// column has to hold the text that call expects.
void TFrmFindDatabaseObjects::Show_dbms_metadata_DDL(bool AXML)
{
    if (MT_FindDbObj->IsEmpty()) return;
    // Several rows' texts are kept apart by a line end; one row's text stands alone.
    const bool selected = DBGridFindDatabaseObjects->SelectedRows().Count() > 0;
    QString text;
    ForEachRow([this, AXML, selected, &text] {
        const QString type = RowText("Type"), owner = RowText("Owner"), name = RowText("Name");
        text += AXML ? UFrmDBMS_metadata::Get_DBMS_Metadata_XML(type, owner, name)
                     : UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(type, owner, name);
        if (selected) text += QStringLiteral("\r\n");
    });
    UObjectsOperations::NewSQLWindowWithText(text, QString());
}

// Works in three steps: read both rows, put the grid back, then fetch the DDL. The slow part thus
// runs with the controls on and the current row restored.
void TFrmFindDatabaseObjects::CompareFDbObj1Click()
{
    const grid::TBMListEh& selected = DBGridFindDatabaseObjects->SelectedRows();
    // The menu hides the item in other cases, but the selection is checked again here because the
    // code below reads two entries.
    if (MT_FindDbObj->IsEmpty() || selected.Count() != 2) return;
    QString type[2], owner[2], name[2];
    TObjectTypeIg kind[2];
    const db::TBookmark current = MT_FindDbObj->GetBookmark();
    MT_FindDbObj->DisableControls();
    for (int i = 0; i < 2; ++i) {
        MT_FindDbObj->GotoBookmark(selected[i]);
        type[i] = RowText("Type");
        owner[i] = RowText("Owner");
        name[i] = RowText("Name");
        kind[i] = RowKind();
    }
    MT_FindDbObj->GotoBookmark(current);
    MT_FindDbObj->EnableControls();
    QString ddl[2];
    {
        // The block ends the hourglass before the merge window opens; otherwise the user would
        // work in that window with a busy cursor.
        const vcl::TCursor cursor = vcl::ScreenCursor();
        vcl::SetScreenCursor(vcl::crHourGlass);
        const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
        for (int i = 0; i < 2; ++i) ddl[i] = UObjectsOperations::GetDDLForObj(kind[i], owner[i], name[i], QString());
    }
    QString merged;
    // A false result opens nothing; otherwise the merged text goes into a new SQL window, and
    // neither object is changed here.
    if (UObjectsOperations::ShowMergeWindow(type[0], owner[0], name[0], type[1], owner[1], name[1], ddl[0], ddl[0], ddl[1], true,
                                            merged))
        UObjectsOperations::NewSQLWindowWithText(merged, QString());
}

void TFrmFindDatabaseObjects::RecompileFDbObj1Click()
{
    if (MT_FindDbObj->IsEmpty() || FExecuted) return;
    struct TUnit {
        QString Type, Owner, Name;
    };
    QList<TUnit> units;
    // The names are copied out on the window's thread, because the worker must not move through
    // the table the grid is showing.
    ForEachRow([this, &units] { units << TUnit{RowText("Type"), RowText("Owner"), RowText("Name")}; });
    TFrmMDIChildWithScript::ExecuteSQL();
    // Shared by the worker, which fills it, and the callback, which reads it. No lock is needed,
    // since the callback runs after the thread has been waited for.
    auto failures = std::make_shared<QStringList>();
    // Kept to be put back when all went well; otherwise the failures, joined with "; ", take its
    // place in the status bar.
    const QString before = StatusPanelStatus->text();
    StartWork(new TFindExecThread(OraSession1,
                                  [units, failures](dac::TOraQuery* Q, const std::function<bool()>& Stop) {
                                      for (const TUnit& u : units) {
                                          // Asked before each unit, so a break ends the list even
                                          // when it falls between two statements.
                                          if (Stop()) return;
                                          // The other rows go on; a failure, or a compile that left
                                          // errors (ORA-24344, which arrives as a warning), is named.
                                          try {
                                              Q->Close();
                                              Q->SetSQL(UFunc::GetReCompileObjectScript(u.Type, u.Owner, u.Name, false));
                                              Q->Execute();
                                              const dac::TOraWarning w = Q->LastWarning();
                                              if (w.Code == 24344) *failures << u.Owner + u'.' + u.Name + QStringLiteral(": ") + w.Message;
                                          } catch (const rtl::Exception& e) {
                                              // After a break the exception comes from the
                                              // cancelled call, so it is not listed as a failure
                                              // of the unit.
                                              if (Stop()) return;
                                              *failures << u.Owner + u'.' + u.Name + QStringLiteral(": ")
                                                               + e.Message().section(u'\n', 0, 0);
                                          }
                                      }
                                  }),
              [failures, before](TFindExecThread&) { return failures->isEmpty() ? before : failures->join(QStringLiteral("; ")); });
}

// Takes rows out of the memory table and leaves the database alone; a new search can bring them
// back.
void TFrmFindDatabaseObjects::Hidefromset1Click()
{
    if (MT_FindDbObj->IsEmpty()) return;
    grid::TBMListEh& selected = DBGridFindDatabaseObjects->SelectedRows();
    if (selected.Count() == 0) {
        MT_FindDbObj->Delete();
        return;
    }
    std::vector<db::TBookmark> marks;
    for (int i = 0; i < selected.Count(); ++i) marks.push_back(selected[i]);
    // Cleared before the deletions, as the selection would otherwise keep bookmarks of rows that
    // are gone; the copies made above drive the loop.
    selected.Clear();
    MT_FindDbObj->DisableControls();
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        MT_FindDbObj->GotoBookmark(*it);
        MT_FindDbObj->Delete();
    }
    MT_FindDbObj->EnableControls();
}

void TFrmFindDatabaseObjects::DropFDbObj1Click() { DropRows(false); }
void TFrmFindDatabaseObjects::DropWithPurgeFDbObj1Click() { DropRows(true); }

// Asks once, for the whole selection or for the current row, and then drops row by row. Permission
// is checked before the question, so a user without it is not asked. Answering no leaves both the
// rows and the selection as they were.
void TFrmFindDatabaseObjects::DropRows(bool Purge)
{
    if (MT_FindDbObj->IsEmpty() || !UMainWindow::DropPermitted()) return;
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    QCoreApplication::processEvents();
    // Stays igUnknown when nothing was dropped, and the object browser is then not refreshed.
    TObjectTypeIg dropped = igUnknown;
    const auto dropCurrent = [this, Purge, &dropped] {
        const TObjectTypeIg kind = RowKind();
        // Just constraints hand over the additional name here, although GetDopInfo knows one for
        // columns and indexes too.
        const QString sub = kind == igConstraint ? GetDopInfo(kind) : QString();
        // The row leaves the grid when DropObject reports success; a refused object stays listed.
        if (UObjectsOperations::DropObject(kind, RowText("Owner"), RowText("Name"), sub, Purge)) {
            MT_FindDbObj->Delete();
            dropped = kind;
        }
    };
    grid::TBMListEh& selected = DBGridFindDatabaseObjects->SelectedRows();
    if (selected.Count() > 0) {
        if (!UFunc::UserQ(Purge ? QStringLiteral("Drop selected objects with purge?") : QStringLiteral("Drop selected objects?")))
            return;
        std::vector<db::TBookmark> marks;
        for (int i = 0; i < selected.Count(); ++i) marks.push_back(selected[i]);
        selected.Clear();
        for (const db::TBookmark& b : marks) {
            MT_FindDbObj->GotoBookmark(b);
            dropCurrent();
        }
    } else {
        const QString q = QStringLiteral("Drop ") + RowText("Type").toLower() + u' ' + RowText("FullName")
                          + (Purge ? QStringLiteral(" with purge?") : QStringLiteral("?"));
        if (!UFunc::UserQ(q)) return;
        dropCurrent();
    }
    if (dropped != igUnknown && FrmObjects && FrmObjects->isVisible()) FrmObjects->RefreshObjectType(dropped);
}

// ---------------------------------------------------------------------------------------------
// The detail panel of a row

bool TFrmFindDatabaseObjects::DBGridFindDatabaseObjectsCheckRowHaveDetailPanel(int Row)
{
    // Row counts from 0 in the rows of the table's view and may lie outside it, which gives false.
    // The field is read with RowValue, which names its row, so asking does not move the current
    // record.
    if (!MT_FindDbObj->Active() || Row < 0 || Row >= MT_FindDbObj->ViewRowCount()) return false;
    return !MT_FindDbObj->RowValue(Row, MT_FindDbObj->FieldByName(QStringLiteral("Lines"))).toString().isEmpty();
}

// Looks at direct children of the contents widget, where the show handler puts the panels.
QList<TFrmFindDBObjExpndPanel*> TFrmFindDatabaseObjects::DetailPanels() const
{
    return SBSrcCode->widget()->findChildren<TFrmFindDBObjExpndPanel*>(Qt::FindDirectChildrenOnly);
}

// For a view the panel is built at once from the row's Src field. For a unit it takes two calls:
// the first starts the worker and returns with CanShow false; when the lines are there,
// ReadLinesForRow expands the row again and this second call finds them in FReadyLines.
void TFrmFindDatabaseObjects::DBGridFindDatabaseObjectsRowDetailPanelShow(int Row, bool& CanShow)
{
    CanShow = false;
    const int countLines = Prefs().Get(Pref::SECountLinesSrcCode);
    const int c = countLines / 2;
    for (TFrmFindDBObjExpndPanel* p : DetailPanels()) delete p;
    // Row counts from 0, record numbers from 1.
    MT_FindDbObj->SetRecNo(Row + 1);
    const QString linesText = RowText("Lines");
    if (linesText.isEmpty()) return;
    QList<int> lines;
    // Cutting the first and last character turns ";12;40;" into "12;40", which splits into 12 and
    // 40.
    for (const QString& s : linesText.mid(1, linesText.size() - 2).split(u';', Qt::SkipEmptyParts)) lines << s.toInt();
    // The walk through the read lines further down moves forward only, so the matches must ascend.
    std::sort(lines.begin(), lines.end());
    const QString type = RowText("Type"), owner = RowText("Owner"), name = RowText("Name");
    const bool view = type == QLatin1String("VIEW") || type == QLatin1String("MATERIALIZED VIEW");
    QList<QPair<int, QString>> read;
    QString usedView;
    if (!view) {
        // A unit's lines are read on the worker; the panel opens once they are here.
        const QStringList key{owner, name, type, linesText, QString::number(c)};
        // The key names owner, object, type, matches and line count, so lines read for another
        // row, or before the line count was changed, are not used.
        if (!FReadyLines || FReadyLines->Key != key) {
            // During the callback of a finished read FExecuted is still true, so lines that do not
            // fit cannot start one read after another.
            if (!FExecuted) ReadLinesForRow(Row, key, lines, c);
            return;
        }
        // The lines serve one opening: they are moved out and the store is emptied, so opening the
        // row again reads them afresh.
        read = std::move(FReadyLines->Lines);
        usedView = FReadyLines->View;
        FReadyLines.reset();
    }
    // Three matches at 5 lines of 19 pixels make 285. Six would make 570 and are held at 480, the
    // rest being reached by scrolling.
    int h = int(lines.size()) * countLines * 19;
    if (h >= 480) h = 480;
    DBGridFindDatabaseObjects->RowDetail().SetHeight(h + 2);
    const QString src = view ? MT_FindDbObj->FieldByName(QStringLiteral("Src"))->AsString() : QString();
    const int srcFirst = type == QLatin1String("VIEW") ? 2 : 1;
    const QStringList srcLines = view ? src.split(u'\n') : QStringList();
    QWidget* area = SBSrcCode->widget();
    int top = 5;
    qsizetype at = 0;   // the first line read not yet passed
    for (int i = 0; i < lines.size(); ++i) {
        const int li = lines[i];
        const int from = std::max(li - c, 1);
        const int to = li + c;
        QString text;
        if (view) {
            for (int j = std::max(0, from - srcFirst); j < srcLines.size(); ++j) {
                const int number = j + srcFirst;
                if (number > to) break;
                QString line = srcLines[j];
                if (line.endsWith(u'\r')) line.chop(1);
                text += line + QStringLiteral("\r\n");
            }
        } else {
            // The lines come in order; ranges of neighbouring matches overlap.
            while (at < read.size() && read[at].first < from) ++at;
            // Uses its own index and leaves at where it is, because the next match may need the
            // same lines: matches 10 and 12 with c = 2 show 8..12 and 10..14, so 10 to 12 are
            // taken twice.
            for (qsizetype k = at; k < read.size() && read[k].first <= to; ++k) text += read[k].second;
        }
        // Drops the last line end, which would add an empty numbered line to the editor.
        if (text.endsWith(u'\n')) text.chop(1);
        if (text.endsWith(u'\r')) text.chop(1);
        auto* p = new TFrmFindDBObjExpndPanel(area);
        p->SetLines(text, view ? std::max(from, srcFirst) : from);
        InitSynMemoEvents(p->SMSrcText, true);
        p->SMSrcText->setContextMenuPolicy(Qt::CustomContextMenu);
        SetTextPopupMenu(p->SMSrcText);
        p->move(0, top);
        p->resize(area->width(), p->height());
        top += p->height();
        p->LabelNo->setText(QString::number(i + 1));
        p->GoLine = li;
        p->GoLineTop = view ? std::max(from, srcFirst) : from;
        p->GoLineBottom = to;
        // Names the source view that really gave the lines, perhaps dba_source after all_source
        // was empty, so further lines are read from the same one.
        p->AView = view ? QString() : usedView;
        p->AObjectOwner = owner;
        p->AObjectName = name;
        p->AObjectType = UObjectTypes::GetObjectTypeFromText(type);
        p->AObjectTypeStr = type;
        if (view) {
            p->ASrc = src;
            p->ASrcFirstLine = srcFirst;
        } else {
            // A unit's panel has no text of its own and asks the window for more lines; for a view
            // ASrc is set instead and these callbacks stay empty.
            p->CanReadLines = [this] { return OraSession1 && OraSession1->Connected(); };
            p->OnReadLines = [this](const TLinesRequest& r, std::function<void(const QString&)> done) {
                ReadMoreLines(r, std::move(done));
            };
        }
        p->show();
    }
    // Panels placed by hand do not count in a size hint, so the scroll area learns the needed
    // height from this.
    area->setMinimumHeight(top + 5);
    SBSrcCode->show();
    CanShow = true;
}

// Reads the lines of all matches of a row in one query on the worker and then opens the row again.
// Key is the list built by the show handler, and its first three entries are taken by position:
// owner, name, type.
void TFrmFindDatabaseObjects::ReadLinesForRow(int Row, const QStringList& Key, const QList<int>& Lines, int C)
{
    const QString owner = Key[0];
    // One's own units are in user_source; for another owner all_source is read first.
    const bool other = owner != (DM ? DM->User : QString());
    TLinesRequest r;
    r.View = other ? QStringLiteral("all_source") : QStringLiteral("user_source");
    r.Owner = owner;
    r.Name = Key[1];
    r.Type = Key[2];
    for (int l : Lines) r.Ranges << qMakePair(std::max(l - C, 1), l + C);
    TFrmMDIChildWithScript::ExecuteSQL();
    auto result = std::make_shared<TReadyLines>();
    result->Key = Key;
    const QString before = StatusPanelStatus->text();
    // Locked during the read, so the user cannot sort, filter or move away and Row still means the
    // same row when the lines arrive.
    DBGridFindDatabaseObjects->setEnabled(false);
    StartWork(new TFindExecThread(OraSession1,
                                  [r, other, result](dac::TOraQuery* Q, const std::function<bool()>& Stop) {
                                      result->View = r.View;
                                      result->Lines = ReadLines(Q, r);
                                      // Tries dba_source when another owner's unit gave no lines
                                      // and no break was asked for; an empty answer for one's own
                                      // unit is final.
                                      if (!result->Lines.isEmpty() || !other || Stop()) return;
                                      TLinesRequest dba = r;
                                      dba.View = QStringLiteral("dba_source");
                                      try {
                                          result->Lines = ReadLines(Q, dba);
                                          // Set after the read has succeeded, so a failing
                                          // dba_source leaves the first view's name in place.
                                          result->View = dba.View;
                                      } catch (const rtl::Exception&) {
                                          // No DBA view: the lines are gone as far as this user can see.
                                      }
                                  }),
              [this, Row, result, before](TFindExecThread& t) {
                  // Comes first because each of the ways out below needs the grid usable again.
                  DBGridFindDatabaseObjects->setEnabled(true);
                  // A break opens nothing and shows no box; ResetToIdle writes the cancelled text
                  // in place of the one returned.
                  if (bBreakExec) return before;
                  if (!t.s.isEmpty()) {
                      UFunc::ShowErrorMsg(t.s);
                      return before;
                  }
                  if (result->Lines.isEmpty()) {
                      UFunc::ShowErrorMsg(QStringLiteral("Error: Rows didn't find.\r\nPlease repeat search."));
                      return before;
                  }
                  FReadyLines = std::move(*result);
                  // Calls the show handler, which takes the lines when their key fits. The reset
                  // after it throws away what was not taken, so old lines cannot turn up at a
                  // later opening.
                  DBGridFindDatabaseObjects->RowDetail().Expand(Row);
                  FReadyLines.reset();
                  return before;
              });
}

// Serves the "Show more lines" buttons of a unit's panel. While another job runs the request is
// dropped, and after a break or an error Done is not called, so the panel keeps its text and
// bounds and the button can be pressed again.
void TFrmFindDatabaseObjects::ReadMoreLines(const TLinesRequest& R, std::function<void(const QString&)> Done)
{
    if (FExecuted) return;
    TFrmMDIChildWithScript::ExecuteSQL();
    auto text = std::make_shared<QString>();
    const QString before = StatusPanelStatus->text();
    StartWork(new TFindExecThread(OraSession1,
                                  [R, text](dac::TOraQuery* Q, const std::function<bool()>&) {
                                      // The texts carry their own line ends, so they are joined as
                                      // they come.
                                      for (const auto& line : ReadLines(Q, R)) *text += line.second;
                                  }),
              [this, text, before, Done = std::move(Done)](TFindExecThread& t) {
                  if (bBreakExec) return before;
                  if (!t.s.isEmpty()) {
                      UFunc::ShowErrorMsg(t.s);
                      return before;
                  }
                  // The panel may have been closed during the read; its callback checks that
                  // itself.
                  Done(*text);
                  return before;
              });
}

// The next opening deletes these panels, so the window must not go on holding one of their editors
// as the current one.
void TFrmFindDatabaseObjects::DBGridFindDatabaseObjectsRowDetailPanelHide(int)
{
    SetCurrentSynMemo(nullptr);
}

namespace UFrmFindDatabaseObjects {

// The main form is passed as the owner. Focus goes to the search box after show(), so typing can
// start at once.
TFrmFindDatabaseObjects* NewFindDatabaseObjectsWindow()
{
    auto* w = new TFrmFindDatabaseObjects(UMainWindow::Form());
    w->show();
    w->CBSearch->setFocus();
    return w;
}

} // namespace UFrmFindDatabaseObjects
