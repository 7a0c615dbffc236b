#include "sqlwindows/UFrameExpPlan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

#include "core/UDM.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UPreferenceAppliers.h"
#include "core/TextsStore.h"
#include "framework/UParse.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Forms.h"

namespace {

const QString kSection = QStringLiteral("ExplPlanReplaceSettings");
const QString kFullScan = QStringLiteral("TABLE ACCESS FULL");
// The plan rows' own fields: (name, size); size 0 is a number, -1 a date and time.
const QList<QPair<const char*, int>> kPlanFields = {
    {"Description", 4000}, {"OPERATION", 500}, {"OPTIONS", 4000}, {"OBJECT_OWNER", 500}, {"OBJECT_NAME", 500},
    {"OBJECT_NODE", 4000}, {"OBJECT_TYPE", 500}, {"OPTIMIZER", 4000}, {"COST", 0}, {"BYTES", 0},
    {"CARDINALITY", 0}, {"ACCESS_PREDICATES", 10000}, {"FILTER_PREDICATES", 10000}, {"ID", 0}, {"PARENT_ID", 0},
    {"POSITION", 0}, {"OTHER_TAG", 4000}, {"STATEMENT_ID", 1000}, {"PLAN_ID", 0}, {"TIMESTAMP", -1},
    {"REMARKS", 10000}, {"OBJECT_ALIAS", 1000}, {"OBJECT_INSTANCE", 0}, {"SEARCH_COLUMNS", 0}, {"DEPTH", 0},
    {"PARTITION_START", 4000}, {"PARTITION_STOP", 4000}, {"PARTITION_ID", 0}, {"DISTRIBUTION", 1000},
    {"CPU_COST", 0}, {"IO_COST", 0}, {"TEMP_SPACE", 0}, {"PROJECTION", 10000}, {"TIME", 0}, {"QBLOCK_NAME", 1000},
};

struct TColumnDef {
    const char* Field;
    const char* Title;
    bool Visible;
    int Width;
};
const TColumnDef kColumns[] = {
    {"Description", "Description", true, 511}, {"OBJECT_OWNER", "Object Owner", true, 90},
    {"OBJECT_NAME", "Object Name", true, 120}, {"COST", "Cost", true, 60}, {"CARDINALITY", "Cardinality", true, 70},
    {"BYTES", "Bytes", true, 60}, {"TIME", "Time", true, 50}, {"CPU_COST", "CPU Cost", true, 70},
    {"IO_COST", "IO Cost", true, 60}, {"ACCESS_PREDICATES", "Access Predicates", true, 200},
    {"FILTER_PREDICATES", "Filter Predicates", true, 200}, {"OPERATION", "Operation", false, 100},
    {"OPTIONS", "Options", false, 100}, {"OBJECT_NODE", "Object Node", false, 80},
    {"OBJECT_TYPE", "Object Type", false, 80}, {"OPTIMIZER", "Optimizer", false, 80},
    {"POSITION", "Position", false, 60}, {"TIMESTAMP", "Timestamp", false, 120}, {"REMARKS", "Remarks", false, 120},
    {"OBJECT_ALIAS", "Object Alias", false, 100}, {"OBJECT_INSTANCE", "Object Instance", false, 60},
    {"SEARCH_COLUMNS", "Search Columns", false, 60}, {"DEPTH", "Depth", false, 50},
    {"PARTITION_START", "Partition Start", false, 80}, {"PARTITION_STOP", "Partition Stop", false, 80},
    {"PARTITION_ID", "Partition ID", false, 60}, {"DISTRIBUTION", "Distribution", false, 80},
    {"TEMP_SPACE", "Temp Space", false, 60}, {"PROJECTION", "Projection", false, 200},
    {"OTHER_TAG", "Other Tag", false, 100}, {"PLAN_ID", "Plan ID", false, 60},
    {"STATEMENT_ID", "Statement ID", false, 120}, {"QBLOCK_NAME", "QBlock Name", false, 100}, {"ID", "", false, 40},
    {"PARENT_ID", "Parent ID", false, 60},
};

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.left(n);
}

QToolButton* NewButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(true);
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The pane's form

TFrameExpPlan::TFrameExpPlan(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameExpPlan"));
    CreateForm();
    CreateGridMenu();
}

TFrameExpPlan::~TFrameExpPlan() { StopWorker(); }

void TFrameExpPlan::StopWorker()
{
    // A worker still running is stopped and waited for; a question it waits on is answered No
    // (the pane is going).
    if (TExpPlnExecThread* t = std::exchange(FExpPlnExecThread, nullptr)) {
        t->requestInterruption();
        try {
            t->FOraQuery1->BreakExec();
        } catch (const rtl::Exception&) {
            // The break's failure changes nothing here: the worker is waited for anyway.
        }
        disconnect(t, nullptr, this, nullptr);
        bClosing = true;
        while (!t->wait(20)) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        delete t;
        bExecuting = false;
    }
}

void TFrameExpPlan::CreateForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelOptimizerGoal = new QFrame(this);
    PanelOptimizerGoal->setObjectName(QStringLiteral("PanelOptimizerGoal"));
    PanelOptimizerGoal->setFixedHeight(35);
    auto* bar = new QHBoxLayout(PanelOptimizerGoal);
    bar->setContentsMargins(4, 2, 4, 2);
    LabelOptimizerGoal = new QLabel(QStringLiteral("Optimizer goal"), PanelOptimizerGoal);
    LabelOptimizerGoal->setObjectName(QStringLiteral("LabelOptimizerGoal"));
    CBOptimizerGoal = new QComboBox(PanelOptimizerGoal);
    CBOptimizerGoal->setObjectName(QStringLiteral("CBOptimizerGoal"));
    CBOptimizerGoal->addItems({QStringLiteral("Choose"), QStringLiteral("First rows"), QStringLiteral("First rows 1"),
                               QStringLiteral("First rows 10"), QStringLiteral("First rows 100"),
                               QStringLiteral("First rows 1000"), QStringLiteral("All rows"), QStringLiteral("Rule")});
    CBOptimizerGoal->setCurrentIndex(-1);
    SBExpPlanGridPref = NewButton(PanelOptimizerGoal, "SBExpPlanGridPref", QStringLiteral("..."),
                                  QStringLiteral("Preferences..."));
    SBExplPlanReplaceSettings = NewButton(PanelOptimizerGoal, "SBExplPlanReplaceSettings", QStringLiteral("R"),
                                          QStringLiteral("Replace settings"));
    sbXPlan = NewButton(PanelOptimizerGoal, "sbXPlan", QStringLiteral("XPlan"), QString());
    sbXPlan->setCheckable(true);
    LabelXPlanFormat = new QLabel(QStringLiteral("Format"), PanelOptimizerGoal);
    LabelXPlanFormat->setObjectName(QStringLiteral("LabelXPlanFormat"));
    CBXPlanFormat = new QComboBox(PanelOptimizerGoal);
    CBXPlanFormat->setObjectName(QStringLiteral("CBXPlanFormat"));
    CBXPlanFormat->addItems({QStringLiteral("Typical"), QStringLiteral("Basic"), QStringLiteral("All"),
                             QStringLiteral("Serial"), QStringLiteral("Advanced"), QStringLiteral("Outline")});
    CBXPlanFormat->setCurrentText(QStringLiteral("Advanced"));
    LabelXPlanFormat->hide();
    CBXPlanFormat->hide();
    bar->addWidget(LabelOptimizerGoal);
    bar->addWidget(CBOptimizerGoal);
    bar->addWidget(SBExpPlanGridPref);
    bar->addWidget(SBExplPlanReplaceSettings);
    bar->addWidget(sbXPlan);
    bar->addWidget(LabelXPlanFormat);
    bar->addWidget(CBXPlanFormat);
    bar->addStretch(1);
    layout->addWidget(PanelOptimizerGoal);

    MT_Expl_plan = new db::TMemTableEh(this);
    MT_Expl_plan->setObjectName(QStringLiteral("MT_Expl_plan"));
    CreatePlanFields();
    DSExpl_plan = new db::TDataSource(this);
    DSExpl_plan->setObjectName(QStringLiteral("DSExpl_plan"));
    MT_Detailed = new db::TMemTableEh(this);
    MT_Detailed->setObjectName(QStringLiteral("MT_Detailed"));
    FillDetailed();

    DBGridExpl_plan = new grid::TDBGridEh(this);
    DBGridExpl_plan->setObjectName(QStringLiteral("DBGridExpl_plan"));
    DBGridExpl_plan->SetReadOnly(true);
    DBGridExpl_plan->SetOptions(DBGridExpl_plan->Options() | grid::dgMultiSelect);
    DBGridExpl_plan->SetOptionsEh(DBGridExpl_plan->OptionsEh() | grid::dghShowRecNo);
    DBGridExpl_plan->Columns().BeginUpdate();
    for (const TColumnDef& d : kColumns) {
        grid::TColumnEh* c = DBGridExpl_plan->Columns().Add();
        c->SetFieldName(QLatin1String(d.Field));
        c->Title().SetCaption(QLatin1String(d.Title));
        c->SetWidth(d.Width);
        c->SetVisible(d.Visible);
        // The whole predicate in a viewer.
        const QString field = QLatin1String(d.Field);
        if (field.endsWith(QLatin1String("_PREDICATES"))) {
            c->SetButtonStyle(grid::cbsEllipsis);
            c->OnEditButtonClick = [this, field](grid::TColumnEh*) {
                vcl::RunHandled(this, [this, field] { PredicateEditButtonClick(field); });
            };
        }
    }
    DBGridExpl_plan->Columns().EndUpdate();
    DBGridExpl_plan->SetDataSource(DSExpl_plan);
    DBGridExpl_plan->OnGetCellParams = [](grid::TDBGridEh*, grid::TGridCellParamsEh& p) {
        if (!p.Column || p.Column->Index() != 0) return;
        db::TDataSet* ds = p.Column->Grid()->DataSet();
        db::TField* f = ds ? ds->FindField(QStringLiteral("Description")) : nullptr;
        const QString text = f ? ds->RowValue(p.Row, f).toString() : QString();
        // Reading a whole table is drawn dark red.
        p.FontColor = text == kFullScan || text == QLatin1String("MAT_VIEW ACCESS FULL") ? QColor(168, 0, 0)
                                                                                         : QColor(Qt::black);
    };
    DBGridExpl_plan->SetOnCellClick([this](grid::TColumnEh*) { PanelReplaceSettings->hide(); });
    DBGridExpl_plan->installEventFilter(this);
    DBGridExpl_plan->viewport()->installEventFilter(this);
    layout->addWidget(DBGridExpl_plan, 1);

    SMXPlan = new editor::TSyntaxMemo(this);
    SMXPlan->setObjectName(QStringLiteral("SMXPlan"));
    SMXPlan->SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (int m = 0; m < SMXPlan->margins(); ++m) SMXPlan->setMarginWidth(m, 0);
    SMXPlan->SetTracksLineStates(false);
    SMXPlan->hide();
    SMXPlan->installEventFilter(this);
    layout->addWidget(SMXPlan, 1);

    PanelReplaceSettings = new QFrame(this);
    PanelReplaceSettings->setObjectName(QStringLiteral("PanelReplaceSettings"));
    PanelReplaceSettings->setFrameShape(QFrame::StyledPanel);
    PanelReplaceSettings->setAutoFillBackground(true);
    auto* panel = new QVBoxLayout(PanelReplaceSettings);
    SBReplaceSettingsClose = NewButton(PanelReplaceSettings, "SBReplaceSettingsClose", QStringLiteral("x"),
                                       QStringLiteral("Close"));
    panel->addWidget(SBReplaceSettingsClose, 0, Qt::AlignRight);
    CBReplaceCommon = NewCheck(PanelReplaceSettings, "CBReplaceCommon", QStringLiteral("Replace"));
    CBReplaceVariablesConsts =
        NewCheck(PanelReplaceSettings, "CBReplaceVariablesConsts", QStringLiteral("Variables and Constants"));
    CBReplaceNewOld = NewCheck(PanelReplaceSettings, "CBReplaceNewOld", QStringLiteral(":new and :old (trigger)"));
    CBReplaceIntoClause = NewCheck(PanelReplaceSettings, "CBReplaceIntoClause", QStringLiteral("Into clause"));
    panel->addWidget(CBReplaceCommon);
    for (QCheckBox* c : {CBReplaceVariablesConsts, CBReplaceNewOld, CBReplaceIntoClause}) {
        c->setContentsMargins(16, 0, 0, 0);
        panel->addWidget(c);
    }
    PanelReplaceSettings->adjustSize();
    PanelReplaceSettings->hide();

    const auto handled = [this](auto f) { return [this, f] { vcl::RunHandled(this, [this, f] { (this->*f)(); }); }; };
    connect(CBOptimizerGoal, &QComboBox::currentIndexChanged, this, handled(&TFrameExpPlan::CBOptimizerGoalChange));
    connect(CBXPlanFormat, &QComboBox::currentIndexChanged, this, handled(&TFrameExpPlan::CBXPlanFormatChange));
    connect(sbXPlan, &QToolButton::clicked, this, handled(&TFrameExpPlan::sbXPlanClick));
    connect(SBExplPlanReplaceSettings, &QToolButton::clicked, this,
            handled(&TFrameExpPlan::SBExplPlanReplaceSettingsClick));
    connect(SBReplaceSettingsClose, &QToolButton::clicked, this, handled(&TFrameExpPlan::SBReplaceSettingsCloseClick));
    connect(SBExpPlanGridPref, &QToolButton::clicked, this, handled(&TFrameExpPlan::SBExpPlanGridPrefClick));
    connect(CBReplaceCommon, &QCheckBox::clicked, this, handled(&TFrameExpPlan::CBReplaceCommonClick));
    connect(CBReplaceVariablesConsts, &QCheckBox::clicked, this,
            handled(&TFrameExpPlan::CBReplaceVariablesConstsClick));
    connect(CBReplaceNewOld, &QCheckBox::clicked, this, handled(&TFrameExpPlan::CBReplaceNewOldClick));
    connect(CBReplaceIntoClause, &QCheckBox::clicked, this, handled(&TFrameExpPlan::CBReplaceNewOldClick));
    MT_Expl_plan->AfterScroll = [this](db::TDataSet*) { MT_Expl_planAfterScroll(); };
}

bool TFrameExpPlan::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the grid or clicking the XPlan text closes the switches' panel.
    if ((watched == DBGridExpl_plan && event->type() == QEvent::FocusIn)
        || (watched == SMXPlan && event->type() == QEvent::FocusIn))
        PanelReplaceSettings->hide();
    // Ctrl+F in the grid opens its find box; F3 and Enter there go on to the next row.
    if (watched == DBGridExpl_plan && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_F && k->modifiers() == Qt::ControlModifier) {
            grid::TGridSearchPanelEh& find = DBGridExpl_plan->SearchPanel();
            find.SetVisible(true);
            find.Edit()->setFocus();
            find.Edit()->selectAll();
            return true;
        }
    }
    // Predicates and remarks are long: a cell's whole text as its tool tip.
    if (watched == DBGridExpl_plan->viewport() && event->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(event);
        const QModelIndex i = DBGridExpl_plan->indexAt(h->pos());
        const grid::TColumnEh* c = i.isValid() ? DBGridExpl_plan->ColumnOfModelColumn(i.column()) : nullptr;
        const QString field = c ? c->FieldName().toUpper() : QString();
        if (field == QLatin1String("ACCESS_PREDICATES") || field == QLatin1String("FILTER_PREDICATES")
            || field == QLatin1String("REMARKS")) {
            const QString text = i.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(h->globalPos(), text, DBGridExpl_plan->viewport(), DBGridExpl_plan->visualRect(i));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameExpPlan::CreatePlanFields()
{
    for (const auto& [name, size] : kPlanFields) {
        const QString n = QLatin1String(name);
        if (size > 0) MT_Expl_plan->CreateField(n, db::ftString, size);
        else if (size < 0) MT_Expl_plan->CreateField(n, db::ftDateTime);
        else MT_Expl_plan->CreateField(n, db::ftFloat);
    }
    InitPlanTree();
}

void TFrameExpPlan::FillDetailed()
{
    MT_Detailed->CreateField(QStringLiteral("ID_Detailed"), db::ftString, 50);
    MT_Detailed->CreateField(QStringLiteral("Detailed_Name"), db::ftString, 200);
    MT_Detailed->CreateDataSet();
    MT_Detailed->ReplaceRecords([this] {
        for (const auto& [key, text] : DetailedRows()) {
            MT_Detailed->Append();
            MT_Detailed->FieldByName(QStringLiteral("ID_Detailed"))->SetAsString(key);
            MT_Detailed->FieldByName(QStringLiteral("Detailed_Name"))->SetAsString(text);
            MT_Detailed->Post();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Set-up and settings

void TFrameExpPlan::InitExpPlanFrame()
{
    bFirstExecute = true;
    LoadReplaceSettings();
}

QString TFrameExpPlan::ReplaceSettingsFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("ExplPlanWnd.ini");
}

void TFrameExpPlan::SaveReplaceSettings()
{
    if (bLoadReplaceSettings) return;
    rtl::TIniFile ini(ReplaceSettingsFileName());
    ini.WriteBool(kSection, QStringLiteral("CBReplaceCommon"), CBReplaceCommon->isChecked());
    ini.WriteBool(kSection, QStringLiteral("CBReplaceVariablesConsts"), CBReplaceVariablesConsts->isChecked());
    ini.WriteBool(kSection, QStringLiteral("CBReplaceNewOld"), CBReplaceNewOld->isChecked());
    ini.WriteBool(kSection, QStringLiteral("CBReplaceIntoClause"), CBReplaceIntoClause->isChecked());
    ini.UpdateFile();
}

void TFrameExpPlan::LoadReplaceSettings()
{
    bLoadReplaceSettings = true;
    const auto done = qScopeGuard([this] { bLoadReplaceSettings = false; });
    const rtl::TIniFile ini(ReplaceSettingsFileName());
    CBReplaceCommon->setChecked(ini.ReadBool(kSection, QStringLiteral("CBReplaceCommon"), true));
    CBReplaceVariablesConsts->setChecked(ini.ReadBool(kSection, QStringLiteral("CBReplaceVariablesConsts"), true));
    CBReplaceNewOld->setChecked(ini.ReadBool(kSection, QStringLiteral("CBReplaceNewOld"), true));
    CBReplaceIntoClause->setChecked(ini.ReadBool(kSection, QStringLiteral("CBReplaceIntoClause"), true));
    for (QCheckBox* c : {CBReplaceVariablesConsts, CBReplaceNewOld, CBReplaceIntoClause})
        c->setEnabled(CBReplaceCommon->isChecked());
}

void TFrameExpPlan::SBExplPlanReplaceSettingsClick()
{
    const QPoint at = SBExplPlanReplaceSettings->mapTo(this, QPoint(0, SBExplPlanReplaceSettings->height() + 1));
    PanelReplaceSettings->move(at);
    PanelReplaceSettings->raise();
    PanelReplaceSettings->show();
}

void TFrameExpPlan::SBReplaceSettingsCloseClick() { PanelReplaceSettings->hide(); }

void TFrameExpPlan::CBReplaceCommonClick()
{
    for (QCheckBox* c : {CBReplaceVariablesConsts, CBReplaceNewOld, CBReplaceIntoClause})
        c->setEnabled(CBReplaceCommon->isChecked());
    SaveReplaceSettings();
}

void TFrameExpPlan::CBReplaceVariablesConstsClick() { SaveReplaceSettings(); }

void TFrameExpPlan::CBReplaceNewOldClick() { SaveReplaceSettings(); }

void TFrameExpPlan::LoadPreferences() { UPreferences::LoadGridPreferences(DBGridExpl_plan); }

// ---------------------------------------------------------------------------------------------
// A run

QString TFrameExpPlan::GetExpPlnCmd() const
{
    if (!pSMSQLWin) return QString();
    const QString selected = pSMSQLWin->SelText();
    QString s = TrimRight(selected.isEmpty() ? pSMSQLWin->Text() : selected);
    if (s.size() <= 2) return s;
    if (s.endsWith(u';')) {
        s.chop(1);
        return TrimRight(s);
    }
    if (s.endsWith(u'/') && (s.at(s.size() - 2) == u'\r' || s.at(s.size() - 2) == u'\n')) {
        s.chop(1);
        return TrimRight(s);
    }
    return s;
}

bool TFrameExpPlan::CheckForAlter(const QString& cmd)
{
    const QString text = UFunc::DeleteCommentsLeft(cmd);
    const QString lower = text.toLower();
    // Only a session's or the system's settings are executed; any other ALTER is explained.
    static const QRegularExpression alter(QStringLiteral("^alter\\s+(session|system)\\b"));
    if (!alter.match(lower).hasMatch()) return false;
    try {
        pOraQuery1->Close();
        pOraQuery1->SetSQL(text);
        pOraQuery1->Execute();
        SetStatusBarStatus(QStringLiteral("altered."));
    } catch (const rtl::Exception& e) {
        SetStatusBarStatus(e.Message());
        UFunc::ShowErrorMsg(e.Message());
    }
    if (EndExpPln) EndExpPln();
    bFirstExecute = lower.contains(QLatin1String("optimizer_mode"));
    return true;
}

void TFrameExpPlan::ExecExpPlan(const QString& cmd, bool bTMergeCompare)
{
    bExecuting = true;
    bHaveError = false;
    TextForCompare.clear();
    CmdText = cmd;

    if (bFirstExecute) {
        // The session's goal selects its item without altering the session.
        const QSignalBlocker quiet(CBOptimizerGoal);
        QString mode;
        try {
            if (!pOraSession1 || !pOraSession1->Connected()) throw rtl::Exception(QStringLiteral("not connected"));
            mode = UDM::SelectSQLCommandDM(QStringLiteral("select value from v$parameter where name = 'optimizer_mode'"),
                                           {}, {}, pOraSession1);
        } catch (const rtl::Exception&) {
            mode = QStringLiteral("ALL_ROWS");
        }
        CBOptimizerGoal->setCurrentIndex(CBOptimizerGoal->findText(UFrameExpPlan::OptimizerModeToItem(mode)));
        bFirstExecute = false;
    }

    if (CheckForAlter(cmd)) {
        bExecuting = false;
        return;
    }

    TExplPlanReplaceSettings settings;
    const bool common = CBReplaceCommon->isChecked();
    settings.rsVarsConsts = common && CBReplaceVariablesConsts->isChecked();
    settings.rsNewOldTrigger = common && CBReplaceNewOld->isChecked();
    settings.rsIntoClause = common && CBReplaceIntoClause->isChecked();

    // A session of the pane's own logs on as the main session does, in the worker.
    if (pOraSession1 && !pOraSession1->Connected() && DM) UDM::CopySessionParams(DM->OraSessionMain, pOraSession1);

    int selStart = 0, selLength = 0;
    const bool haveSelection = pSMSQLWin->hasSelectedText();
    if (haveSelection) {
        selStart = pSMSQLWin->ByteToCharPos(long(pSMSQLWin->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)));
        selLength = pSMSQLWin->ByteToCharPos(long(pSMSQLWin->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)))
                    - selStart;
    }
    const QString statementId = UFunc::NewExpPlnStatementID(DM ? DM->User : QString());
    ClearMT();
    auto* worker = new TExpPlnExecThread(statementId, cmd, haveSelection, sbXPlan->isChecked(), bTMergeCompare,
                                         CBXPlanFormat->currentText(), FFromPackageOwner, selStart, selLength,
                                         pOraQuery1, this, settings);
    FExpPlnExecThread = worker;
    connect(worker, &QThread::finished, this, [this, worker] {
        if (FExpPlnExecThread == worker) vcl::RunHandled(this, [this] { OnTerminateExpPlnExecThread(); });
    }, Qt::QueuedConnection);
    worker->start();
}

void TFrameExpPlan::OnTerminateExpPlnExecThread()
{
    if (pTimerSQLExecute) pTimerSQLExecute->stop();
    const std::unique_ptr<TExpPlnExecThread> t(std::exchange(FExpPlnExecThread, nullptr));
    if (!t) return;
    t->wait();
    [[maybe_unused]] const bool handedBack = t->HandedBack.load(std::memory_order_acquire);   // orders the reads below
    // What the worker owned is handed back from here.
    if (t->bSQLChanged) {
        if (t->SMSQLWinHaveSelection) {
            pSMSQLWin->SendScintilla(QsciScintillaBase::SCI_SETSEL, pSMSQLWin->CharToBytePos(t->SMSQLWinSelStart),
                                     pSMSQLWin->CharToBytePos(t->SMSQLWinSelStart + t->SMSQLWinSelLength));
        } else {
            pSMSQLWin->SelectAll();
        }
        pSMSQLWin->SetSelText(t->cmd);
    }
    if (PaintErrorPosition) PaintErrorPosition(t->AErrorOffset);
    if (t->bXPlain && !t->bTMergeCompare && t->ErrMsg.isEmpty()) SMXPlan->SetText(t->sXPlainText);
    if (t->bPlanLoaded) {
        DSExpl_plan->SetDataSet(MT_Expl_plan);
        TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridExpl_plan, 570);
    }
    if (!t->ErrMsg.isEmpty()) {
        bHaveError = true;
        SetStatusBarStatus(t->ErrMsg);
        UFunc::ShowErrorMsg(t->ErrMsg);
    } else {
        SetStatusBarStatus(QString());
    }
    if (!bHaveError) TextForCompare = t->sTextForCompare;
    if (!t->CleanUpError.isEmpty()) UFunc::ShowErrorMsg(t->CleanUpError);
    if (EndExpPln) EndExpPln();
    bExecuting = false;
}

void TFrameExpPlan::BreakExecSQL()
{
    if (FExpPlnExecThread) FExpPlnExecThread->requestInterruption();
}

void TFrameExpPlan::ClearMT()
{
    DSExpl_plan->SetDataSet(nullptr);
    MT_Expl_plan->Close();
    SMXPlan->SetText(QString());
}

void TFrameExpPlan::DisableControlsForExecute() { PanelOptimizerGoal->setEnabled(false); }

void TFrameExpPlan::FrameEndExpPln() { PanelOptimizerGoal->setEnabled(true); }

bool TFrameExpPlan::AskAndCreatePlanTable(QString& Error)
{
    if (bClosing) return false;
    if (!UFunc::UserQ(QStringLiteral("\"Plan_Table\" doesn't exist. Create \"plan_table\" table?"))) return false;
    try {
        dac::TOraQuery* q = DM->OraQuery1;
        q->Close();
        q->SetSQL(DM->TS->TextsCollection()->GetText(QStringLiteral("Create Plan_Table")));
        q->Execute();
        q->Close();
        q->SetSQL(QStringLiteral("grant select, insert, update, delete on PLAN_TABLE to PUBLIC"));
        q->Execute();
    } catch (const rtl::Exception& e) {
        Error = e.Message();
    }
    return true;
}

bool TFrameExpPlan::LookUpConstant(const QString& Word, QString& Value)
{
    if (bClosing) return false;
    try {
        return UParse::IsStrConstant(FFromPackageOwner, Word, Value);
    } catch (const rtl::Exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The plan rows

void TFrameExpPlan::UpdateExpPlnAfterOpen()
{
    db::TMemTableEh* mt = MT_Expl_plan;
    const auto scroll = std::exchange(mt->AfterScroll, nullptr);
    mt->DisableControls();
    const auto restore = qScopeGuard([mt, &scroll] {
        mt->First();
        mt->AfterScroll = scroll;
        mt->EnableControls();
    });
    db::TField* description = mt->FieldByName(QStringLiteral("Description"));
    db::TField* id = mt->FieldByName(QStringLiteral("ID"));
    db::TField* operation = mt->FieldByName(QStringLiteral("OPERATION"));
    db::TField* options = mt->FieldByName(QStringLiteral("OPTIONS"));
    db::TField* optimizer = mt->FieldByName(QStringLiteral("OPTIMIZER"));
    mt->First();
    while (!mt->Eof()) {
        mt->Edit();
        if (!id->IsNull() && id->AsInteger() == 0) {
            QString text = operation->AsString();
            if (!optimizer->AsString().isEmpty()) text += QStringLiteral(", GOAL = ") + optimizer->AsString();
            description->SetAsString(text);
        } else {
            description->SetAsString(operation->AsString() + u' ' + options->AsString());
        }
        mt->Post();
        mt->Next();
    }
}

// ---- the plan tree: the memory table's tree mode by ID and PARENT_ID, every node open,
// siblings in the order of ID; the grid draws it in its first column.

int TFrameExpPlan::PlanRowLevel(int Row) const
{
    return MT_Expl_plan->TreeList().Level(Row);
}

void TFrameExpPlan::InitPlanTree()
{
    db::TMemTreeList& tree = MT_Expl_plan->TreeList();
    tree.SetKeyFieldName(QStringLiteral("ID"));
    tree.SetRefParentFieldName(QStringLiteral("PARENT_ID"));
    tree.SetDefaultNodeExpanded(true);
}

void TFrameExpPlan::ApplyPlanTree(bool On)
{
    db::TMemTableEh* mt = MT_Expl_plan;
    if (!On) {
        mt->TreeList().SetActive(false);
        mt->SetIndexFieldNames(QString());
        return;
    }
    const auto scroll = std::exchange(mt->AfterScroll, nullptr);
    mt->DisableControls();
    mt->SetIndexFieldNames(QStringLiteral("ID"));
    mt->TreeList().SetDefaultNodeExpanded(true);
    mt->TreeList().SetActive(true);
    mt->First();
    mt->AfterScroll = scroll;
    mt->EnableControls();
}

void TFrameExpPlan::MT_Expl_planAfterScroll()
{
    if (!PlanShown()) return;
    const bool statementRow = MT_Expl_plan->FieldByName(QStringLiteral("ID"))->AsInteger() == 0
                              && !MT_Expl_plan->FieldByName(QStringLiteral("ID"))->IsNull();
    const QString key = (statementRow ? MT_Expl_plan->FieldByName(QStringLiteral("OPERATION"))
                                      : MT_Expl_plan->FieldByName(QStringLiteral("Description")))
                            ->AsString()
                            .trimmed();
    QString text;
    for (const auto& [k, explanation] : DetailedRows()) {
        if (k == key) {
            text = explanation;
            break;
        }
    }
    if (SetStatusBarStatus) SetStatusBarStatus(text);
}

// ---------------------------------------------------------------------------------------------
// The goal box and XPlan

void TFrameExpPlan::CBOptimizerGoalChange()
{
    if (CBOptimizerGoal->currentIndex() < 0) return;
    try {
        UDM::ExecuteSQLCommandDM_Safe(UFrameExpPlan::OptimizerItemToStatement(CBOptimizerGoal->currentText()),
                                      pOraSession1);
    } catch (const rtl::EAbort&) {
        return;
    }
    if (ExecExpPlanSQL) ExecExpPlanSQL(false);
}

void TFrameExpPlan::CBXPlanFormatChange()
{
    if (CBXPlanFormat->currentIndex() >= 0 && ExecExpPlanSQL) ExecExpPlanSQL(false);
}

void TFrameExpPlan::sbXPlanClick()
{
    const bool down = sbXPlan->isChecked();
    SMXPlan->setVisible(down);
    LabelXPlanFormat->setVisible(down);
    CBXPlanFormat->setVisible(down);
    DBGridExpl_plan->setVisible(!down);
    if (down && ExecExpPlanSQL) ExecExpPlanSQL(false);
}

// ---------------------------------------------------------------------------------------------

namespace UFrameExpPlan {

void ClearPlanTable(const QString& StatementId, QString& Error, dac::TOraQuery* Query)
{
    try {
        Query->Close();
        Query->SetSQL(QStringLiteral("delete plan_table where statement_id = :s"));
        Query->ParamByName(QStringLiteral("s"))->SetAsString(StatementId);
        Query->Execute();
    } catch (const rtl::Exception& e) {
        Error = e.Message();
    }
}

QString OptimizerModeToItem(const QString& Mode)
{
    if (Mode.isEmpty()) return QString();
    QString r = Mode.left(1).toUpper() + Mode.mid(1).toLower();
    return r.replace(u'_', u' ');
}

QString OptimizerItemToStatement(const QString& Item)
{
    return QStringLiteral("alter session set optimizer_mode = ") + Item.toUpper().replace(u' ', u'_');
}

} // namespace UFrameExpPlan
