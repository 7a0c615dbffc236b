/*
 * Builds a window that shows one stored program unit in one or two editor tabs: the first holds
 * the specification or a single-part unit, the second the body of a package or type. The code that
 * opens a window makes it empty, fills in the unit's kind, owner and name, and then calls Init,
 * which reads the source from the database, loads both editors and clears the change flags.
 * Breakpoints live in a list shared by the program windows, so an editor only paints the ones that
 * match its unit. The free functions at the end open or reuse windows, hand texts to other parts
 * of the program through routes, and save and restore windows between sessions.
 */
#include "plsql/UFrmProcWindow.h"

#include <memory>

#include <QRegularExpression>

#include "platform/editor/TextSearch.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UNativeXmlIg.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UObjectTypes.h"
#include "platform/vcl/Forms.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UParse.h"
#include "plsql/UDMTestWGeneral.h"

namespace {
// Editor markers of the window: the yellow error line and the breakpoint image.
constexpr int kErrorLineMarker = 20;
// The number is also a bit position: the breakpoint margin selects its markers with 1 << 21, so
// this value and the mask must stay in step, and it must differ from the error line's 20.
constexpr int kBreakpointMarker = 21;
// The band of the gutter that shows and takes breakpoints.
constexpr int kBreakpointMargin = 2;

// Makes an empty in-memory table for one tab's compile errors; owner frees it. The fields are
// declared before CreateDataSet, and the captions are set on the finished data set.
db::TMemTableEh* NewErrorTable(QObject* owner, const char* name)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    t->CreateField(QStringLiteral("ATTRIBUTE"), db::ftString, 9);
    t->CreateField(QStringLiteral("LINE"), db::ftFloat);
    t->CreateField(QStringLiteral("POSITION"), db::ftFloat);
    t->CreateField(QStringLiteral("TEXT"), db::ftString, 4000);
    t->CreateDataSet();
    for (const char* f : {"ATTRIBUTE", "LINE", "POSITION", "TEXT"}) {
        const QString name = QString::fromLatin1(f);
        // The caption is the field name with only its first letter left in capitals: "POSITION"
        // becomes "Position".
        t->FieldByName(name)->SetDisplayLabel(name.left(1) + name.mid(1).toLower());
    }
    return t;
}
} // namespace

// Leaves the window without a unit: the kind, owner and name must be set from outside, and Init
// called after that. Both tabs are built here even for a unit with one part, so SynMemo1 and
// SynMemo2 exist for the window's whole life and need no null checks.
TFrmProcWindow::TFrmProcWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
{
    setObjectName(QStringLiteral("FrmProcWindow"));
    setWindowTitle(QStringLiteral("Program Window"));
    resize(965, 435);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    main->addWidget(PageControl1, 1);
    // NewTab writes the created widgets back into these members through its reference parameters,
    // so nothing may use them before these two calls.
    TabSheet1 = NewTab(PanelCodeNavigator, Splitter1, SynMemo1, DBGridErr1, MT_Err1, DS_Err1, 1);
    TabSheet2 = NewTab(PanelCodeNavigator2, Splitter2, SynMemo2, DBGridErr2, MT_Err2, DS_Err2, 2);
    PageControl1->addTab(TabSheet1, QString());
    PageControl1->addTab(TabSheet2, QString());

    StatusBarSQLWindow = new QStatusBar(this);
    StatusBarSQLWindow->setObjectName(QStringLiteral("StatusBarSQLWindow"));
    StatusBarSQLWindow->setSizeGripEnabled(false);
    main->addWidget(StatusBarSQLWindow);

    PM_PCTabs = new QMenu(this);
    PM_PCTabs->setObjectName(QStringLiteral("PM_PCTabs"));
    mRefreshSourceCode1 = PM_PCTabs->addAction(QStringLiteral("Refresh Source Code from DB"));
    mRefreshSourceCode1->setObjectName(QStringLiteral("mRefreshSourceCode1"));
    mAdddebuginformation1 = PM_PCTabs->addAction(QStringLiteral("Add debug information"));
    mAdddebuginformation1->setObjectName(QStringLiteral("mAdddebuginformation1"));
    connect(mRefreshSourceCode1, &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [this] { mRefreshSourceCode1Click(); }); });
    connect(mAdddebuginformation1, &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [this] { mAdddebuginformation1Click(); }); });
    PageControl1->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // tabAt gives -1 for a click beside the tabs, and then no menu opens. Otherwise the
        // clicked tab is made current first, because the reload command takes the active editor as
        // the one whose scroll position it keeps.
        const int tab = PageControl1->tabBar()->tabAt(at);
        if (tab < 0) return;
        PageControl1->setCurrentIndex(tab);
        for (QAction* a : {mRefreshSourceCode1, mAdddebuginformation1}) a->setVisible(FObjectType != igUnknown);
        PM_PCTabs->popup(PageControl1->tabBar()->mapToGlobal(at));
    });

    OraSQLSrc = new dac::TOraSQL(this);
    OraSQLSrc->setObjectName(QStringLiteral("OraSQLSrc"));

    sWindowCaptionFull = QStringLiteral("Program Window - ");
    sWindowCaptionShort = QStringLiteral("P - ");
    FormCreate();
    SetCanExecute(true);
    SetCanAddDelComments(true);
    // The body tab starts hidden. InitCaptionInfo shows it for a whole package or type, and
    // RestoreWindow also shows it when a body text was saved. Other code reads this visibility as
    // the sign that the unit has a body part.
    PageControl1->setTabVisible(1, false);
    PageControl1->setCurrentIndex(0);
    CreateStatusbarExecutionIndicator(StatusBarSQLWindow);
    PanelCaret = new QLabel(StatusBarSQLWindow);
    PanelCaret->setObjectName(QStringLiteral("StatusPanelCaret"));
    PanelCaret->setMinimumWidth(220);
    StatusBarSQLWindow->addWidget(PanelCaret);
    PanelStatus = new QLabel(StatusBarSQLWindow);
    PanelStatus->setObjectName(QStringLiteral("StatusPanelStatus"));
    StatusBarSQLWindow->addWidget(PanelStatus, 1);
    for (editor::TSyntaxMemo* memo : {SynMemo1, SynMemo2}) {
        InitSynMemoEvents(memo, true);
        SetTextPopupMenu(memo);
        memo->setMarginWidth(0, 40);
        memo->setMarginWidth(editor::TSyntaxMemo::LineStateMargin, 4);
        memo->markerDefine(QsciScintilla::Background, kErrorLineMarker);
        memo->setMarkerBackgroundColor(QColor(0xFF, 0xFF, 0x00), kErrorLineMarker);
        memo->markerDefine(QsciScintilla::Circle, kBreakpointMarker);
        memo->setMarkerBackgroundColor(QColor(0xE0, 0x20, 0x20), kBreakpointMarker);
        memo->setMarginType(kBreakpointMargin, QsciScintilla::SymbolMargin);
        // Only markers whose bit is set are drawn in this margin: 1 << 21 is 0x200000, so the
        // breakpoint circle shows here and the error line's marker 20 does not.
        memo->setMarginMarkerMask(kBreakpointMargin, 1 << kBreakpointMarker);
        memo->setMarginWidth(kBreakpointMargin, 16);
        // Without sensitivity the editor sends no marginClicked for this margin, and breakpoints
        // could not be set with the mouse.
        memo->setMarginSensitivity(kBreakpointMargin, true);
        connect(memo, &QsciScintilla::marginClicked, this,
                [this, memo](int margin, int line, Qt::KeyboardModifiers) {
                    // The signal tells the margin but no horizontal position, so a fixed 8 is
                    // passed, which lies inside the range of 3 to 19 that GutterClick accepts.
                    if (margin == kBreakpointMargin) GutterClick(memo, line, 8);
                });
        // Every edit is a change to save and compile, and ends the tab's error line.
        connect(memo, &QsciScintilla::textChanged, this, [this, memo] {
            // Index 0 is the first tab and 1 the body. The handler also runs when code replaces
            // the text, so Init and OpenNewUnitWithText clear the save flags after they load a
            // text, not before.
            FTabNeedSave[memo == SynMemo2 ? 1 : 0] = true;
            SetNeedSave(true);
            SetNeedCompile(true);
            SetErrorLine(memo, -1);
        });
        connect(memo, &QsciScintilla::cursorPositionChanged, this, [this, memo] {
            ChangeSMSQLWinCaretPosition(memo);
            CodeNavigatorCaretMoved(memo);
        });
        memo->DefineUserStyle({QStringLiteral("StyleCodeNavigatorLight"), QsciScintilla::StraightBoxIndicator,
                               QColor(0x33, 0x99, 0xFF), true});
    }
    CreateCodeNavigatorMenus();
    SetCurrentSynMemo(SynMemo1);
    // Keeps the base class's current editor, the caret panel and the code navigator on the tab in
    // front. It is connected after the first tab has been selected, so SetCurrentSynMemo is called
    // directly just above for the starting state.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        editor::TSyntaxMemo* memo = GetActiveSynMemo();
        SetCurrentSynMemo(memo);
        ChangeSMSQLWinCaretPosition(memo);
        CodeNavigatorTabChanged();
    });
    // A program window compiles on the main session's user: its components use the main session.
    OraSession1 = DM ? DM->OraSessionMain : nullptr;
    if (DM) UDM::SetMainSessionForAllDS(this);
}

TFrmProcWindow::~TFrmProcWindow() = default;

// Builds one tab: the code navigator on the left, and on the right the editor above its error
// grid. The pointer parameters are outputs. Index must be 1 or 2: it chooses the object names and
// which SplitterCN member is filled. The tab is returned without a parent until addTab takes it
// over.
QWidget* TFrmProcWindow::NewTab(QWidget*& Panel, QSplitter*& Splitter, editor::TSyntaxMemo*& Memo,
                                grid::TDBGridEh*& Grid, db::TMemTableEh*& Table, db::TDataSource*& Source,
                                int Index)
{
    // The first tab's navigator parts carry no digit and the second's end in 2, as in SplitterCN
    // and SplitterCN2; the editors and grids carry their digit in both tabs.
    const QString n = Index == 1 ? QString() : QString::number(Index);
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet%1").arg(Index));
    auto* layout = new QHBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    // A reference to the member pointer, so the assignment on the next line sets SplitterCN or
    // SplitterCN2 itself and not a local copy.
    QSplitter*& cn = Index == 1 ? SplitterCN : SplitterCN2;
    cn = new QSplitter(Qt::Horizontal, tab);
    cn->setObjectName(QStringLiteral("SplitterCN") + n);
    cn->setChildrenCollapsible(false);
    layout->addWidget(cn);
    // The code navigator, shown for packages and types.
    Panel = new QWidget(cn);
    Panel->setObjectName(QStringLiteral("PanelCodeNavigator") + n);
    Panel->setVisible(false);
    BuildCodeNavigatorPanel(Panel, Index);
    Splitter = new QSplitter(Qt::Vertical, cn);
    Splitter->setObjectName(QStringLiteral("Splitter%1").arg(Index));
    // Panel was created first and is child 0, the editor side is child 1. With the stretch on
    // child 1, a wider window gives its extra room to the editor and the navigator keeps its
    // width.
    cn->setStretchFactor(1, 1);
    cn->setSizes({185, 780});
    Memo = new editor::TSyntaxMemo(Splitter);
    Memo->setObjectName(QStringLiteral("SynMemo%1").arg(Index));
    Memo->setTabWidth(4);
    Table = NewErrorTable(this, Index == 1 ? "MT_Err1" : "MT_Err2");
    Source = new db::TDataSource(this);
    Source->SetDataSet(Table);
    Grid = new grid::TDBGridEh(Splitter);
    Grid->setObjectName(QStringLiteral("DBGridErr%1").arg(Index));
    Grid->SetReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->SetDataSource(Source);
    Grid->setVisible(false);
    Splitter->setStretchFactor(0, 1);
    Splitter->setSizes({300, 120});
    grid::TDBGridEh* g = Grid;
    // Each grid passes itself, so JumpToError can tell which tab's error was double-clicked.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this, g] { JumpToError(g); });
    return tab;
}

// ---- opening

void TFrmProcWindow::InitCaptionInfo()
{
    // Sets the tab titles, icons and type texts from FObjectType alone, without reading the
    // database, which lets RestoreWindow call it when there is no connection. Both tabs carry the
    // same name; the icon tells the specification from the body.
    PageControl1->setTabText(0, FObjectName);
    PageControl1->setTabText(1, FObjectName);
    // Breakpoints are matched by exact type text, and the list holds it in capitals, such as
    // "PACKAGE BODY".
    FObjectTypeStr = FObjectTypeStr.toUpper();
    const auto image = [this](int tab, TObjectTypeIg kind) {
        TabImageIndex[tab] = UObjectTypes::GetObjectDefImageIndex(kind, osigNormal);
        if (DM) PageControl1->setTabIcon(tab, DM->ImageList16_Object.Icon(TabImageIndex[tab]));
    };
    // Only a whole package or type gets a second type text and a visible second tab. A part opened
    // alone, for example igPackage_Body, stays in the first tab and keeps the type text it was
    // given. Kinds not listed get no icon.
    switch (FObjectType) {
    case igPackage:
    case igType: {
        const bool package = FObjectType == igPackage;
        FObjectTypeStr = package ? QStringLiteral("PACKAGE") : QStringLiteral("TYPE");
        FObjectType2Str = package ? QStringLiteral("PACKAGE BODY") : QStringLiteral("TYPE BODY");
        PageControl1->setTabVisible(1, true);
        image(0, package ? igPackage_Header : igType);
        image(1, package ? igPackage_Body : igType_Body);
        break;
    }
    case igPackage_Header: case igPackage_Body: case igType_Header: case igType_Body:
    case igFunction: case igProcedure: case igTrigger: case igJava_Source: case igMaterialized_View:
        image(0, FObjectType);
        break;
    default:
        break;
    }
}

// Loads or reloads the unit named by the FObject fields and replaces both editors' texts, so a
// caller that wants another text in them must set it after this call. The steps depend on their
// order: names before the query, texts before line states, flags and breakpoint markers.
void TFrmProcWindow::Init()
{
    // 1, 2.
    InitCaptionInfo();
    // The names are brought to one form before they serve as query binds and as keys of the
    // breakpoint list, where owner and name are compared exactly.
    FObjectOwner = UFunc::DeleteKavichki(FObjectOwner);
    FObjectName = UFunc::DeleteKavichki(FObjectName);
    // 3. The navigator is for packages and types.
    const bool navigator = FObjectType == igPackage || FObjectType == igPackage_Header || FObjectType == igPackage_Body
                           || FObjectType == igType || FObjectType == igType_Header || FObjectType == igType_Body;
    ShowCodeNavigators(false);
    // 4, 5.
    CheckForJavaSource();
    GetSourceCodeFromDB(SourceCode1, SourceCode2);
    SynMemo2->SetText(SourceCode2);
    SynMemo1->SetText(SourceCode1);
    SynMemo1->ResetLineStates();
    SynMemo2->ResetLineStates();
    // The trees of the text as loaded; later analyses keep them current.
    TVCodeNavigator2->clear();
    if (navigator) ShowCodeNavigators(true);
    // 6, 7, 8.
    ShowError12();
    SynMemo1->SetReadOnly(bReadOnly);
    SynMemo2->SetReadOnly(bReadOnly);
    // Loading the texts above fired the change handlers, so the flags are cleared here. Done
    // earlier, a freshly opened unit would count as edited and ask to be saved.
    FTabNeedSave[0] = FTabNeedSave[1] = false;
    SetNeedSave(false);
    SetNeedCompile(false);
    // 9.
    if (parentWidget()) SetCodeNavigatorSort(TCodeNavigatorSort(ReadCodeNavigatorSort()));
    // 10.
    RefreshNotFullCompile(false);
    // Markers belong to lines of the current text, so they are painted once the texts are in.
    PaintBreakpoints(SynMemo1);
    PaintBreakpoints(SynMemo2);
}

// Reads the unit's source into Spec and, for a whole package or type, Body. Both are emptied first
// and stay empty without a name or data module, for a kind the switch does not list, or for a
// trigger that is not found. mRefreshSourceCode1Click takes two empty texts to mean that the unit
// is gone.
void TFrmProcWindow::GetSourceCodeFromDB(QString& Spec, QString& Body)
{
    Spec.clear();
    Body.clear();
    if (FObjectName.isEmpty() || !DM) return;
    switch (FObjectType) {
    // A unit with one text fills Spec even when it is a body: a package body opened alone is shown
    // in SynMemo1.
    case igFunction: case igJava_Source: case igPackage_Header: case igPackage_Body: case igProcedure:
    case igType_Header: case igType_Body:
        Spec = GetObjectScriptText(UObjectTypes::GetObjectTypeAsTextUpper(FObjectType), FObjectOwner, FObjectName,
                                   FObjectDBLink);
        break;
    case igPackage:
    case igType: {
        const bool package = FObjectType == igPackage;
        DM->GetDblObjScriptText(package ? QStringLiteral("PACKAGE") : QStringLiteral("TYPE"),
                                package ? QStringLiteral("PACKAGE BODY") : QStringLiteral("TYPE BODY"), FObjectOwner,
                                FObjectName, FObjectDBLink, Spec, Body);
        break;
    }
    case igTrigger: {
        // This query belongs to the data module and is shared, so it is closed before its SQL is
        // changed and again when the text has been read.
        dac::TOraQuery* q = DM->OraQuery1;
        const bool other = FObjectOwner != DM->User;
        q->Close();
        q->SetSQL(DM->TS->TextsCollection()->GetText(other ? QStringLiteral("GetTriggerText")
                                                           : QStringLiteral("GetTriggerTextUser")));
        // Only the text for another user's trigger has the owner bind "o"; the text for the user's
        // own triggers is bound by name alone.
        if (other) q->ParamByName(QStringLiteral("o"))->SetAsString(FObjectOwner);
        q->ParamByName(QStringLiteral("n"))->SetAsString(FObjectName);
        q->Open();
        if (!q->Eof()) {
            const QString when = q->FieldByName(QStringLiteral("WHEN_CLAUSE"))->AsString();
            Spec = QStringLiteral("CREATE OR REPLACE TRIGGER ") + q->FieldByName(QStringLiteral("DESCRIPTION"))->AsString()
                   + (when.isEmpty() ? QString() : QStringLiteral("when(") + when + QStringLiteral(")\r\n"));
            FTriggerHeaderLines = int(Spec.count(u'\n'));
            Spec += q->FieldByName(QStringLiteral("TRIGGER_BODY"))->AsString();
        }
        q->Close();
        break;
    }
    default:
        break;
    }
}

void TFrmProcWindow::CheckForJavaSource()
{
    // The PL/SQL analyzer of the data module colours both editors; a Java text keeps it
    // until the data module has a Java analyzer.
}

// Handles plain F5 in either editor and returns true when the event is used up. Ctrl, Alt or Shift
// with F5 is passed on, as are keys meant for other widgets.
bool TFrmProcWindow::ExplainPlanKey(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && (watched == SynMemo1 || watched == SynMemo2)) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_F5
            && (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == Qt::NoModifier) {
            // Accepting the ShortcutOverride makes Qt deliver F5 to the editor as a KeyPress
            // instead of firing a shortcut. The plan opens on the KeyPress only, so one press does
            // not open two windows.
            k->accept();
            if (event->type() == QEvent::KeyPress) {
                auto* memo = static_cast<editor::TSyntaxMemo*>(watched);
                vcl::RunHandled(this, [this, memo] { UObjectsOperations::NewExplainPlanWndFromSynMemo(memo, FObjectOwner); });
            }
            return true;
        }
    }
    return false;
}

editor::TSyntaxMemo* TFrmProcWindow::GetActiveSynMemo()
{
    return PageControl1->currentWidget() == TabSheet2 ? SynMemo2 : SynMemo1;
}

// Gives the editor holding the unit's other half, or nullptr when the body tab is hidden or Editor
// is neither of the two; callers must allow for nullptr.
editor::TSyntaxMemo* TFrmProcWindow::GetOtherDeclarationSynMemo(editor::TSyntaxMemo* Editor)
{
    if (!PageControl1->isTabVisible(1)) return nullptr;
    return Editor == SynMemo1 ? SynMemo2 : Editor == SynMemo2 ? SynMemo1 : nullptr;
}

void TFrmProcWindow::ShowSynMemoPage(editor::TSyntaxMemo* Editor)
{
    PageControl1->setCurrentWidget(Editor == SynMemo2 ? TabSheet2 : TabSheet1);
}

void TFrmProcWindow::AddComment()
{
    if (GetActiveSynMemo()->ReadOnly()) UFunc::ShowError(QStringLiteral("You can not change the content in read-only mode."));
    TFrmMDIChildWithScript::AddComment();
}

void TFrmProcWindow::DelComment()
{
    if (GetActiveSynMemo()->ReadOnly()) UFunc::ShowError(QStringLiteral("You can not change the content in read-only mode."));
    TFrmMDIChildWithScript::DelComment();
}

void TFrmProcWindow::SetStatusBarStatus(const QString& Msg)
{
    if (PanelStatus->text() == Msg) return;
    PanelStatus->setText(Msg);
}

QString TFrmProcWindow::StatusText() const { return PanelStatus->text(); }

void TFrmProcWindow::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SynMemo1);
    UPreferences::LoadSynMemoPreferences(SynMemo2);
}

// Tells which stored unit the window shows. For a window without a name or with a new unit it
// returns false and leaves Identity untouched, so the caller must check the result before reading
// it.
bool TFrmProcWindow::ShownObject(UObjectsOperations::TObjectIdentity& Identity) const
{
    if (FObjectName.isEmpty() || bNewObject) return false;
    Identity.Kind = FObjectType;
    Identity.Owner = UFunc::DeleteKavichki(FObjectOwner);
    Identity.Name = UFunc::DeleteKavichki(FObjectName);
    Identity.DBLink = FObjectDBLink;
    return true;
}

// An EAbort from CheckForSave means the window must stay open, and is turned into false here.
// Other exceptions pass through to the caller.
bool TFrmProcWindow::FormCloseQuery()
{
    try {
        CheckForSave();
    } catch (const rtl::EAbort&) {
        return false;
    }
    return TFrmMDIChildWithScript::FormCloseQuery();
}

void TFrmProcWindow::ChangeSMSQLWinCaretPosition(editor::TSyntaxMemo* Memo)
{
    const QString text = UFunc::GetUsefulTextInfo(Memo);
    // This runs on each caret move, so the label is touched only when its text really differs.
    if (PanelCaret->text() != text) PanelCaret->setText(text);
}

void TFrmProcWindow::SetErrorLine(editor::TSyntaxMemo* Memo, int Line)
{
    // Line counts from 1, and -1 means no error line. Each editor remembers its own value, which
    // makes the call on every keystroke cheap: with no line marked, -1 equals the stored value and
    // the function returns at once.
    int& current = Memo == SynMemo1 ? pErrorLine1 : pErrorLine2;
    if (current == Line) return;
    current = Line;
    Memo->markerDeleteAll(kErrorLineMarker);
    if (Line > 0) Memo->markerAdd(Line - 1, kErrorLineMarker);
}

void TFrmProcWindow::mRefreshSourceCode1Click()
{
    if (!UFunc::UserQ(QStringLiteral("Do you really want to reload source code from the database?"))) return;
    QString spec, body;
    // Read into local strings first, so that a unit missing from the database leaves the editors
    // alone. Init below then reads the source again and overwrites them, including unsaved edits,
    // which is why the user is asked first.
    GetSourceCodeFromDB(spec, body);
    if (spec.isEmpty() && body.isEmpty()) {
        // The unit is gone: the editors keep what the user has.
        UFunc::ShowErrorMsg(QStringLiteral("%1 %2 was not found in the database.")
                                .arg(FObjectTypeStr.toLower(),
                                     UObjectsOperations::GetFullVariantObjName(FObjectOwner, FObjectName, QString())));
        return;
    }
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    // Init replaces the text, so the scroll position is taken before it and put back after.
    const int first = memo->firstVisibleLine();
    Init();
    memo->setFirstVisibleLine(first);
}

// ---- breakpoints

void TFrmProcWindow::GutterClick(editor::TSyntaxMemo* Memo, int Line, int X)
{
    if (X <= 2 || X >= 20 || Line < 0) return;
    const QString type = Memo == SynMemo1 ? FObjectTypeStr : FObjectType2Str;
    const bool has = TGlobBreakPointsListIg::FindGlobBreakPoint(type, FObjectOwner, FObjectName, Line);
    // Only setting a breakpoint needs a line of code. An existing one can be removed even if its
    // line has since become a comment or blank.
    if (!has && !UFunc::IsCodeLine(Line, Memo)) return;
    ToggleBreakpoint(type, FObjectOwner, FObjectName, Line, Memo);
}

void TFrmProcWindow::ToggleBreakpoint(const QString& TypeText, const QString& Owner, const QString& Name, int Line,
                                      editor::TSyntaxMemo* Memo)
{
    // Get comes first because it creates the shared module when needed; FindBreakPt returns
    // nullptr as long as the module does not exist.
    TGlobBreakPointsListIg* list = TDMTestWGeneral::Get()->GlobBreakPoints;
    if (TGlobBreakPointIg* at = TGlobBreakPointsListIg::FindBreakPt(TypeText, Owner, Name, Line)) list->DelBreakPt(at);
    else list->AddBreakPt(TypeText, Owner, Name, Line, FObjectType == igTrigger && Memo == SynMemo1 ? FTriggerHeaderLines : 0);
    PaintBreakpoints(Memo);
}

void TFrmProcWindow::PaintBreakpoints(editor::TSyntaxMemo* Memo)
{
    // Redraws from the shared list instead of adjusting single markers, so the result does not
    // depend on what was drawn before.
    Memo->markerDeleteAll(kBreakpointMarker);
    // Reads the pointer and not Get, so merely opening a window does not create the module;
    // without it there are no breakpoints to draw.
    if (!DMTestWGeneral) return;
    const QString type = Memo == SynMemo1 ? FObjectTypeStr : FObjectType2Str;
    const TGlobBreakPointsListIg* list = DMTestWGeneral->GlobBreakPoints;
    for (int i = 0; i < list->Count(); ++i) {
        const TGlobBreakPointIg* b = list->Items(i);
        if (b->ObjType == type && b->ObjOwner == FObjectOwner && b->ObjName == FObjectName) Memo->markerAdd(b->Line, kBreakpointMarker);
    }
}

// ---- registration and the opener

namespace UFrmProcWindow {

namespace {

// Searches the editor's whole text for the word; a hit puts the caret there, centred, focused.
bool FindMember(editor::TSyntaxMemo* Memo, const QString& Text, bool ConstantOnly)
{
    editor::TSearchOptions options;
    options.Text = Text;
    options.WholeWords = true;
    const editor::TTextSearch search(Memo, options);
    const int length = Memo->Text().size();
    // Goes from hit to hit, each search starting where the last one ended. Without ConstantOnly
    // the first hit from the top wins.
    for (editor::TFoundText found = search.Find(0, length); found.Found(); found = search.Find(found.End(), length)) {
        if (ConstantOnly) {
            // Only a constant's declaration counts: the next word is "constant".
            const QString rest = Memo->Text().mid(found.End());
            // Takes the word after the hit by cutting at the first character that cannot be part
            // of a name. For "c_max constant number" that is "constant" and the hit counts; for
            // "c_max;" it is empty and the search goes on.
            const QString next = rest.trimmed().section(QRegularExpression(QStringLiteral("[^A-Za-z0-9_$#]")), 0, 0);
            if (next.toLower() != QLatin1String("constant")) continue;
        }
        Memo->SetCaretCharPos(found.Start);
        Memo->CenterCaretLine();
        Memo->setFocus();
        return true;
    }
    return false;
}

} // namespace

// Brings up the window for a unit and returns it, reusing one that already shows it. A reused
// window is not reloaded, so its unsaved text stays, and NewObject and ReadOnly have no effect on
// it.
TFrmProcWindow* OpenScriptEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& FuncName,
                                 const QString& DBLink, bool NewObject, bool ReadOnly, int Line, bool OpenFullObj)
{
    // 1. The window's kind: a package for a member, the whole unit for a part when asked.
    TObjectTypeIg pft = Kind;
    if (pft == igPackageProcFunc || pft == igPackageProcFuncResultTable) pft = igPackage;
    if (OpenFullObj) pft = UObjectTypes::GetIgObjectCommon(pft, true);
    // 2. The caption, from the unchanged kind.
    const QString caption = UObjectsOperations::ScriptEditorCaption(Kind, Owner, Name, DBLink, NewObject, ReadOnly);
    // 3. The window showing the unit, else a new one. It is found by the window's kind, so a
    // package's members and parts all come to the package's one window.
    auto* w = qobject_cast<TFrmProcWindow*>(UObjectsOperations::FindSameObjectWindow(Owner, Name, DBLink, pft));
    if (!w) {
        w = new TFrmProcWindow(UMainWindow::Form());
        w->SetPanelCaption(caption, false);
        w->FObjectType = pft;
        w->FObjectTypeStr = UObjectTypes::GetObjectTypeAsTextUpper(pft);
        w->FObjectOwner = Owner;
        w->FObjectName = Name;
        w->FObjectDBLink = DBLink;
        w->bNewObject = NewObject;
        w->bReadOnly = ReadOnly;
        w->SynMemo1->SetText(QStringLiteral("Loading..."));
        if (DM) w->PageControl1->setTabIcon(0, DM->ImageList16_Object.Icon(77));
        // Init blocks the interface while it reads the database, so the window is shown and
        // repainted at once to make "Loading..." visible meanwhile.
        w->show();
        w->repaint();
        w->Init();
        if (NewObject && pft == igMaterialized_View) {
            // Set after Init, which reads no source for a materialized view and would have
            // replaced the template with an empty text.
            w->SynMemo1->SetText(QStringLiteral("create materialized view NewMViewName as\r\nselect\r\n  *\r\nfrom\r\n  "));
            w->SynMemo1->SetCaretCharPos(w->SynMemo1->Text().size());
        }
    }
    const bool bodyShown = w->PageControl1->isTabVisible(1) && !w->SynMemo2->Text().isEmpty();
    if (!FuncName.isEmpty()) {
        // 4. The member: in the body first, else in the specification (a constant there too).
        bool found = false;
        if (bodyShown) {
            // The body is searched first, so a member found in both parts opens in the body. The
            // || stops at the first match, so the caret is not moved again by a later search.
            found = FindMember(w->SynMemo2, QStringLiteral("procedure ") + FuncName, false)
                    || FindMember(w->SynMemo2, QStringLiteral("function ") + FuncName, false);
            if (found) w->PageControl1->setCurrentIndex(1);
        }
        if (!found) {
            found = FindMember(w->SynMemo1, QStringLiteral("procedure ") + FuncName, false)
                    || FindMember(w->SynMemo1, QStringLiteral("function ") + FuncName, false)
                    || FindMember(w->SynMemo1, FuncName, true);
            if (found && w->PageControl1->currentIndex() != 0) w->PageControl1->setCurrentIndex(0);
        }
    } else if (OpenFullObj && (Kind == igPackage_Body || Kind == igType_Body) && bodyShown) {
        // 5. A body asked for whole shows the body.
        w->PageControl1->setCurrentIndex(1);
        w->SynMemo2->setFocus();
    }
    // Asked for after the steps above may have changed the tab, so a given line number refers to
    // the part now in front.
    editor::TSyntaxMemo* active = w->GetActiveSynMemo();
    // 6. The line, counted from 1.
    if (Line != -1 && active) {
        active->SetCaretPos({0, Line - 1});
        active->CenterCaretLine();
    }
    // 7.
    if (active && active->isVisible()) active->setFocus();
    return w;
}

// Connects this window to the rest of the program: the routes for opening units and fetching their
// texts, the window class, and the save and restore handlers. It must run before any of them is
// used.
void RegisterRoutes()
{
    UObjectsOperations::Routes().OpenScriptEditor = [](TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                                       const QString& SubObject, const QString& DBLink, bool NewObject,
                                                       bool ReadOnly, int Line, bool OpenFullObj) {
        OpenScriptEditor(Kind, Owner, Name, SubObject, DBLink, NewObject, ReadOnly, Line, OpenFullObj);
    };
    // The DDL extraction's hidden window: never shown, loaded by Init, its two texts taken.
    UObjectsOperations::Routes().ProgramUnitTexts = [](TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                                       const QString& DBLink, QString& Spec, QString& Body) {
        // The window has no parent, so the unique_ptr frees it, also when Init throws. Init skips
        // the navigator's sort setting for a window without a parent.
        std::unique_ptr<TFrmProcWindow> w(new TFrmProcWindow(nullptr));
        w->FObjectType = Kind;
        w->FObjectTypeStr = UObjectTypes::GetObjectTypeAsTextUpper(Kind);
        w->FObjectOwner = Owner;
        w->FObjectName = Name;
        w->FObjectDBLink = DBLink;
        w->bNewObject = false;
        w->bReadOnly = false;
        w->Init();
        Spec = w->SynMemo1->Text();
        Body = w->PageControl1->isTabVisible(1) ? w->SynMemo2->Text() : QString();
        // True even when nothing was found; the caller has to look at the texts themselves.
        return true;
    };
    UObjectsOperations::Routes().OpenNewUnitWithText = [](TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                                          const QString& Text) {
        auto* w = new TFrmProcWindow(UMainWindow::Form());
        w->FObjectType = Kind;
        w->FObjectTypeStr = UObjectTypes::GetObjectTypeAsTextUpper(Kind);
        w->FObjectOwner = Owner;
        w->FObjectName = Name;
        w->bNewObject = true;
        w->bReadOnly = false;
        w->SetPanelCaption(UObjectsOperations::ScriptEditorCaption(Kind, Owner, Name, QString(), true, false), false);
        w->show();
        w->Init();
        // Must follow Init, which loads whatever the database holds under this name and would
        // overwrite the given text.
        w->SynMemo1->SetText(Text);
        // Nothing of the user's yet: the template asks nothing at the close.
        w->SynMemo1->ResetLineStates();
        // SetText has just marked the tab as changed, so the save flags are cleared once more. The
        // flag for a needed compile is left as it is.
        w->FTabNeedSave[0] = false;
        w->SetNeedSave(false);
    };
    UFrmMDIChildWithScript::RegisterScriptWindowClass(QStringLiteral("TFrmProcWindow"), QStringLiteral("Program Window"),
                                                      [](QWidget* owner) { return new TFrmProcWindow(owner); });
    // Its row in session restore and the closed-window store: the specification is script1,
    // the body script2; the store keeps both in the two-part form.
    UFrmRestoreWindows::TWindowKind kind;
    kind.ClassWord = QStringLiteral("Program Window");
    kind.ClassName = QStringLiteral("TFrmProcWindow");
    kind.MainText = [](TFrmMDIChildWithScript* w) { return static_cast<TFrmProcWindow*>(w)->SynMemo1->Text(); };
    kind.MainTextUtf8 = [](TFrmMDIChildWithScript* w) {
        return static_cast<TFrmProcWindow*>(w)->SynMemo1->BytesInPlace();
    };
    kind.ClosedText = [](TFrmMDIChildWithScript* w) { return static_cast<TFrmProcWindow*>(w)->TwoPartText(); };
    kind.Create = [](const QString& Caption, const QString& Text) -> TFrmMDIChildWithScript* {
        auto* w = new TFrmProcWindow(UMainWindow::Form());
        const QString prefix = w->sWindowCaptionFull;
        // A saved caption may already begin with "Program Window - ". That prefix is cut off, so
        // "Program Window - PACKAGE A.B" is passed on as "PACKAGE A.B".
        w->SetPanelCaption(Caption.startsWith(prefix) ? Caption.mid(prefix.size()) : Caption, false);
        w->SeparateStringTo2Tab(Text);
        return w;
    };
    kind.WriteMore = [](TFrmMDIChildWithScript* w, TXmlNodeIg* Window) {
        auto* p = static_cast<TFrmProcWindow*>(w);
        auto* script2 = new TXmlNodeIg;
        script2->Name = QStringLiteral("script2");
        // The node is written in any case and stays empty when the body tab is hidden; RestoreMore
        // reads an empty node and a missing one alike.
        if (p->PageControl1->isTabVisible(1)) script2->Value = UFunc::ReplaceA_To_DA(p->SynMemo2->Text());
        Window->NodeAdd(script2);
    };
    kind.RestoreMore = [](TFrmMDIChildWithScript* w, const TXmlNodeIg* Window) {
        const TXmlNodeIg* script1 = Window->NodeByName(QStringLiteral("script1"));
        const TXmlNodeIg* script2 = Window->NodeByName(QStringLiteral("script2"));
        RestoreWindow(static_cast<TFrmProcWindow*>(w), script1 ? script1->Value : QString(),
                      script2 ? script2->Value : QString());
    };
    UFrmRestoreWindows::RegisterWindowKind(kind);
}

// Puts saved texts back into a window. The unit's identity comes from the header of Script1; if no
// unit is recognised there, the window keeps its type and simply gets the texts. The saved texts
// win over the database's, since they may hold unsaved edits.
void RestoreWindow(TFrmProcWindow* Window, const QString& Script1, const QString& Script2)
{
    TFrmProcWindow* w = Window;
    const TOraObjectIg header = UParse::GetOraObjectIgFromScript(Script1, false);
    if (header.ObjectType != igUnknown) {
        w->FObjectType = header.ObjectType;
        w->FObjectTypeStr = UObjectTypes::GetObjectTypeAsTextUpper(header.ObjectType);
        w->FObjectOwner = header.ObjectOwner;
        w->FObjectName = header.ObjectName;
        w->bNewObject = false;
        w->SetPanelCaption(w->FObjectTypeStr + QLatin1Char(' ') + header.ObjectFullName, false);
        // The unit as stored now, when it can be read; without a connection, or when the unit
        // is gone, the window still comes back with its texts.
        bool initialised = false;
        if (DM && DM->OraSessionMain->Connected()) {
            try {
                w->Init();
                initialised = true;
            } catch (const rtl::EAbort&) {
                // An abort is passed on to the caller. Any other error is swallowed, and
                // initialised stays false so that the fallback below still sets the titles and
                // icons.
                throw;
            } catch (const rtl::Exception&) {
            }
        }
        if (!initialised) w->InitCaptionInfo();
        w->PageControl1->setTabText(0, header.ObjectName);
        w->PageControl1->setTabText(1, header.ObjectName);
    }
    // After Init, which has filled the editors with the stored source that these texts replace.
    w->SynMemo1->SetText(Script1);
    w->SynMemo2->SetText(Script2);
    // A package or type shows its body tab; a body is never left behind a hidden tab.
    const bool twoParts = w->FObjectType == igPackage || w->FObjectType == igType;
    // A single procedure with an empty Script2 keeps the second tab hidden, while a package shows
    // it even with an empty body.
    w->PageControl1->setTabVisible(1, twoParts || !Script2.isEmpty());
    w->SynMemo1->ResetLineStates();
    w->SynMemo2->ResetLineStates();
}

} // namespace UFrmProcWindow
