#include "shell/UFrmPreferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "core/UDM.h"
#include "core/UFunc.h"
#include "platform/dac/OraAccess.h"

TFrmPreferences* FrmPreferences = nullptr;

namespace {

template <typename T>
T* Make(QWidget* owner, const char* name, const QString& caption = QString())
{
    auto* w = new T(owner);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (std::is_base_of_v<QAbstractButton, T>) w->setText(caption);
    return w;
}

QCheckBox* Check(QWidget* owner, const char* name, const QString& caption, bool checked)
{
    auto* c = Make<QCheckBox>(owner, name, caption);
    c->setChecked(checked);
    return c;
}

} // namespace

TFrmPreferences::TFrmPreferences(QWidget* parent) : TBaseForm(parent)
{
    setObjectName(QStringLiteral("FrmPreferences"));
    CBAlwaysAddOwner = Check(this, "CBAlwaysAddOwner", QStringLiteral("Always add owner name"), false);

    auto* sessionMode = new QButtonGroup(this);
    RBSingleSession = Make<QRadioButton>(this, "RBSingleSession", QStringLiteral("Single session"));
    RBDualSession = Make<QRadioButton>(this, "RBDualSession", QStringLiteral("Dual session"));
    RBMultiSession = Make<QRadioButton>(this, "RBMultiSession", QStringLiteral("Multi session"));
    for (auto* rb : {RBSingleSession, RBDualSession, RBMultiSession}) sessionMode->addButton(rb);
    RBMultiSession->setChecked(true);
    CBOracleHome = Make<QComboBox>(this, "CBOracleHome");
    CBOracleHome->setEditable(true);
    ENLS_DATE_FORMAT = Make<QLineEdit>(this, "ENLS_DATE_FORMAT");
    RBNLSDateOracleFormat = Make<QRadioButton>(this, "RBNLSDateOracleFormat", QStringLiteral("Oracle format"));
    RBNLSDateOracleFormat->setAutoExclusive(false);
    ENLSDate = Make<QLineEdit>(this, "ENLSDate");

    CBShowTheConnectionWindowAtTheStartOfTheApplication =
        Check(this, "CBShowTheConnectionWindowAtTheStartOfTheApplication",
              QStringLiteral("Show the connection window at the start of the application"), true);
    CBStartWindow = Make<QComboBox>(this, "CBStartWindow");
    CBStartWindow->addItems({QStringLiteral("None"), QStringLiteral("New SQL Window"),
                             QStringLiteral("New Command Window"), QStringLiteral("New Test Window"),
                             QStringLiteral("New Explain Plan Window")});
    CBStartWindow->setCurrentIndex(1);

    auto* exitChoice = new QButtonGroup(this);
    RBShowSaveDialogForEveryScriptWindow = Make<QRadioButton>(
        this, "RBShowSaveDialogForEveryScriptWindow",
        QStringLiteral("Show the save dialog for every unsaved script window"));
    RBCloseTheApplicationImmediatelyWithoutAnySaving = Make<QRadioButton>(
        this, "RBCloseTheApplicationImmediatelyWithoutAnySaving",
        QStringLiteral("Close the application immediately without any saving"));
    RBSaveSessionWithoutSaveDialog = Make<QRadioButton>(
        this, "RBSaveSessionWithoutSaveDialog",
        QStringLiteral("Save the session without showing of the dialog"));
    RBShowDecisionDialog = Make<QRadioButton>(this, "RBShowDecisionDialog",
                                              QStringLiteral("Show the decision dialog"));
    for (auto* rb : {RBShowSaveDialogForEveryScriptWindow, RBCloseTheApplicationImmediatelyWithoutAnySaving,
                     RBSaveSessionWithoutSaveDialog, RBShowDecisionDialog})
        exitChoice->addButton(rb);
    RBShowDecisionDialog->setChecked(true);
    CBSaveWindowScript = Check(this, "CBSaveWindowScript",
                               QStringLiteral("Save window script on close window"), true);

    CBBackupSaveOnTimeInterval =
        Check(this, "CBBackupSaveOnTimeInterval", QStringLiteral("Save on time interval"), true);
    SEBackupTimeInterval = Make<QSpinBox>(this, "SEBackupTimeInterval");
    SEBackupTimeInterval->setRange(1, 9999);
    SEBackupTimeInterval->setValue(2);
    CBPingSessionEvery = Check(this, "CBPingSessionEvery", QStringLiteral("Ping session every "), false);
    SEPingSessionEvery = Make<QSpinBox>(this, "SEPingSessionEvery");
    SEPingSessionEvery->setRange(1, 999999);
    SEPingSessionEvery->setValue(120);

    CBCodeAssistantDescribeUsersTables = Check(this, "CBCodeAssistantDescribeUsersTables", QStringLiteral("Tables"), true);
    CBCodeAssistantDescribeUsersViews = Check(this, "CBCodeAssistantDescribeUsersViews", QStringLiteral("Views"), true);
    CBCodeAssistantDescribeUsersMaterializedViews =
        Check(this, "CBCodeAssistantDescribeUsersMaterializedViews", QStringLiteral("Materialized views"), true);
    CBCodeAssistantDescribeUsersSequences = Check(this, "CBCodeAssistantDescribeUsersSequences", QStringLiteral("Sequences"), true);
    CBCodeAssistantDescribeUsersFunctions = Check(this, "CBCodeAssistantDescribeUsersFunctions", QStringLiteral("Functions"), true);
    CBCodeAssistantDescribeUsersProcedures = Check(this, "CBCodeAssistantDescribeUsersProcedures", QStringLiteral("Procedures"), true);
    CBCodeAssistantDescribeUsersPackages = Check(this, "CBCodeAssistantDescribeUsersPackages", QStringLiteral("Packages"), true);
    CBCodeAssistantDescribeUsersSynonyms = Check(this, "CBCodeAssistantDescribeUsersSynonyms", QStringLiteral("Synonyms"), true);
    CBCodeAssistantDescribeUsersTypes = Check(this, "CBCodeAssistantDescribeUsersTypes", QStringLiteral("Types"), true);
}

TFrmPreferences::~TFrmPreferences()
{
    if (FrmPreferences == this)
        FrmPreferences = nullptr;
}

void TFrmPreferences::RBNLSDateOracleFormatClick()
{
    UDM::CheckMainSessionConn_Abort();
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(QStringLiteral("select value from v$nls_parameters where parameter='NLS_DATE_FORMAT'"));
    TOraDataSetHelper::OpenSafe(q);
    QString format = q->Eof() ? QString() : q->Fields().Fields(0)->AsString();
    format.replace(QLatin1Char('R'), QLatin1Char('Y'));
    ENLSDate->setText(format);
    q->Close();
    ENLSDate->setEnabled(false);
}

void TFrmPreferences::UpdateNLSParams()
{
    // The display formats are computed with the rest of the preference appliers.
}
