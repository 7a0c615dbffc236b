#include "browser/UFrmAnalyzeAdvanced.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TFrmAnalyzeAdvanced::TFrmAnalyzeAdvanced(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmAnalyzeAdvanced"));
    setWindowTitle(QStringLiteral("Analyze"));
    PCAnalyzeAdvanced = Named(new QTabWidget(this), "PCAnalyzeAdvanced");
    TSOptions = Named(new QWidget, "TSOptions");
    TSSQL = Named(new QWidget, "TSSQL");
    PCAnalyzeAdvanced->addTab(TSOptions, QStringLiteral("Options"));
    PCAnalyzeAdvanced->addTab(TSSQL, QStringLiteral("SQL"));

    auto* options = new QVBoxLayout(TSOptions);
    options->addWidget(new QLabel(QStringLiteral("Collection method:"), TSOptions));
    auto* methods = new QButtonGroup(this);
    RBComputeStatistics = Named(new QRadioButton(QStringLiteral("Compute Statistics"), TSOptions), "RBComputeStatistics");
    RBEstimateStatistics = Named(new QRadioButton(QStringLiteral("Estimate Statistics"), TSOptions), "RBEstimateStatistics");
    RBDeleteStatistics = Named(new QRadioButton(QStringLiteral("Delete Statistics"), TSOptions), "RBDeleteStatistics");
    RBValidateStructure = Named(new QRadioButton(QStringLiteral("Validate Structure"), TSOptions), "RBValidateStructure");
    for (QRadioButton* b : {RBComputeStatistics, RBEstimateStatistics, RBDeleteStatistics, RBValidateStructure}) {
        methods->addButton(b);
        options->addWidget(b);
    }
    RBComputeStatistics->setChecked(true);
    CBValidateStructureCascade = Named(new QCheckBox(QStringLiteral("Cascade"), TSOptions), "CBValidateStructureCascade");
    options->addWidget(CBValidateStructureCascade);

    auto* estimate = new QGroupBox(TSOptions);
    auto* estimateRows = new QVBoxLayout(estimate);
    auto* sampleRow = new QHBoxLayout;
    CBEstimateStatisticsSample = Named(new QCheckBox(QStringLiteral("Sample"), estimate), "CBEstimateStatisticsSample");
    CBEstimateStatisticsSample->setChecked(true);
    SECBEstimateStatisticsCnt = Named(new QSpinBox(estimate), "SECBEstimateStatisticsCnt");
    SECBEstimateStatisticsCnt->setRange(INT_MIN, INT_MAX);
    SECBEstimateStatisticsCnt->setValue(33);
    PEstimateStatisticsUnit = Named(new QWidget(estimate), "PEstimateStatisticsUnit");
    auto* unit = new QHBoxLayout(PEstimateStatisticsUnit);
    unit->setContentsMargins(0, 0, 0, 0);
    RBEstimateStatisticsRows = Named(new QRadioButton(QStringLiteral("Rows"), PEstimateStatisticsUnit), "RBEstimateStatisticsRows");
    RBEstimateStatisticsPercent = Named(new QRadioButton(QStringLiteral("%"), PEstimateStatisticsUnit), "RBEstimateStatisticsPercent");
    RBEstimateStatisticsPercent->setChecked(true);
    unit->addWidget(RBEstimateStatisticsRows);
    unit->addWidget(RBEstimateStatisticsPercent);
    sampleRow->addWidget(CBEstimateStatisticsSample);
    sampleRow->addWidget(SECBEstimateStatisticsCnt);
    sampleRow->addWidget(PEstimateStatisticsUnit);
    estimateRows->addLayout(sampleRow);
    CBEstimateStatisticsAdd = Named(new QCheckBox(QStringLiteral("add"), estimate), "CBEstimateStatisticsAdd");
    estimateRows->addWidget(CBEstimateStatisticsAdd);
    auto* forGroup = new QButtonGroup(this);
    RBEstimateStatisticsForTable = Named(new QRadioButton(QStringLiteral("For Table"), estimate), "RBEstimateStatisticsForTable");
    RBEstimateStatisticsForAllColumns = Named(new QRadioButton(QStringLiteral("For All Columns"), estimate), "RBEstimateStatisticsForAllColumns");
    RBEstimateStatisticsForAllIndexes = Named(new QRadioButton(QStringLiteral("For All Indexes"), estimate), "RBEstimateStatisticsForAllIndexes");
    RBEstimateStatisticsForAllIndexedColumns =
        Named(new QRadioButton(QStringLiteral("For All Indexed Columns"), estimate), "RBEstimateStatisticsForAllIndexedColumns");
    for (QRadioButton* b : {RBEstimateStatisticsForTable, RBEstimateStatisticsForAllColumns, RBEstimateStatisticsForAllIndexes,
                            RBEstimateStatisticsForAllIndexedColumns}) {
        forGroup->addButton(b);
        estimateRows->addWidget(b);
    }
    RBEstimateStatisticsForTable->setChecked(true);
    options->addWidget(estimate);
    options->addStretch(1);

    auto* sqlPage = new QVBoxLayout(TSSQL);
    SMSQLWin = Named(new editor::TSyntaxMemo(TSSQL), "SMSQLWin");
    UPreferences::LoadSynMemoPreferences(SMSQLWin);
    if (DM) SMSQLWin->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    SMSQLWin->setMarginWidth(0, 0);
    SMSQLWin->setMarginWidth(editor::TSyntaxMemo::LineStateMargin, 0);
    sqlPage->addWidget(SMSQLWin);

    bCopySQL = Named(new QPushButton(QStringLiteral("Copy SQL"), this), "bCopySQL");
    bExecute = Named(new QPushButton(QStringLiteral("Execute"), this), "bExecute");
    bCLose = Named(new QPushButton(QStringLiteral("Close"), this), "bCLose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bCopySQL);
    buttons->addWidget(bExecute);
    buttons->addWidget(bCLose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(PCAnalyzeAdvanced);
    column->addLayout(buttons);
    resize(420, 360);

    connect(PCAnalyzeAdvanced, &QTabWidget::currentChanged, this, [this] { PCAnalyzeAdvancedChange(); });
    connect(CBEstimateStatisticsSample, &QCheckBox::toggled, this, [this] { CBEstimateStatisticsSampleClick(); });
    connect(bCopySQL, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bCopySQLClick(); }); });
    connect(bExecute, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bExecuteClick(); }); });
    connect(bCLose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFrmAnalyzeAdvanced::GetObjName() const
{
    // Written by the identifier rule, so a mixed-case name is analyzed, not refused.
    const QString user = DM ? DM->User : QString();
    return ObjOwner == user || ObjOwner.isEmpty() ? UFunc::GetEngName(ObjName) : UFunc::GetEngName2(ObjOwner, ObjName);
}

void TFrmAnalyzeAdvanced::showEvent(QShowEvent* e)
{
    setWindowTitle(QStringLiteral("Analyze ") + ObjType.toLower() + u' ' + GetObjName());
    TBaseForm::showEvent(e);
}

void TFrmAnalyzeAdvanced::GenerateSQL()
{
    QString sql = QStringLiteral("Analyze ") + ObjType.toLower() + u' ' + GetObjName() + QStringLiteral("\r\n");
    if (RBComputeStatistics->isChecked()) {
        sql += QStringLiteral("compute statistics");
    } else if (RBEstimateStatistics->isChecked()) {
        sql += QStringLiteral("estimate statistics");
        if (CBEstimateStatisticsAdd->isChecked()) {
            sql += QStringLiteral("\r\n");
            if (RBEstimateStatisticsForTable->isChecked()) sql += QStringLiteral("for table");
            else if (RBEstimateStatisticsForAllColumns->isChecked()) sql += QStringLiteral("for all columns");
            else if (RBEstimateStatisticsForAllIndexes->isChecked()) sql += QStringLiteral("for all indexes");
            else sql += QStringLiteral("for all indexed columns");
        }
        if (CBEstimateStatisticsSample->isChecked())
            sql += QStringLiteral("\r\nsample ") + SECBEstimateStatisticsCnt->text() + u' '
                   + (RBEstimateStatisticsRows->isChecked() ? QStringLiteral("rows") : QStringLiteral("percent"));
    } else if (RBDeleteStatistics->isChecked()) {
        sql += QStringLiteral("delete statistics");
    } else {
        sql += QStringLiteral("validate structure");
        if (!CBValidateStructureCascade->isHidden() && CBValidateStructureCascade->isChecked()) sql += QStringLiteral(" cascade");
    }
    SMSQLWin->SetText(sql + UPreferences::EndDDLChar());
}

void TFrmAnalyzeAdvanced::PCAnalyzeAdvancedChange()
{
    if (PCAnalyzeAdvanced->currentWidget() == TSSQL) GenerateSQL();
}

void TFrmAnalyzeAdvanced::CBEstimateStatisticsSampleClick()
{
    const bool on = CBEstimateStatisticsSample->isChecked();
    SECBEstimateStatisticsCnt->setEnabled(on);
    PEstimateStatisticsUnit->setEnabled(on);
}

void TFrmAnalyzeAdvanced::bCopySQLClick()
{
    if (PCAnalyzeAdvanced->currentWidget() == TSOptions) GenerateSQL();
    QGuiApplication::clipboard()->setText(SMSQLWin->Text());
}

void TFrmAnalyzeAdvanced::bExecuteClick()
{
    if (PCAnalyzeAdvanced->currentWidget() == TSOptions) GenerateSQL();
    QString sql = SMSQLWin->Text();
    while (!sql.isEmpty() && sql.back().isSpace()) sql.chop(1);
    if (sql.endsWith(u';') || sql.endsWith(u'/')) sql.chop(1);
    {
        const vcl::TCursor cursor = vcl::ScreenCursor();
        vcl::SetScreenCursor(vcl::crSQLWait);
        const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
        UDM::ExecuteSQLCommandDM_Safe(sql);
    }
    UFunc::ShowInfoMsg(UFunc::AnsiInitCapsCase(ObjType) + u' ' + GetObjName() + QStringLiteral(" analyzed"));
}

namespace UFrmAnalyzeAdvanced {

void ShowFrmAnalyzeAdvanced(const QString& AObjType, const QString& AObjOwner, const QString& AObjName)
{
    TFrmAnalyzeAdvanced dialog(UMainWindow::Form());
    dialog.ObjType = AObjType;
    dialog.ObjOwner = AObjOwner;
    dialog.ObjName = AObjName;
    dialog.CBValidateStructureCascade->setHidden(AObjType.toLower() != QLatin1String("table"));
    vcl::UI().ExecDialog(&dialog);
}

} // namespace UFrmAnalyzeAdvanced
