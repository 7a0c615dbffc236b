/*
 * Loads a text, DBF or Access file, lets the user map its fields to the columns of a table, and
 * shows or runs the import made from that. ChangeSourceFileName resets the former source and sets
 * FImpFileType, on which the later steps branch: text rows lie in MT_Temp, the others in MT_Data.
 * MT_Fields holds the mapping that both the script and the run read. GetSQLInitialization must
 * come before GetSQLFinalylization, which reuses its lists. The run works on a pool thread and
 * reports back in the GUI thread, while FRunning, FParsing and FMatching keep handlers from
 * starting each other.
 */
#include "tools/UFrmImportTableData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/TextsStore.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DbfFile.h"
#include "platform/data/MemTableEh.h"
#include "platform/data/RowValues.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tools/UImportAccess.h"
#include "tools/UImportText.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Must stay in capitals: GetTableOwner compares it with the upper-cased text of the owner box.
const QString CurrentUser = QStringLiteral("<CURRENT USER>");

QLabel* Header(QWidget* parent, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Returns its argument with its own type, so a widget can be created, named and assigned to its
// member in one expression.
template <class T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// Builds all the controls with their starting values first and connects the signals near the end,
// so that setting a default does not start a parse. The panels are hidden again at the close,
// until a source is chosen.
TFrmImportTableData::TFrmImportTableData(QWidget* owner) : TFrmMDIChild(owner, QStringLiteral("Import Text Data"))
{
    setObjectName(QStringLiteral("FrmImportTableData"));
    setWindowTitle(QStringLiteral("Import Text Data"));
    resize(900, 700);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto* v = new QVBoxLayout(body);

    v->addWidget(Header(body, QStringLiteral("  Select Source File")));
    auto* src = new QHBoxLayout;
    RBCSVTXT = Named(new QRadioButton(QStringLiteral("CSV/TXT"), body), "RBCSVTXT");
    RBDBF = Named(new QRadioButton(QStringLiteral("DBF"), body), "RBDBF");
    RBMDB = Named(new QRadioButton(QStringLiteral("MS Access *.mdb, *.accdb"), body), "RBMDB");
    ESelectedFile = Named(new QLineEdit(body), "ESelectedFile");
    ESelectedFile->setReadOnly(true);
    ESelectedFile->setPlaceholderText(QStringLiteral("Select file ..."));
    ESelectedFileButton = Named(new QToolButton(body), "ESelectedFileButton");
    ESelectedFileButton->setText(QStringLiteral("..."));
    // Each set of choices is a group of its own: radio buttons left to their parent would join
    // every other set below it.
    const auto group = [this](std::initializer_list<QRadioButton*> buttons) {
        auto* g = new QButtonGroup(this);
        for (QRadioButton* b : buttons) g->addButton(b);
    };
    group({RBCSVTXT, RBDBF, RBMDB});
    RBCSVTXT->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(RBCSVTXT), static_cast<QWidget*>(RBDBF), static_cast<QWidget*>(RBMDB),
                       static_cast<QWidget*>(ESelectedFile), static_cast<QWidget*>(ESelectedFileButton)})
        src->addWidget(w);
    v->addLayout(src);

    PanelTextData = Named(new QWidget(body), "PanelTextData");
    auto* textData = new QVBoxLayout(PanelTextData);
    textData->setContentsMargins(0, 0, 0, 0);
    textData->addWidget(Header(PanelTextData, QStringLiteral("  Text File Data")));
    SynMemo1 = Named(new QPlainTextEdit(PanelTextData), "SynMemo1");
    SynMemo1->setReadOnly(true);
    SynMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    textData->addWidget(SynMemo1);
    v->addWidget(PanelTextData);

    PanelFileData = Named(new QWidget(body), "PanelFileData");
    auto* fileData = new QHBoxLayout(PanelFileData);
    fileData->setContentsMargins(0, 0, 0, 0);
    PanelTables = Named(new QWidget(PanelFileData), "PanelTables");
    auto* tables = new QVBoxLayout(PanelTables);
    tables->setContentsMargins(0, 0, 0, 0);
    tables->addWidget(Header(PanelTables, QStringLiteral("  Tables")));
    LBTables = Named(new QListWidget(PanelTables), "LBTables");
    tables->addWidget(LBTables);
    fileData->addWidget(PanelTables);
    auto* rows = new QVBoxLayout;
    rows->addWidget(Header(PanelFileData, QStringLiteral("  File Data")));
    MT_Data = Named(new db::TMemTableEh(this), "MT_Data");
    DataSource1 = new db::TDataSource(this);
    DataSource1->SetDataSet(MT_Data);
    DBGridData = Named(new grid::TDBGridEh(PanelFileData), "DBGridData");
    DBGridData->SetReadOnly(true);
    DBGridData->SetSortLocal(true);
    DBGridData->SetDataSource(DataSource1);
    rows->addWidget(DBGridData);
    fileData->addLayout(rows, 1);
    PanelFileData->setVisible(false);
    v->addWidget(PanelFileData);

    // Settings and destination show once a file is open: before, only the source choice does.
    PanelSettings = Named(new QWidget(body), "PanelSettings");
    auto* sv = new QVBoxLayout(PanelSettings);
    sv->setContentsMargins(0, 0, 0, 0);
    v->addWidget(PanelSettings);
    sv->addWidget(Header(body, QStringLiteral("  Settings")));
    // The text's own settings; a DBF file or an Access table keeps the filter and the mapping.
    PanelTextSettings = Named(new QWidget(body), "PanelTextSettings");
    auto* textSettings = new QFormLayout(PanelTextSettings);
    textSettings->setContentsMargins(0, 0, 0, 0);
    sv->addWidget(PanelTextSettings);
    auto* settings = new QFormLayout;
    auto* mode = new QHBoxLayout;
    RBDelimiter = Named(new QRadioButton(QStringLiteral("Delimiter"), body), "RBDelimiter");
    RBFixedWidth = Named(new QRadioButton(QStringLiteral("Fixed width"), body), "RBFixedWidth");
    group({RBDelimiter, RBFixedWidth});
    RBDelimiter->setChecked(true);
    mode->addWidget(RBDelimiter);
    mode->addWidget(RBFixedWidth);
    textSettings->addRow(mode);
    CBDelimiter = Named(new QComboBox(body), "CBDelimiter");
    CBDelimiter->setEditable(true);
    // These texts are more than captions: DoChangeParseTextData passes the current one to
    // DelimiterOfItem, which has to recognise it. The box is editable, so a typed delimiter takes
    // the same way and may be refused there.
    CBDelimiter->addItems({QStringLiteral("Tab"), QStringLiteral("Semicolon (;)"), QStringLiteral("Comma (,)"), QStringLiteral("Space")});
    CBDelimiter->setCurrentText(QStringLiteral("Semicolon (;)"));
    textSettings->addRow(QStringLiteral("Delimiter"), CBDelimiter);
    CBQuote = Named(new QComboBox(body), "CBQuote");
    CBQuote->setEditable(true);
    CBQuote->addItems({QStringLiteral("None"), QStringLiteral("\""), QStringLiteral("'")});
    CBQuote->setCurrentText(QStringLiteral("\""));
    textSettings->addRow(QStringLiteral("Quote character"), CBQuote);
    CBComment = Named(new QComboBox(body), "CBComment");
    CBComment->setEditable(true);
    CBComment->addItems({QString(), QStringLiteral("#"), QStringLiteral("!"), QStringLiteral("rem")});
    textSettings->addRow(QStringLiteral("Comment line"), CBComment);
    CBTrimSpaces = Named(new QComboBox(body), "CBTrimSpaces");
    // The index is cast to TTrimSpaces when the text is parsed, so the items must keep the order
    // of that enum: "No" is 0, "Right" 1, "Left" 2 and "Both" 3.
    CBTrimSpaces->addItems({QStringLiteral("No"), QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("Both")});
    textSettings->addRow(QStringLiteral("Trim spaces"), CBTrimSpaces);
    CBNameInHeader = Named(new QCheckBox(QStringLiteral("Name in header"), body), "CBNameInHeader");
    CBNameInHeader->setChecked(true);
    CBSkipEmptyLines = Named(new QCheckBox(QStringLiteral("Skip empty lines"), body), "CBSkipEmptyLines");
    auto* checks = new QHBoxLayout;
    checks->addWidget(CBNameInHeader);
    checks->addWidget(CBSkipEmptyLines);
    textSettings->addRow(checks);
    auto* lines = new QHBoxLayout;
    // Nine digits at most keep the number within an int, as 999999999 is below 2147483647, so
    // toInt cannot overflow. An empty box is allowed and reads as 0.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), this);
    EStartImportLines = Named(new QLineEdit(QStringLiteral("1"), body), "EStartImportLines");
    EStartImportLines->setValidator(digits);
    EEndImportLines = Named(new QLineEdit(body), "EEndImportLines");
    EEndImportLines->setValidator(digits);
    lines->addWidget(EStartImportLines);
    lines->addWidget(new QLabel(QStringLiteral(".."), body));
    lines->addWidget(EEndImportLines);
    textSettings->addRow(QStringLiteral("Import lines"), lines);
    auto* nullBox = new QGroupBox(QStringLiteral("If the word NULL is found in a string field "), body);
    auto* nl = new QHBoxLayout(nullBox);
    RBTreatItAsAnEmptyField = Named(new QRadioButton(QStringLiteral("Treat it as an empty field"), nullBox), "RBTreatItAsAnEmptyField");
    RBTreatItAsTheWordNULL = Named(new QRadioButton(QStringLiteral("Treat it as the word NULL"), nullBox), "RBTreatItAsTheWordNULL");
    group({RBTreatItAsAnEmptyField, RBTreatItAsTheWordNULL});
    RBTreatItAsAnEmptyField->setChecked(true);
    nl->addWidget(RBTreatItAsAnEmptyField);
    nl->addWidget(RBTreatItAsTheWordNULL);
    textSettings->addRow(nullBox);
    auto* filter = new QHBoxLayout;
    EFilter = Named(new QLineEdit(body), "EFilter");
    bApply = Named(new QPushButton(QStringLiteral("Apply"), body), "bApply");
    filter->addWidget(EFilter);
    filter->addWidget(bApply);
    settings->addRow(QStringLiteral("Filter"), filter);
    LParseStatus = Named(new QLabel(body), "LParseStatus");
    settings->addRow(LParseStatus);
    sv->addLayout(settings);

    MT_Fields = Named(new db::TMemTableEh(this), "MT_Fields");
    MT_Fields->CreateField(QStringLiteral("FieldNameSource"), db::ftString, 1000);
    MT_Fields->CreateField(QStringLiteral("FieldNameDestination"), db::ftString, 1000);
    MT_Fields->CreateField(QStringLiteral("Length"), db::ftInteger);
    MT_Fields->CreateField(QStringLiteral("Function"), db::ftString, 1000);
    MT_Fields->CreateField(QStringLiteral("DataType"), db::ftString, 30);
    // The mapping table is opened once here and stays open; a new source or "Refresh" empties it
    // instead of closing it. DataType has no grid column and is filled when a destination is
    // matched.
    MT_Fields->CreateDataSet();
    DS_Fields = new db::TDataSource(this);
    DS_Fields->SetDataSet(MT_Fields);
    auto* tools = new QHBoxLayout;
    // The tuples hold the addresses of the member pointers, so the loop creates each button and
    // stores it in its member; nothing may use these members before it has run.
    for (auto [button, name, caption] : {std::tuple{&tbRefresh, "tbRefresh", "Refresh"}, std::tuple{&tbAddField, "tbAddField", "Add Field"},
                                         std::tuple{&tbDelField, "tbDelField", "Del Field"},
                                         std::tuple{&tbApplyField, "tbApplyField", "Apply Field"}}) {
        *button = Named(new QToolButton(body), name);
        (*button)->setText(QLatin1String(caption));
        tools->addWidget(*button);
    }
    tbDelField->setToolTip(QStringLiteral("Delete Field"));
    tools->addStretch();
    sv->addLayout(tools);
    DBGridFileFields = Named(new grid::TDBGridEh(body), "DBGridFileFields");
    DBGridFileFields->Columns().BeginUpdate();
    for (const auto& [field, title, width] :
         {std::tuple{"FieldNameSource", "Field Name|Source", 180}, std::tuple{"FieldNameDestination", "Field Name|Destination", 180},
          std::tuple{"Length", "Length", 60}, std::tuple{"Function", "Function", 260}}) {
        grid::TColumnEh* c = DBGridFileFields->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(title));
        c->SetWidth(width);
        if (QLatin1String(field) == QLatin1String("FieldNameDestination")) c->SetAlwaysShowEditButton(true);
        if (QLatin1String(field) == QLatin1String("Function")) {
            c->SetButtonStyle(grid::cbsEllipsis);
            c->SetAlwaysShowEditButton(true);
            c->OnEditButtonClick = [this](grid::TColumnEh*) {
                vcl::RunHandled(this, [this] { DBGridFileFieldsColumns3EditButtonClick(); });
            };
        }
    }
    // Column 2 is "Length", shown for fixed-width text. The columns are addressed by number in
    // several methods (1 is the destination with its pick list), so a new or moved column needs
    // those numbers changed as well.
    DBGridFileFields->Columns().Items(2)->SetVisible(false);
    DBGridFileFields->Columns().EndUpdate();
    // In fixed-width mode a changed length cuts the text again.
    MT_Fields->AfterPost = [this](db::TDataSet*) {
        // The flags hold back posts made by the code itself: FParsing those of a running parse,
        // FMatching those that fill or match the mapping. Without them each such post would start
        // another parse.
        if (RBFixedWidth->isChecked() && !FParsing && !FMatching) vcl::RunHandled(this, [this] { DoChangeParseTextData(); });
    };
    DBGridFileFields->SetDataSource(DS_Fields);
    sv->addWidget(DBGridFileFields);

    PanelPreview = Named(new QWidget(body), "PanelPreview");
    auto* preview = new QVBoxLayout(PanelPreview);
    preview->setContentsMargins(0, 0, 0, 0);
    preview->addWidget(Header(PanelPreview, QStringLiteral("  Result Preview")));
    MT_Temp = Named(new db::TMemTableEh(this), "MT_Temp");
    DS_Temp = new db::TDataSource(this);
    DS_Temp->SetDataSet(MT_Temp);
    DBGridParams = Named(new grid::TDBGridEh(PanelPreview), "DBGridParams");
    DBGridParams->SetReadOnly(true);
    DBGridParams->SetDataSource(DS_Temp);
    preview->addWidget(DBGridParams);
    v->addWidget(PanelPreview);

    PanelDestination = Named(new QWidget(body), "PanelDestination");
    auto* dv = new QVBoxLayout(PanelDestination);
    dv->setContentsMargins(0, 0, 0, 0);
    v->addWidget(PanelDestination);
    dv->addWidget(Header(body, QStringLiteral("  Destination Table")));
    auto* dest = new QHBoxLayout;
    CBUsersList = Named(new QComboBox(body), "CBUsersList");
    CBUsersList->setEditable(true);
    CBUsersList->addItem(CurrentUser);
    // Without a connection the list holds just the entry for the current user, and another owner
    // has to be typed.
    if (DM_SPR && DM && DM->OraSessionMain->Connected()) CBUsersList->addItems(DM_SPR->UsersList);
    CBObjectName = Named(new QComboBox(body), "CBObjectName");
    CBObjectName->setEditable(true);
    CBObjectName->installEventFilter(this);
    // The focus of an editable combo box can arrive at the box or at its line edit, so both are
    // watched. A second event costs little, since CBObjectNameEnter returns when the owner has not
    // changed.
    CBObjectName->lineEdit()->installEventFilter(this);
    // Each stays disabled while no window of this build takes its route.
    btnCreateTable = Named(new QPushButton(QStringLiteral("Create"), body), "btnCreateTable");
    btnOpenTable = Named(new QPushButton(QStringLiteral("Open"), body), "btnOpenTable");
    btnQueryTable = Named(new QPushButton(QStringLiteral("Query"), body), "btnQueryTable");
    btnCreateTable->setEnabled(UObjectsOperations::OpensInWindow(igTable));
    btnOpenTable->setEnabled(UObjectsOperations::OpensInWindow(igTable));
    btnQueryTable->setEnabled(UObjectsOperations::QueriesInWindow(igTable));
    dest->addWidget(new QLabel(QStringLiteral("Owner"), body));
    dest->addWidget(CBUsersList);
    dest->addWidget(new QLabel(QStringLiteral("Table"), body));
    dest->addWidget(CBObjectName, 1);
    dest->addWidget(btnCreateTable);
    dest->addWidget(btnOpenTable);
    dest->addWidget(btnQueryTable);
    dv->addLayout(dest);

    auto* groups = new QHBoxLayout;
    GBInitializing = Named(new QGroupBox(QStringLiteral("Initializing"), body), "GBInitializing");
    auto* gi = new QFormLayout(GBInitializing);
    // The chosen text goes in lower case into the script, so "Disable" becomes the keyword in
    // "alter table ... disable constraint ...". "None" is compared by its text too; other captions
    // would change the SQL.
    const QStringList actions{QStringLiteral("None"), QStringLiteral("Disable"), QStringLiteral("Enable")};
    for (auto [box, name, caption] : {std::tuple{&CBInitChecks, "CBInitChecks", "Checks"},
                                      std::tuple{&CBInitConstraints, "CBInitConstraints", "Constraints"},
                                      std::tuple{&CBInitTriggers, "CBInitTriggers", "Triggers"}}) {
        *box = Named(new QComboBox(GBInitializing), name);
        (*box)->addItems(actions);
        gi->addRow(QLatin1String(caption), *box);
    }
    CBInitRecords = Named(new QComboBox(GBInitializing), "CBInitRecords");
    // GetSQLInitialization compares these texts to choose between a delete and a truncate
    // statement, so they must match the ones used there.
    CBInitRecords->addItems({QStringLiteral("None"), QStringLiteral("Delete"), QStringLiteral("Truncate")});
    gi->addRow(QStringLiteral("Records"), CBInitRecords);
    EInitializingScript = Named(new QLineEdit(GBInitializing), "EInitializingScript");
    gi->addRow(QStringLiteral("Script file"), EInitializingScript);
    GBFinalizing = Named(new QGroupBox(QStringLiteral("Finalizing"), body), "GBFinalizing");
    auto* gf = new QFormLayout(GBFinalizing);
    for (auto [box, name, caption] : {std::tuple{&CBFinChecks, "CBFinChecks", "Checks"},
                                      std::tuple{&CBFinConstraints, "CBFinConstraints", "Constraints"},
                                      std::tuple{&CBFinTriggers, "CBFinTriggers", "Triggers"}}) {
        *box = Named(new QComboBox(GBFinalizing), name);
        (*box)->addItems(actions);
        gf->addRow(QLatin1String(caption), *box);
    }
    EFinalizingScript = Named(new QLineEdit(GBFinalizing), "EFinalizingScript");
    gf->addRow(QStringLiteral("Script file"), EFinalizingScript);
    SECommitEveryRecords = Named(new QSpinBox(GBFinalizing), "SECommitEveryRecords");
    // The lower bound of 1 means that a commit interval of zero rows cannot be entered.
    SECommitEveryRecords->setRange(1, 999999999);
    SECommitEveryRecords->setSingleStep(10000);
    SECommitEveryRecords->setValue(10000);
    SECommitEveryRecords->setPrefix(QStringLiteral("Commit every "));
    SECommitEveryRecords->setSuffix(QStringLiteral(" records"));
    gf->addRow(SECommitEveryRecords);
    CBCommitOnlyOnCompletion = Named(new QCheckBox(QStringLiteral("Commit only on completion"), GBFinalizing), "CBCommitOnlyOnCompletion");
    gf->addRow(CBCommitOnlyOnCompletion);
    groups->addWidget(GBInitializing);
    groups->addWidget(GBFinalizing);
    dv->addLayout(groups);

    auto* run = new QHBoxLayout;
    CBUseArrayDML = Named(new QCheckBox(QStringLiteral("Use Array DML"), body), "CBUseArrayDML");
    CBUseArrayDML->setChecked(true);
    SEDMLArraySize = Named(new QSpinBox(body), "SEDMLArraySize");
    SEDMLArraySize->setRange(1, 9999999);
    SEDMLArraySize->setSingleStep(100);
    SEDMLArraySize->setValue(5000);
    SEDMLArraySize->setPrefix(QStringLiteral("Array Size "));
    CBBreakOnFirstError = Named(new QCheckBox(QStringLiteral("Break on first error"), body), "CBBreakOnFirstError");
    CBBreakOnFirstError->setChecked(true);
    btnExecute = Named(new QPushButton(QStringLiteral("Execute"), body), "btnExecute");
    btnShowSQL = Named(new QPushButton(QStringLiteral("Show SQL"), body), "btnShowSQL");
    for (QWidget* w : {static_cast<QWidget*>(CBUseArrayDML), static_cast<QWidget*>(SEDMLArraySize),
                       static_cast<QWidget*>(CBBreakOnFirstError), static_cast<QWidget*>(btnExecute),
                       static_cast<QWidget*>(btnShowSQL)})
        run->addWidget(w);
    dv->addLayout(run);

    // Makes a slot out of a member function and runs it under RunHandled. The pointer is copied
    // into both lambdas, because the slot lives on after this constructor has returned.
    const auto handled = [this](void (TFrmImportTableData::*f)()) { return [this, f] { vcl::RunHandled(this, [this, f] { (this->*f)(); }); }; };
    const auto reparse = handled(&TFrmImportTableData::DoChangeParseTextData);
    connect(ESelectedFileButton, &QToolButton::clicked, this, handled(&TFrmImportTableData::ESelectedFileEditButtons0Click));
    // The signal comes with each typed character, so the text is parsed again while the user is
    // still typing in one of these boxes.
    for (QComboBox* c : {CBDelimiter, CBQuote, CBComment}) connect(c, &QComboBox::currentTextChanged, this, reparse);
    connect(CBTrimSpaces, &QComboBox::currentIndexChanged, this, reparse);
    // clicked is sent for the user's own clicks and not when code calls setChecked, so the guessed
    // value for CBNameInHeader does not start a parse by itself.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{CBNameInHeader, CBSkipEmptyLines, RBTreatItAsAnEmptyField, RBTreatItAsTheWordNULL})
        connect(b, &QAbstractButton::clicked, this, reparse);
    // editingFinished waits for Enter or the loss of focus, so a line number is not applied digit
    // by digit.
    for (QLineEdit* e : {EStartImportLines, EEndImportLines}) connect(e, &QLineEdit::editingFinished, this, reparse);
    connect(bApply, &QPushButton::clicked, this, handled(&TFrmImportTableData::bApplyClick));
    connect(tbRefresh, &QToolButton::clicked, this, handled(&TFrmImportTableData::tbRefreshClick));
    connect(tbAddField, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { MT_Fields->Append(); MT_Fields->Post(); }); });
    connect(tbDelField, &QToolButton::clicked, this, [this] {
        vcl::RunHandled(this, [this] { if (MT_Fields->RecordCount() > 0) MT_Fields->Delete(); });
    });
    connect(tbApplyField, &QToolButton::clicked, this, [this] {
        // Post is legal just while a row is being edited or inserted, so the button does nothing
        // in any other state.
        vcl::RunHandled(this, [this] { if (MT_Fields->State() == db::dsEdit || MT_Fields->State() == db::dsInsert) MT_Fields->Post(); });
    });
    connect(CBObjectName->lineEdit(), &QLineEdit::editingFinished, this, handled(&TFrmImportTableData::DoChangeDestinationFields));
    connect(CBObjectName, &QComboBox::activated, this, handled(&TFrmImportTableData::DoChangeDestinationFields));
    connect(btnShowSQL, &QPushButton::clicked, this, handled(&TFrmImportTableData::btnShowSQLClick));
    connect(btnCreateTable, &QPushButton::clicked, this, handled(&TFrmImportTableData::btnCreateTableClick));
    connect(btnOpenTable, &QPushButton::clicked, this, handled(&TFrmImportTableData::btnOpenTableClick));
    connect(btnQueryTable, &QPushButton::clicked, this, handled(&TFrmImportTableData::btnQueryTableClick));
    connect(LBTables, &QListWidget::itemClicked, this, handled(&TFrmImportTableData::LBTablesClick));
    // A double click can send both signals; the second call finds its table already loaded and
    // returns.
    connect(LBTables, &QListWidget::itemActivated, this, handled(&TFrmImportTableData::LBTablesClick));
    connect(btnExecute, &QPushButton::clicked, this, handled(&TFrmImportTableData::btnExecuteClick));
    connect(CBUseArrayDML, &QCheckBox::toggled, SEDMLArraySize, &QWidget::setEnabled);
    for (QRadioButton* b : {RBDelimiter, RBFixedWidth})
        connect(b, &QRadioButton::clicked, this, handled(&TFrmImportTableData::RBDelimiterClick));
    CloseAllSources();
    FormCreate();
}

TFrmImportTableData::~TFrmImportTableData() = default;

void TFrmImportTableData::ESelectedFileEditButtons0Click()
{
    vcl::TOpenDialog d;
    // The filter text alternates caption and mask between the bars. Here the captions are empty,
    // so "|*.csv||*.txt" gives two filters, one for each mask.
    d.Filter = RBDBF->isChecked() ? QStringLiteral("|*.dbf")
               : RBMDB->isChecked() ? QStringLiteral("|*.mdb||*.accdb")
                                    : QStringLiteral("|*.csv||*.txt");
    if (d.Execute()) ChangeSourceFileName(d.FileName);
}

// Drops everything that belongs to the former file before it loads the new one. The type is set
// before the load, so after a failed load it can name a source whose data set is still closed; the
// methods that use the rows test Active() for that.
void TFrmImportTableData::ChangeSourceFileName(const QString& FileName)
{
    ESelectedFile->setText(FileName);
    // The mapping has to be empty here, because both LoadDbf and DoChangeParseTextData fill in the
    // source names just when it has no rows.
    MT_Fields->EmptyTable();
    EFilter->clear();
    MT_Temp->SetFiltered(false);
    MT_Data->Close();
    MT_Data->ClearFields();
    LBTables->clear();
    FAccessTable.clear();
    FText.clear();
    SynMemo1->clear();
    FImpFileType = iftUnknown;
    if (RBDBF->isChecked()) {
        FImpFileType = iftDbf;
        ShowSourceForDBF();
        LoadDbf(FileName);
        return;
    }
    if (RBMDB->isChecked()) {
        FImpFileType = iftMdbAccdb;
        ShowSourceForMDB();
        // The rows wait for a table to be chosen, the field list for "Refresh".
        LBTables->addItems(UImportAccess::Tables(FileName));
        return;
    }
    FImpFileType = iftTxtCsv;
    ShowSourceForTXT();
    // The parser reads UTF-8 bytes: a UTF-8 file is parsed as it lies, any other is decoded by
    // the one rule first.
    const QByteArray raw = rtl::LoadFileBytes(FileName);
    QByteArrayView utf8;
    // utf8 is a view into raw. When it covers the whole of raw, the next branch shares those bytes
    // without a copy; when it is shorter, the part is copied, since the view would not outlive
    // raw.
    if (!rtl::Utf8TextOf(raw, utf8)) FText = rtl::DecodeText(raw).toUtf8();
    else if (utf8.size() == raw.size()) FText = raw;
    else FText = utf8.toByteArray();
    // The editor shows the head of a big file (cut between characters); the parse reads all of it.
    // (Read through at(): the text shares the file's bytes, which a write access would copy.)
    qsizetype shown = qMin<qsizetype>(FText.size(), 1000000);
    while (shown < FText.size() && shown > 0 && (static_cast<unsigned char>(FText.at(shown)) & 0xC0) == 0x80) --shown;
    // If byte 1000000 is the second byte of a two-byte character, the loop above steps back to its
    // first byte at 999999. That byte is then left out as well, so the text ends on a whole
    // character.
    SynMemo1->setPlainText(QString::fromUtf8(FText.constData(), shown));
    // The guess comes first, so the single parse after it already uses the new delimiter, quote
    // and header setting.
    AnalyseCSSSetControls();
    DoChangeParseTextData();
}

void TFrmImportTableData::CloseAllSources()
{
    for (QWidget* w : {PanelFileData, PanelTextData, PanelSettings, PanelPreview, PanelDestination}) w->setVisible(false);
    SynMemo1->clear();
}

void TFrmImportTableData::ShowSourceForTXT()
{
    PanelSettings->setVisible(true);
    PanelDestination->setVisible(true);
    PanelTextData->setVisible(true);
    PanelTextSettings->setVisible(true);
    PanelPreview->setVisible(true);
    PanelFileData->setVisible(false);
    // The mode may have been left on fixed width by an earlier text file, so the column follows
    // the radio button and not a fixed value.
    DBGridFileFields->Columns().Items(2)->SetVisible(RBFixedWidth->isChecked());
}

void TFrmImportTableData::ShowSourceForDBF()
{
    PanelSettings->setVisible(true);
    PanelDestination->setVisible(true);
    PanelTextData->setVisible(false);
    PanelTextSettings->setVisible(false);
    PanelPreview->setVisible(false);
    PanelFileData->setVisible(true);
    PanelTables->setVisible(false);
    DBGridFileFields->Columns().Items(2)->SetVisible(false);
}

void TFrmImportTableData::ShowSourceForMDB()
{
    // This call hides the table list, so the list has to be shown after it and not before.
    ShowSourceForDBF();
    PanelTables->setVisible(true);
}

namespace {

// The memory table's type of a DBF field: numbers and dates keep their kind for the filter.
db::TFieldType DbfFieldType(const db::TDbfFileField& f)
{
    switch (f.Type) {
    // A double keeps 15 significant decimal digits, so a number up to that width survives as a
    // float. A wider one stays text: width 10 gives ftFloat, width 20 gives ftString and loses no
    // digit.
    case 'N': case 'F': return f.Width <= 15 ? db::ftFloat : db::ftString;
    case 'D': return db::ftDate;
    default: return db::ftString;
    }
}

// Parsed rows straight into the preview's packed rows: no QString a value.
class TPreviewRows final : public UImportText::TRowSink {
public:
    // The way of loading is settled once, when the sink is made; Row then takes the packed or the
    // field-by-field way for all its rows.
    explicit TPreviewRows(db::TMemTableEh* Table) : FTable(Table), FPacked(Table->CanLoadPacked()) {}
    // Counts the rows handed over, whatever a filter later hides; the status line shows it as the
    // number of records.
    qsizetype Count = 0;

    void Row(const QByteArrayView* Values, int n) override
    {
        ++Count;
        if (!FPacked) {
            FTable->Append();
            // An empty value is passed over, so its field stays null as it was after the Append.
            // The packed way below gets the same result with LoadPackedNull.
            for (int i = 0; i < n; ++i)
                if (!Values[i].isEmpty()) FTable->Fields().Fields(i)->SetAsString(rtl::Utf8Value(Values[i].data(), Values[i].size()));
            FTable->Post();
            return;
        }
        // A packed row has no field numbers: the values go in by position between Begin and End.
        // Each column therefore needs its one call, even for an empty value, or the later ones
        // would move to the left.
        FTable->LoadPackedBegin();
        for (int i = 0; i < n; ++i) {
            const QByteArrayView v = Values[i];
            if (v.isEmpty()) FTable->LoadPackedNull();
            // Packed text drops a leading U+FEFF: that value goes whole.
            else if (v.startsWith("\xEF\xBB\xBF")) FTable->LoadPackedValue(rtl::Utf8Value(v.data(), v.size()));
            else FTable->LoadPackedText(v.data(), v.size());
        }
        FTable->LoadPackedEnd();
    }

private:
    db::TMemTableEh* FTable;
    bool FPacked;
};

// Fills the file-data table with the given string fields and rows (a null value stays null).
void LoadRows(db::TMemTableEh* Table, const QStringList& Fields, const UImportRows::TTextRows& Rows)
{
    for (const QString& f : Fields) Table->CreateField(f, db::ftString, 4000);
    Table->CreateDataSet();
    Table->ReplaceRecords([&] {
        for (qsizetype r = 0; r < Rows.RowCount(); ++r) {
            Table->Append();
            // Bounded by both counts: with five columns and three fields just the first three
            // values are stored, and with fewer columns than fields the remaining fields stay
            // null.
            for (int i = 0; i < Rows.Columns() && i < Fields.size(); ++i)
                if (const QString v = Rows.Value(r, i); !v.isNull()) Table->Fields().Fields(i)->SetAsString(v);
            Table->Post();
        }
    });
}

} // namespace

// Makes the fields of MT_Data from the file, copies the records, and gives the mapping one row for
// each field before the destination columns are matched. The text parser takes no part in this.
void TFrmImportTableData::LoadDbf(const QString& FileName)
{
    db::TDbfFile dbf;
    // A damaged or locked file raises before anything is loaded; the reader closes it again.
    dbf.Open(FileName);
    const std::vector<db::TDbfFileField>& fields = dbf.Fields();
    for (const db::TDbfFileField& f : fields) {
        const db::TFieldType type = DbfFieldType(f);
        // A text field is at least one character wide. A memo gets size 0, because its width in a
        // DBF file is that of the block reference and says nothing about the length of the text.
        MT_Data->CreateField(f.Name, type, type == db::ftString ? (f.Type == 'M' ? 0 : qMax(1, f.Width)) : 0);
    }
    MT_Data->CreateDataSet();
    MT_Data->DisableControls();
    // The guard turns the controls on again on each way out, an exception included; otherwise the
    // grid would stay frozen after a failed load.
    const auto enable = qScopeGuard([this] { MT_Data->EnableControls(); });
    MT_Data->ReplaceRecords([&] {
        for (int r = 0; r < dbf.RecordCount(); ++r) {
            // Records marked deleted are not imported.
            if (dbf.IsDeleted(r)) continue;
            MT_Data->Append();
            for (size_t i = 0; i < fields.size(); ++i) {
                const QVariant v = dbf.Value(r, int(i));
                if (!v.isValid() || v.isNull()) continue;
                db::TField* target = MT_Data->Fields().Fields(int(i));
                // DbfFieldType has no case for a logical field, so its target is a string field
                // and the value is written as the letter T or F.
                if (fields[i].Type == 'L') target->SetAsString(v.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
                else if (target->DataType() == db::ftFloat) target->SetValue(v.toString().toDouble());
                else target->SetValue(v);
            }
            MT_Data->Post();
        }
    });
    dbf.Close();
    MT_Data->First();
    DBGridData->OptimizeAllColsWidth(450);
    // Fixed width may still be chosen from an earlier text file, and then each Post below would
    // call the parser through AfterPost.
    FMatching = true;
    const auto matched = qScopeGuard([this] { FMatching = false; });
    if (MT_Fields->RecordCount() == 0)
        for (const db::TDbfFileField& f : fields) {
            MT_Fields->Append();
            MT_Fields->FieldByName(QStringLiteral("FieldNameSource"))->SetAsString(f.Name);
            MT_Fields->Post();
        }
    MT_Fields->First();
    DoChangeDestinationFields();
}

// Loads the rows of the chosen Access table in place of the former ones. The mapping is left
// alone, so it follows the new table's fields only after "Refresh".
void TFrmImportTableData::LBTablesClick()
{
    QListWidgetItem* item = LBTables->currentItem();
    if (FImpFileType != iftMdbAccdb || !item || item->text() == FAccessTable) return;
    MT_Data->Close();
    MT_Data->ClearFields();
    MT_Data->SetFiltered(false);
    // Cleared before the read and set again after the rows are in. If the read fails, a click on
    // the same table is not taken for one already loaded, and the filter button asks for a table.
    FAccessTable.clear();
    const UImportText::TTextTable t = UImportAccess::Table(ESelectedFile->text(), item->text());
    MT_Data->DisableControls();
    const auto enable = qScopeGuard([this] { MT_Data->EnableControls(); });
    LoadRows(MT_Data, t.Fields, t.Rows);
    FAccessTable = item->text();
    MT_Data->First();
    DBGridData->OptimizeAllColsWidth(450);
}

void TFrmImportTableData::btnCreateTableClick()
{
    UObjectsOperations::OpenObjectEditor(igTable, QString(), QString(), QString(), true, false, QString());
}

void TFrmImportTableData::btnOpenTableClick()
{
    UObjectsOperations::OpenObjectEditor(igTable, GetTableOwner(), GetTableName(), QString(), false, false, QString());
}

void TFrmImportTableData::btnQueryTableClick()
{
    UObjectsOperations::QueryObject(igTable, GetTableOwner(), GetTableName(), false, QString(), QString());
}

void TFrmImportTableData::AnalyseCSSSetControls()
{
    if (FText.isEmpty()) return;
    const UImportText::TFormatGuess g = UImportText::GuessFormat(FText);
    // Each of the two boxes would start a parse with one half of the guess when its text changes.
    // The signals are blocked here, and the caller parses once when all the controls are set.
    const QSignalBlocker b1(CBDelimiter), b2(CBQuote);
    CBDelimiter->setCurrentText(g.Delimiter);
    CBQuote->setCurrentText(g.Quote);
    CBNameInHeader->setChecked(g.NameInHeader);
}

void TFrmImportTableData::RBDelimiterClick()
{
    DBGridFileFields->Columns().Items(2)->SetVisible(RBFixedWidth->isChecked());
    // The delimiter has no meaning for fixed widths, so its box is locked there. The entered text
    // stays and counts again when the mode is changed back.
    CBDelimiter->setEnabled(RBDelimiter->isChecked());
    DoChangeParseTextData();
}

// Parses FText with the current settings and rebuilds MT_Temp, the status line and, if it is
// empty, the mapping. It works from FText and not from the editor, which may hold just the
// beginning of a big file.
void TFrmImportTableData::DoChangeParseTextData()
{
    // A parse posts rows to the mapping and could so be called again from within itself; FParsing
    // stops that. DBF and Access sources have no text to parse and leave here too.
    if (FRunning || FParsing || FImpFileType != iftTxtCsv) return;
    const bool fixed = RBFixedWidth->isChecked();
    UImportText::TTextOptions o;
    // Delimiter and quote are checked in delimiter mode alone, so a wrong entry in either box does
    // not stop a fixed-width parse.
    if (!fixed && !UImportText::DelimiterOfItem(CBDelimiter->currentText(), o.Delimiter))
        UFunc::ShowError(QStringLiteral("Wrong delimiter char"));
    if (!fixed && !UImportText::QuoteOfItem(CBQuote->currentText(), o.Quote)) UFunc::ShowError(QStringLiteral("Wrong quote char"));
    o.Comment = CBComment->currentText();
    o.Trim = UImportText::TTrimSpaces(CBTrimSpaces->currentIndex());
    o.NameInHeader = CBNameInHeader->isChecked();
    o.SkipEmptyLines = CBSkipEmptyLines->isChecked();
    o.NullWordIsEmpty = RBTreatItAsAnEmptyField->isChecked();
    o.StartLine = qMax(1, EStartImportLines->text().toInt());
    o.EndLine = EEndImportLines->text().toInt();
    FParsing = true;
    // Resets the flag when an error is raised as well; left at true, it would make each later
    // parse return at once.
    const auto done = qScopeGuard([this] { FParsing = false; });
    UImportText::TTextTable t;
    if (fixed) {
        // Each mapping row is its field: its length cuts the piece, its source names it.
        if (MT_Fields->State() == db::dsEdit || MT_Fields->State() == db::dsInsert) MT_Fields->Post();
        QVector<int> widths;
        QStringList names;
        const db::TField* length = MT_Fields->FieldByName(QStringLiteral("Length"));
        const db::TField* source = MT_Fields->FieldByName(QStringLiteral("FieldNameSource"));
        for (int r = 0; r < MT_Fields->ViewRowCount(); ++r) {
            // A missing or negative length counts as 0. The row is not skipped, so position r in
            // widths and names stays the same as row r of the mapping.
            widths << qMax(0, MT_Fields->RowValue(r, length).toInt());
            names << MT_Fields->RowValue(r, source).toString();
        }
        t = UImportText::ParseFixed(QString::fromUtf8(FText), widths, names, o);
        // Rows with a length and without a source name take the name their field got.
        for (int r = 0; r < t.Fields.size() && r < MT_Fields->RecordCount(); ++r)
            if (widths[r] > 0 && names[r].trimmed().isEmpty()) {
                // Record numbers begin at 1 and the lists at 0. If the first row has length 5 and
                // no name, r is 0, record 1 is edited and takes t.Fields[0].
                MT_Fields->SetRecNo(r + 1);
                MT_Fields->Edit();
                MT_Fields->FieldByName(QStringLiteral("FieldNameSource"))->SetAsString(t.Fields[r]);
                MT_Fields->Post();
            }
    }
    // The table is made with the fields first; the rows then go straight into it.
    const QStringList fields = fixed ? t.Fields : UImportText::TextFields(FText, o);
    MT_Temp->Close();
    MT_Temp->ClearFields();
    for (const QString& f : fields) MT_Temp->CreateField(f, db::ftString, 4000);
    qsizetype parsed = 0;
    if (fields.isEmpty()) {
        // No record: the parse still says what cut the first one.
        if (!fixed) t = UImportText::ParseText(FText, o);
    } else {
        MT_Temp->CreateDataSet();
        MT_Temp->ReplaceRecords([&] {
            TPreviewRows rows(MT_Temp);
            if (fixed) {
                // One buffer of views is used for all rows. The views point into the cells of
                // t.Rows, which must therefore stay alive until the loop is done.
                std::vector<QByteArrayView> values(size_t(t.Rows.Columns()));
                for (qsizetype r = 0; r < t.Rows.RowCount(); ++r) {
                    for (int i = 0; i < t.Rows.Columns(); ++i) values[size_t(i)] = t.Rows.Cell(r, i);
                    rows.Row(values.data(), t.Rows.Columns());
                }
            } else {
                // The parser hands each record to the sink, so the rows go into MT_Temp without
                // being gathered first. The names, the count of long records and the error text
                // come back in t.
                t = UImportText::ParseText(FText, o, rows);
            }
            parsed = rows.Count;
        });
        // The rows are in MT_Temp by now, so a second copy of them is given up before the filter
        // and the matching run.
        t.Rows.Clear();
        // The table was built anew, so the filter has to be set again. bApplyClick deals with a
        // filter that no longer fits, by switching it off with a message.
        if (!EFilter->text().trimmed().isEmpty()) bApplyClick();
        MT_Temp->First();
    }
    FLongRecords = t.LongRecords;
    QString status = QStringLiteral("Records: %1").arg(parsed);
    if (t.LongRecords) status += QStringLiteral("; records with more values than fields: %1").arg(t.LongRecords);
    LParseStatus->setText(status);
    // Filled just when it has no rows, so destinations and functions that the user entered survive
    // a change of the settings. After a change that gives other fields, "Refresh" builds the list
    // again.
    if (MT_Fields->RecordCount() == 0 && !t.Fields.isEmpty()) {
        for (const QString& f : t.Fields) {
            MT_Fields->Append();
            MT_Fields->FieldByName(QStringLiteral("FieldNameSource"))->SetAsString(f);
            MT_Fields->Post();
        }
        MT_Fields->First();
        DoChangeDestinationFields();
    }
    // Shown last, so that the preview and the status line already hold what was read before the
    // error.
    if (!t.Error.isEmpty()) UFunc::ShowErrorMsg(t.Error);
}

QString TFrmImportTableData::GetTableOwner() const
{
    const QString o = CBUsersList->currentText();
    // The comparison ignores case, so a typed "<current user>" also gives the session's user. Any
    // other entry is trimmed and put in capitals: " hr " becomes "HR".
    return (o.toUpper() == CurrentUser ? DM->User : o).trimmed().toUpper();
}

QString TFrmImportTableData::GetTableName() const { return CBObjectName->currentText().trimmed().toUpper(); }

void TFrmImportTableData::CBObjectNameEnter()
{
    // The server is asked again just when the owner differs from the one the list was filled for;
    // the case of the letters does not count.
    if (FRunning || CBUsersList->currentText().compare(LastSelectedUser, Qt::CaseInsensitive) == 0) return;
    const QString names = SelectSQLTextFull(QStringLiteral("select table_name from sys.all_tables where owner=:o"), {QStringLiteral("o")},
                                            {GetTableOwner()}, QStringLiteral("\n"));
    // Clearing an editable combo box also empties its text, so what the user typed is saved here
    // and put back below.
    const QString text = CBObjectName->currentText();
    CBObjectName->clear();
    // Splitting an empty text would give one empty string and so a blank entry in the list.
    if (!names.isEmpty()) CBObjectName->addItems(names.split(u'\n'));
    CBObjectName->setCurrentText(text);
    // Noted at the very end, so that a query that raises an error leaves the old value and the
    // next focus tries again.
    LastSelectedUser = CBUsersList->currentText();
}

// Reads the columns of the destination table and gives each to the first mapping row whose source
// name equals it, whatever the case: source "id" takes column "ID" and its data type. Rows without
// a match keep what they had. It also renews FColumns and the pick list of destinations.
void TFrmImportTableData::DoChangeDestinationFields()
{
    // As long as no table name is entered, the mapping shows its source names alone; the edit box
    // calls this method again when a name has been typed.
    if (FRunning || GetTableName().isEmpty() || !OraSession1) return;
    FMatching = true;
    const auto matched = qScopeGuard([this] { FMatching = false; });
    dac::TOraQuery* q = OraQuery1;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetColumnsForAutoSubstitution")));
    q->ParamByName(QStringLiteral("o"))->SetAsString(GetTableOwner());
    q->ParamByName(QStringLiteral("n"))->SetAsString(GetTableName());
    q->Open();
    QStringList columns;
    // Kept beyond this method for the function editor, which offers these names, types and
    // comments while an expression is written.
    FColumns.clear();
    db::TField* source = MT_Fields->FieldByName(QStringLiteral("FieldNameSource"));
    const auto text = [q](const char* name) { return q->FieldByName(QLatin1String(name))->AsString(); };
    for (; !q->Eof(); q->Next()) {
        const QString column = q->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
        columns << column;
        FColumns.push_back({column.toLower(),
                            UFunc::GetFieldTypeLabel(text("DATA_TYPE"), text("DATA_PRECISION"), text("DATA_SCALE"),
                                                     text("CHAR_COL_DECL_LENGTH"), text("DATA_LENGTH"), text("CHAR_USED"),
                                                     text("CHAR_LENGTH")).toLower(),
                            text("COMMENTS")});
        for (MT_Fields->First(); !MT_Fields->Eof(); MT_Fields->Next())
            if (source->AsString().compare(column, Qt::CaseInsensitive) == 0) {
                MT_Fields->Edit();
                MT_Fields->FieldByName(QStringLiteral("FieldNameDestination"))->SetAsString(column);
                MT_Fields->FieldByName(QStringLiteral("DataType"))->SetAsString(q->FieldByName(QStringLiteral("DATA_TYPE"))->AsString());
                MT_Fields->Post();
                // One column goes to one row at most. If two source fields differ just in case,
                // the second stays without a destination.
                break;
            }
    }
    q->Close();
    MT_Fields->First();
    columns.sort();
    // Sorted for the list alone; the matching above ran in the order in which the query returned
    // the columns.
    DBGridFileFields->Columns().Items(1)->SetPickList(columns);
}

// Edits the expression of the current mapping row. The editor is given a list of usable names: the
// destination columns first, then the source fields whose names are not among them.
void TFrmImportTableData::DBGridFileFieldsColumns3EditButtonClick()
{
    if (FRunning || MT_Fields->RecordCount() == 0) return;
    if (MT_PopupData->Active()) MT_PopupData->EmptyTable();
    else MT_PopupData->CreateDataSet();
    QStringList names;
    const auto add = [this, &names](const QString& name, const QString& type, const QString& comment) {
        MT_PopupData->Append();
        MT_PopupData->FieldByName(QStringLiteral("Name"))->SetAsString(name);
        MT_PopupData->FieldByName(QStringLiteral("Type"))->SetAsString(type);
        MT_PopupData->FieldByName(QStringLiteral("Comment"))->SetAsString(comment);
        MT_PopupData->Post();
        // Kept in lower case because the test for the source fields lowers their names too: with a
        // column "id" in the list, a source field "ID" is not added a second time.
        names << name.toLower();
    };
    for (const TColumnInfo& c : FColumns) add(c.Name, c.Type, c.Comment);
    for (const UImportScripts::TMapRow& r : MapRows())
        if (!r.Source.isEmpty() && !names.contains(r.Source.toLower()))
            add(r.Source.toLower(), QString(), QStringLiteral("field from source file"));
    QString text = MT_Fields->FieldByName(QStringLiteral("Function"))->AsString();
    if (!UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steChecks, MT_PopupData, QStringLiteral("Example: to_date(Field0, 'YYYY-MM-DD')"))) return;
    // The grid may already have the row in an edit, so Edit is called from the browse state only.
    // The Post then ends either kind of edit.
    if (MT_Fields->State() == db::dsBrowse) MT_Fields->Edit();
    MT_Fields->FieldByName(QStringLiteral("Function"))->SetAsString(text);
    MT_Fields->Post();
}

bool TFrmImportTableData::eventFilter(QObject* Watched, QEvent* Event)
{
    // The filter only adds the reload of the names. The event still goes on to the base class, so
    // the box takes the focus as usual.
    if (Event->type() == QEvent::FocusIn && (Watched == CBObjectName || Watched == CBObjectName->lineEdit()))
        vcl::RunHandled(this, [this] { CBObjectNameEnter(); });
    return TFrmMDIChild::eventFilter(Watched, Event);
}

void TFrmImportTableData::tbRefreshClick()
{
    if (FImpFileType == iftUnknown) UFunc::ShowError(QStringLiteral("Unknown file type"));
    // Fixed-width fields are the mapping rows themselves: their lengths stay, they are matched again.
    if (FImpFileType == iftTxtCsv && RBFixedWidth->isChecked()) {
        // Emptying the table here would throw away the lengths the user entered, and with them the
        // fields themselves.
        DoChangeDestinationFields();
        return;
    }
    FMatching = true;
    auto matched = qScopeGuard([this] { FMatching = false; });
    // Drops the whole mapping, entered destinations and functions included, and builds one row for
    // each field of the current source.
    MT_Fields->EmptyTable();
    for (const QString& f : SourceFields()) {
        MT_Fields->Append();
        MT_Fields->FieldByName(QStringLiteral("FieldNameSource"))->SetAsString(f);
        MT_Fields->Post();
    }
    DoChangeDestinationFields();
    if (MT_Fields->RecordCount() > 0) MT_Fields->First();
}

void TFrmImportTableData::bApplyClick()
{
    // An Access file can be open with no table read yet; then MT_Data has no rows or fields that a
    // filter could name.
    if (FImpFileType == iftMdbAccdb && FAccessTable.isEmpty()) {
        MT_Data->SetFiltered(false);
        UFunc::ShowErrorMsg(QStringLiteral("Please choose table before set filter."));
        return;
    }
    db::TMemTableEh* source = SourceDataSet();
    if (!source || !source->Active()) return;
    try {
        source->SetFilter(EFilter->text());
        // The expression is set before it is switched on, and a blank one switches the filtering
        // off. If either step raises an error, the filter is turned off and all rows show again.
        source->SetFiltered(!EFilter->text().trimmed().isEmpty());
    } catch (const rtl::Exception& e) {
        source->SetFiltered(false);
        UFunc::ShowErrorMsg(e.Message());
    }
}

// Gives the table with the source's rows, null before a file is chosen. It may still be closed,
// after a failed load or with no Access table picked, so the callers test Active() too.
db::TMemTableEh* TFrmImportTableData::SourceDataSet() const
{
    switch (FImpFileType) {
    case iftTxtCsv: return MT_Temp;
    case iftDbf:
    case iftMdbAccdb: return MT_Data;
    default: return nullptr;
    }
}

QVector<UImportScripts::TMapRow> TFrmImportTableData::MapRows() const
{
    // A cell the user has typed but not left would be missing from the map, so an open edit is
    // posted first, even though the method is const.
    if (MT_Fields->State() == db::dsEdit || MT_Fields->State() == db::dsInsert) MT_Fields->Post();
    QVector<UImportScripts::TMapRow> map;
    const auto f = [this](const char* name) { return MT_Fields->FieldByName(QLatin1String(name)); };
    for (int r = 0; r < MT_Fields->ViewRowCount(); ++r)
        map.push_back({MT_Fields->RowValue(r, f("FieldNameSource")).toString(), MT_Fields->RowValue(r, f("FieldNameDestination")).toString(),
                       MT_Fields->RowValue(r, f("Function")).toString(), MT_Fields->RowValue(r, f("DataType")).toString()});
    return map;
}

// Names stand in field order, the same order in which SourceRows lays out its values, so a name's
// position finds its value in each row.
QStringList TFrmImportTableData::SourceFields() const
{
    QStringList names;
    const db::TMemTableEh* source = SourceDataSet();
    if (source && source->Active())
        for (int i = 0; i < source->FieldCount(); ++i) names << source->Fields().Fields(i)->FieldName();
    return names;
}

UImportRows::TTextRows TFrmImportTableData::SourceRows() const
{
    db::TMemTableEh* source = SourceDataSet();
    if (!source || !source->Active()) return UImportRows::TTextRows();
    const int n = source->FieldCount();
    // The values are added one after another without a row or column number. Each cell must
    // therefore add exactly one value, nulls too, or all later values would land in the wrong
    // column.
    UImportRows::TTextRows rows(n);
    std::vector<db::TCellView> cells(static_cast<size_t>(n));
    for (int r = 0; r < source->ViewRowCount(); ++r) {
        // Texts are copied from the stored rows as they lie; only other values are made.
        source->RowCells(r, cells.data(), n);
        for (int i = 0; i < n; ++i) {
            const db::TCellView& c = cells[size_t(i)];
            if (c.Form == db::TCellView::Null || c.Form == db::TCellView::NullText) {
                rows.AddValue({});
                continue;
            }
            if (c.Form == db::TCellView::Latin1) {
                const QByteArrayView letters(reinterpret_cast<const char*>(c.Data), c.Size);
                // Bytes below 0x80 are the same in Latin-1 and UTF-8, so such a text is copied as
                // it is. One byte like 0xE9, which UTF-8 writes as C3 A9, sends the cell on to the
                // conversion below.
                if (std::all_of(letters.begin(), letters.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; })) {
                    rows.AddValue(letters);
                    continue;
                }
            }
            const db::TField* field = source->Fields().Fields(i);
            const QVariant v = source->RowValue(r, field);
            // A DBF number is written with "." and no grouping or exponent, a date as YYYY-MM-DD.
            QString text;
            if (v.isNull()) {
            } else if (field->DataType() == db::ftFloat) {
                // The shortest form that reads back as the same double: 0.1 stays "0.1", and
                // 1500000 is written "1500000" and not "1.5e+06".
                text = QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
            } else if (field->DataType() == db::ftDate) {
                // The cell may hold a date or a date with time; the time is dropped. A value that
                // gives no valid date falls back to its own text.
                const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
                text = d.isValid() ? d.toString(Qt::ISODate) : v.toString();
            } else {
                text = v.toString();
            }
            rows.AddValue(text.toUtf8());
        }
    }
    return rows;
}

// Gives the file's text between two SQL comment lines. A blank name gives nothing, and a file that
// does not exist gives a comment that says so, which leaves the rest of the script usable.
QString TFrmImportTableData::ScriptFile(const QString& FileName, const QString& What) const
{
    QString name = FileName;
    while (name.endsWith(u' ')) name.chop(1);
    if (name.trimmed().isEmpty()) return QString();
    if (!QFileInfo::exists(name))
        return QStringLiteral("-- %1 Script file \"%2\" not found.").arg(What, name) + CRLF + CRLF;
    QString text = rtl::LoadTextFile(name);
    // Brought to single line feeds first, so that files with either kind of line end come out with
    // CRLF and none gets a doubled carriage return. One line break at the end is dropped, because
    // the closing line adds its own.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(u'\n')) text.chop(1);
    text.replace(u'\n', CRLF);
    return QStringLiteral("-- %1 Script File Begin --").arg(What) + CRLF + text + CRLF + QStringLiteral("-- %1 Script File End --").arg(What) + CRLF;
}

namespace {

// Stands in the stored statements where the action belongs, so one list can serve to disable at
// the start and to enable at the end.
const QString Flag = QStringLiteral("<kestrinflag>");

bool Chosen(const QComboBox* Box) { return Box->currentText() != QLatin1String("None"); }

// The list with the combo box's action in place of the flag, and a line break; nothing for "None".
QString Actions(const QComboBox* Box, const QString& List)
{
    if (!Chosen(Box) || List.isEmpty()) return QString();
    // Works on a copy, so the list keeps its flag for the second use. With "Enable", "alter table
    // T <kestrinflag> constraint C1;" becomes "alter table T enable constraint C1;".
    QString s = List;
    return s.replace(Flag, Box->currentText().toLower()) + CRLF;
}

} // namespace

// Builds the part of the script that runs before the data: constraints, triggers, deletion of the
// old rows, then the user's script file. On the way it fills the three statement lists afresh, and
// GetSQLFinalylization depends on them.
QString TFrmImportTableData::GetSQLInitialization()
{
    QString s;
    FStrChecks.clear();
    FStrConstraints.clear();
    FStrTriggers.clear();
    const QString owner = GetTableOwner();
    const QString name = GetTableName();
    const QString table = UObjectsOperations::GetFullVariantObjName(owner, name, QString());
    // The boxes of the final part count as well: if just "Enable" at the end is chosen, the lists
    // are still needed, although nothing is added to the text here.
    if (Chosen(CBInitChecks) || Chosen(CBFinChecks) || Chosen(CBInitConstraints) || Chosen(CBFinConstraints)) {
        // Owner and table are bound; a failing query ends the action with its error.
        QString sql = DM->TS->GetMinSQL(QStringLiteral("GetConstraintsList"));
        // Puts conditions with bind variables in place of the two marks, so that the names are
        // passed as values and are not part of the SQL text.
        sql.replace(QLatin1String("&o"), QLatin1String(" and owner=:o")).replace(QLatin1String("&t"), QLatin1String(" and table_name=:t"));
        dac::TOraQuery* q = OraQuery1;
        q->Close();
        q->SetSQL(sql);
        UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("t"), QStringLiteral("DBLink")}, {owner, name, QString()});
        q->Open();
        for (; !q->Eof(); q->Next()) {
            // One statement for each constraint, with the flag in place of the action. Type "C"
            // goes to the checks, which on Oracle includes NOT NULL constraints; each other type
            // goes to the second list.
            const QString line = QStringLiteral("alter table ") + table + u' ' + Flag + QStringLiteral(" constraint ")
                                 + UFunc::GetEngName(q->FieldByName(QStringLiteral("CONSTRAINT_NAME"))->AsString()) + u';' + CRLF;
            (q->FieldByName(QStringLiteral("CONSTRAINT_TYPE"))->AsString() == QLatin1String("C") ? FStrChecks : FStrConstraints) += line;
        }
        q->Close();
        s += Actions(CBInitChecks, FStrChecks);
        s += Actions(CBInitConstraints, FStrConstraints);
    }
    if (Chosen(CBInitTriggers) || Chosen(CBFinTriggers)) {
        dac::TOraQuery* q = OraQuery1;
        // The query object is shared with the constraint part above and with the column matching,
        // so it is closed before it gets new SQL.
        q->Close();
        q->SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetTriggersForObject")));
        UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("DBLink")}, {owner, name, QString()});
        q->Open();
        for (; !q->Eof(); q->Next())
            FStrTriggers += QStringLiteral("alter trigger ")
                            + UObjectsOperations::GetFullVariantObjName(owner, q->FieldByName(QStringLiteral("TRIGGER_NAME"))->AsString(), QString())
                            + u' ' + Flag + u';' + CRLF;
        q->Close();
        s += Actions(CBInitTriggers, FStrTriggers);
    }
    // The two are not equal on Oracle: a delete can still be rolled back, while a truncate commits
    // at once. Both come after the disabling statements, so disabled constraints and triggers no
    // longer act on them.
    if (CBInitRecords->currentText() == QLatin1String("Delete")) s += QStringLiteral("delete from ") + table + u';' + CRLF + CRLF;
    else if (CBInitRecords->currentText() == QLatin1String("Truncate")) s += QStringLiteral("truncate table ") + table + u';' + CRLF + CRLF;
    s += ScriptFile(EInitializingScript->text(), QStringLiteral("Initializing"));
    if (!s.isEmpty()) s += CRLF;
    return s;
}

// Asks the server nothing: it puts the final actions into the lists left by the last
// GetSQLInitialization. Called without that, it would use lists that are empty or belong to
// another table.
QString TFrmImportTableData::GetSQLFinalylization() const
{
    QString s = Actions(CBFinChecks, FStrChecks) + Actions(CBFinConstraints, FStrConstraints) + Actions(CBFinTriggers, FStrTriggers);
    s += ScriptFile(EFinalizingScript->text(), QStringLiteral("Finalizing"));
    if (!s.isEmpty()) s += CRLF;
    return s;
}

QString TFrmImportTableData::GetSqlText() const
{
    const QVector<UImportScripts::TMapRow> map = MapRows();
    if (map.isEmpty()) UFunc::ShowError(QStringLiteral("Update the fields."));
    if (FImpFileType == iftUnknown) UFunc::ShowError(QStringLiteral("Unknown file type"));
    // The map names the source fields, and the list from SourceFields ties these names to
    // positions in the rows that SourceRows delivers; both must come from the same source.
    const UImportScripts::TDataStatements data(UObjectsOperations::GetFullVariantObjName(GetTableOwner(), GetTableName(), QString()),
                                               map, SourceFields(), CBUseArrayDML->isChecked());
    return data.DataScript(SourceRows(), SECommitEveryRecords->value(), CBCommitOnlyOnCompletion->isChecked());
}

void TFrmImportTableData::btnShowSQLClick()
{
    // Taken in a statement of its own because C++ does not fix the order in which the operands of
    // + are evaluated. In one expression, the final part could be built before its lists are
    // filled.
    const QString init = GetSQLInitialization();
    QString text = init + CRLF + GetSqlText() + CRLF + GetSQLFinalylization();
    UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, nullptr, QString());
}

// Both the start and the end of a run pass through here, so the controls, the break button and the
// status change together. Controls that stay enabled lead to handlers that test FRunning.
void TFrmImportTableData::SetRunning(bool Value)
{
    FRunning = Value;
    for (QWidget* w : {static_cast<QWidget*>(btnExecute), static_cast<QWidget*>(btnShowSQL), static_cast<QWidget*>(ESelectedFileButton),
                       static_cast<QWidget*>(DBGridFileFields), static_cast<QWidget*>(CBObjectName), static_cast<QWidget*>(CBUsersList)})
        w->setEnabled(!Value);
    SetCanBreak(Value);
    SetExecutonStatus(Value ? etExecuting : etNoExecute);
}

// Gathers the script parts, the mapping and all the rows into one input in the GUI thread. The
// worker then reads this copy and touches neither the widgets nor the memory tables.
void TFrmImportTableData::btnExecuteClick()
{
    if (FRunning) return;
    if (!OraSession1 || !OraSession1->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    const QVector<UImportScripts::TMapRow> map = MapRows();
    if (map.isEmpty()) UFunc::ShowError(QStringLiteral("Update the fields."));
    if (FImpFileType == iftUnknown) UFunc::ShowError(QStringLiteral("Unknown file type"));
    UImportScripts::TRunInput in;
    // Has to stand before the next line, since it fills the lists from which the final part is
    // made.
    in.Initializing = GetSQLInitialization();
    in.Finalizing = GetSQLFinalylization();
    in.Table = UObjectsOperations::GetFullVariantObjName(GetTableOwner(), GetTableName(), QString());
    in.Map = map;
    in.SourceFields = SourceFields();
    in.Rows = SourceRows();
    in.ArrayDML = CBUseArrayDML->isChecked();
    in.ArraySize = SEDMLArraySize->value();
    in.CommitEvery = SECommitEveryRecords->value();
    in.CommitOnlyOnCompletion = CBCommitOnlyOnCompletion->isChecked();
    in.BreakOnFirstError = CBBreakOnFirstError->isChecked();
    // Noted for RunEnded: if the run breaks after something was disabled, the user is offered the
    // finalizing script. The boxes may have changed by then, so the state at the start is kept.
    FRunDisables = CBInitChecks->currentText() == QLatin1String("Disable") || CBInitConstraints->currentText() == QLatin1String("Disable")
                   || CBInitTriggers->currentText() == QLatin1String("Disable");
    FRunFinalizing = in.Finalizing;
    StartRun(std::move(in));
}

void TFrmImportTableData::StartRun(UImportScripts::TRunInput Input)
{
    // Each run gets a flag of its own, shared with the worker. The worker holds a reference, so
    // the flag stays valid there even if the window lets go of it.
    FStop = std::make_shared<std::atomic<bool>>(false);
    SetRunning(true);
    // Becomes null when the window is destroyed. It is tested in the lambda that runs in the GUI
    // thread, where the window lives, so the window cannot vanish between the test and the call.
    QPointer<TFrmImportTableData> self(this);
    dac::TOraSession* session = OraSession1;
    (void)QtConcurrent::run([self, session, in = std::move(Input), stop = FStop]() {
        // Runs in the pool thread. The session comes from a local copy of the pointer, so the
        // worker does not have to reach through the window.
        UImportScripts::TRunResult r = UImportScripts::Run(session, nullptr, in, *stop);
        // With the application object as context, the call is queued to the GUI thread, where
        // RunEnded may use widgets. The result is captured by value, as r ends with the worker's
        // function.
        QMetaObject::invokeMethod(qApp, [self, r]() {
            if (self) vcl::RunHandled(self, [&] { self->RunEnded(r); });
        });
    });
}

// Handles three outcomes: a broken run, which may lead to a second run with the finalizing script
// alone; a run without errors; and a complete one with errors, which offers the log.
void TFrmImportTableData::RunEnded(const UImportScripts::TRunResult& r)
{
    // Comes first, so that the window is usable again whatever the messages below lead to, and so
    // that a follow-up run can set the state anew.
    SetRunning(false);
    if (r.Broken) {
        UFunc::ShowErrorMsg(r.BreakMessage + CRLF + CRLF
                            + QStringLiteral("The import was broken off; rows committed: %1.").arg(r.RowsCommitted));
        // Constraints or triggers left disabled: the finalizing script may put them back.
        if (FRunDisables && !FRunFinalizing.trimmed().isEmpty()
            && UFunc::UserQ(QStringLiteral("Constraints or triggers were disabled. Run the finalizing script?"))) {
            // Carries just the finalizing text, without rows or a mapping, so no data is imported
            // a second time.
            UImportScripts::TRunInput fin;
            fin.Finalizing = FRunFinalizing;
            fin.BreakOnFirstError = CBBreakOnFirstError->isChecked();
            // Cleared before the second run starts: if that one breaks as well, RunEnded does not
            // ask the same question again.
            FRunDisables = false;
            StartRun(std::move(fin));
        }
        return;
    }
    if (r.Errors == 0) {
        UFunc::ShowInfoMsg(QStringLiteral("Successfully complete!"));
        return;
    }
    if (UFunc::UserQ(QStringLiteral("Statements: %1").arg(r.Statements) + CRLF + QStringLiteral("Errors: %1").arg(r.Errors) + CRLF + CRLF
                     + QStringLiteral("Show log?"))) {
        // The editor takes its text by a reference it may change, and r is const, so it works on a
        // copy.
        QString log = r.Log;
        UFrmSQLTextEditor::ShowSQLTextEditor(log, false, steUnknown, nullptr, QString());
    }
}

// Stops a run in two ways: the flag tells the worker to go no further, and BreakExec interrupts
// the call the session is just executing. The window stays in its running state until RunEnded
// arrives.
void TFrmImportTableData::BreakSQL()
{
    if (!FRunning) return;
    // Set before BreakExec, so that it is already true when the interrupted call returns in the
    // worker. FStop exists here, because StartRun creates it before FRunning becomes true.
    FStop->store(true);
    if (OraSession1) OraSession1->BreakExec();
}

bool TFrmImportTableData::FormCloseQuery()
{
    // The worker still uses the session while it runs, so the close is refused until the run has
    // ended or was broken off.
    if (FRunning) {
        UFunc::ShowErrorMsg(QStringLiteral("The import is still running: break it before closing the window."));
        return false;
    }
    return TFrmMDIChild::FormCloseQuery();
}

namespace UFrmImportTableData {

TFrmImportTableData* NewImportTableDataWindow()
{
    auto* w = new TFrmImportTableData(UMainWindow::Form());
    w->show();
    return w;
}

} // namespace UFrmImportTableData
