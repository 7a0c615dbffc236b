/*
 * Edits one materialized view on tabbed pages and turns the controls into DDL text in SMSQLWin. A
 * new view becomes a CREATE script. For an existing one a worker reads the dictionary, and
 * LoadIndexes then fills two index tables: MT_Indexes, which the grid edits, and MT_Indexes1,
 * which keeps the rows as loaded. GenerateSQL later compares the two and writes the drop, add,
 * modify and comment blocks. Validation, the data page and the index sizes go through RunOnWorker;
 * their results are used after it returns.
 */
#include "editors/UColumnPicker.h"
#include "editors/UFrmMatViewEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_SPR.h"
#include "core/UFrmTextEditor.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_ViewFields.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "editors/UEditorControls.h"
#include "editors/UFrmSelectColumns.h"
#include "editors/UFrmStorageParameters.h"
#include "editors/UIndexesFunc.h"
#include "editors/UTableParts.h"
#include "editors/UObjectEditors.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExport.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "platform/grid/PrintDBGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"

using UEditorControls::TLinkLabel;
using UEditorControls::TOwnerComboBox;

namespace {

// Names are 128 wide (Oracle 12.2 on).
const char* const kInfoFields[] = {"NAME", "TABLE_NAME", "MASTER_VIEW", "MASTER_OWNER", "MASTER", "MASTER_LINK", "CAN_USE_LOG",
                                   "UPDATABLE", "REFRESH_METHOD", "TYPE", "NEXT", "UPDATE_TRIG", "UPDATE_LOG", "QUERY", "ERROR",
                                   "MASTER_ROLLBACK_SEG", "REFRESH_MODE", "PREBUILT", "REWRITE_ENABLED", "BUILD_MODE", "LAST_REFRESH",
                                   "START_WITH", "ROWNER", "RNAME", "ROLLBACK_SEG", "USE_NO_INDEX"};
// The container table's row, from sys.all_object_tables or sys.all_tables. COMPRESSION and
// COMPRESS_FOR stay empty when the load leaves them out of its select, and the load's end takes an
// empty COMPRESSION as a reason to disable the compress box.
const char* const kTableInfoFields[] = {
    "TABLE_TYPE_OWNER", "TABLE_TYPE", "OBJECT_ID_TYPE", "TABLE_NAME", "TABLESPACE_NAME", "BUFFER_POOL", "IOT_NAME", "IOT_TYPE",
    "MIN_EXTENTS", "NEXT_EXTENT", "MAX_EXTENTS", "INI_TRANS", "MAX_TRANS", "INITIAL_EXTENT", "PCT_INCREASE", "FREELISTS",
    "FREELIST_GROUPS", "PCT_FREE", "PCT_USED", "CLUSTER_NAME", "NUM_ROWS", "AVG_ROW_LEN", "TEMPORARY", "LOGGING", "PARTITIONED",
    "NESTED", "ROW_MOVEMENT", "MONITORING", "DURATION", "DEPENDENCIES", "COMPRESSION", "COMPRESS_FOR", "READ_ONLY", "INSTANCES",
    "DEGREE", "CACHE"};
// Shared by MT_Indexes and MT_Indexes1, so a row of one can be compared field by field with a row
// of the other. OLD_NAME, Type, COLUMNS, StorageInfo and INDEX_SIZE_ALT are no columns of
// sys.all_indexes: LoadIndexes fills the first four and the size command the last.
const char* const kIndexFields[] = {
    "OLD_NAME", "Type", "COLUMNS", "OWNER", "INDEX_NAME", "INDEX_TYPE", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "UNIQUENESS",
    "COMPRESSION", "PREFIX_LENGTH", "TABLESPACE_NAME", "INI_TRANS", "MAX_TRANS", "INITIAL_EXTENT", "NEXT_EXTENT", "MAX_EXTENTS",
    "MIN_EXTENTS", "PCT_INCREASE", "PCT_THRESHOLD", "INCLUDE_COLUMN", "FREELISTS", "FREELIST_GROUPS", "PCT_FREE", "LOGGING",
    "BLEVEL", "LEAF_BLOCKS", "DISTINCT_KEYS", "AVG_LEAF_BLOCKS_PER_KEY", "AVG_DATA_BLOCKS_PER_KEY", "CLUSTERING_FACTOR", "STATUS",
    "NUM_ROWS", "SAMPLE_SIZE", "LAST_ANALYZED", "DEGREE", "INSTANCES", "PARTITIONED", "TEMPORARY", "GENERATED", "SECONDARY",
    "BUFFER_POOL", "USER_STATS", "DURATION", "PCT_DIRECT_ACCESS", "ITYP_OWNER", "ITYP_NAME", "PARAMETERS", "GLOBAL_STATS",
    "DOMIDX_STATUS", "DOMIDX_OPSTATUS", "FUNCIDX_STATUS", "JOIN_INDEX", "IOT_REDUNDANT_PKEY_ELIM", "DROPPED", "StorageInfo",
    "INDEX_SIZE_ALT"};

// One row per column that the column picker offers for an index.
const char* const kColumnFields[] = {"COLUMN_ID", "COLUMN_NAME", "COMMENTS"};

// The blank first item means a plain COMPRESS. The other spellings must stay as CompressItem
// builds them from the dictionary's words, since the load finds the item by its text: "QUERY HIGH"
// becomes "Query High", which is in the list.
const char* const kCompressItems[] = {" ", "Basic", "OLTP", "Archive High", "Archive Low", "Query High", "Query Low"};

// Builds an open, empty memory table with a field for each name given. N is taken from the array,
// so a field list can grow without a count to keep in step.
template <size_t N>
db::TMemTableEh* MakeTable(QObject* owner, const char* name, const char* const (&fields)[N])
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    // Texts throughout: every value is shown or written as the dictionary gives it.
    for (const char* f : fields) {
        // These three can be longer than the 4000 set for the others, so they are memo fields
        // without a size: the view's query, the joined column list of an index and the expression
        // of the next refresh.
        const bool memo = qstrcmp(f, "QUERY") == 0 || qstrcmp(f, "COLUMNS") == 0 || qstrcmp(f, "NEXT") == 0;
        t->CreateField(QLatin1String(f), memo ? db::ftMemo : db::ftString, memo ? 0 : 4000);
    }
    TMemTableEhHelper::CloseAndCreateDataSet(t);
    return t;
}

// Reads a field of the current row as text. The result depends on where the table's cursor stands,
// so callers position the table first.
QString F(db::TDataSet* t, const char* field)
{
    return t->FieldByName(QLatin1String(field))->AsString();
}

// Writes a field of the current row. The table has to be in edit or insert state, which is why
// callers go through Edit or Append first.
void SetF(db::TDataSet* t, const char* field, const QString& v)
{
    t->FieldByName(QLatin1String(field))->SetAsString(v);
}

// Makes an SQL string literal by doubling the quotes inside it: it's becomes 'it''s'. An empty
// text gives ''. Used where names or comments are written into a statement instead of being bound.
QString Literal(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Cuts white space from the end and leaves the start alone, so the indentation of script lines
// survives. A text of white space alone comes back empty, which IsChangedForm uses to tell an
// empty script.
QString RightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// Whether a box's text writes a clause: neither empty nor "Default" in any case.
bool Given(const QComboBox* box)
{
    // Trimmed and lower-cased first, so " DEFAULT " counts as no value while "10" does count.
    // CreateMVScript asks this for the four physical attribute boxes.
    const QString t = box->currentText().trimmed().toLower();
    return !t.isEmpty() && t != QLatin1String("default");
}

// An editable box that starts as "Default", the word Given reads as no clause. The parallel boxes
// use it too, but there the word goes into the script as it stands: DEGREE Default.
QComboBox* DefaultCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->addItem(QStringLiteral("Default"));
    c->setEditText(QStringLiteral("Default"));
    return c;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

using UColumnPicker::RunOnWorker;

// Oracle takes at most 1,000 expressions in an IN list. With 2,500 index names the load runs three
// statements, for 1,000, 1,000 and 500 names.
constexpr int kNamesPerStatement = 1000;
// A MAX_EXTENTS of this value is written as the word "unlimited" in the storage text and in the
// scripts.
constexpr qint64 kUnlimitedExtents = 2147483645;

} // namespace

// What the load's worker read besides the tables: the comment, the index columns by (owner,
// name), the indexes of the view's keys and its columns for the script.
struct TFrmMatViewEditor::TLoaded {
    // Filled on the worker and read by the load's closing step. FLoaded keeps the object
    // afterwards, because GetAddIndexScript still needs KeyIndexes when a script is written.
    QString Comment;
    QHash<QPair<QString, QString>, QStringList> Columns;
    // Index names of the primary and unique keys on the container table. Such an index comes with
    // its constraint, so GetAddIndexScript writes no CREATE INDEX for a loaded row found here.
    QSet<QString> KeyIndexes;
    QString ViewFields;
    bool Found = false;
    // The indexes as read: the grid's rows once the load has ended.
    std::shared_ptr<dac::TOraQuery> Indexes;
};

// Builds the header and the pages, then the memory tables, then the index grid, and only then
// connects the commands. The order matters: BuildIndexes binds its data source to MT_Indexes, and
// the connections need the actions that the earlier steps created. No view is read here; that is
// LoadData's work.
TFrmMatViewEditor::TFrmMatViewEditor(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("MView Editor") : ACaption)
{
    setObjectName(QStringLiteral("FrmMatViewEditor"));
    resize(760, 560);
    PanelMatView = new QWidget(this);
    PanelMatView->setObjectName(QStringLiteral("PanelMatView"));
    auto* main = new QVBoxLayout(PanelMatView);
    PanelHeader = new QWidget(PanelMatView);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    PanelHeader->setAutoFillBackground(true);
    // The window colour is changed in a copy of the palette and set back. The background shows
    // because autoFillBackground was turned on above; without it the panel would not paint the
    // colour itself.
    QPalette white = PanelHeader->palette();
    white.setColor(QPalette::Window, Qt::white);
    PanelHeader->setPalette(white);
    auto* header = new QGridLayout(PanelHeader);
    CBOwner = new TOwnerComboBox(PanelHeader);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    ETableName = new QLineEdit(PanelHeader);
    ETableName->setObjectName(QStringLiteral("ETableName"));
    ETableName->setMaxLength(128);
    PM_MViewName = new QMenu(this);
    PM_MViewName->setObjectName(QStringLiteral("PM_MViewName"));
    OpenTable1 = PM_MViewName->addAction(QStringLiteral("Open Table"));
    OpenTable1->setObjectName(QStringLiteral("OpenTable1"));
    PM_MViewName->addSeparator();
    tnDrop1 = PM_MViewName->addAction(QStringLiteral("Drop"));
    tnDrop1->setObjectName(QStringLiteral("tnDrop1"));
    auto* nameButton = new QPushButton(QStringLiteral("..."), PanelHeader);
    nameButton->setObjectName(QStringLiteral("bMViewName"));
    nameButton->setFixedWidth(28);
    nameButton->setMenu(PM_MViewName);
    SpeedButton1 = new TLinkLabel(QStringLiteral("Open table"), PanelHeader);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setStyleSheet(QStringLiteral("color: grey; text-decoration: underline;"));
    // The link triggers the menu action instead of calling the handler, so both ways of opening
    // the table run the same code.
    SpeedButton1->OnClick = [this] { OpenTable1->trigger(); };
    EMViewComment = new QLineEdit(PanelHeader);
    EMViewComment->setObjectName(QStringLiteral("EMViewComment"));
    auto* commentButton = new QPushButton(QStringLiteral("..."), PanelHeader);
    commentButton->setObjectName(QStringLiteral("bMViewComment"));
    commentButton->setFixedWidth(28);
    UEditorControls::AddRow(header, 0, 0, QStringLiteral("Owner:"), CBOwner);
    UEditorControls::AddRow(header, 1, 0, QStringLiteral("MView name:"), ETableName);
    header->addWidget(nameButton, 1, 2);
    header->addWidget(SpeedButton1, 1, 3);
    UEditorControls::AddRow(header, 2, 0, QStringLiteral("Comment"), EMViewComment);
    header->addWidget(commentButton, 2, 2);
    header->setColumnStretch(1, 1);
    main->addWidget(PanelHeader);

    PCMatView = new vcl::TPageControl(PanelMatView);
    PCMatView->setObjectName(QStringLiteral("PCMatView"));
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCMatView);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCMatView);
        return p;
    };
    TSBasicInfo = page("TSBasicInfo", QStringLiteral("Basic Info"));
    TSRefreshInfo = page("TSRefreshInfo", QStringLiteral("Refresh Info"));
    TSAttributes = page("TSAttributes", QStringLiteral("Attributes"));
    TSIndexes = page("TSIndexes", QStringLiteral("Indexes"));
    TSQuery = page("TSQuery", QStringLiteral("Query"));
    TSData = page("TSData", QStringLiteral("Data"));
    main->addWidget(PCMatView, 1);
    BuildBasicInfo();
    BuildRefreshInfo();
    BuildAttributes();

    auto* queryLayout = new QHBoxLayout(TSQuery);
    queryLayout->setContentsMargins(0, 0, 0, 0);
    SMQuery = new editor::TSyntaxMemo(TSQuery);
    SMQuery->setObjectName(QStringLiteral("SMQuery"));
    tbarPrevNextSQL = new QToolBar(TSQuery);
    tbarPrevNextSQL->setObjectName(QStringLiteral("tbarPrevNextSQL"));
    tbarPrevNextSQL->setOrientation(Qt::Vertical);
    tbValidate = tbarPrevNextSQL->addAction(QStringLiteral("Validate Query"));
    tbValidate->setObjectName(QStringLiteral("tbValidate"));
    tbExplPlanWnd = tbarPrevNextSQL->addAction(QStringLiteral("Explain Plan Query"));
    tbExplPlanWnd->setObjectName(QStringLiteral("tbExplPlanWnd"));
    queryLayout->addWidget(SMQuery, 1);
    queryLayout->addWidget(tbarPrevNextSQL);

    // These must exist before BuildIndexes, which attaches the grid to MT_Indexes. MT_Indexes1 has
    // the same fields but no grid: it is the copy that edits are compared with.
    MT_MViewInfo = MakeTable(this, "MT_MViewInfo", kInfoFields);
    MT_MViewTableInfo = MakeTable(this, "MT_MViewTableInfo", kTableInfoFields);
    MT_Indexes = MakeTable(this, "MT_Indexes", kIndexFields);
    MT_Indexes1 = MakeTable(this, "MT_Indexes1", kIndexFields);
    MT_Columns = MakeTable(this, "MT_Columns", kColumnFields);
    BuildIndexes();

    connect(OpenTable1, &QAction::triggered, this, [this] { OpenTable1Click(); });
    connect(tnDrop1, &QAction::triggered, this, [this] { tnDrop1Click(); });
    connect(commentButton, &QPushButton::clicked, this, [this] { EMViewCommentEditButtonClick(); });
    connect(tbValidate, &QAction::triggered, this, [this] { tbValidateClick(); });
    connect(tbExplPlanWnd, &QAction::triggered, this, [this] { tbExplPlanWndClick(); });
    PCMatView->OnChange = [this](QObject*) { PCMatViewChange(); };
    PCMatView->SetActivePage(TSBasicInfo);
    DateTimePickerStartWith->setDate(QDate::currentDate());

    SetUIObjectControl(PanelMatView);
    FormCreate();
    InitSynMemoEvents(SMQuery, true);
    UPreferences::LoadSynMemoPreferences(SMQuery);
    UDM::SetMainSessionForAllDS(this);
}

TFrmMatViewEditor::~TFrmMatViewEditor() = default;

// Registers a factory for materialized views, so code that knows just the object type can create
// this editor. The caption is passed on; an empty one becomes "MView Editor" in the constructor.
void TFrmMatViewEditor::Register()
{
    UObjectEditors::RegisterEditorClass(igMaterialized_View, [](QWidget* owner, const QString& caption) {
        return new TFrmMatViewEditor(owner, caption);
    });
}

// Lays out the first page and ties the boxes that depend on each other. The handlers are connected
// after the starting states are set, and they also run when the load sets a box from the
// dictionary, so loading keeps the enabled states in step.
void TFrmMatViewEditor::BuildBasicInfo()
{
    auto* grid = new QGridLayout(TSBasicInfo);
    PanelLastRefresh = new QWidget(TSBasicInfo);
    PanelLastRefresh->setObjectName(QStringLiteral("PanelLastRefresh"));
    auto* last = new QGridLayout(PanelLastRefresh);
    last->addWidget(new QLabel(QStringLiteral("Last Refresh"), PanelLastRefresh), 0, 0);
    EditLastRefreshDate = new QLineEdit(PanelLastRefresh);
    EditLastRefreshDate->setObjectName(QStringLiteral("EditLastRefreshDate"));
    EditLastRefreshDate->setEnabled(false);
    EditLastRefreshErrors = new QLineEdit(PanelLastRefresh);
    EditLastRefreshErrors->setObjectName(QStringLiteral("EditLastRefreshErrors"));
    EditLastRefreshErrors->setEnabled(false);
    UEditorControls::AddRow(last, 1, 0, QStringLiteral("Date"), EditLastRefreshDate);
    UEditorControls::AddRow(last, 2, 0, QStringLiteral("Errors"), EditLastRefreshErrors);
    grid->addWidget(PanelLastRefresh, 0, 2, 4, 2);
    QWidget* p = TSBasicInfo;
    CBBuildDeferred = Check(p, "CBBuildDeferred", QStringLiteral("Build Deferred"));
    CBOnPrebuildTable = Check(p, "CBOnPrebuildTable", QStringLiteral("On Prebuild Table"));
    CBWithReducedPrecision = Check(p, "CBWithReducedPrecision", QStringLiteral("With Reduced Precision"));
    CBEnableQueryRewrite = Check(p, "CBEnableQueryRewrite", QStringLiteral("Enable Query Rewrite"));
    CBForUpdate = Check(p, "CBForUpdate", QStringLiteral("For Update"));
    CBParallel = Check(p, "CBParallel", QStringLiteral("Parallel"));
    CBParallelDegree = DefaultCombo(p, "CBParallelDegree");
    CBParallelDegree->setEnabled(false);
    CBParallelInstances = DefaultCombo(p, "CBParallelInstances");
    CBParallelInstances->setEnabled(false);
    CBCompress = Check(p, "CBCompress", QStringLiteral("Compress"));
    CBCompressList = new QComboBox(p);
    CBCompressList->setObjectName(QStringLiteral("CBCompressList"));
    for (const char* item : kCompressItems) CBCompressList->addItem(QLatin1String(item));
    // No item is selected at first. CreateMVScript reads an index below zero as an empty item,
    // which gives a plain COMPRESS if the box is ticked without a choice.
    CBCompressList->setCurrentIndex(-1);
    CBCompressList->setEnabled(false);
    CBUsingIndex = Check(p, "CBUsingIndex", QStringLiteral("Using Index"));
    CBCache = Check(p, "CBCache", QStringLiteral("Cache"));
    CBLogging = Check(p, "CBLogging", QStringLiteral("Logging"));
    // CREATE MATERIALIZED VIEW has no row movement clause: the box shows the container's state.
    CBEnableRowMovement = Check(p, "CBEnableRowMovement", QStringLiteral("Enable Row Movement"));
    CBEnableRowMovement->setEnabled(false);
    int row = 0;
    for (QCheckBox* c : {CBBuildDeferred, CBOnPrebuildTable, CBWithReducedPrecision, CBEnableQueryRewrite, CBForUpdate})
        grid->addWidget(c, row++, 0);
    // The row number is not advanced here, so the Parallel box shares its line with the degree and
    // the instances follow one line below.
    grid->addWidget(CBParallel, row, 0);
    UEditorControls::AddRow(grid, row++, 1, QStringLiteral("Degree:"), CBParallelDegree);
    UEditorControls::AddRow(grid, row++, 1, QStringLiteral("Instances:"), CBParallelInstances);
    grid->addWidget(CBCompress, row, 0);
    grid->addWidget(CBCompressList, row++, 1);
    for (QCheckBox* c : {CBUsingIndex, CBCache, CBLogging, CBEnableRowMovement}) grid->addWidget(c, row++, 0);
    grid->setRowStretch(row, 1);
    CBWithReducedPrecision->setEnabled(false);
    // A deferred build and a prebuilt table exclude each other. Clearing the other box fires its
    // own handler with false, which unticks nothing, so the two handlers cannot chase each other.
    connect(CBBuildDeferred, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CBOnPrebuildTable->setChecked(false);
    });
    connect(CBOnPrebuildTable, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CBBuildDeferred->setChecked(false);
        // Reduced precision is a part of the ON PREBUILT TABLE clause, so its box can be used only
        // while that clause is chosen.
        CBWithReducedPrecision->setEnabled(on);
    });
    connect(CBParallel, &QCheckBox::toggled, this, [this](bool on) {
        CBParallelDegree->setEnabled(on);
        CBParallelInstances->setEnabled(on);
    });
    connect(CBCompress, &QCheckBox::toggled, CBCompressList, &QWidget::setEnabled);
    // The filter goes on the inner line edits, since these receive the keys typed into an editable
    // combo box. It lets the user type digits over "Default".
    for (QComboBox* c : {CBParallelDegree, CBParallelInstances}) c->lineEdit()->installEventFilter(this);
}

// Lays out the refresh settings. Most detail controls follow the box that switches their clause
// on, as CreateMVScript writes the detail only when that box is ticked.
void TFrmMatViewEditor::BuildRefreshInfo()
{
    auto* grid = new QGridLayout(TSRefreshInfo);
    QWidget* p = TSRefreshInfo;
    CBRefreshMode = new QComboBox(p);
    CBRefreshMode->setObjectName(QStringLiteral("CBRefreshMode"));
    CBRefreshMode->addItems({QStringLiteral("Complete"), QStringLiteral("Fast"), QStringLiteral("Force"), QStringLiteral("Newer")});
    // Index 3 is "Newer", for which CreateMVScript writes NEVER REFRESH. A new view therefore gets
    // no refresh clause until another mode is chosen.
    CBRefreshMode->setCurrentIndex(3);
    CBOnCommit = Check(p, "CBOnCommit", QStringLiteral("On Commit"));
    CBOnDemand = Check(p, "CBOnDemand", QStringLiteral("On Demand"));
    CBRefreshInfoWith = Check(p, "CBRefreshInfoWith", QStringLiteral("With"));
    RBRowid = new QRadioButton(QStringLiteral("Rowid"), p);
    RBRowid->setObjectName(QStringLiteral("RBRowid"));
    RBPrimaryKey = new QRadioButton(QStringLiteral("Primary Key"), p);
    RBPrimaryKey->setObjectName(QStringLiteral("RBPrimaryKey"));
    RBPrimaryKey->setChecked(true);
    RBRowid->setEnabled(false);
    RBPrimaryKey->setEnabled(false);
    CBUsingTrustedConstraints = Check(p, "CBUsingTrustedConstraints", QStringLiteral("Using Trusted Constraints"));
    CBStartWithDate = Check(p, "CBStartWithDate", QStringLiteral("Start With"));
    DateTimePickerStartWith = new QDateEdit(p);
    DateTimePickerStartWith->setObjectName(QStringLiteral("DateTimePickerStartWith"));
    DateTimePickerStartWith->setEnabled(false);
    CBStartWithTime = Check(p, "CBStartWithTime", QStringLiteral("Time"));
    DateTimePickerStartWithTime = new QTimeEdit(QTime(12, 0, 0), p);
    DateTimePickerStartWithTime->setObjectName(QStringLiteral("DateTimePickerStartWithTime"));
    DateTimePickerStartWithTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DateTimePickerStartWithTime->setEnabled(false);
    CBRefreshInfoNext = Check(p, "CBRefreshInfoNext", QStringLiteral("Next"));
    MemoRefreshInfoNext = new QPlainTextEdit(p);
    MemoRefreshInfoNext->setObjectName(QStringLiteral("MemoRefreshInfoNext"));
    MemoRefreshInfoNext->setEnabled(false);
    UEditorControls::AddRow(grid, 0, 0, QStringLiteral("Refresh Mode"), CBRefreshMode);
    grid->addWidget(CBOnCommit, 1, 0);
    grid->addWidget(CBOnDemand, 1, 1);
    grid->addWidget(CBRefreshInfoWith, 2, 0);
    grid->addWidget(RBRowid, 2, 1);
    grid->addWidget(RBPrimaryKey, 2, 2);
    grid->addWidget(CBUsingTrustedConstraints, 3, 0, 1, 2);
    grid->addWidget(CBStartWithDate, 4, 0);
    grid->addWidget(DateTimePickerStartWith, 4, 1);
    grid->addWidget(CBStartWithTime, 4, 2);
    grid->addWidget(DateTimePickerStartWithTime, 4, 3);
    grid->addWidget(CBRefreshInfoNext, 5, 0);
    grid->addWidget(MemoRefreshInfoNext, 5, 1, 1, 3);
    grid->setRowStretch(6, 1);
    // ON COMMIT and ON DEMAND cannot stand together, so ticking one clears the other. Both may be
    // clear, and then neither is written.
    connect(CBOnCommit, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CBOnDemand->setChecked(false);
    });
    connect(CBOnDemand, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CBOnCommit->setChecked(false);
    });
    connect(CBRefreshInfoWith, &QCheckBox::toggled, this, [this](bool on) {
        RBRowid->setEnabled(on);
        RBPrimaryKey->setEnabled(on);
    });
    connect(CBStartWithDate, &QCheckBox::toggled, this, [this](bool on) {
        DateTimePickerStartWith->setEnabled(on);
        // The time is written as a part of the start date, so it is cleared when the date is
        // switched off.
        if (!on && CBStartWithTime->isChecked()) CBStartWithTime->setChecked(false);
    });
    connect(CBStartWithTime, &QCheckBox::toggled, DateTimePickerStartWithTime, &QWidget::setEnabled);
    connect(CBRefreshInfoNext, &QCheckBox::toggled, MemoRefreshInfoNext, &QWidget::setEnabled);
}

// Lays out the storage settings of the new view. They reach the script only while the include box
// is ticked, and each number box only when Given finds a real value in it.
void TFrmMatViewEditor::BuildAttributes()
{
    auto* grid = new QGridLayout(TSAttributes);
    QWidget* p = TSAttributes;
    CBIncludePhysicalAttributesToScript = Check(p, "CBIncludePhysicalAttributesToScript", QStringLiteral("Include Physical Attributes to Script"));
    CBIncludePhysicalAttributesToScript->setChecked(true);
    CBPercentFree = DefaultCombo(p, "CBPercentFree");
    CBPercentUsed = DefaultCombo(p, "CBPercentUsed");
    CBInitialTrans = DefaultCombo(p, "CBInitialTrans");
    CBMaxTrans = DefaultCombo(p, "CBMaxTrans");
    CBAttributesTablespace = new QComboBox(p);
    CBAttributesTablespace->setObjectName(QStringLiteral("CBAttributesTablespace"));
    CBAttributesTablespace->setEditable(true);
    grid->addWidget(CBIncludePhysicalAttributesToScript, 0, 0, 1, 2);
    UEditorControls::AddRow(grid, 1, 0, QStringLiteral("Percent Free"), CBPercentFree);
    UEditorControls::AddRow(grid, 2, 0, QStringLiteral("Percent Used"), CBPercentUsed);
    UEditorControls::AddRow(grid, 3, 0, QStringLiteral("Initial Trans"), CBInitialTrans);
    UEditorControls::AddRow(grid, 4, 0, QStringLiteral("Max Trans"), CBMaxTrans);
    UEditorControls::AddRow(grid, 5, 0, QStringLiteral("Tablespace"), CBAttributesTablespace);
    grid->setRowStretch(6, 1);
    for (QComboBox* c : {CBPercentFree, CBPercentUsed, CBInitialTrans, CBMaxTrans}) c->lineEdit()->installEventFilter(this);
}

// Builds the index grid over MT_Indexes with its toolbar and context menu. Edits here change rows
// in memory; SQL comes from comparing these rows with MT_Indexes1, except for Analyze and Rebuild,
// which run on the session at once.
void TFrmMatViewEditor::BuildIndexes()
{
    auto* layout = new QHBoxLayout(TSIndexes);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* ds = new db::TDataSource(TSIndexes);
    ds->SetDataSet(MT_Indexes);
    DBGridIndexes = new grid::TDBGridEh(TSIndexes);
    DBGridIndexes->setObjectName(QStringLiteral("DBGridIndexes"));
    DBGridIndexes->SetDataSource(ds);
    DBGridIndexes->SetOptions(DBGridIndexes->Options() | grid::dgMultiSelect);
    const auto column = [this](const char* field, const QString& caption, int width) {
        grid::TColumnEh* c = DBGridIndexes->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(caption);
        c->SetWidth(width);
        return c;
    };
    column("OWNER", QStringLiteral("Owner"), 90);
    column("INDEX_NAME", QStringLiteral("Name"), 150);
    // Hidden until the size command has filled it, as reading the sizes takes a query of its own.
    column("INDEX_SIZE_ALT", QStringLiteral("Size"), 80)->SetVisible(false);
    column("Type", QStringLiteral("Type"), 80)
        ->SetLookupList({QStringLiteral("NORMAL"), QStringLiteral("UNIQUE"), QStringLiteral("BITMAP")},
                        {QStringLiteral("Normal"), QStringLiteral("Unique"), QStringLiteral("Bitmap")});
    grid::TColumnEh* columns = column("COLUMNS", QStringLiteral("Columns"), 200);
    columns->SetButtonStyle(grid::cbsEllipsis);
    columns->OnEditButtonClick = [this](grid::TColumnEh*) { DBGridIndexesColumnsButtonClick(); };
    grid::TColumnEh* compress = column("COMPRESSION", QStringLiteral("Compress"), 60);
    compress->SetCheckboxes(true);
    // The two keys are the texts the dictionary uses and the ones the script code tests. Changing
    // them here would leave loaded rows unmatched and the compress clause unwritten.
    compress->SetCheckboxKeys(QStringLiteral("ENABLED"), QStringLiteral("DISABLED"));
    column("PREFIX_LENGTH", QStringLiteral("Prefix length"), 70);
    grid::TColumnEh* partitioned = column("PARTITIONED", QStringLiteral("Partitioned"), 70);
    partitioned->SetCheckboxes(true);
    partitioned->SetCheckboxKeys(QStringLiteral("YES"), QStringLiteral("NO"));
    grid::TColumnEh* storage = column("StorageInfo", QStringLiteral("Storage"), 200);
    // The text is derived from other fields of the row by StorageInfoText, so it is changed
    // through the storage dialog behind the button and not typed.
    storage->SetReadOnly(true);
    storage->SetButtonStyle(grid::cbsEllipsis);
    storage->OnEditButtonClick = [this](grid::TColumnEh*) { DBGridIndexesStorageButtonClick(); };
    tbarIndexes = new QToolBar(TSIndexes);
    tbarIndexes->setObjectName(QStringLiteral("tbarIndexes"));
    tbarIndexes->setOrientation(Qt::Vertical);
    tbEditTableAddIndex = tbarIndexes->addAction(QStringLiteral("Add Index"));
    tbEditTableAddIndex->setObjectName(QStringLiteral("tbEditTableAddIndex"));
    tbEditTableDelIndex = tbarIndexes->addAction(QStringLiteral("Drop Index"));
    tbEditTableDelIndex->setObjectName(QStringLiteral("tbEditTableDelIndex"));
    tbEditTableShowIndexSize = tbarIndexes->addAction(QStringLiteral("Show indexes size"));
    tbEditTableShowIndexSize->setObjectName(QStringLiteral("tbEditTableShowIndexSize"));
    layout->addWidget(DBGridIndexes, 1);
    layout->addWidget(tbarIndexes);
    PM_Indexes = new QMenu(this);
    PM_Indexes->setObjectName(QStringLiteral("PM_Indexes"));
    // The menu entries trigger the toolbar actions, so each command has one handler.
    PM_Indexes->addAction(QStringLiteral("New Index"), this, [this] { tbEditTableAddIndex->trigger(); });
    PM_Indexes->addSeparator();
    PM_Indexes->addAction(QStringLiteral("Drop Index"), this, [this] { tbEditTableDelIndex->trigger(); });
    PM_Indexes->addSeparator();
    mtableEditorAnalyzeIndex = PM_Indexes->addAction(QStringLiteral("Analyze Index"), this, [this] { mtableEditorAnalyzeIndexClick(); });
    mtableEditorAnalyzeIndex->setObjectName(QStringLiteral("mtableEditorAnalyzeIndex"));
    mtableEditorRebuildIndex = PM_Indexes->addAction(QStringLiteral("Rebuild Index"), this, [this] { mtableEditorRebuildIndexClick(); });
    mtableEditorRebuildIndex->setObjectName(QStringLiteral("mtableEditorRebuildIndex"));
    PM_Indexes->addSeparator();
    PM_Indexes->addAction(QStringLiteral("Print"), this, [this] {
        DM_Dlg->PrintDBGridEh1->DBGridEh = DBGridIndexes;
        DM_Dlg->PrintDBGridEh1->Print();
    });
    QMenu* exportMenu = PM_Indexes->addMenu(QStringLiteral("Export"));
    // One routine for the three export formats: the caller gives the extension, the filter and a
    // factory for the exporter. It is captured by value in the menu handlers below, because this
    // local is gone when a user picks an entry.
    const auto exportTo = [this](const QString& ext, const QString& filter, auto make) {
        vcl::TSaveDialog* d = DM_Dlg->SaveDialog1;
        d->DefaultExt = ext;
        d->Filter = filter;
        // The save dialog is shared through DM_Dlg, so a name left from an earlier use is cleared
        // first.
        d->FileName.clear();
        if (!d->Execute()) return;
        const std::unique_ptr<grid::TDBGridEhExport> exporter = make(DBGridIndexes);
        exporter->ExportToFile(d->FileName, true);
    };
    exportMenu->addAction(QStringLiteral("TXT file"), this, [exportTo] {
        exportTo(QStringLiteral("txt"), QStringLiteral("TXT|*.txt"), [](grid::TDBGridEh* g) -> std::unique_ptr<grid::TDBGridEhExport> { return std::make_unique<grid::TDBGridEhExportAsText>(g); });
    });
    exportMenu->addAction(QStringLiteral("CSV file"), this, [exportTo] {
        exportTo(QStringLiteral("csv"), QStringLiteral("CSV|*.csv"), [](grid::TDBGridEh* g) -> std::unique_ptr<grid::TDBGridEhExport> { return std::make_unique<grid::TDBGridEhExportAsCSV>(g); });
    });
    exportMenu->addAction(QStringLiteral("HTML file"), this, [exportTo] {
        exportTo(QStringLiteral("html"), QStringLiteral("HTML|*.html"), [](grid::TDBGridEh* g) -> std::unique_ptr<grid::TDBGridEhExport> { return std::make_unique<grid::TDBGridEhExportAsHTML>(g); });
    });
    // Without this policy Qt does not emit customContextMenuRequested, and the menu would not
    // open.
    DBGridIndexes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridIndexes, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PM_Indexes->popup(DBGridIndexes->mapToGlobal(at)); });
    connect(tbEditTableAddIndex, &QAction::triggered, this, [this] { tbEditTableAddIndexClick(); });
    connect(tbEditTableDelIndex, &QAction::triggered, this, [this] { tbEditTableDelIndexClick(); });
    connect(tbEditTableShowIndexSize, &QAction::triggered, this, [this] { tbEditTableShowIndexSizeClick(); });
}

bool TFrmMatViewEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The number boxes take digits and backspace only.
    if (event->type() == QEvent::KeyPress) {
        // Only printable text is checked. Backspace gives a control character and the arrow keys
        // give no text, so they pass, as do combinations with Ctrl or Alt such as Ctrl+C.
        // Returning true swallows the key before the line edit sees it: "7" gets through, "x" does
        // not.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar c = text.at(0);
            if (!(c >= u'0' && c <= u'9')) return true;
        }
    }
    return TFrmTemplateObjectEditor::eventFilter(watched, event);
}

void TFrmMatViewEditor::showEvent(QShowEvent* e)
{
    TFrmTemplateObjectEditor::showEvent(e);
    // Focus is set after the base has shown the form. An existing view's name is fixed, so the
    // name box is chosen just for a new one.
    if (bNewObject) ETableName->setFocus();
}

// Names the memo that memo commands should act on: the query while its page is open, otherwise the
// script memo. In SQL mode the script memo wins whichever page was open before.
editor::TSyntaxMemo* TFrmMatViewEditor::GetActiveSynMemo()
{
    if (bSQLCodeMode || PCMatView->ActivePage() != TSQuery) return SMSQLWin;
    return SMQuery;
}

// Locks or unlocks the setting controls. They are made deaf to mouse and focus instead of being
// disabled, so the values keep their normal look and the enabled states set by the box handlers
// are not overwritten. The last-refresh panel and the row movement box are left out, being
// disabled from the start. Code can still set the values while the lock is on.
void TFrmMatViewEditor::SetExistingReadOnly(bool Existing)
{
    // An existing view changes only its indexes and comment here.
    for (QWidget* w : {static_cast<QWidget*>(TSBasicInfo), static_cast<QWidget*>(TSRefreshInfo), static_cast<QWidget*>(TSAttributes)})
        for (QWidget* c : w->findChildren<QWidget*>())
            if (c != PanelLastRefresh && !PanelLastRefresh->isAncestorOf(c) && c != CBEnableRowMovement)
                if (qobject_cast<QCheckBox*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QRadioButton*>(c)
                    || qobject_cast<QDateEdit*>(c) || qobject_cast<QTimeEdit*>(c) || qobject_cast<QPlainTextEdit*>(c))
                    c->setAttribute(Qt::WA_TransparentForMouseEvents, Existing), c->setFocusPolicy(Existing ? Qt::NoFocus : Qt::StrongFocus);
    SMQuery->setReadOnly(Existing);
    if (Existing) {
        UEditorControls::SetFixed(CBOwner);
        UEditorControls::SetFixed(ETableName);
    }
}

// Fills the form for ObjectOwner and ObjectName. A new view ends here with empty tables; for an
// existing one a worker runs all dictionary queries, and the second function given to
// StartBackgroundLoad moves the results into the controls. Widgets are touched in that second
// function and not in the worker.
void TFrmMatViewEditor::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    PanelLastRefresh->setVisible(!bNewObject);
    if (DM_SPR) {
        const QString text = CBOwner->currentText();
        CBOwner->clear();
        static const QRegularExpression lines(QStringLiteral("[\r\n]+"));
        CBOwner->addItems(DM_SPR->UsersListWithPublic().split(lines, Qt::SkipEmptyParts));
        CBOwner->setEditText(text);
    }
    CBOwner->setEditText(!ObjectOwner.isEmpty() ? ObjectOwner : UEditorControls::DefaultOwner());
    ETableName->setText(ObjectName);
    // The tables are emptied before any reading, so index rows and picker columns of an earlier
    // load cannot mix with the new ones.
    for (db::TMemTableEh* t : {MT_Indexes, MT_Indexes1, MT_MViewInfo, MT_MViewTableInfo, MT_Columns}) TMemTableEhHelper::CloseAndCreateDataSet(t);
    FMViewComment.clear();
    // Forgetting the described query makes the column picker describe it again at the next click
    // on a new view.
    FPickerQuery.clear();
    if (bNewObject) {
        FViewFields.clear();
        EndLoadData();
        return;
    }
    SetExistingReadOnly(true);
    // Paired with EndLoadingEx, which a scope guard at the start of the closing function calls on
    // each way out of it.
    TDBGridEhHelper::StartLoadingEx(DBGridIndexes, QString());
    dac::TOraSession* session = EditorSession();
    // Copied to locals because the worker captures by value. It then reads no member of the form,
    // which the user or the main thread may be changing meanwhile.
    const QString owner = ObjectOwnerLD, name = ObjectNameLD, link = ObjectDBLink;
    // Without a connection the version counts as 0, and the load then selects no compression
    // columns.
    const int version = DM && DM->OraSessionMain->Connected() ? UDM::GetOracleVersion() : 0;
    // Both functions of the load hold these by shared pointer, so the results live until the later
    // one is done with them, however long the worker runs.
    auto loaded = std::make_shared<TLoaded>();
    auto info = std::make_shared<dac::TOraQuery>();
    auto table = std::make_shared<dac::TOraQuery>();
    auto indexes = std::make_shared<dac::TOraQuery>();
    loaded->Indexes = indexes;
    StartBackgroundLoad(
        [=] {
            // Each statement opened through this takes the same two parameters, owner and name.
            // FetchAll brings in all rows while still on the worker, so the closing function reads
            // from memory and does not wait for the server.
            const auto open = [&](dac::TOraQuery* q, const QString& sql, const QVariantList& values) {
                q->SetSession(session);
                q->SetSQL(sql);
                UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, values);
                q->Open();
                q->FetchAll();
            };
            // The outer join to sys.all_refresh keeps a view that has no refresh group of its own
            // name. The next-refresh expression comes from the snapshot row when refresh_group is
            // set, and otherwise from the interval of the joined group.
            open(info.get(),
                 QStringLiteral("select s.name, s.table_name, s.master_view, s.master_owner, s.master, s.master_link, s.can_use_log,"
                                " s.updatable, s.refresh_method, s.type, nvl2(s.refresh_group, s.next, r.interval) next, s.update_trig,"
                                " s.update_log, s.query, s.error, s.master_rollback_seg, s.refresh_mode, s.prebuilt, m.rewrite_enabled,"
                                " m.build_mode, s.last_refresh, s.start_with, r.rowner, r.rname, r.rollback_seg, m.use_no_index"
                                " from sys.all_snapshots s, sys.all_mviews m, sys.all_refresh r where s.owner = :o and s.name = :n"
                                " and m.owner = s.owner and m.mview_name = s.name and r.rowner(+) = s.owner and r.rname(+) = s.name"),
                 {owner, name});
            loaded->Found = !info->IsEmpty();
            // The rows may be stored in a table whose name differs from the view's, so the
            // storage, index and key queries use TABLE_NAME. The view's own name serves when the
            // view was not found, which keeps the later queries valid; they simply bring no rows
            // that matter.
            const QString container = loaded->Found ? info->FieldByName(QStringLiteral("TABLE_NAME"))->AsString() : name;
            // The compression columns where the version has them.
            const QString compression = version >= 11 ? QStringLiteral(", compression, compress_for") : QString();
            const QString cols = QStringLiteral(
                                     "table_name, tablespace_name, buffer_pool, iot_name, iot_type, min_extents, next_extent, max_extents,"
                                     " ini_trans, max_trans, initial_extent, pct_increase, freelists, freelist_groups, pct_free, pct_used,"
                                     " cluster_name, num_rows, avg_row_len, temporary, logging, partitioned, nested, row_movement, monitoring,"
                                     " duration, dependencies, instances, degree, cache")
                                 + compression;
            // Object tables and relational tables are listed in different dictionary views, so
            // both are asked. The second branch gives nulls for the three type columns to keep the
            // column count equal, and both branches share one column list so that they cannot
            // drift apart.
            open(table.get(),
                 QStringLiteral("select table_type_owner, table_type, object_id_type, ") + cols
                     + QStringLiteral(" from sys.all_object_tables where owner = :o and table_name = :n union all"
                                      " select null, null, null, ")
                     + cols + QStringLiteral(" from sys.all_tables where owner = :o and table_name = :n"),
                 {owner, container});
            dac::TOraQuery q;
            q.SetSession(session);
            q.SetSQL(QStringLiteral("select comments from sys.all_mview_comments where owner=:o and mview_name=:n"));
            UDM::SetQueryParams(&q, {QStringLiteral("o"), QStringLiteral("n")}, {owner, name});
            q.Open();
            if (!q.Eof()) loaded->Comment = q.Fields().Fields(0)->AsString();
            q.Close();
            open(indexes.get(),
                 QStringLiteral("select * from sys.all_indexes where table_owner = :o and table_name = :n"
                                " order by decode(uniqueness, 'UNIQUE', 1, 2), index_name"),
                 {owner, container});
            // The columns of every index: a statement per 1,000 names, the names as literals.
            QStringList owners, names;
            // Collects owners and names as quoted literals. Owners are kept once, since many
            // indexes usually share one; the names are cut into groups below.
            for (indexes->First(); !indexes->Eof(); indexes->Next()) {
                const QString o = indexes->FieldByName(QStringLiteral("OWNER"))->AsString();
                if (!owners.contains(Literal(o))) owners << Literal(o);
                names << Literal(indexes->FieldByName(QStringLiteral("INDEX_NAME"))->AsString());
            }
            // The owner list and the name list are matched independently, so a statement may also
            // return an index that pairs one owner with another's index name. That does no harm:
            // results are stored under owner and name together, and LoadIndexes looks up exact
            // pairs.
            for (int from = 0; from < names.size(); from += kNamesPerStatement) {
                dac::TOraQuery c;
                c.SetSession(session);
                c.SetSQL(QStringLiteral("select c.index_owner, c.index_name, c.column_name, e.column_expression, c.descend"
                                        " from sys.all_ind_columns c, sys.all_ind_expressions e where c.index_owner in (")
                         + owners.join(u',') + QStringLiteral(") and c.index_name in (") + names.mid(from, kNamesPerStatement).join(u',')
                         + QStringLiteral(") and e.index_owner(+) = c.index_owner and e.index_name(+) = c.index_name"
                                          " and e.column_position(+) = c.column_position order by 1, 2, c.column_position"));
                // The rows come ordered by column position inside each index, so appending them
                // below rebuilds the column list in its true order.
                c.Open();
                for (; !c.Eof(); c.Next()) {
                    const auto at = [&c](int i) { return c.Fields().Fields(i)->AsString(); };
                    QString text = UTableParts::IndexColumnText(at(2), at(3));
                    if (at(4) == QLatin1String("DESC")) text += QStringLiteral(" DESC");
                    // The entry is created at the first column of an index and extended by the
                    // next ones. An index on A and on B descending ends as the two texts "A" and
                    // "B DESC", if neither is an expression.
                    loaded->Columns[{at(0), at(1)}] << text;
                }
                c.Close();
            }
            // Finds the indexes that serve primary and unique keys. Constraints without an index
            // are skipped, so no empty name enters the set.
            dac::TOraQuery k;
            k.SetSession(session);
            k.SetSQL(QStringLiteral("select index_name from sys.all_constraints where owner = :o and table_name = :n"
                                    " and constraint_type in ('P', 'U') and index_name is not null"));
            UDM::SetQueryParams(&k, {QStringLiteral("o"), QStringLiteral("n")}, {owner, container});
            k.Open();
            for (; !k.Eof(); k.Next()) loaded->KeyIndexes.insert(k.Fields().Fields(0)->AsString());
            k.Close();
            loaded->ViewFields = UObjectsOperations::GetViewFields(owner, name, link);
        },
        [this, loaded, info, table, indexes] {
            // Ends the grid's loading state on the early return for a missing view as well as
            // after a full load.
            auto end = qScopeGuard([this] { TDBGridEhHelper::EndLoadingEx(DBGridIndexes); });
            FLoaded = loaded;
            FViewFields = loaded->ViewFields;
            // A view that is gone from the dictionary turns the form into one for a new view:
            // bNewObject switches GenerateSQL to the CREATE script, the setting controls are
            // unlocked and the last-refresh panel is hidden.
            if (!loaded->Found) {
                bNewObject = true;
                UFunc::ShowInfoMsg(QStringLiteral("Materialized view ") + ObjectName + QStringLiteral(" not found in database"));
                SetExistingReadOnly(false);
                PanelLastRefresh->setVisible(false);
                return;
            }
            TMemTableEhHelper::LoadFromDS(MT_MViewInfo, info.get());
            TMemTableEhHelper::LoadFromDS(MT_MViewTableInfo, table.get());
            MT_MViewInfo->First();
            MT_MViewTableInfo->First();
            db::TMemTableEh* m = MT_MViewInfo;
            // The lock is lifted while the boxes are filled and is set again as the last step.
            SetExistingReadOnly(false);
            EditLastRefreshDate->setText(info->FieldByName(QStringLiteral("LAST_REFRESH"))->AsString());
            EditLastRefreshErrors->setText(F(m, "ERROR"));
            CBBuildDeferred->setChecked(F(m, "BUILD_MODE") == QLatin1String("DEFERRED"));
            CBOnPrebuildTable->setChecked(F(m, "PREBUILT") == QLatin1String("YES"));
            CBForUpdate->setChecked(F(m, "UPDATABLE") == QLatin1String("Y") || F(m, "UPDATABLE") == QLatin1String("YES"));
            CBEnableQueryRewrite->setChecked(F(m, "REWRITE_ENABLED") == QLatin1String("Y"));
            CBUsingIndex->setChecked(false);
            // NEVER is the list's "Newer".
            const QString type = F(m, "TYPE").compare(QLatin1String("NEVER"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Newer") : F(m, "TYPE");
            // Matched without regard to case, as the dictionary writes "FAST" where the list has
            // "Fast". An unknown type leaves -1, which CreateMVScript treats like "Newer".
            int found = -1;
            for (int i = 0; i < CBRefreshMode->count(); ++i)
                if (CBRefreshMode->itemText(i).compare(type, Qt::CaseInsensitive) == 0) found = i;
            CBRefreshMode->setCurrentIndex(found);
            CBOnCommit->setChecked(F(m, "REFRESH_MODE") == QLatin1String("COMMIT"));
            CBOnDemand->setChecked(F(m, "REFRESH_MODE") == QLatin1String("DEMAND"));
            RBPrimaryKey->setChecked(F(m, "REFRESH_METHOD") == QLatin1String("PRIMARY KEY"));
            RBRowid->setChecked(F(m, "REFRESH_METHOD") == QLatin1String("ROWID"));
            CBRefreshInfoWith->setChecked(RBPrimaryKey->isChecked() || RBRowid->isChecked());
            // A null date becomes an invalid QDateTime, which clears both start boxes below. A
            // midnight start counts as a date without a time, so 00:00:00 leaves the time box
            // clear while 12:30:00 ticks it.
            const QDateTime start = info->FieldByName(QStringLiteral("START_WITH"))->IsNull()
                                        ? QDateTime()
                                        : info->FieldByName(QStringLiteral("START_WITH"))->AsDateTime();
            CBStartWithDate->setChecked(start.isValid());
            if (start.isValid()) {
                DateTimePickerStartWith->setDate(start.date());
                DateTimePickerStartWithTime->setTime(start.time());
                CBStartWithTime->setChecked(start.time() > QTime(0, 0));
            } else {
                CBStartWithTime->setChecked(false);
            }
            MemoRefreshInfoNext->setPlainText(F(m, "NEXT"));
            CBRefreshInfoNext->setChecked(!F(m, "NEXT").isEmpty());
            SMQuery->SetText(F(m, "QUERY"));

            db::TMemTableEh* t = MT_MViewTableInfo;
            // Trimmed because the dictionary pads these values with blanks: a degree of "
            // 1" has to equal "1" in the test below.
            const QString degree = F(t, "DEGREE").trimmed(), instances = F(t, "INSTANCES").trimmed();
            CBParallel->setChecked(degree != QLatin1String("1") || instances != QLatin1String("1"));
            CBParallelDegree->setEditText(degree);
            CBParallelInstances->setEditText(instances);
            // COMPRESSION is empty when the version has no such column. The box is then disabled,
            // to show that the state is unknown and not that compression is off.
            const bool compression = !F(t, "COMPRESSION").isEmpty();
            CBCompress->setChecked(compression && F(t, "COMPRESSION") == QLatin1String("ENABLED"));
            CBCompress->setEnabled(compression);
            CBCompressList->setEnabled(compression && CBCompress->isChecked());
            // CompressItem turns the dictionary's word into the list's spelling. A word with no
            // item gives -1, and the box shows no selection.
            CBCompressList->setCurrentIndex(CBCompressList->findText(CompressItem(F(t, "COMPRESS_FOR"))));
            CBCache->setChecked(F(t, "CACHE").trimmed() == QLatin1String("Y"));
            CBLogging->setChecked(F(t, "LOGGING").trimmed() == QLatin1String("YES"));
            CBEnableRowMovement->setChecked(F(t, "ROW_MOVEMENT").trimmed() != QLatin1String("DISABLED"));
            CBPercentFree->setEditText(F(t, "PCT_FREE"));
            CBPercentUsed->setEditText(F(t, "PCT_USED"));
            CBInitialTrans->setEditText(F(t, "INI_TRANS"));
            CBMaxTrans->setEditText(F(t, "MAX_TRANS"));
            CBAttributesTablespace->setEditText(F(t, "TABLESPACE_NAME"));
            EMViewComment->setText(loaded->Comment);
            // Kept as the text to compare with, so that a comment left alone adds nothing to the
            // script.
            FMViewComment = loaded->Comment;
            // Has to run before the queries are closed in the next step, as it copies its rows
            // from the index query that FLoaded holds.
            LoadIndexes();
            for (auto* q : {info.get(), table.get(), indexes.get()}) q->Close();
            SetExistingReadOnly(true);
        });
}

// Turns a list item into its SQL clause. A blank item gives COMPRESS, "Basic" gives COMPRESS
// BASIC, and the rest go behind FOR in upper case: "Archive Low" gives COMPRESS FOR ARCHIVE LOW.
QString TFrmMatViewEditor::CompressClause(const QString& Item)
{
    const QString item = Item.trimmed();
    if (item.isEmpty()) return QStringLiteral("COMPRESS");
    if (item.compare(QLatin1String("Basic"), Qt::CaseInsensitive) == 0) return QStringLiteral("COMPRESS BASIC");
    return QStringLiteral("COMPRESS FOR ") + item.toUpper();
}

// The way back from the dictionary to the list. An empty value gives the blank item, and three
// names for the same kind of compression all give "OLTP". Anything else gets capital initials, so
// "ARCHIVE HIGH" becomes "Archive High".
QString TFrmMatViewEditor::CompressItem(const QString& CompressFor)
{
    const QString c = CompressFor.trimmed().toUpper();
    if (c.isEmpty()) return QStringLiteral(" ");
    if (c == QLatin1String("ADVANCED") || c == QLatin1String("OLTP") || c == QLatin1String("FOR ALL OPERATIONS")) return QStringLiteral("OLTP");
    QStringList words = c.toLower().split(u' ', Qt::SkipEmptyParts);
    // Empty parts were dropped by the split, so each word has a first character to change.
    for (QString& w : words) w[0] = w[0].toUpper();
    return words.join(u' ');
}

// Picks the largest unit that the size exceeds. The limits are strict: 1,048,576 bytes is still
// shown in KB, one byte more in MB. 1,536 bytes gives 1.5 KB, and 1,024 or less is shown in plain
// bytes.
QString TFrmMatViewEditor::SizeText(qint64 Bytes)
{
    // Rounds to two decimals, then prints the shortest form in the user's locale, so 2.50 shows as
    // 2.5 with the locale's own decimal sign.
    const auto shown = [](double v, const char* unit) {
        return QLocale().toString(std::round(v * 100) / 100, 'g', QLocale::FloatingPointShortest) + QLatin1String(unit);
    };
    if (Bytes > 1073741824) return shown(double(Bytes) / 1073741824.0, " GB");
    if (Bytes > 1048576) return shown(double(Bytes) / 1048576.0, " MB");
    if (Bytes <= 1024) return QString::number(Bytes) + QStringLiteral(" b");
    return shown(double(Bytes) / 1024.0, " KB");
}

// Describes the storage of the current MT_Indexes row on one line. Empty fields add nothing, and
// the storage part appears only if one of its values is set. A row with just PCT_FREE 10 and
// INI_TRANS 2 gives " pctfree 10 initrans 2". The result depends on the cursor, and it is not
// refreshed by itself when a field changes.
QString TFrmMatViewEditor::StorageInfoText() const
{
    db::TMemTableEh* t = MT_Indexes;
    const auto bytes = [t](const char* field) { return UFunc::BytesToStr(qint64(t->FieldByName(QLatin1String(field))->AsFloat())); };
    QString text;
    if (!F(t, "TABLESPACE_NAME").isEmpty()) text += QStringLiteral("tablespace ") + UFunc::AnsiLowerCaseForObjNameIgnoreCase(F(t, "TABLESPACE_NAME"));
    for (const auto& [word, field] : {std::pair{" pctfree ", "PCT_FREE"}, {" initrans ", "INI_TRANS"}, {" maxtrans ", "MAX_TRANS"}})
        if (!F(t, field).isEmpty()) text += QLatin1String(word) + F(t, field);
    QString storage;
    if (!F(t, "INITIAL_EXTENT").isEmpty()) storage += QStringLiteral(" initial ") + bytes("INITIAL_EXTENT");
    if (!F(t, "NEXT_EXTENT").isEmpty()) storage += QStringLiteral(" next ") + bytes("NEXT_EXTENT");
    if (!F(t, "MIN_EXTENTS").isEmpty()) storage += QStringLiteral(" minextents ") + F(t, "MIN_EXTENTS");
    if (!F(t, "MAX_EXTENTS").isEmpty())
        storage += QStringLiteral(" maxextents ")
                   + (qint64(t->FieldByName(QStringLiteral("MAX_EXTENTS"))->AsFloat()) == kUnlimitedExtents ? QStringLiteral("unlimited")
                                                                                                          : F(t, "MAX_EXTENTS"));
    if (!storage.isEmpty()) text += QStringLiteral(" storage (") + storage + QStringLiteral(" )");
    return text;
}

// Moves the worker's index rows into the grid's table, adds the derived fields and then takes the
// copy that later edits are compared with. Without loaded indexes it leaves the tables as they
// are.
void TFrmMatViewEditor::LoadIndexes()
{
    if (!FLoaded || !FLoaded->Indexes) return;
    // Keeps the grid from following the cursor through the loop. The guard switches it on again
    // however the function ends.
    MT_Indexes->DisableControls();
    auto enable = qScopeGuard([this] { MT_Indexes->EnableControls(); });
    TMemTableEhHelper::LoadFromDS(MT_Indexes, FLoaded->Indexes.get());
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next()) {
        const QString owner = F(MT_Indexes, "OWNER"), name = F(MT_Indexes, "INDEX_NAME"), type = F(MT_Indexes, "INDEX_TYPE");
        MT_Indexes->Edit();
        // The name under which the database knows the index. It stays when the user types a new
        // INDEX_NAME, so a rename can be told from a drop and an add. A row added by hand has it
        // empty.
        SetF(MT_Indexes, "OLD_NAME", name);
        // A function-based bitmap index is a bitmap index over expressions.
        SetF(MT_Indexes, "Type", type == QLatin1String("BITMAP") || type == QLatin1String("FUNCTION-BASED BITMAP") ? QStringLiteral("BITMAP")
                                 : F(MT_Indexes, "UNIQUENESS") == QLatin1String("UNIQUE")                        ? QStringLiteral("UNIQUE")
                                                                                                                  : QStringLiteral("NORMAL"));
        // An index without column rows gets an empty list, since value() returns a default for a
        // missing key.
        SetF(MT_Indexes, "COLUMNS", FLoaded->Columns.value({owner, name}).join(QStringLiteral(", ")));
        SetF(MT_Indexes, "StorageInfo", StorageInfoText());
        MT_Indexes->Post();
    }
    // Copied after the derived fields are filled. Taken earlier, the copy would lack OLD_NAME,
    // Type and COLUMNS, and every loaded index would then look added or changed.
    TMemTableEhHelper::LoadFromDS(MT_Indexes1, MT_Indexes);
    MT_Indexes->First();
    TDBGridEhHelper::OptimizeColsWidth(DBGridIndexes, {QStringLiteral("OWNER"), QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMNS")}, 20, 300);
}

// Writes CREATE INDEX for the current MT_Indexes row, or nothing for a loaded index that belongs
// to the view itself. It is used for new rows, for rows that must be created again and for the
// full CREATE script, so callers place the cursor first and most of them test for an empty result.
QString TFrmMatViewEditor::GetAddIndexScript()
{
    db::TMemTableEh* t = MT_Indexes;
    const QString name = F(t, "INDEX_NAME");
    // What Oracle makes with the view comes with it.
    if (!F(t, "OLD_NAME").isEmpty()
        && (F(t, "INDEX_TYPE") == QLatin1String("LOB") || F(t, "GENERATED") == QLatin1String("Y") || name.startsWith(QLatin1String("I_SNAP$_"))
            || (FLoaded && FLoaded->KeyIndexes.contains(F(t, "OLD_NAME")))))
        return QString();
    // A normal index gets no keyword, as plain CREATE INDEX already means that. UNIQUE and BITMAP
    // are written in front of "index".
    const QString type = F(t, "Type").toUpper();
    QStringList lines;
    lines << QStringLiteral("create ") + (type == QLatin1String("NORMAL") || type.isEmpty() ? QString() : UFunc::AnsiLowerCaseForObjNameIgnoreCase(F(t, "Type")) + u' ')
                 + QStringLiteral("index ") + UFunc::GetEngOwnNameIgnoreCase(F(t, "OWNER"), name) + QStringLiteral(" on ") + FullObjectName()
                 + QStringLiteral(" (") + UIndexesFunc::AnsiUpperCaseForObjNameWithDelimiterForIndex(F(t, "COLUMNS")) + u')';
    // Storage lines need the preference, a storage text and a tablespace. With no tablespace the
    // whole group is left out, even if PCT_FREE or an extent is set.
    if (Prefs().Get(Pref::CBIncludeStorageInformationForTableScript) && !F(t, "StorageInfo").isEmpty() && !F(t, "TABLESPACE_NAME").isEmpty()) {
        lines << QStringLiteral("  tablespace ") + F(t, "TABLESPACE_NAME");
        for (const auto& [word, field] : {std::pair{"  pctfree ", "PCT_FREE"}, {"  initrans ", "INI_TRANS"}, {"  maxtrans ", "MAX_TRANS"}})
            if (!F(t, field).isEmpty()) lines << QLatin1String(word) + F(t, field);
        const auto bytes = [t](const char* field) { return UFunc::BytesToStr(qint64(t->FieldByName(QLatin1String(field))->AsFloat())); };
        QStringList storage;
        if (!F(t, "INITIAL_EXTENT").isEmpty()) storage << QStringLiteral("    initial ") + bytes("INITIAL_EXTENT");
        if (!F(t, "NEXT_EXTENT").isEmpty()) storage << QStringLiteral("    next ") + bytes("NEXT_EXTENT");
        if (!F(t, "MIN_EXTENTS").isEmpty()) storage << QStringLiteral("    minextents ") + F(t, "MIN_EXTENTS");
        if (!F(t, "MAX_EXTENTS").isEmpty())
            storage << QStringLiteral("    maxextents ")
                           + (qint64(t->FieldByName(QStringLiteral("MAX_EXTENTS"))->AsFloat()) == kUnlimitedExtents ? QStringLiteral("unlimited")
                                                                                                                  : F(t, "MAX_EXTENTS"));
        // The parentheses are added around the collected values only when there are some, so an
        // empty storage clause is never written.
        if (!storage.isEmpty()) lines << QStringLiteral("  storage") << QStringLiteral("  (") << storage << QStringLiteral("  )");
    }
    // With a prefix length of 2 this gives "  compress 2". Without one the trailing blank is
    // trimmed and "  compress" remains, which leaves the length to Oracle.
    if (F(t, "COMPRESSION") == QLatin1String("ENABLED")) lines << RightTrimmed(QStringLiteral("  compress ") + F(t, "PREFIX_LENGTH"));
    if (F(t, "PARTITIONED") == QLatin1String("YES")) lines << QStringLiteral("  local");
    return RightTrimmed(lines.join(u'\n')) + UPreferences::EndDDLChar();
}

// Adds a titled group of statements at the end of the script. An empty list adds not even the
// header, and IsChangedForm relies on that: a script with no text means nothing was changed.
void TFrmMatViewEditor::AppendBlock(const char* Header, const QStringList& Statements)
{
    if (Statements.isEmpty()) return;
    SMSQLWin->SetText(SMSQLWin->Text() + QLatin1String(Header) + u'\n' + Statements.join(u'\n') + QStringLiteral("\n\n"));
}

namespace {
// The key under which the index comparisons match loaded names with the rows of the grid.
QString NameKey(const QString& Name)
{
    return Name.toUpper();
}
} // namespace

// Writes a DROP for each index of the loaded copy that no longer has a row in the grid. The grid
// side is looked up by OLD_NAME, so an index that was merely renamed is still found and not
// dropped.
void TFrmMatViewEditor::DropIndexes()
{
    QSet<QString> kept;
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
        if (!F(MT_Indexes, "OLD_NAME").isEmpty()) kept.insert(NameKey(F(MT_Indexes, "OLD_NAME")));
    QStringList drops;
    for (MT_Indexes1->First(); !MT_Indexes1->Eof(); MT_Indexes1->Next())
        if (!kept.contains(NameKey(F(MT_Indexes1, "OLD_NAME"))))
            drops << QStringLiteral("drop index ") + UFunc::GetEngOwnNameIgnoreCase(F(MT_Indexes1, "OWNER"), F(MT_Indexes1, "INDEX_NAME"))
                         + UPreferences::EndDDLChar();
    AppendBlock("-- Drop indexes", drops);
}

// The opposite comparison: a row without an OLD_NAME, or with one that the loaded copy does not
// know, is a new index. Like the two other comparisons it moves the cursors of both tables;
// IsChangedForm puts the grid's row back.
void TFrmMatViewEditor::AddIndexes()
{
    QSet<QString> loaded;
    for (MT_Indexes1->First(); !MT_Indexes1->Eof(); MT_Indexes1->Next()) loaded.insert(NameKey(F(MT_Indexes1, "OLD_NAME")));
    QStringList adds;
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
        if (F(MT_Indexes, "OLD_NAME").isEmpty() || !loaded.contains(NameKey(F(MT_Indexes, "OLD_NAME"))))
            if (const QString s = GetAddIndexScript(); !s.isEmpty()) adds << s;
    AppendBlock("-- Add indexes", adds);
}

// Handles indexes that are in both tables. A change of owner, type, columns or partitioning cannot
// be made by ALTER INDEX here and goes by drop and create. Other changes become a rename, a
// rebuild or both.
void TFrmMatViewEditor::ModifyIndexes()
{
    const QString term = UPreferences::EndDDLChar();
    QHash<QString, int> current;
    // Remembers the row number for each loaded name, so that the loop can jump to the matching
    // row. The numbers hold because nothing posts or deletes rows in between.
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
        if (!F(MT_Indexes, "OLD_NAME").isEmpty()) current.insert(NameKey(F(MT_Indexes, "OLD_NAME")), MT_Indexes->RecNo());
    QStringList statements;
    db::TMemTableEh *n = MT_Indexes, *o = MT_Indexes1;
    for (o->First(); !o->Eof(); o->Next()) {
        const auto at = current.find(NameKey(F(o, "OLD_NAME")));
        // A loaded index missing from the grid was already written by DropIndexes.
        if (at == current.end()) continue;
        n->SetRecNo(at.value());
        // Taken from the loaded copy, because the database still has the index under this name
        // when the drop or the rename runs.
        const QString loadedName = UFunc::GetEngOwnNameIgnoreCase(F(o, "OWNER"), F(o, "INDEX_NAME"));
        // Columns are compared without regard to case, so typing "id" for "ID" does not cause the
        // index to be built again. The other fields must match exactly.
        const bool same = F(o, "OWNER") == F(n, "OWNER") && F(o, "Type") == F(n, "Type")
                          && F(o, "COLUMNS").compare(F(n, "COLUMNS"), Qt::CaseInsensitive) == 0 && F(o, "PARTITIONED") == F(n, "PARTITIONED");
        if (!same) {
            statements << QStringLiteral("drop index ") + loadedName + term << GetAddIndexScript();
            continue;
        }
        if (F(n, "INDEX_NAME") != F(n, "OLD_NAME"))
            statements << QStringLiteral("alter index ") + loadedName + QStringLiteral(" rename to ") + UFunc::GetEngNameIgnoreCase(F(n, "INDEX_NAME")) + term;
        // A rebuild carries a new compression, tablespace or storage.
        QString rebuild;
        // A clause is written only when the value differs from the loaded one and is not empty.
        // Changing PCT_FREE from 10 to 20 adds " pctfree 20"; clearing the field adds nothing,
        // since there is no value to write.
        if (F(o, "TABLESPACE_NAME") != F(n, "TABLESPACE_NAME") && !F(n, "TABLESPACE_NAME").isEmpty())
            rebuild += QStringLiteral(" tablespace ") + F(n, "TABLESPACE_NAME");
        for (const auto& [word, field] : {std::pair{" pctfree ", "PCT_FREE"}, {" initrans ", "INI_TRANS"}, {" maxtrans ", "MAX_TRANS"}})
            if (F(o, field) != F(n, field) && !F(n, field).isEmpty()) rebuild += QLatin1String(word) + F(n, field);
        QString storage;
        const auto bytes = [n](const char* field) { return UFunc::BytesToStr(qint64(n->FieldByName(QLatin1String(field))->AsFloat())); };
        if (F(o, "INITIAL_EXTENT") != F(n, "INITIAL_EXTENT") && !F(n, "INITIAL_EXTENT").isEmpty()) storage += QStringLiteral(" initial ") + bytes("INITIAL_EXTENT");
        if (F(o, "NEXT_EXTENT") != F(n, "NEXT_EXTENT") && !F(n, "NEXT_EXTENT").isEmpty()) storage += QStringLiteral(" next ") + bytes("NEXT_EXTENT");
        if (F(o, "MIN_EXTENTS") != F(n, "MIN_EXTENTS") && !F(n, "MIN_EXTENTS").isEmpty()) storage += QStringLiteral(" minextents ") + F(n, "MIN_EXTENTS");
        if (F(o, "MAX_EXTENTS") != F(n, "MAX_EXTENTS") && !F(n, "MAX_EXTENTS").isEmpty())
            storage += QStringLiteral(" maxextents ")
                       + (qint64(n->FieldByName(QStringLiteral("MAX_EXTENTS"))->AsFloat()) == kUnlimitedExtents ? QStringLiteral("unlimited")
                                                                                                              : F(n, "MAX_EXTENTS"));
        if (!storage.isEmpty()) rebuild += QStringLiteral(" storage (") + storage + QStringLiteral(" )");
        // Compression and prefix length make one clause, so a change of either writes it. Enabled
        // with length 2 gives " compress 2"; switched off gives " nocompress".
        if (F(o, "COMPRESSION") != F(n, "COMPRESSION") || F(o, "PREFIX_LENGTH") != F(n, "PREFIX_LENGTH"))
            rebuild += F(n, "COMPRESSION") == QLatin1String("ENABLED") ? RightTrimmed(QStringLiteral(" compress ") + F(n, "PREFIX_LENGTH"))
                                                                        : QStringLiteral(" nocompress");
        // Uses the new name, unlike the rename above: in the script the rename comes first, so by
        // then the index carries it.
        if (!rebuild.isEmpty())
            statements << QStringLiteral("alter index ") + UFunc::GetEngOwnNameIgnoreCase(F(n, "OWNER"), F(n, "INDEX_NAME")) + QStringLiteral(" rebuild")
                              + rebuild + term;
    }
    AppendBlock("-- Modify indexes", statements);
}

void TFrmMatViewEditor::ModifyMVComment()
{
    // Compared with the text as loaded, so an untouched comment leaves the script as it is.
    if (EMViewComment->text() == FMViewComment) return;
    SMSQLWin->SetText(SMSQLWin->Text() + QStringLiteral("\n-- Modify table comment\ncomment on table ") + ObjectOwner + u'.' + ObjectName
                      + QStringLiteral(" is ") + Literal(EMViewComment->text()) + UPreferences::EndDDLChar() + QStringLiteral("\n\n"));
}

// Finds out whether anything changed by writing the change script into SMSQLWin and looking
// whether it has text. The call is therefore not a mere question: it fills the memo, and
// GenerateSQL uses what it leaves there. A new view returns false at once, since it has no loaded
// state to compare with.
bool TFrmMatViewEditor::IsChangedForm()
{
    TFrmTemplateObjectEditor::IsChangedForm();
    if (bNewObject) return false;
    const int row = MT_Indexes->RecNo();
    // Drops come before adds, so a new index may take the name or the columns of one that is
    // dropped in the same script.
    DropIndexes();
    AddIndexes();
    ModifyIndexes();
    // The comparisons end with the cursor elsewhere, so the user's row is restored. The range
    // check covers an empty table, where there is no row to return to.
    if (row > 0 && row <= MT_Indexes->RecordCount()) MT_Indexes->SetRecNo(row);
    ModifyMVComment();
    return !RightTrimmed(SMSQLWin->Text()).isEmpty();
}

// Takes the owner and name from the boxes into the object's fields and builds the full name again.
// FullObjectName in the scripts depends on this, so a name typed for a new view reaches the script
// through here.
void TFrmMatViewEditor::DisableFormControls()
{
    ObjectOwner = UFunc::GetEngNameIgnoreCase(CBOwner->currentText().trimmed());
    ObjectName = UFunc::GetEngNameIgnoreCase(ETableName->text().trimmed());
    InitFullObjectName();
}

// Chooses the script. A new view gets the full CREATE. For an existing one IsChangedForm has
// already written the changes when it returns true, so there is nothing left to do in that case.
void TFrmMatViewEditor::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    if (bNewObject) {
        CreateMVScript();
        return;
    }
    if (IsChangedForm()) return;
    // An unchanged view: Apply sends nothing (a CREATE would be refused), SQL mode shows its DDL.
    SMSQLWin->SetText(QString());
    if (bSQLCodeMode) CreateMVScript();
}

// Writes the full CREATE MATERIALIZED VIEW from the controls, one clause to a line, followed by
// the comment and the indexes. The clauses are collected in the order the grammar asks for, so a
// new one has to go in at its proper place. It replaces the text of SMSQLWin instead of adding to
// it.
void TFrmMatViewEditor::CreateMVScript()
{
    const QString term = UPreferences::EndDDLChar();
    QStringList s;
    // FViewFields is what the load read as the column part. It was cleared for a new view, so the
    // name then stands alone.
    s << QStringLiteral("CREATE MATERIALIZED VIEW ") + FullObjectName() + FViewFields;
    const bool prebuilt = CBOnPrebuildTable->isChecked() && CBOnPrebuildTable->isEnabled();
    if (prebuilt) {
        // A prebuilt table keeps its own storage: the grammar has no physical clause here.
        s << (CBWithReducedPrecision->isChecked() ? QStringLiteral("ON PREBUILT TABLE WITH REDUCED PRECISION")
                                                  : QStringLiteral("ON PREBUILT TABLE WITHOUT REDUCED PRECISION"));
    } else {
        // Oracle's order: segment attributes, compression, CACHE, parallel, build.
        if (CBIncludePhysicalAttributesToScript->isChecked()) {
            if (!CBAttributesTablespace->currentText().trimmed().isEmpty())
                s << QStringLiteral("TABLESPACE ") + CBAttributesTablespace->currentText().trimmed();
            for (const auto& [word, box] : {std::pair{"PCTFREE ", CBPercentFree}, {"PCTUSED ", CBPercentUsed}, {"INITRANS ", CBInitialTrans},
                                            {"MAXTRANS ", CBMaxTrans}})
                if (Given(box)) s << QLatin1String(word) + box->currentText().trimmed();
        }
        if (CBLogging->isChecked()) s << QStringLiteral("LOGGING");
        if (CBCompress->isChecked()) s << CompressClause(CBCompressList->currentIndex() < 0 ? QString() : CBCompressList->currentText());
        if (CBCache->isChecked()) s << QStringLiteral("CACHE");
        if (CBParallel->isChecked()) {
            const QString d = CBParallelDegree->currentText().trimmed(), i = CBParallelInstances->currentText().trimmed();
            // Blank counts as 1. Both at 1 gives NOPARALLEL; degree 4 with blank instances gives
            // PARALLEL ( DEGREE 4 INSTANCES 1 ). The word "Default" is neither blank nor 1 and is
            // written as typed.
            if ((d.isEmpty() || d == QLatin1String("1")) && (i.isEmpty() || i == QLatin1String("1")))
                s << QStringLiteral("NOPARALLEL");
            else
                s << QStringLiteral("PARALLEL ( DEGREE ") + (d.isEmpty() ? QStringLiteral("1") : d) + QStringLiteral(" INSTANCES ")
                         + (i.isEmpty() ? QStringLiteral("1") : i) + QStringLiteral(" )");
        }
        s << (CBBuildDeferred->isChecked() ? QStringLiteral("BUILD DEFERRED") : QStringLiteral("BUILD IMMEDIATE"));
    }
    if (CBUsingIndex->isChecked()) s << QStringLiteral("USING INDEX");
    // Here the refresh clause ends with these two words. Mode, key, constraints, start and next
    // are written in the other branch alone, so their boxes have no effect on a view that is never
    // refreshed.
    if (CBRefreshMode->currentText() == QLatin1String("Newer") || CBRefreshMode->currentIndex() < 0) {
        s << QStringLiteral("NEVER REFRESH");
    } else {
        s << QStringLiteral("REFRESH ") + CBRefreshMode->currentText()
                 + (CBOnCommit->isChecked() ? QStringLiteral(" ON COMMIT") : CBOnDemand->isChecked() ? QStringLiteral(" ON DEMAND") : QString());
        if (CBRefreshInfoWith->isChecked()) {
            if (RBRowid->isChecked()) s << QStringLiteral("WITH ROWID");
            else if (RBPrimaryKey->isChecked()) s << QStringLiteral("WITH PRIMARY KEY");
        }
        if (CBUsingTrustedConstraints->isChecked()) s << QStringLiteral("  USING TRUSTED CONSTRAINTS");
        if (CBStartWithDate->isEnabled() && CBStartWithDate->isChecked()) {
            // Fixed separators whatever the locale: the format mask says them.
            const QDate d = DateTimePickerStartWith->date();
            // Day and month are padded to two digits and the year to four, as the mask in TO_DATE
            // expects: day 5 of month 3 starts with 05-03.
            const QString date = QStringLiteral("%1-%2-%3").arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year(), 4, 10, QLatin1Char('0'));
            if (CBStartWithTime->isChecked()) {
                const QTime t = DateTimePickerStartWithTime->time();
                const QString time = QStringLiteral("%1:%2:%3").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0')).arg(t.second(), 2, 10, QLatin1Char('0'));
                s << QStringLiteral("START WITH TO_DATE(") + Literal(date + u' ' + time) + QStringLiteral(",'dd-mm-yyyy hh24:mi:ss')");
            } else {
                s << QStringLiteral("START WITH TO_DATE(") + Literal(date) + QStringLiteral(",'dd-mm-yyyy')");
            }
        }
        if (CBRefreshInfoNext->isEnabled() && CBRefreshInfoNext->isChecked() && !MemoRefreshInfoNext->toPlainText().trimmed().isEmpty())
            s << QStringLiteral("NEXT ") + MemoRefreshInfoNext->toPlainText();
    }
    if (CBForUpdate->isChecked()) s << QStringLiteral("FOR UPDATE");
    if (CBEnableQueryRewrite->isChecked()) s << QStringLiteral("ENABLE QUERY REWRITE");
    s << QStringLiteral("AS");
    QString query = RightTrimmed(SMQuery->Text());
    // One closing ";" or "/" is removed because the terminator is added below; a query pasted with
    // its own would end up with two. Trailing white space was cut before, so the sign is found
    // even when line breaks follow it.
    if (query.endsWith(u';') || query.endsWith(u'/')) query.chop(1);
    s << query + term;
    QString text = s.join(u'\n');
    if (!EMViewComment->text().isEmpty())
        text += QStringLiteral("\n\ncomment on materialized view ") + FullObjectName() + QStringLiteral(" is ") + Literal(EMViewComment->text()) + term;
    // Index statements are added only for a view with a container of its own. The cursor is put
    // back after the loop, so writing the script does not move the user's row in the grid.
    if (!prebuilt) {
        QStringList indexes;
        const int row = MT_Indexes->RecNo();
        for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
            if (const QString i = GetAddIndexScript(); !i.isEmpty()) indexes << i;
        if (row > 0 && row <= MT_Indexes->RecordCount()) MT_Indexes->SetRecNo(row);
        if (!indexes.isEmpty()) text += QStringLiteral("\n\n-- Add indexes\n") + indexes.join(u'\n');
    }
    SMSQLWin->SetText(text);
}

// ---------------------------------------------------------------------------
// Commands

void TFrmMatViewEditor::OpenTable1Click()
{
    UObjectsOperations::OpenObjectEditor(igTable, CBOwner->currentText(), ETableName->text(), QString(), false, false, QString());
}

void TFrmMatViewEditor::tnDrop1Click()
{
    // The question shows the full name. The drop then needs the user's yes, the general permission
    // and a registered drop route, in that order; the object list is refreshed only if the drop
    // reports success.
    const QString full = UObjectsOperations::GetFullVariantObjName(CBOwner->currentText(), ETableName->text(), QString());
    if (!UFunc::UserQ(QStringLiteral("Drop materialized view ") + full + QStringLiteral("?"))) return;
    if (!UMainWindow::DropPermitted()) return;
    if (!UObjectsOperations::Routes().DropObject) return;
    if (UObjectsOperations::Routes().DropObject(igMaterialized_View, CBOwner->currentText(), ETableName->text(), QString(), false))
        UObjectsOperations::RefreshObjectType(igMaterialized_View);
}

void TFrmMatViewEditor::EMViewCommentEditButtonClick()
{
    // Edited in a copy that is written back only on acceptance, so cancelling the text window
    // leaves the comment as it was.
    QString text = EMViewComment->text();
    if (UFrmTextEditor::ShowTextEditor(text, 430, false)) EMViewComment->setText(text);
}

void TFrmMatViewEditor::ClearUserRangesErrorSQL()
{
    // Removes the mark of the last failed validation. The viewport is repainted at once, so an old
    // mark does not stay visible while the next check runs.
    SMQuery->ClearUserRanges(QStringLiteral("StyleSQLTextError"));
    SMQuery->viewport()->update();
}

void TFrmMatViewEditor::PaintErrorPosition(int AStartPos)
{
    // An offset past the text marks nothing.
    if (AStartPos < 0 || AStartPos >= SMQuery->CharCount()) return;
    // The mark needs the style to be defined in the memo. The caret moves to the error and is
    // centred in either case, so the place is still shown without it.
    if (SMQuery->HasUserStyle(QStringLiteral("StyleSQLTextError"))) SMQuery->AddUserRange(AStartPos, 1, QStringLiteral("StyleSQLTextError"));
    SMQuery->SetCaretCharPos(AStartPos);
    SMQuery->CenterCaretLine();
}

// Lets the server parse the query without running it, and shows where it failed. The code is
// written for ShowError to leave the function: no return follows it here, whereas the uses of
// ShowErrorMsg are followed by one where work remains.
void TFrmMatViewEditor::tbValidateClick()
{
    const QString text = SMQuery->Text();
    if (text.trimmed().isEmpty()) UFunc::ShowError(QStringLiteral("Query is empty."));
    UDM::CheckMainSessionConn_Abort();
    ClearUserRangesErrorSQL();
    // The server runs DDL as it parses it: only a query is handed to the parser.
    if (!UColumnPicker::IsQueryText(text)) UFunc::ShowError(QStringLiteral("Error in query:\r\n\r\nOnly a query beginning with SELECT or WITH is validated."));
    auto q = std::make_shared<dac::TOraQuery>();
    q->SetSession(EditorSession());
    q->SetSQL(text);
    // Shared with the worker, which sets it when parsing fails. It stays -1 for a failure that
    // brings no position, and PaintErrorPosition then marks nothing.
    auto offset = std::make_shared<int>(-1);
    const QString error = RunOnWorker([q, offset] {
        try {
            // Prepare sends the text to be parsed and UnPrepare gives the statement up again; no
            // row is fetched.
            q->Prepare();
            q->UnPrepare();
        } catch (const rtl::Exception&) {
            *offset = q->ErrorOffset();
            // Thrown again after the offset is saved, so that RunOnWorker can return the message
            // as its result.
            throw;
        }
    });
    if (!error.isEmpty()) {
        PaintErrorPosition(*offset);
        UFunc::ShowError(QStringLiteral("Error in query:\r\n\r\n") + error);
    }
    UFunc::ShowInfoMsg(QStringLiteral("Query parsed OK."));
}

void TFrmMatViewEditor::tbExplPlanWndClick()
{
    UObjectsOperations::NewExplainPlanWndFromStr(SMQuery->Text(), QString());
}

// Runs on each change of page. The data page hides the button panel and reads the rows again at
// every visit, so it shows the current contents; the other pages bring the buttons back.
void TFrmMatViewEditor::PCMatViewChange()
{
    if (PCMatView->ActivePage() == TSQuery) SMQuery->setFocus();
    const bool data = PCMatView->ActivePage() == TSData;
    PanelButtons->setVisible(!data);
    if (!data) return;
    if (!FrmData) {
        // The result view comes through a route that another part of the program sets. Without it
        // the page stays empty, and the next visit tries again because FrmData is still null.
        if (!UResultViews::Routes().NewSelectResult) return;
        FrmData = UResultViews::Routes().NewSelectResult(this, TSData);
        auto* l = new QVBoxLayout(TSData);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(FrmData->Widget());
    }
    // Names as the statement writes them.
    const QString owner = CBOwner->currentText().trimmed();
    dac::TOraQuery* q = FrmData->Query();
    // The query is reused between visits, so it is closed before it gets a new session and text.
    q->Close();
    q->SetSession(EditorSession());
    // The alias is needed to select the rowid beside all columns. A blank owner leaves the prefix
    // out, and the name is then resolved in the session's own schema.
    q->SetSQL(QStringLiteral("select t.*, t.rowid from ") + (owner.isEmpty() ? QString() : UFunc::GetEngNameIgnoreCase(owner) + u'.')
              + UFunc::GetEngNameIgnoreCase(ETableName->text().trimmed()) + QStringLiteral(" t"));
    const bool hideRowId = Prefs().Get(Pref::CBHideROWIDColumn);
    TSelectResultView* view = FrmData.get();
    view->BeginRun();
    QElapsedTimer clock;
    clock.start();
    const QString error = RunOnWorker([view, hideRowId] { view->OpenOnWorker(hideRowId); });
    // Called for success and failure alike, so the BeginRun above is always matched, with the time
    // in seconds. The error is shown after the view has left its running state.
    view->EndRun(error.isEmpty(), clock.elapsed() / 1000.0);
    if (!error.isEmpty()) UFunc::ShowErrorMsg(error);
}

// Posts a row still being edited, then opens a new one with the form's owner and plain settings.
// OLD_NAME is left empty, which is what makes AddIndexes write a CREATE for the row. The row stays
// in insert state for the user to fill in.
void TFrmMatViewEditor::tbEditTableAddIndexClick()
{
    TMemTableEhHelper::PostIfEdit(MT_Indexes);
    MT_Indexes->Append();
    SetF(MT_Indexes, "OWNER", CBOwner->currentText().trimmed());
    SetF(MT_Indexes, "Type", QStringLiteral("NORMAL"));
    SetF(MT_Indexes, "COMPRESSION", QStringLiteral("DISABLED"));
    SetF(MT_Indexes, "PARTITIONED", QStringLiteral("NO"));
}

// Lets the user pick the index columns from a list that MT_Columns keeps between clicks. The
// current choice goes into the dialog and comes back changed in the same variable.
void TFrmMatViewEditor::DBGridIndexesColumnsButtonClick()
{
    // A table without rows is accepted only while a new row is being inserted, as there would be
    // nothing to put the columns into otherwise.
    if (MT_Indexes->ReadOnly() || (MT_Indexes->IsEmpty() && MT_Indexes->State() != db::dsInsert)) return;
    TMemTableEhHelper::PostIfEdit(MT_Indexes);
    QString list = F(MT_Indexes, "COLUMNS");
    // An existing view's columns are read once from the dictionary; a new view's are those of its
    // query as the server describes it, read again when the query changed.
    dac::TOraSession* session = EditorSession();
    QString error;
    if (bNewObject) {
        const QString query = SMQuery->Text();
        if (query != FPickerQuery) {
            // Stored before the query is described, so a second click with the same text uses the
            // list already there. The failure branch below clears it again.
            FPickerQuery = query;
            if (UColumnPicker::IsQueryText(query))
                error = UColumnPicker::Fill(MT_Columns, [session, query] { return UColumnPicker::DescribeQueryColumns(session, query); });
            else
                TMemTableEhHelper::CloseAndCreateDataSet(MT_Columns);
        }
    } else if (MT_Columns->IsEmpty() && !ObjectNameLD.isEmpty()) {
        // Copied to locals for the worker, as in LoadData. This branch runs while MT_Columns is
        // empty, so a failed read is repeated at the next click and a successful one is not.
        const QString owner = ObjectOwnerLD, name = ObjectNameLD, link = ObjectDBLink;
        error = UColumnPicker::Fill(MT_Columns, [session, owner, name, link] { return UColumnPicker::ReadTableColumns(session, owner, name, link); });
    }
    if (!error.isEmpty()) {
        // Asked again at the next click. A new view's failure is its query's, told as Validate tells it.
        FPickerQuery.clear();
        if (bNewObject)
            UFunc::ShowError(QStringLiteral("Error in query:\r\n\r\n") + error);
        else
            UFunc::ShowErrorMsg(error);
        return;
    }
    if (!UFrmSelectColumns::ShowFrmSelectColumns(MT_Columns, list, scIndexes)) return;
    MT_Indexes->Edit();
    SetF(MT_Indexes, "COLUMNS", list);
    MT_Indexes->Post();
}

// Shows the row's storage values in the dialog and writes them back on OK. Sizes are held in bytes
// in the row; ShowSize splits them into a number and a unit for the dialog, and ReadSize joins
// them again.
void TFrmMatViewEditor::DBGridIndexesStorageButtonClick()
{
    db::TMemTableEh* t = MT_Indexes;
    if (t->ReadOnly() || (t->IsEmpty() && t->State() != db::dsInsert)) return;
    TFrmStorageParameters dlg;
    dlg.CBTablespace->setEditText(F(t, "TABLESPACE_NAME"));
    dlg.EPctFree->setText(F(t, "PCT_FREE"));
    dlg.EInitialTrans->setText(F(t, "INI_TRANS"));
    dlg.EMaxTrans->setText(F(t, "MAX_TRANS"));
    dlg.EPctIncrease->setText(F(t, "PCT_INCREASE"));
    dlg.EMinExtent->setText(F(t, "MIN_EXTENTS"));
    // The row's values are texts here (as the dictionary gives them).
    TFrmStorageParameters::ShowSize(qint64(F(t, "INITIAL_EXTENT").toDouble()), dlg.EInitialExtent, dlg.CBInitialExtentSize);
    TFrmStorageParameters::ShowSize(qint64(F(t, "NEXT_EXTENT").toDouble()), dlg.ENextExtent, dlg.CBNextExtentSize);
    dlg.ShowMaxExtent(F(t, "MAX_EXTENTS"));
    // The row has not been touched so far, so cancelling leaves it as it was and does not even put
    // it into edit state.
    if (vcl::UI().ExecDialog(&dlg) != vcl::mrOk) return;
    if (t->State() != db::dsEdit && t->State() != db::dsInsert) t->Edit();
    SetF(t, "TABLESPACE_NAME", dlg.CBTablespace->currentText().trimmed());
    for (const auto& [field, edit] : {std::pair{"PCT_FREE", dlg.EPctFree}, {"INI_TRANS", dlg.EInitialTrans}, {"MAX_TRANS", dlg.EMaxTrans},
                                      {"PCT_INCREASE", dlg.EPctIncrease}, {"MIN_EXTENTS", dlg.EMinExtent}})
        SetF(t, field, edit->text().trimmed());
    for (const auto& [field, edit, unit] : {std::tuple{"INITIAL_EXTENT", dlg.EInitialExtent, dlg.CBInitialExtentSize},
                                            std::tuple{"NEXT_EXTENT", dlg.ENextExtent, dlg.CBNextExtentSize}}) {
        // A size left blank is stored as an empty text and not as 0, because the script code
        // writes a clause for anything that is not empty.
        qint64 bytes = 0;
        bool empty = false;
        TFrmStorageParameters::ReadSize(edit, unit, bytes, empty);
        SetF(t, field, empty ? QString() : QString::number(bytes));
    }
    SetF(t, "MAX_EXTENTS", dlg.MaxExtentText());
    // Derived again at the end, since StorageInfoText reads the fields set above.
    // GetAddIndexScript also requires this text before it writes any storage line.
    SetF(t, "StorageInfo", StorageInfoText());
    // The row stays in edit state; the base posts it before the script is written.
}

void TFrmMatViewEditor::tbEditTableDelIndexClick()
{
    // Deleting removes the rows from the grid's table alone. MT_Indexes1 still has the loaded
    // ones, and from that difference DropIndexes writes the DROP when the script is made.
    if (MT_Indexes->IsEmpty()) return;
    TDBGridEhHelper::DeleteSelectedRecords(DBGridIndexes);
}

// Runs ANALYZE or REBUILD at once for the selected indexes, or for the current one if none is
// selected. It does not go through the script, and it uses the names as the grid shows them.
void TFrmMatViewEditor::IndexCommand(bool Rebuild)
{
    if (MT_Indexes->IsEmpty()) return;
    TMemTableEhHelper::PostIfEdit(MT_Indexes);
    QStringList names;
    // Reads the current row at the moment of the call, so the same function serves the loop over
    // the selection and the single row.
    const auto name = [this] { return UFunc::GetEngOwnNameIgnoreCase(F(MT_Indexes, "OWNER"), F(MT_Indexes, "INDEX_NAME")); };
    const bool several = DBGridIndexes->SelectedRows().Count() > 0;
    if (several) {
        const int row = MT_Indexes->RecNo();
        for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
            if (DBGridIndexes->SelectedRows().CurrentRowSelected()) names << name();
        MT_Indexes->SetRecNo(row);
    } else {
        names << name();
    }
    // All statements are built before the first one runs. If the second of three fails, the first
    // has taken effect and the third is not tried.
    QStringList statements;
    for (const QString& n : names)
        statements << (Rebuild ? QStringLiteral("alter index ") + n + QStringLiteral(" rebuild")
                               : QStringLiteral("analyze index ") + n + QStringLiteral(" compute statistics"));
    // One statement after the other; the first failure ends the command.
    for (const QString& statement : statements) {
        const QString error = RunOnSession(statement);
        if (!error.isEmpty()) {
            UFunc::ShowErrorMsg(error);
            return;
        }
    }
    UFunc::ShowInfoMsg(Rebuild ? (several ? QStringLiteral("Indexes rebuilded") : QStringLiteral("Index rebuilded"))
                               : (several ? QStringLiteral("Indexes analyzed") : QStringLiteral("Index analyzed")));
}

void TFrmMatViewEditor::mtableEditorAnalyzeIndexClick()
{
    IndexCommand(false);
}

void TFrmMatViewEditor::mtableEditorRebuildIndexClick()
{
    IndexCommand(true);
}

// Sums the segment sizes of the listed indexes in one query and shows them in the size column. The
// column is display only: the index comparisons do not look at it, so filling it does not count as
// a change of the view.
void TFrmMatViewEditor::tbEditTableShowIndexSizeClick()
{
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("Not logged on"));
        return;
    }
    if (MT_Indexes->IsEmpty()) return;
    TMemTableEhHelper::PostIfEdit(MT_Indexes);
    QStringList names;
    const int row = MT_Indexes->RecNo();
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next()) names << Literal(F(MT_Indexes, "INDEX_NAME"));
    MT_Indexes->SetRecNo(row);
    const QString owner = CBOwner->currentText().trimmed();
    // A user's own segments are in user_segments, which needs no extra privilege. Another owner's
    // come from dba_segments, where the owner must also be given, since different owners can have
    // segments of the same name.
    const bool other = DM->User.compare(owner, Qt::CaseInsensitive) != 0;
    auto q = std::make_shared<dac::TOraQuery>();
    q->SetSession(DM->OraSessionMain);
    // Grouped and summed because a partitioned index has one segment for each partition, all under
    // the same name.
    q->SetSQL(QStringLiteral("select segment_name, sum(bytes) from ") + (other ? QStringLiteral("dba_segments") : QStringLiteral("user_segments"))
              + QStringLiteral(" where segment_name in(") + names.join(u',') + u')'
              + (other ? QStringLiteral(" and owner = ") + Literal(owner) : QString()) + QStringLiteral(" group by segment_name"));
    auto sizes = std::make_shared<QHash<QString, QString>>();
    const QString error = RunOnWorker([q, sizes] {
        q->Open();
        // Fills the table on the worker; the main thread reads it only after RunOnWorker has
        // returned, so no lock is needed.
        for (; !q->Eof(); q->Next()) sizes->insert(q->Fields().Fields(0)->AsString(), q->Fields().Fields(1)->AsString());
        q->Close();
    });
    if (!error.isEmpty()) {
        // Oracle reports a view that the user may not see as one that does not exist, so this code
        // is explained as a missing privilege. Other errors are shown as they came.
        UFunc::ShowErrorMsg(error.contains(QLatin1String("ORA-00942"))
                                ? QStringLiteral("You need SELECT privilege on DBA_SEGMENTS view to get this information.")
                                : error);
        return;
    }
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
        if (sizes->contains(F(MT_Indexes, "INDEX_NAME"))) {
            // An index without a segment in the result is passed over and keeps its earlier size
            // text, empty if there was none.
            MT_Indexes->Edit();
            SetF(MT_Indexes, "INDEX_SIZE_ALT", SizeText(sizes->value(F(MT_Indexes, "INDEX_NAME")).toLongLong()));
            MT_Indexes->Post();
        }
    MT_Indexes->SetRecNo(row);
    // The column is looked up by its field and not by a fixed position, so it is found even if
    // columns are added or moved. It stays visible from now on.
    for (int i = 0; i < DBGridIndexes->Columns().Count(); ++i)
        if (DBGridIndexes->Columns().Items(i)->FieldName() == QLatin1String("INDEX_SIZE_ALT")) DBGridIndexes->Columns().Items(i)->SetVisible(true);
}
