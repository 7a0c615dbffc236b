// The preferences dialog's frame (categories, pages, buttons) and the handlers
// its pages give their controls while it is open.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBMemo.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "shell/UFrmCheckForUpdates.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmPreferences.h"
#include "shell/UMainToolbar.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferencesKeys.h"

namespace {

// The navigation: category, item panel, its caption and its page.
struct TPrefItem { const char* Category; const char* Panel; const char* Caption; const char* Page; };
// Rows of one category must stay together, because CreateFrame starts a new heading whenever the
// category differs from the row before. The five Oracle rows thus share one heading. Panel and
// Page become object names and are looked up by them later, so a renamed entry must be renamed at
// its lookups too. A doubled ampersand is turned into a single one before it is displayed.
const TPrefItem kItems[] = {
    {"Oracle", "PanelOracleConnection", " Connection", "TSOracleConnection"},
    {"Oracle", "PanelOracleOptions", " Options", "TSOracleOptions"},
    {"Oracle", "PanelOracleCompiler", " Compiler", "TSOracleCompiler"},
    {"Oracle", "PanelOracleOutput", " Output", "TSOracleOutput"},
    {"Oracle", "PanelOracleStatistics", " Statistics", "TSOracleStatistics"},
    {"User Interface", "PanelUIOptions", " Options", "TSUIOptions"},
    {"User Interface", "PanelUIToolbar", " Toolbar", "TSUIToolbar"},
    {"User Interface", "PanelUINLSOptions", " NLS Options", "TSUINLSOptions"},
    {"User Interface", "PanelUIEditor", " Editor", "TSUIEditor"},
    {"User Interface", "PanelUIFonts", " Fonts && Styles", "TSUIFonts"},
    {"User Interface", "PanelUICodeAssistant", " Code Assistant", "TSUICodeAssistant"},
    {"User Interface", "PanelUIHotKeys", " Hotkeys", "TSUIHotKeys"},
    {"Windows", "PanelWindowsObjects", " Objects", "TSWindowObjects"},
    {"Windows", "PanelWindowsProgramWindow", " Program Window", "TSWindowsProgramWindow"},
    {"Windows", "PanelWindowsSQLWindow", " SQL Window", "TSWindowsSQLWindow"},
    {"Windows", "PanelWindowsTestWindow", " Test Window", "TSWindowsTestWindow"},
    {"Windows", "PanelWindowsTableEditor", " Table Editor", "TSWindowsTableEditor"},
    {"Windows", "PanelWindowsFindDBObjects", " Find DB Objects", "TSWindowsFindDBObjects"},
    {"Files", "PanelFilesExtensionsAndPaths", " Extensions && Paths", "TSFilesExtensionsAndPaths"},
    {"Files", "PanelFilesFormat", " Format", "TSFilesFormat"},
    {"Files", "PanelFilesBackup", " Backup", "TSFilesBackup"},
    {"Other", "PanelOtherExport", " Export", "TSOtherExport"},
    {"Other", "PanelOtherPrinting", " Printing", "TSOtherPrinting"},
    {"Other", "PanelOtherUpdates", " Updates", "TSOtherUpdates"},
    {"Other", "PanelOtherPortable", " Portable", "TSOtherPortable"},
};

// Which page shows the keys of a section of the preferences file.
struct TSectionPage { const char* Section; const char* Page; };
// BuildPages matches the section name of a key against this list exactly. A section without a row
// leaves its controls off the pages, and two sections may share a page, as "Code Assistant" and
// "Parameters Completion" do.
const TSectionPage kSectionPages[] = {
    {"Oracle Connection", "TSOracleConnection"}, {"Oracle Options", "TSOracleOptions"},
    {"Oracle Compiler", "TSOracleCompiler"}, {"Oracle Output", "TSOracleOutput"},
    {"Oracle Statistics", "TSOracleStatistics"}, {"Toolbar", "TSUIToolbar"},
    {"User Interface Options", "TSUIOptions"}, {"UI NLS options", "TSUINLSOptions"},
    {"User Interface Editor", "TSUIEditor"}, {"UI Fonts", "TSUIFonts"},
    {"Code Assistant", "TSUICodeAssistant"}, {"Parameters Completion", "TSUICodeAssistant"},
    {"Objects", "TSWindowObjects"}, {"Program Window", "TSWindowsProgramWindow"},
    {"SQL Window", "TSWindowsSQLWindow"}, {"Test Window", "TSWindowsTestWindow"},
    {"Table editor", "TSWindowsTableEditor"}, {"Find DB Objects", "TSWindowsFindDBObjects"},
    {"Files Format", "TSFilesFormat"}, {"Backup Files", "TSFilesBackup"},
    {"Export", "TSOtherExport"}, {"Printing", "TSOtherPrinting"},
    {"Check online updates interval", "TSOtherUpdates"},
};

// The captions the controls show.
struct TCaption { const char* Control; const char* Caption; const char* Heading = nullptr; };
const TCaption kCaptions[] = {
#include "shell/UPreferencesCaptions.inc"
};

// TColor keeps its bytes in the order blue, green, red, so this is a light blue: blue F0, green
// CA, red A6.
const vcl::TColor kSelectedPanelColor = 0x00F0CAA6;

// The 20 colour panels of the editor's highlighting.
QStringList EditorColorPanels()
{
    QStringList names;
    // Each kind gives two names, for example PanelColorUISHTextKeywords and
    // PanelColorUISHBkgKeywords. That makes 12, and the separator's panel and the seven numbered
    // ones bring the list to 20. CreateFrame uses the result of each lookup without a null check,
    // so every name here must belong to an existing control.
    for (const char* s : {"Keywords", "Datatypes", "Strings", "Comments", "Symbols", "Numbers"})
        names << QStringLiteral("PanelColorUISHText") + QLatin1String(s) << QStringLiteral("PanelColorUISHBkg") + QLatin1String(s);
    names << QStringLiteral("PanelColorUISHBkgFunctionSeparator");
    for (int i = 1; i <= 7; ++i) names << QStringLiteral("PanelColorUISHLC%1").arg(i);
    return names;
}

// Searches from the top, so the first entry for a control wins. The pointer leads into the static
// table and must not be deleted; it is null when the control has no entry.
const TCaption* CaptionEntry(const QString& control)
{
    for (const TCaption& c : kCaptions)
        if (control == QLatin1String(c.Control)) return &c;
    return nullptr;
}

// A control without an entry shows no caption rather than its internal name.
QString CaptionOf(const QString& control)
{
    const TCaption* c = CaptionEntry(control);
    return c ? QString::fromUtf8(c->Caption).trimmed() : QString();
}

QLabel* Heading(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A field with its label beside it; the label's text is the field's accessible name.
QWidget* Labelled(const QString& caption, QWidget* field, QLabel** label = nullptr)
{
    // The row has no parent yet. Its layout takes the field away from the widget that held it
    // before, so an existing control can be passed in and moves with the row.
    auto* row = new QWidget();
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    auto* l = new QLabel(caption, row);
    l->setBuddy(field);
    field->setAccessibleName(caption);
    box->addWidget(l);
    box->addWidget(field, 1);
    // A widget hidden explicitly stays hidden when its parent appears, so the field is shown by
    // itself.
    field->show();
    // Only callers that want to change the label later, such as the font rows, ask for it.
    if (label) *label = l;
    return row;
}

// An item panel of the category list: a caption that chooses its page on a click.
class TItemPanel : public QLabel {
public:
    TItemPanel(const QString& caption, std::function<void(QWidget*)> onClick)
        : QLabel(QString(caption).replace(QLatin1String("&&"), QLatin1String("&"))), FOnClick(std::move(onClick))
    {
        setFixedHeight(20);
        // Without this the label would not fill its background, and the colours set by Paint would
        // not be seen.
        setAutoFillBackground(true);
        // Keeps the caption as the table has it, with its leading space and doubled ampersand,
        // while the label shows the converted text.
        setProperty("caption", caption);
    }

protected:
    // Acts on the press of any mouse button, without waiting for the release, and hands itself
    // over as the sender that PanelPreferencesClick compares with the item panels.
    void mousePressEvent(QMouseEvent*) override { FOnClick(this); }

private:
    std::function<void(QWidget*)> FOnClick;
};

// Changes only the Window role of a copy of the palette, so the widget keeps its other colours.
void Paint(QWidget* w, vcl::TColor color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, vcl::ColorToQColor(color));
    w->setPalette(pal);
}

// Gives the vertical layout of a page and makes the page's body on the first call. Its item 0 is
// always the form layout that BuildPages fills with the keys' rows, and anything added later
// stands below it. The page must be one of the scroll areas made by Page, since the cast result is
// used unchecked.
QVBoxLayout* PageLayout(QWidget* page)
{
    auto* scroll = qobject_cast<QScrollArea*>(page);
    if (!scroll->widget()) {
        auto* body = new QWidget();
        auto* box = new QVBoxLayout(body);
        box->addLayout(new QFormLayout());
        scroll->setWidget(body);
    }
    return qobject_cast<QVBoxLayout*>(scroll->widget()->layout());
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// Builds the window around the pages: the category list, the empty page stack and the button bar,
// then connects the controls. The option controls must already exist and be registered in
// FControls, because they are looked up here by name and used at once. The pages are left to Page
// and BuildPages.
void TFrmPreferences::CreateFrame()
{
    setWindowTitle(QStringLiteral("Preferences"));
    resize(859, 598);
    auto* outer = new QHBoxLayout(this);

    CategoryPanelGroupPreferences = new QWidget(this);
    CategoryPanelGroupPreferences->setObjectName(QStringLiteral("CategoryPanelGroupPreferences"));
    CategoryPanelGroupPreferences->setFixedWidth(180);
    auto* nav = new QVBoxLayout(CategoryPanelGroupPreferences);
    nav->setSpacing(0);
    outer->addWidget(CategoryPanelGroupPreferences);

    auto* right = new QVBoxLayout();
    outer->addLayout(right, 1);
    PCPreferences = new QStackedWidget(this);
    PCPreferences->setObjectName(QStringLiteral("PCPreferences"));
    right->addWidget(PCPreferences, 1);
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->addStretch();
    tbApply = Button(ToolBar1, "tbApply", QStringLiteral("Apply"));
    tbSave = Button(ToolBar1, "tbSave", QStringLiteral("Save"));
    tbClose = Button(ToolBar1, "tbClose", QStringLiteral("Close"));
    for (QPushButton* b : {tbApply, tbSave, tbClose}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field
        // could then press one of these three.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    right->addWidget(ToolBar1);
    auto* profiles = new QWidget(this);   // kept hidden: it has no role
    profiles->setObjectName(QStringLiteral("PanelProfiles"));
    profiles->hide();
    connect(tbApply, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { tbApplyClick(); }); });
    connect(tbSave, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { tbSaveClick(); }); });
    connect(tbClose, &QPushButton::clicked, this, &TFrmPreferences::tbCloseClick);
    // Closing by any means puts back what is stored.
    connect(this, &QDialog::finished, this, [this] { FormClose(); });

    QString category;
    for (const TPrefItem& item : kItems) {
        if (category != QLatin1String(item.Category)) {
            category = QString::fromLatin1(item.Category);
            auto* head = new QLabel(category, CategoryPanelGroupPreferences);
            head->setObjectName(QStringLiteral("Category") + QString(category).remove(u' '));
            QFont f = head->font();
            f.setBold(true);
            head->setFont(f);
            nav->addWidget(head);
        }
        // The panel reports itself through the callback, so a single handler serves the whole
        // list.
        auto* panel = new TItemPanel(QString::fromLatin1(item.Caption),
                                     [this](QWidget* sender) { PanelPreferencesClick(sender); });
        panel->setParent(CategoryPanelGroupPreferences);
        panel->setObjectName(QString::fromLatin1(item.Panel));
        panel->setProperty("category", category);
        nav->addWidget(panel);
    }
    nav->addStretch();
    // Looked up only after the loop, because ItemPanel finds the panels by the object names given
    // there. ShowStartWithPanel takes such a label to open the dialog on its page.
    PanelOracleConnection = ItemPanel(QStringLiteral("PanelOracleConnection"));
    PanelOracleStatistics = ItemPanel(QStringLiteral("PanelOracleStatistics"));
    PanelUIToolbar = ItemPanel(QStringLiteral("PanelUIToolbar"));
    PanelWindowsTestWindow = ItemPanel(QStringLiteral("PanelWindowsTestWindow"));

    // Behaviour that runs whenever the controls change, also during a load.
    for (const char* rb : {"RBGridFlatStyle", "RBGridSolidStyle", "RBGrid3DStyle"})
        connect(qobject_cast<QRadioButton*>(Control(QString::fromLatin1(rb))), &QRadioButton::toggled, this,
                [this](bool on) { if (on) GridStyleClick(); });
    // The clicked signal, unlike the toggled signal used above, is not sent when code calls
    // setChecked. Filling the controls from the store therefore neither raises the session message
    // nor overwrites the date and time fields.
    for (QRadioButton* rb : {RBSingleSession, RBDualSession, RBMultiSession})
        connect(rb, &QRadioButton::clicked, this, [this, rb] { vcl::RunHandled(this, [this, rb] { RBMultiSessionClick(rb); }); });
    connect(RBNLSDateUserDef, &QRadioButton::clicked, this, &TFrmPreferences::RBNLSDateUserDefClick);
    connect(RBNLSDateWindowsFormat, &QRadioButton::clicked, this, &TFrmPreferences::RBNLSDateWindowsFormatClick);
    connect(RBNLSDateOracleFormat, &QRadioButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { RBNLSDateOracleFormatClick(); }); });
    connect(RBNLSTimeUserDef, &QRadioButton::clicked, this, &TFrmPreferences::RBNLSTimeUserDefClick);
    connect(RBNLSTimeWindowsFormat, &QRadioButton::clicked, this, &TFrmPreferences::RBNLSTimeWindowsFormatClick);
    // Colour panels are picked out of the registered controls by their type, so one added to
    // FControls before this point gets its click handler without further code.
    for (auto it = FControls.cbegin(); it != FControls.cend(); ++it) {
        if (auto* p = qobject_cast<vcl::TColorPanel*>(it.value())) {
            // Copied so that the lambda holds its own name: the iterator is gone when the click
            // comes.
            const QString name = it.key();
            connect(p, &vcl::TColorPanel::Click, this, [this, name] { ColorPanelClick(name); });
        }
    }
    // The editor's colour panels show which one the mouse is on.
    for (const QString& name : EditorColorPanels()) Control(name)->installEventFilter(this);
    // A negative number is put back to 0. For -1 the setValue call sends the signal a second time
    // with 0, which fails the test, so it ends there.
    if (auto* se = qobject_cast<QSpinBox*>(FControls.value(QStringLiteral("SEOracleOutputBufferSize"))))
        connect(se, &QSpinBox::valueChanged, this, [se](int v) { if (v < 0) se->setValue(0); });
}

// Finds a panel by its object name among the direct children of the category list, and gives null
// for an unknown name.
QLabel* TFrmPreferences::ItemPanel(const QString& name) const
{
    return CategoryPanelGroupPreferences->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
}

// An empty stack is the sign that no pages exist, so the first call makes all 25 at once, in the
// order of kItems. They start without content, which PageLayout adds when it is needed. An unknown
// name gives null, and PageLayout must not be called with that.
QWidget* TFrmPreferences::Page(const QString& name) const
{
    // The pages are made when first asked for: at the first show, or when a page is chosen before it.
    if (PCPreferences->count() == 0)
        for (const TPrefItem& item : kItems) {
            auto* page = new QScrollArea();
            page->setObjectName(QString::fromLatin1(item.Page));
            page->setWidgetResizable(true);
            PCPreferences->addWidget(page);
        }
    return PCPreferences->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

// The grids of the preference tables only show DM_Pref's tables, which hold the
// values; they are made with the pages.
void TFrmPreferences::CreateTableGrids()
{
    DBGrid_HotKeys = new grid::TDBGridEh(this);
    DBGrid_HotKeys->setObjectName(QStringLiteral("DBGrid_HotKeys"));
    DBGrid_HotKeys->SetReadOnly(true);   // keys are captured, never typed in
    // The filter passes key releases on this grid to DBGrid_HotKeysKeyUp, which is how a shortcut
    // is captured in a read-only grid.
    DBGrid_HotKeys->installEventFilter(this);
    DBGridObject = new grid::TDBGridEh(this);
    DBGridObject->setObjectName(QStringLiteral("DBGridObject"));
    DBGridFilesExtensionsAndPaths = new grid::TDBGridEh(this);
    DBGridFilesExtensionsAndPaths->setObjectName(QStringLiteral("DBGridFilesExtensionsAndPaths"));
    // Until BuildPages places them the grids are children of the dialog itself, outside any
    // layout. Hidden, they do not appear over its other parts; place shows them again.
    for (grid::TDBGridEh* g : {DBGrid_HotKeys, DBGridObject, DBGridFilesExtensionsAndPaths}) g->hide();
    LHotKeyConflict = new QLabel(this);
    LHotKeyConflict->setObjectName(QStringLiteral("LHotKeyConflict"));
    LHotKeyConflict->setWordWrap(true);
    LHotKeyConflict->setStyleSheet(QStringLiteral("color: #b00000"));
    // Without the data module the grids are still made, with their columns but no rows, so later
    // code can rely on the pointers.
    if (DM_Pref) {
        DBGrid_HotKeys->SetDataSource(DM_Pref->DS_HotKeys);
        // The warning depends on the current row and on the keys in the other rows, so it is
        // worked out again whenever the data source reports a change.
        connect(DM_Pref->DS_HotKeys, &db::TDataSource::OnDataChange, this, [this] { UpdateHotKeyConflict(); });
        DBGridObject->SetDataSource(DM_Pref->DS_Objects);
        DBGridFilesExtensionsAndPaths->SetDataSource(DM_Pref->DS_FilesExtAndPaths);
    }
    // The hot keys as a person reads them: the command and its keys as text.
    const struct {
        const char* Field;
        const char* Title;
        int Width;   // 0: the rest
    } hotKeyColumns[] = {{"Name", "Items", 300}, {"VisibleKeys", "Keys", 0}};
    // The columns are added between BeginUpdate and EndUpdate so that the grid takes them as one
    // change. The same is done for the two grids below.
    DBGrid_HotKeys->Columns().BeginUpdate();
    for (const auto& c : hotKeyColumns) {
        grid::TColumnEh* col = DBGrid_HotKeys->Columns().Add();
        col->SetFieldName(QLatin1String(c.Field));
        col->Title().SetCaption(QLatin1String(c.Title));
        col->SetReadOnly(true);
        // A width of 0 is not passed on: that column comes last and gets the remaining space from
        // the stretched last section.
        if (c.Width > 0) col->SetWidth(c.Width);
    }
    DBGrid_HotKeys->Columns().EndUpdate();
    DBGrid_HotKeys->horizontalHeader()->setStretchLastSection(true);
    // The folders: their icon, name and whether the browser shows them.
    DBGridObject->Columns().BeginUpdate();
    grid::TColumnEh* img = DBGridObject->Columns().Add();
    img->SetFieldName(QStringLiteral("ImgInd"));
    img->Title().SetCaption(QStringLiteral("Img"));
    img->SetReadOnly(true);
    img->SetWidth(32);
    // ImgInd is an index into this image list, the same list that supplies the icons of
    // CBObjectsIcons. Without DM the column has no images.
    if (DM) img->SetImageList(&DM->ImageList16_Object);
    grid::TColumnEh* folder = DBGridObject->Columns().Add();
    folder->SetFieldName(QStringLiteral("Name"));
    folder->Title().SetCaption(QStringLiteral("Objects"));
    folder->SetWidth(220);
    // Name and Visible are not set read-only here, in contrast to the icon column, whose value is
    // chosen through the folder icon box.
    grid::TColumnEh* visible = DBGridObject->Columns().Add();
    visible->SetFieldName(QStringLiteral("Visible"));
    visible->Title().SetCaption(QStringLiteral("Visible"));
    DBGridObject->Columns().EndUpdate();
    // The file kinds: the name is the program's, the extension and the folder the
    // user's; the folder's cell button picks the folder.
    const struct {
        const char* Field;
        const char* Title;
        int Width;   // 0: the rest
    } fileColumns[] = {{"Name", "File type", 160}, {"Ext", "Extension", 70}, {"Path", "Path", 0}};
    DBGridFilesExtensionsAndPaths->Columns().BeginUpdate();
    for (const auto& c : fileColumns) {
        grid::TColumnEh* col = DBGridFilesExtensionsAndPaths->Columns().Add();
        col->SetFieldName(QLatin1String(c.Field));
        col->Title().SetCaption(QLatin1String(c.Title));
        if (c.Width > 0) col->SetWidth(c.Width);
    }
    // FieldColumns looks a column up by its field name, so these settings must follow the loop
    // that adds the columns.
    DBGridFilesExtensionsAndPaths->FieldColumns(QStringLiteral("Name"))->SetReadOnly(true);
    grid::TColumnEh* path = DBGridFilesExtensionsAndPaths->FieldColumns(QStringLiteral("Path"));
    path->SetButtonStyle(grid::cbsEllipsis);
    path->OnEditButtonClick = [this](grid::TColumnEh*) { DBGridEh1Columns2EditButtonClick(); };
    DBGridFilesExtensionsAndPaths->Columns().EndUpdate();
    DBGridFilesExtensionsAndPaths->horizontalHeader()->setStretchLastSection(true);
}

void TFrmPreferences::CreateDemoControls()
{
    // The add-to-log editor takes over the script held until now.
    SynMemoAddToLog = new editor::TSyntaxMemo(this);
    SynMemoAddToLog->setObjectName(QStringLiteral("SynMemoAddToLog"));
    // The text is taken out of FHeldTexts, not copied, so that from here on the editor is the one
    // place that holds it.
    SynMemoAddToLog->SetText(FHeldTexts.take(SynMemoAddToLog->objectName()));
    // Registered under its name like the other controls, so that a lookup in FControls now finds
    // the editor.
    FControls.insert(SynMemoAddToLog->objectName(), SynMemoAddToLog);

    TreeViewDemo = new QTreeWidget(this);
    TreeViewDemo->setObjectName(QStringLiteral("TreeViewDemo"));
    // The demo tree shows the same text in every cell.
    TreeViewDemo->setHeaderHidden(true);
    // One expanded branch with three children and a second top-level item, enough to see the font
    // and background on several lines and levels.
    auto* root = new QTreeWidgetItem(TreeViewDemo, {QStringLiteral("Demo item")});
    for (int i = 0; i < 3; ++i) new QTreeWidgetItem(root, {QStringLiteral("Demo item")});
    new QTreeWidgetItem(TreeViewDemo, {QStringLiteral("Demo item")});
    root->setExpanded(true);

    DBGridDemo = new grid::TDBGridEh(this);
    DBGridDemo->setObjectName(QStringLiteral("DBGridDemo"));
    if (DM_Pref) DBGridDemo->SetDataSource(DM_Pref->DS_ForGridDemo);

    SynMemoDemo = new editor::TSyntaxMemo(this);
    SynMemoDemo->setObjectName(QStringLiteral("SynMemoDemo"));
    // If DM does not exist yet, FormShow makes up for this on a later show.
    if (DM) SynMemoDemo->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    // Sample text with every highlighted kind, in the chosen font and colours.
    SynMemoDemo->SetText(QStringLiteral("-- sample text\n"
                                        "declare\n"
                                        "  v_name varchar2(30) := 'SMITH';\n"
                                        "begin\n"
                                        "  select count(*) into v_count from emp where sal > 1500;\n"
                                        "end;\n"));
    SynMemoDemo->SetReadOnly(true);
    SynMemoDemo->setMinimumHeight(110);
    DBGridDemo->setMinimumHeight(90);
    TreeViewDemo->setMinimumHeight(100);

    // They show the fonts, colours and grid style held until now.
    for (TPrefFont f : {pfTreeViewDemo, pfDBGridDemo, pfDBGridDemoTitle, pfSynMemoDemo}) ApplyFontToControl(f);
    // Writes each colour back unchanged. The value stays the same, but SetColor also paints the
    // demo control that belongs to the panel, which did not exist when the colour was first set.
    for (const char* panel : {"PanelBrowserBackgroundColor", "PanelGridBackgroundColor", "PanelEditorBackgroundColor"}) {
        const QString name = QString::fromLatin1(panel);
        SetColor(name, Color(name));
    }
    SynMemoDemo->setColor(vcl::ColorToQColor(Color(QStringLiteral("PanelEditorFontColor"))));
    // Earlier calls returned at once because DBGridDemo was still null, so the style chosen during
    // the first fill is applied now.
    GridStyleClick();
}

// Fills the pages once. The table grids and demo controls are made first because the pages take
// them in. Next, each key's control goes into the form at the top of its section's page, and
// finally place adds below it what has no key or needs a special position. FormShow calls this
// after FillFromStore, so the held texts, fonts and colours are already there to be taken over.
void TFrmPreferences::BuildPages()
{
    if (FPagesBuilt) return;
    FPagesBuilt = true;
    CreateTableGrids();
    CreateDemoControls();
    // A combo box that is not editable accepts through setCurrentText only text that is among its
    // items, so a library path is held elsewhere until the box can be edited. The held text is set
    // after setEditable for the same reason.
    const QString ociLibrary = FHeldTexts.take(CBOCILibrary->objectName());
    CBOCILibrary->setEditable(true);
    CBOCILibrary->setCurrentText(ociLibrary);
    // Every key's control on the page of its section, in the file's order.
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const UPreferencesKeys::TPrefKey& k = UPreferencesKeys::Keys()[i];
        const QString name = k.ControlName();
        // A key may have no control name, or name a control that is not registered. Both give null
        // and are passed over on the next line.
        QWidget* w = name.isEmpty() ? nullptr : FControls.value(name);
        // Placing a control gives it a new parent. One that no longer belongs to the dialog has
        // therefore been placed already, which also keeps a control named by two keys from being
        // added twice.
        if (!w || w->parent() != this || w == PanelLatestUpdate) continue;   // no control, placed, or placed below
        QWidget* page = nullptr;
        for (const TSectionPage& sp : kSectionPages)
            if (k.SectionName() == QLatin1String(sp.Section)) page = Page(QString::fromLatin1(sp.Page));
        if (!page) continue;
        // Item 0 is the form that PageLayout put there, so this relies on nothing ever being
        // inserted before it.
        auto* form = qobject_cast<QFormLayout*>(PageLayout(page)->itemAt(0)->layout());
        const QString caption = CaptionOf(name);
        const TCaption* entry = CaptionEntry(name);
        // A heading in the captions table belongs to the control that opens a group, so it gets a
        // row of its own just before that control.
        if (entry && entry->Heading) form->addRow(Heading(QString::fromUtf8(entry->Heading)));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // A button that already has its own text keeps it; the table only fills in a missing
            // one. Buttons carry their caption themselves and need no label beside them.
            if (b->text().isEmpty()) b->setText(caption);
            form->addRow(w);
        } else if (auto* rg = qobject_cast<vcl::TRadioGroup*>(w)) {
            // A radio group shows the caption as its frame title, so it too takes the whole row.
            rg->setTitle(caption);
            form->addRow(w);
        } else {
            // The label beside its field names it for a screen reader too.
            auto* label = new QLabel(caption);
            label->setBuddy(w);
            w->setAccessibleName(caption);
            form->addRow(label, w);
        }
        // Shown before the two exceptions below are hidden, so that this call does not bring them
        // back.
        w->show();
        // Kept for the file, never offered: the application style is the
        // platform's and posted records are never asked about.
        if (name == QLatin1String("CBAppStyle") || name == QLatin1String("CBAutoCommitPostedRecords"))
            form->setRowVisible(w, false);
    }
    // Adds widgets below the form of a page in the order given. Several calls for one page
    // continue where the last one ended, as for TSUIEditor. Each widget gets the page's body as
    // parent and is shown, so one that should stay hidden has to be hidden after the call.
    auto place = [this](const char* page, std::initializer_list<QWidget*> widgets) {
        QVBoxLayout* box = PageLayout(Page(QString::fromLatin1(page)));
        for (QWidget* w : widgets) {
            box->addWidget(w);
            w->show();
        }
    };
    place("TSOracleOutput", {SynMemoAddToLog});
    // The date and time fields sit in rows made by Labelled, with the radio buttons that enable,
    // disable and fill them above.
    place("TSUINLSOptions", {Heading(QStringLiteral("Date")), RBNLSDateUserDef, RBNLSDateWindowsFormat,
                             RBNLSDateOracleFormat, Labelled(QStringLiteral("Date format"), ENLSDate),
                             Heading(QStringLiteral("Time")), RBNLSTimeUserDef, RBNLSTimeWindowsFormat,
                             Labelled(QStringLiteral("Time format"), ENLSTime)});

    // The buttons are created as children of the dialog and move to the page when place adds them.
    auto* load = Button(this, "btnLoadAutoReplace", QStringLiteral("Load"));
    auto* saveAs = Button(this, "btnSaveAutoReplaceAs", QStringLiteral("Save as"));
    connect(load, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnLoadAutoReplaceClick(); }); });
    connect(saveAs, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnSaveAutoReplaceAsClick(); }); });
    auto* replaceLabel = new QLabel(QStringLiteral("Enter one item per line, format:  value=replacement "));
    // The buddy and the accessible name tie the text to the memo, although place merely stacks the
    // two.
    replaceLabel->setBuddy(MUIEditorAutoReplace);
    MUIEditorAutoReplace->setAccessibleName(QStringLiteral("Auto replace list"));
    place("TSUIEditor", {Heading(QStringLiteral("Auto replace list")), replaceLabel, MUIEditorAutoReplace, load, saveAs});
    auto* linesDefault = Button(this, "bSetUIEditorLinesColorsDefault", QStringLiteral("default"));
    linesDefault->setToolTip(QStringLiteral("Block staple colours back to their defaults"));
    linesDefault->setAccessibleName(QStringLiteral("Default block staple colours"));
    connect(linesDefault, &QPushButton::clicked, this, &TFrmPreferences::bSetUIEditorLinesColorsDefaultClick);
    place("TSUIEditor", {Labelled(QStringLiteral("Block staple colours"), linesDefault)});

    // Each font button sits beside a label that names the font it chooses and shows it.
    auto fontButton = [this](const char* name, const QString& caption, TPrefFont which, const QString& target) {
        auto* b = Button(this, name, caption);
        // The font's identifier is captured by value, so each button keeps its own although the
        // lambda is shared by all of them.
        connect(b, &QPushButton::clicked, this, [this, which] { SelectFontClick(which); });
        b->setToolTip(QStringLiteral("Choose the ") + target.toLower());
        QLabel* label = nullptr;
        QWidget* row = Labelled(target, b, &label);
        // Skips the nine characters of the prefix: "btnSelectEditorFont" gives "LabelEditorFont".
        // Every name passed in must begin with that prefix.
        label->setObjectName(QStringLiteral("Label") + QString::fromLatin1(name + 9));   // after "btnSelect"
        // The label and its text are stored before ApplyFontToControl runs for this font, so the
        // font held so far can be shown on the new label at once.
        FFontLabels[which] = label;
        FFontTargets[which] = target;
        ApplyFontToControl(which);
        return row;
    };
    // Each demo control stands right below the buttons for its fonts, so the effect of a choice is
    // seen next to it. The grid has two buttons, for its cells and its titles.
    place("TSUIFonts", {Heading(QStringLiteral("Editor")),
                        fontButton("btnSelectEditorFont", QStringLiteral("Select font"), pfSynMemoDemo, QStringLiteral("Editor font")),
                        SynMemoDemo, Heading(QStringLiteral("Grids")),
                        fontButton("btnSelectGridFont", QStringLiteral("Select font"), pfDBGridDemo, QStringLiteral("Grid font")),
                        fontButton("btnSelectTitleGridFont", QStringLiteral("Select title font"), pfDBGridDemoTitle,
                                   QStringLiteral("Grid title font")),
                        DBGridDemo, Heading(QStringLiteral("Object browser")),
                        fontButton("btnSelectBrowserFont", QStringLiteral("Select font"), pfTreeViewDemo,
                                   QStringLiteral("Object browser font")),
                        TreeViewDemo});
    // This button already exists as a member, so its row is put together here with the same steps
    // that fontButton takes for the buttons it creates.
    bParamCompletionSelectFont->setText(QStringLiteral("Select font"));
    connect(bParamCompletionSelectFont, &QPushButton::clicked, this, [this] { SelectFontClick(pfParamCompletion); });
    QLabel* hintFont = nullptr;
    QWidget* hintRow = Labelled(QStringLiteral("Parameter hint font"), bParamCompletionSelectFont, &hintFont);
    hintFont->setObjectName(QStringLiteral("LabelParamCompletionFont"));
    FFontLabels[pfParamCompletion] = hintFont;
    FFontTargets[pfParamCompletion] = QStringLiteral("Parameter hint font");
    ApplyFontToControl(pfParamCompletion);
    place("TSUICodeAssistant", {hintRow});
    place("TSUIHotKeys", {new QLabel(QStringLiteral("Choose a command and press its new keys; Delete clears them.")),
                          DBGrid_HotKeys, LHotKeyConflict});
    // place has just shown the conflict label along with the grid. This call sets its text for the
    // current row and hides it again when there is nothing to report.
    UpdateHotKeyConflict();

    const struct {
        const char* Name;
        const char* Caption;
        const char* Hint;
        void (TFrmPreferences::*Handler)();
    } folderButtons[] = {{"tbObjectsUp", "Objects Up", "Move Up", &TFrmPreferences::tbObjectsUpClick},
                         {"tbObjectsDown", "Objects Down", "Move Down", &TFrmPreferences::tbObjectsDownClick},
                         {"tbObjectsAdd", "Objects Add", "Add", &TFrmPreferences::tbObjectsAddClick},
                         {"tbObjectsDel", "Objects Del", "Delete", &TFrmPreferences::tbObjectsDelClick}};
    auto* tbarObjects = new QWidget(this);
    tbarObjects->setObjectName(QStringLiteral("tbarObjects"));
    auto* tbar = new QHBoxLayout(tbarObjects);
    // All four buttons run through the same lambda, which calls the member function given in the
    // table.
    for (const auto& [name, caption, hint, handler] : folderButtons) {
        auto* b = Button(tbarObjects, name, QString::fromLatin1(caption));
        b->setToolTip(QString::fromLatin1(hint));
        // The handler is copied into the capture because folderButtons is a local array that no
        // longer exists when a button is pressed.
        connect(b, &QPushButton::clicked, this, [this, h = handler] { vcl::RunHandled(this, [this, h] { (this->*h)(); }); });
        tbar->addWidget(b);
    }
    auto* conditions = new QTabWidget(this);
    conditions->setObjectName(QStringLiteral("PCObjectsWhereOrderBy"));
    // Both memos use the data source of the folder grid, so they show and edit the conditions of
    // the folder selected there.
    MemoObjectsWhere = new grid::TDBMemo(conditions);
    MemoObjectsWhere->setObjectName(QStringLiteral("MemoObjectsWhere"));
    MemoObjectsOrderBy = new grid::TDBMemo(conditions);
    MemoObjectsOrderBy->setObjectName(QStringLiteral("MemoObjectsOrderBy"));
    conditions->addTab(MemoObjectsWhere, QStringLiteral("Where"));
    conditions->addTab(MemoObjectsOrderBy, QStringLiteral("OrderBy"));
    if (DM_Pref) {
        MemoObjectsWhere->SetDataSource(DM_Pref->DS_Objects);
        MemoObjectsOrderBy->SetDataSource(DM_Pref->DS_Objects);
    }
    MemoObjectsWhere->SetDataField(QStringLiteral("Where"));
    MemoObjectsOrderBy->SetDataField(QStringLiteral("OrderBy"));
    // The folder icons, with the pages (an icon is drawn only when first shown).
    if (DM)
        for (int i = 0; i < CBObjectsIcons->count(); ++i)
            CBObjectsIcons->setItemIcon(i, DM->ImageList16_Object.Icon(CBObjectsIcons->itemData(i).toInt()));
    // The item data of each entry is its number in the image list, so the order of the entries
    // need not follow the order of the images.
    place("TSWindowObjects", {tbarObjects, DBGridObject, Labelled(QStringLiteral("Folder icon"), CBObjectsIcons),
                              new QLabel(QStringLiteral("select * from sys.all_objects ...")), conditions});

    auto* folders = Button(this, "EBackupAbsolutePathButton", QStringLiteral("..."));
    connect(folders, &QPushButton::clicked, this, &TFrmPreferences::EBackupAbsolutePathEditButtons0Click);
    place("TSFilesBackup", {folders});
    auto* compare = Button(this, "EFileCompareProgramButton", QStringLiteral("..."));
    compare->setToolTip(QStringLiteral("Choose the file compare program"));
    connect(compare, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { EFileCompareProgramButtonClick(); }); });
    place("TSWindowsProgramWindow", {compare});
    place("TSFilesExtensionsAndPaths", {DBGridFilesExtensionsAndPaths});

    auto* tns = Button(this, "LabelOpenTNSFile", QStringLiteral("Open TNS File"));
    tns->setFlat(true);
    connect(tns, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { LabelOpenTNSFileClick(); }); });
    place("TSOracleConnection", {tns});
    // The client library is found by the client's own search; its choice stays hidden.
    auto* oci = Button(this, "btnOCIPath", QStringLiteral("..."));
    connect(oci, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnOCIPathClick(); }); });
    place("TSOracleConnection", {oci});
    // place shows whatever it adds, so the button is hidden only afterwards.
    oci->hide();
    // The row is hidden through the form so that the label goes with the box. The control remains
    // and keeps its text for the store.
    if (auto* form = qobject_cast<QFormLayout*>(PageLayout(Page(QStringLiteral("TSOracleConnection")))->itemAt(0)->layout()))
        form->setRowVisible(CBOCILibrary, false);
    auto* change = Button(this, "bChangeOracleStatisticsSelectedParams", QStringLiteral("Change"));
    connect(change, &QPushButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { bChangeOracleStatisticsSelectedParamsClick(); }); });
    // The statistics chosen for new windows; bound once the statistics dialog keeps them.
    DBGridStatistics = new grid::TDBGridEh(this);
    DBGridStatistics->setObjectName(QStringLiteral("DBGridStatistics"));
    DBGridStatistics->SetReadOnly(true);
    DBGridStatistics->Columns().Add()->SetFieldName(QStringLiteral("Name"));
    place("TSOracleStatistics", {DBGridStatistics, change});
    auto* checkNow = Button(this, "btnCheckOnlineUpdates", QStringLiteral("Check now"));
    connect(checkNow, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnCheckOnlineUpdatesClick(); }); });
    // PanelLatestUpdate has been left out of the loop over the keys so that it can stand below
    // this button.
    place("TSOtherUpdates", {checkNow, PanelLatestUpdate});
    place("TSOtherPortable", {CBPortableMode});
    BuildToolbarPage(PageLayout(Page(QStringLiteral("TSUIToolbar"))));

    if (auto* se = qobject_cast<QSpinBox*>(FControls.value(QStringLiteral("SEPLSQLOptimizeLevel"))))
        se->installEventFilter(this);
    // "Show my changes" is offered only while updates are checked before compiling.
    auto* check = qobject_cast<QCheckBox*>(Control(QStringLiteral("CBCheckForUpdatesBeforeCompiling")));
    QWidget* changes = Control(QStringLiteral("CBShowChangesBeforeCompiling"));
    connect(check, &QCheckBox::toggled, changes, &QWidget::setVisible);
    // toggled reports only later changes, so the state at the start has to be set by hand.
    changes->setVisible(check->isChecked());
}

// Watches three things: the mouse over the editor's colour panels, key releases in the hot key
// grid, and typing in the optimize level field. Only a refused character in that field is
// swallowed by returning true; other events go on to the base class.
bool TFrmPreferences::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
        if (auto* p = qobject_cast<vcl::TColorPanel*>(watched)) {
            const bool in = e->type() == QEvent::Enter;
            // The raised state lasts from Enter to Leave; both bevels go back to none, so the
            // panel looks as it did before.
            p->SetBevelInner(in ? vcl::bvLowered : vcl::bvNone);
            p->SetBevelOuter(in ? vcl::bvSpace : vcl::bvNone);
        }
    }
    if (watched == DBGrid_HotKeys && e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        // A key held down sends repeated releases marked as auto-repeat. Skipping them means a
        // shortcut is stored once, when the key is really let go.
        if (!k->isAutoRepeat()) DBGrid_HotKeysKeyUp(k->key(), k->modifiers());
    } else if (watched->objectName() == QLatin1String("SEPLSQLOptimizeLevel") && e->type() == QEvent::KeyPress) {
        // Only the levels 0 to 3 can be typed.
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // A "2" passes and a "7" or a minus sign is refused. Keys without text, such as the
        // arrows, pass as well, while Delete is refused by name even where it has no text.
        const bool allowed = k->key() == Qt::Key_Backspace
                             || (t.size() == 1 && t[0] >= u'0' && t[0] <= u'3')
                             || (t.isEmpty() && k->key() != Qt::Key_Delete);   // navigation keys
        if (!allowed) return true;
    }
    return TBaseForm::eventFilter(watched, e);
}

// --- lifecycle ----------------------------------------------------------------

void TFrmPreferences::showEvent(QShowEvent* e)
{
    // The controls are filled before the base class handles the event.
    FormShow();
    TBaseForm::showEvent(e);
}

// Runs on every show. The store is read first, because BuildPages takes over what that leaves in
// the held values. Building the pages and choosing the first one happen only on the first run; a
// later show keeps the page last used.
void TFrmPreferences::FormShow()
{
    FillFromStore();
    if (bFirstRun) {
        bFirstRun = false;
        BuildPages();
        // Scrolls every page back to its top left corner after the controls have been added.
        for (QScrollArea* page : PCPreferences->findChildren<QScrollArea*>()) page->ensureVisible(0, 0);
        // ShowStartWithPanel sets the flag while it opens the dialog, since it chooses a page
        // itself.
        if (!bStartWithSetPanel) PanelPreferencesClick(PanelOracleConnection);
    }
    if (DM && SynMemoDemo && !SynMemoDemo->SyntAnalyzer()) SynMemoDemo->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    // Bound on the first show and left alone later, when the grid already has its source.
    if (!DBGridStatistics->DataSource())
        DBGridStatistics->SetDataSource(UFrmSelectParamsForStatistics::Form()->DS_StatisticsParamsSaved);
    UMainToolbar::PaintPreferencesToolbarListBoxs();
    // Cleared after the list boxes are painted, so that only changes made from now on count and
    // cause ApplyPreferences to save the buttons.
    bToolbarButtonsListChanged = false;
}

void TFrmPreferences::FormClose()
{
    // Closing without Apply leaves the store as it was, and the controls show it
    // again. The editor colour shown live goes back to the
    // stored one, and the preference tables to what their files hold.
    UPreferences::LoadSynAnalyzerPreferences();
    // The tables are reloaded before the controls are filled, so both go back together and no
    // edited rows remain for the next show.
    UFrmPreferences::ReloadTables();
    FillFromStore();
}

// Resets every item to the normal colour and notes which one was pressed, then marks that one,
// builds the window title and turns to its page. The caption's doubled ampersand becomes a single
// one, so the title ends in "Extensions & Paths".
void TFrmPreferences::PanelPreferencesClick(QWidget* Sender)
{
    QString caption = QStringLiteral("Preferences");
    const TPrefItem* chosen = nullptr;
    for (const TPrefItem& item : kItems) {
        QLabel* panel = ItemPanel(QString::fromLatin1(item.Panel));
        Paint(panel, vcl::clBtnFace);
        if (panel == Sender) chosen = &item;
    }
    // A sender that is not an item panel, or null, leaves the title and the page as they were,
    // with no item marked.
    if (!chosen) return;
    caption += QStringLiteral(" - ") + QString::fromLatin1(chosen->Category) + QStringLiteral(" - ")
               + QString::fromLatin1(chosen->Caption).replace(QLatin1String("&&"), QLatin1String("&"));
    Paint(Sender, kSelectedPanelColor);
    setWindowTitle(caption);
    PCPreferences->setCurrentWidget(Page(QString::fromLatin1(chosen->Page)));
}

// Opens the dialog on a given page. On the first run FormShow is called early, so that the pages
// exist before one is chosen. Showing the dialog calls it again, but bFirstRun is false by then
// and the chosen page stays.
void TFrmPreferences::ShowStartWithPanel(QLabel* APanel)
{
    bStartWithSetPanel = true;
    struct TClear {
        bool& Flag;
        // Resets the flag when the method ends, after the dialog has closed or when an exception
        // leaves it, so that a later plain opening is not affected.
        ~TClear() { Flag = false; }
    } clear{bStartWithSetPanel};
    if (bFirstRun) FormShow();
    PanelPreferencesClick(APanel);
    vcl::UI().ExecDialog(this);
}

void TFrmPreferences::ShowModal()
{
    // No page is chosen here: the first run starts on the connection page through FormShow, later
    // ones stay where the user was.
    vcl::UI().ExecDialog(this);
}

// The order matters. The controls go to the store, the store goes to the file, and the controls
// are filled again so that they show what the store accepted. The listeners are told last and
// therefore read finished values. If an earlier step throws, they are not notified.
void TFrmPreferences::tbApplyClick()
{
    WriteToStore();
    UFrmPreferences::SavePreferences(UFrmPreferences::GetPreferencesFileName());
    FillFromStore();
    Prefs().NotifyChanged();
}

void TFrmPreferences::tbSaveClick()
{
    // An exception in Apply skips close, so the dialog stays open with what the user entered.
    tbApplyClick();
    close();
}

void TFrmPreferences::tbCloseClick()
{
    close();
}

// --- page handlers ------------------------------------------------------------

void TFrmPreferences::DBGrid_HotKeysKeyUp(int Key, Qt::KeyboardModifiers Shift)
{
    // Keys are captured only while the hot key page is in front and the grid itself has the focus.
    if (PCPreferences->currentWidget() != Page(QStringLiteral("TSUIHotKeys")) || focusWidget() != DBGrid_HotKeys) return;
    // Pressing Ctrl+K and letting go sends one release for K and one for Ctrl. Ignoring the second
    // keeps it from overwriting the shortcut just stored.
    if (Key == Qt::Key_Shift || Key == Qt::Key_Control || Key == Qt::Key_Alt || Key == Qt::Key_Meta
        || Key == Qt::Key_AltGr)
        return;
    // Drops other flags, such as the one that marks the numeric keypad, so only Shift, Ctrl and
    // Alt become part of the shortcut.
    const Qt::KeyboardModifiers mods = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Plain Up and Down move through the rows of the grid. With a modifier they can be assigned
    // like other keys.
    if ((Key == Qt::Key_Up || Key == Qt::Key_Down) && mods == Qt::NoModifier) return;
    db::TMemTableEh* t = DM_Pref->MT_HotKeys;
    if (!t->Active() || t->IsEmpty()) return;
    // Plain Backspace and Delete remove the shortcut, so neither can be assigned alone; with Ctrl,
    // for example, they go on to the code below.
    if ((Key == Qt::Key_Backspace || Key == Qt::Key_Delete) && mods == Qt::NoModifier) {
        t->Edit();
        t->FieldByName(QStringLiteral("Keys"))->Clear();
        t->FieldByName(QStringLiteral("VisibleKeys"))->Clear();
        t->Post();
        return;
    }
    const int vk = vcl::QtKeyToVirtualKey(Key);
    if (vk == 0) return;   // a key no shortcut can hold
    const vcl::TShortCut sc = vcl::ShortCut(vk, mods);
    t->Edit();
    // Keys holds the number that is compared and VisibleKeys the text shown in the grid. Both are
    // always written or cleared together so that they do not drift apart.
    t->FieldByName(QStringLiteral("Keys"))->SetAsInteger(sc);
    t->FieldByName(QStringLiteral("VisibleKeys"))->SetAsString(vcl::ShortCutToText(sc));
    t->Post();
}

// Builds one line for each other command with the current row's keys, plus one if the editor uses
// them itself, and shows the lines in the label. This only warns: the assignment stays as it is.
void TFrmPreferences::UpdateHotKeyConflict()
{
    if (!LHotKeyConflict) return;
    QStringList said;
    db::TMemTableEh* t = DM_Pref ? DM_Pref->MT_HotKeys : nullptr;
    // A missing, closed or empty table counts as 0, the same as a command without keys. The
    // sequence then stays empty and no message is built.
    const int keys = t && t->Active() && !t->IsEmpty() ? t->FieldByName(QStringLiteral("Keys"))->AsInteger() : 0;
    const QKeySequence sequence = keys ? vcl::ShortCutToKeySequence(vcl::TShortCut(keys)) : QKeySequence();
    if (!sequence.isEmpty()) {
        const QString text = vcl::ShortCutToText(vcl::TShortCut(keys));
        // Other rows with the same keys: the first that can run takes them.
        const db::TField* keysField = t->FieldByName(QStringLiteral("Keys"));
        const db::TField* nameField = t->FieldByName(QStringLiteral("Name"));
        // RecNo counts from 1 and the view rows from 0, so record 3 is row 2. That row is skipped
        // below, or every shortcut would conflict with itself.
        const int current = t->RecNo() - 1;
        for (int r = 0; r < t->ViewRowCount(); ++r) {
            if (r == current || t->RowValue(r, keysField).toInt() != keys) continue;
            said << QStringLiteral("%1 is also the key of \"%2\".").arg(text, t->RowValue(r, nameField).toString());
        }
        // The editor's keys win in an editor.
        const editor::TKeyMapping* map = DM_Pref->SyntKeyMapping1;
        // Only the first stroke is looked up, since a shortcut of the program consists of one.
        // Without a key map this check is left out.
        if (const editor::TKeyCommand* c = map ? map->HolderOfStroke(sequence[0]) : nullptr) {
            // If the single stroke alone leads to the same command, it is that command's whole
            // key. Otherwise it is just the beginning of a longer combination, and the second
            // message is used.
            const bool alone = map->CommandOfKeys(QKeySequence(sequence[0])) == c->Command;
            said << (alone ? QStringLiteral("In an editor %1 is the editor's \"%2\", which runs there instead.").arg(text, c->Name)
                           : QStringLiteral("In an editor %1 begins the editor's two-stroke keys (\"%2\"), which run there instead.")
                                 .arg(text, c->Name));
        }
    }
    LHotKeyConflict->setText(said.join(u'\n'));
    // The label is hidden when there is no conflict, so it takes no room on the page.
    LHotKeyConflict->setVisible(!said.isEmpty());
}

// Moves the current folder by swapping its Npp with that of its neighbour. With the values 1, 2, 5
// and the third row moving up, row 2 gets 5 and the moved row gets 2. Rows are found again by ID,
// so the IDs must be unique.
void TFrmPreferences::MoveObjectFolder(bool up)
{
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    if (!t->Active() || t->IsEmpty()) return;
    // Pending input is posted first, so that it is part of the order read below.
    TMemTableEhHelper::PostIfEdit(t);
    const int row = t->RecNo();
    // RecNo starts at 1: the first folder cannot go up and the last cannot go down. This also
    // guarantees that the neighbour's index is within the lists.
    if ((up && row <= 1) || (!up && row >= t->RecordCount())) return;
    // Kept because the scan and the later Locate calls move the cursor away from this row.
    const QVariant id = t->FieldByName(QStringLiteral("ID"))->Value();
    // Ties or gaps would leave the rows where they are: number them 1..n first.
    QVariantList ids;
    QList<int> npps;
    for (t->First(); !t->Eof(); t->Next()) {
        ids << t->FieldByName(QStringLiteral("ID"))->Value();
        npps << t->FieldByName(QStringLiteral("Npp"))->AsInteger();
    }
    bool distinct = true;
    // The numbers have to rise strictly from row to row. For 0, 0, 1 the second pair of values is
    // equal, so distinct becomes false and the rows are renumbered 1, 2, 3.
    for (int i = 1; i < npps.size(); ++i) distinct = distinct && npps[i] > npps[i - 1];
    if (!distinct) {
        for (int i = 0; i < ids.size(); ++i) {
            // The row is located by ID each time, as a newly posted number may change the
            // positions of the rows.
            t->Locate(QStringLiteral("ID"), ids[i]);
            t->Edit();
            t->FieldByName(QStringLiteral("Npp"))->SetAsInteger(i + 1);
            t->Post();
        }
        // Brings the local list in line with what was just written, because the swap below takes
        // its values from it.
        for (int i = 0; i < npps.size(); ++i) npps[i] = i + 1;
    }
    // From here on indexes count from 0, matching the two lists: record 3 is index 2, and its
    // upper neighbour is index 1.
    const int self = row - 1;
    const int other = up ? self - 1 : self + 1;
    t->Locate(QStringLiteral("ID"), ids[other]);
    t->Edit();
    // For a moment both rows hold the same number. The old value is still in npps, so the second
    // write can complete the swap.
    t->FieldByName(QStringLiteral("Npp"))->SetAsInteger(npps[self]);
    t->Post();
    t->Locate(QStringLiteral("ID"), id);
    t->Edit();
    t->FieldByName(QStringLiteral("Npp"))->SetAsInteger(npps[other]);
    t->Post();
    // Puts the cursor back on the moved folder, so that pressing the button again moves the same
    // one further.
    t->Locate(QStringLiteral("ID"), id);
}

void TFrmPreferences::tbObjectsUpClick() { MoveObjectFolder(true); }
void TFrmPreferences::tbObjectsDownClick() { MoveObjectFolder(false); }

// Adds a folder at the top and gives it an ID below zero. The search starts at 0, so with the IDs
// 1, 2 and -1 the new one is -2, and with positive IDs only it is -1. The sign is what
// tbObjectsDelClick uses to tell such folders from system ones.
void TFrmPreferences::tbObjectsAddClick()
{
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    TMemTableEhHelper::PostIfEdit(t);
    int minId = 0;
    for (t->First(); !t->Eof(); t->Next()) minId = std::min(minId, t->FieldByName(QStringLiteral("ID"))->AsInteger());
    t->First();
    t->Insert();
    t->FieldByName(QStringLiteral("ID"))->SetAsInteger(minId - 1);
    t->FieldByName(QStringLiteral("OriginalName"))->SetAsString(QStringLiteral("New"));
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("New"));
    // Moving a folder numbers the rows from 1, so 0 comes before all of those. If several folders
    // have 0, MoveObjectFolder renumbers them before it swaps.
    t->FieldByName(QStringLiteral("Npp"))->SetAsInteger(0);
    t->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(0);
    // There is no Post here: the new row is still being entered when the method returns.
    t->FieldByName(QStringLiteral("Visible"))->SetAsBoolean(true);
}

void TFrmPreferences::tbObjectsDelClick()
{
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    if (!t->Active() || t->IsEmpty()) return;
    // System folders have IDs above zero, while folders added in this dialog are below zero.
    if (t->FieldByName(QStringLiteral("ID"))->AsInteger() > 0)
        UFunc::ShowError(QStringLiteral("You cannot delete a system folder.\r\nMake it invisible instead."));
    if (!UFunc::UserQ(QStringLiteral("Do you really want to delete this folder?"))) return;
    t->Delete();
}

void TFrmPreferences::RBMultiSessionClick(QRadioButton* Sender)
{
    // The mode may be changed freely while the main session is not connected.
    if (!isVisible() || !DM || !DM->OraSessionMain->Connected()) return;
    // The mode in force stays chosen: the click is undone.
    if (QButtonGroup* g = Sender->group()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for this one step. ShowSessionMode then marks the mode in force.
        g->setExclusive(false);
        Sender->setChecked(false);
        g->setExclusive(true);
    }
    ShowSessionMode();
    UFunc::ShowInfoMsg(QStringLiteral("Please before change Session Mode logoff sessions and close all windows"));
}

void TFrmPreferences::btnLoadAutoReplaceClick()
{
    // The open dialog is shared with other handlers, so what they left in it is cleared first.
    DM_Dlg->OpenDialog1->FileName.clear();
    DM_Dlg->OpenDialog1->DefaultExt.clear();
    // Cancelling leaves the present list untouched; a chosen file replaces the whole text rather
    // than adding to it.
    if (!DM_Dlg->OpenDialog1->Execute()) return;
    MUIEditorAutoReplace->setPlainText(rtl::LoadTextFile(DM_Dlg->OpenDialog1->FileName));
}

void TFrmPreferences::btnSaveAutoReplaceAsClick()
{
    DM_Dlg->SaveDialog1->DefaultExt.clear();
    DM_Dlg->SaveDialog1->FileName.clear();
    if (!DM_Dlg->SaveDialog1->Execute()) return;
    // Writes what the memo shows now, whether or not it has been applied, as UTF-8.
    rtl::SaveTextFile(DM_Dlg->SaveDialog1->FileName, MUIEditorAutoReplace->toPlainText(), rtl::TTextEncoding::Utf8);
}

void TFrmPreferences::LabelOpenTNSFileClick()
{
    QString path;
    try {
        // The search uses the environment of the process and the Oracle home shown in the box, so
        // a choice not yet applied already counts.
        path = dac::TOraServerEnumerator(dac::TOraEnvironment::FromProcess(), CBOracleHome->currentText()).TNSFileName();
    } catch (const rtl::Exception&) {
        UFunc::ShowError(QStringLiteral("Could not be determined TNS file."));
    }
    // An empty result is reported only when a home is named. With an empty box and no path the
    // click does nothing.
    if (!CBOracleHome->currentText().isEmpty() && path.isEmpty())
        UFunc::ShowError(QStringLiteral("Could not be determined TNS file."));
    // The path may be known although there is no such file, so its existence is checked before the
    // system is asked to open it.
    if (!path.isEmpty() && QFileInfo(path).isFile()) vcl::UI().OpenUrl(QUrl::fromLocalFile(path));
}

void TFrmPreferences::EBackupAbsolutePathEditButtons0Click()
{
    QString path;
    // Cancelling keeps the folder already in the field.
    if (UFunc::GetPathFromDialog(path)) SetText(QStringLiteral("EBackupAbsolutePath"), path);
}

void TFrmPreferences::EFileCompareProgramButtonClick()
{
    vcl::TOpenDialog* d = DM_Dlg->OpenDialog1;
    // The dialog starts from the program currently in the field.
    d->FileName = Text(QStringLiteral("EFileCompareProgram"));
    d->Filter = QStringLiteral("any|*");
    d->DefaultExt.clear();
    if (d->Execute()) SetText(QStringLiteral("EFileCompareProgram"), d->FileName);
}

void TFrmPreferences::DBGridEh1Columns2EditButtonClick()
{
    db::TMemTableEh* t = DM_Pref->MT_FilesExtAndPaths;
    // The folder goes into the current row, so there has to be one.
    if (!t->Active() || t->IsEmpty()) return;
    QString path;
    // Asked before Edit, so that cancelling leaves the table out of edit mode and the row
    // unchanged.
    if (!UFunc::GetPathFromDialog(path)) return;
    t->Edit();
    t->FieldByName(QStringLiteral("Path"))->SetAsString(path);
    t->Post();
}

void TFrmPreferences::ColorPanelClick(const QString& name)
{
    vcl::TColorDialog* d = DM_Dlg->ColorDialog1;
    // Starts from the panel's present colour, and cancelling returns before anything is set.
    d->Color = Color(name);
    if (!d->Execute()) return;
    SetColor(name, d->Color);   // also paints the demo control the panel belongs to
}

void TFrmPreferences::SetSynMemoDemoFontColor(vcl::TColor Color)
{
    // The colour is also part of the editor font, so it is put into that font too and the two stay
    // the same. The demo editor may not exist yet, which is why it is checked.
    vcl::TFont f = Font(pfSynMemoDemo);
    f.Color = Color;
    SetFont(pfSynMemoDemo, f);
    if (SynMemoDemo) SynMemoDemo->setColor(vcl::ColorToQColor(Color));
    // The analyzer is shared: plain text of every open editor takes the colour
    // now; closing without Apply puts the stored one back.
    if (editor::TSyntAnalyzer* a = DM ? DM->SyntAnalyzerPLSQL : nullptr) {
        a->Formats[0].FontColor = Color;
        a->Formats[3].FontColor = Color;
        // Called after both formats are set, so that the editors see the two changes together.
        a->Changed();
    }
}

void TFrmPreferences::SelectFontClick(TPrefFont which)
{
    vcl::TFontDialog* d = DM_Dlg->FontDialog1;
    // The dialog opens with the font now in use, and cancelling keeps it.
    d->Font = Font(which);
    if (d->Execute()) SetFont(which, d->Font);
}

void TFrmPreferences::bSetUIEditorLinesColorsDefaultClick()
{
    if (!UFunc::UserQ(QStringLiteral("Do you really want to change the lines colors to default?"))) return;
    const vcl::TColor colors[] = {0x000000FF, 0x000099FF, 0x0033CC00, 0x0099CC00, 0x00FF6600, 0x00CC00CC, 0x00FFFF00};
    // The panels are numbered from 1 and the array from 0, so colors[0] goes to PanelColorUISHLC1
    // and colors[6] to PanelColorUISHLC7.
    for (int i = 0; i < 7; ++i) SetColor(QStringLiteral("PanelColorUISHLC%1").arg(i + 1), colors[i]);
}

void TFrmPreferences::btnCheckOnlineUpdatesClick()
{
    if (FrmCheckForUpdates) FrmCheckForUpdates->CheckOnlineUpdates();
    PanelLatestUpdate->setText(QStringLiteral(" Latest update: "));
}

void TFrmPreferences::btnOCIPathClick()
{
    vcl::TOpenDialog* d = DM_Dlg->OpenDialog1;
    d->FileName = QStringLiteral("OCI.dll");
    d->Filter = QStringLiteral("OCI.dll");
    d->DefaultExt = QStringLiteral("*.dll");
    const QString current = CBOCILibrary->currentText().trimmed();
    // The file dialog opens in the folder of the current library if one is entered; otherwise its
    // starting folder is not changed.
    if (!current.isEmpty()) d->InitialDir = QFileInfo(current).absolutePath();
    if (d->Execute()) CBOCILibrary->setCurrentText(d->FileName);
}

void TFrmPreferences::bChangeOracleStatisticsSelectedParamsClick()
{
    // The connection check comes before the dialog, so an exception from it keeps the dialog from
    // opening.
    UDM::CheckMainSessionConn_Abort();
    vcl::UI().ExecDialog(UFrmSelectParamsForStatistics::Form());
}
