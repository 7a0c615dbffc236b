#include "sqlwindows/UFrmGridExportSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/UFunc_Files.h"
#include "core/UFunc_SqlText.h"
#include "platform/grid/DBGridEhExport.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "platform/grid/DBGridEhExportXlsx.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Dialogs.h"

TFrmGridExportSettings* FrmGridExportSettings = nullptr;

namespace {
const QString Section = QStringLiteral("GridExportSettings");

template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

TFrmGridExportSettings::TFrmGridExportSettings(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmGridExportSettings"));
    setWindowTitle(QStringLiteral("Export Grid Settings"));
    auto* root = new QVBoxLayout(this);

    FHead = new QWidget(this);
    auto* head = new QHBoxLayout(FHead);
    head->setContentsMargins(0, 0, 0, 0);
    PanelTarget = Named(new QWidget(FHead), "PanelTarget");
    auto* target = new QVBoxLayout(PanelTarget);
    auto* targetLabel = new QLabel(QStringLiteral("Target:"), PanelTarget);
    QFont bold = targetLabel->font();
    bold.setBold(true);
    targetLabel->setFont(bold);
    target->addWidget(targetLabel);
    target->addWidget(RBToTempFile = Named(new QRadioButton(QStringLiteral("Temp file"), PanelTarget), "RBToTempFile"));
    target->addWidget(RBToFile = Named(new QRadioButton(QStringLiteral("File"), PanelTarget), "RBToFile"));
    target->addWidget(RBToBuffer = Named(new QRadioButton(QStringLiteral("Clipboard"), PanelTarget), "RBToBuffer"));
    target->addWidget(CBUnicode = Named(new QCheckBox(QStringLiteral("Unicode"), PanelTarget), "CBUnicode"));
    RBToTempFile->setChecked(true);
    PanelExport = Named(new QWidget(FHead), "PanelExport");
    auto* rows = new QVBoxLayout(PanelExport);
    auto* exportLabel = new QLabel(QStringLiteral("Export:"), PanelExport);
    exportLabel->setFont(bold);
    rows->addWidget(exportLabel);
    rows->addWidget(RBExportSelected = Named(new QRadioButton(QStringLiteral("Selected"), PanelExport), "RBExportSelected"));
    rows->addWidget(RBExportFetched = Named(new QRadioButton(QStringLiteral("Fetched"), PanelExport), "RBExportFetched"));
    rows->addWidget(RBExportAll = Named(new QRadioButton(QStringLiteral("All"), PanelExport), "RBExportAll"));
    rows->addStretch();
    RBExportFetched->setChecked(true);
    head->addWidget(PanelTarget);
    head->addWidget(PanelExport);
    root->addWidget(FHead);

    PCTypes = Named(new QStackedWidget(this), "PCTypes");
    TSSQL = Named(new QWidget(PCTypes), "TSSQL");
    auto* sql = new QFormLayout(TSSQL);
    sql->addRow(QStringLiteral("Table:"), ETableName = Named(new QLineEdit(TSSQL), "ETableName"));
    CBHints = Named(new QComboBox(TSSQL), "CBHints");
    CBHints->setEditable(true);
    CBHints->addItems({QStringLiteral("append"), QStringLiteral("no_append"), QStringLiteral("parallel"),
                       QStringLiteral("no_parallel")});
    sql->addRow(QStringLiteral("Hints:"), CBHints);
    LabelUnique = Named(new QLabel(QStringLiteral("Unique:"), TSSQL), "LabelUnique");
    CBUnique = Named(new QComboBox(TSSQL), "CBUnique");
    CBUnique->setEditable(true);
    sql->addRow(LabelUnique, CBUnique);
    CBAddSetDefineOff = Named(new QCheckBox(QStringLiteral("Add \"set define off\" (for sqlplus)"), TSSQL), "CBAddSetDefineOff");
    sql->addRow(CBAddSetDefineOff);
    auto* commit = new QHBoxLayout;
    commit->addWidget(CBCommitEveryRows = Named(new QCheckBox(QStringLiteral("Commit every (rows)"), TSSQL), "CBCommitEveryRows"));
    SECommitEveryRows = Named(new QSpinBox(TSSQL), "SECommitEveryRows");
    SECommitEveryRows->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    SECommitEveryRows->setSingleStep(1000);
    SECommitEveryRows->setValue(1000);
    CBCommitEveryRows->setChecked(true);
    commit->addWidget(SECommitEveryRows);
    sql->addRow(commit);
    PCTypes->addWidget(TSSQL);

    TSCSV = Named(new QWidget(PCTypes), "TSCSV");
    auto* csv = new QFormLayout(TSCSV);
    CBColumnsHeaders = Named(new QCheckBox(QStringLiteral("Columns Headers"), TSCSV), "CBColumnsHeaders");
    CBColumnsHeaders->setChecked(true);
    csv->addRow(CBColumnsHeaders);
    CBSeparatorCSV = Named(new QComboBox(TSCSV), "CBSeparatorCSV");
    CBSeparatorCSV->setEditable(true);
    CBSeparatorCSV->addItems({QStringLiteral("Semicolon (;)"), QStringLiteral("Comma (,)"), QStringLiteral("Dot (.)"),
                              QStringLiteral("Space"), QStringLiteral("Tab")});
    csv->addRow(QStringLiteral("Separator"), CBSeparatorCSV);
    CBQuoteCharCSV = Named(new QComboBox(TSCSV), "CBQuoteCharCSV");
    CBQuoteCharCSV->setEditable(true);
    CBQuoteCharCSV->addItems({QStringLiteral("None"), QStringLiteral("\""), QStringLiteral("'")});
    CBQuoteCharCSV->setCurrentIndex(1);
    csv->addRow(QStringLiteral("Quote char"), CBQuoteCharCSV);
    PCTypes->addWidget(TSCSV);
    root->addWidget(PCTypes);

    PanelBtn = Named(new QWidget(this), "PanelBtn");
    auto* buttons = new QHBoxLayout(PanelBtn);
    buttons->addStretch();
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), PanelBtn), "btnCancel");
    btnOK = Named(new QPushButton(QStringLiteral("Ok"), PanelBtn), "btnOK");
    btnOK->setDefault(true);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    root->addWidget(PanelBtn);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    PCTypes->hide();
}

TFrmGridExportSettings::~TFrmGridExportSettings()
{
    if (FrmGridExportSettings == this) FrmGridExportSettings = nullptr;
}

QString TFrmGridExportSettings::SettingsFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("GridExportSettings.ini");
}

void TFrmGridExportSettings::SetExportType(TigExportType kind)
{
    if (kind == FExportType) return;
    PanelTarget->setVisible(kind != etDBFIg);
    RBToBuffer->setVisible(kind != etXLSxIg);   // a workbook has no clipboard form
    PCTypes->setVisible(kind == etCSVIg || igExportTypeSQL(kind));
    if (kind == etCSVIg) PCTypes->setCurrentWidget(TSCSV);
    if (igExportTypeSQL(kind)) {
        PCTypes->setCurrentWidget(TSSQL);
        CBUnique->setVisible(igExportTypeWhereNeedKey(kind));
        LabelUnique->setVisible(igExportTypeWhereNeedKey(kind));
    }
    adjustSize();
    FExportType = kind;
}

int TFrmGridExportSettings::ShowModalWT(TigExportType kind)
{
    SetExportType(kind);
    return vcl::UI().ExecDialog(this);
}

void TFrmGridExportSettings::showEvent(QShowEvent* e)
{
    ReadSettings();
    TBaseForm::showEvent(e);
}

void TFrmGridExportSettings::ReadSettings()
{
    const rtl::TIniFile ini(SettingsFileName());
    CBUnicode->setChecked(ini.ReadBool(Section, QStringLiteral("CBUnicode"), false));
    CBColumnsHeaders->setChecked(ini.ReadBool(Section, QStringLiteral("CBColumnsHeaders"), true));
    CBAddSetDefineOff->setChecked(ini.ReadBool(Section, QStringLiteral("CBAddSetDefineOff"), false));
    CBCommitEveryRows->setChecked(ini.ReadBool(Section, QStringLiteral("CBCommitEveryRows"), true));
    const int hint = ini.ReadInteger(Section, QStringLiteral("CBHints"), -1);
    CBHints->setCurrentIndex(hint >= -1 && hint < CBHints->count() ? hint : -1);
    if (CBHints->currentIndex() < 0) CBHints->setEditText(QString());
    SECommitEveryRows->setValue(ini.ReadInteger(Section, QStringLiteral("SECommitEveryRows"), 1000));
    const int sep = ini.ReadInteger(Section, QStringLiteral("CBSeparatorCSV"), 0);
    CBSeparatorCSV->setCurrentIndex(sep >= 0 && sep < CBSeparatorCSV->count() ? sep : 0);
    const int quote = ini.ReadInteger(Section, QStringLiteral("CBQuoteCharCSV"), 0);
    CBQuoteCharCSV->setCurrentIndex(quote >= 0 && quote < CBQuoteCharCSV->count() ? quote : 0);
}

void TFrmGridExportSettings::WriteSettings()
{
    rtl::TIniFile ini(SettingsFileName());
    ini.WriteBool(Section, QStringLiteral("CBUnicode"), CBUnicode->isChecked());
    ini.WriteBool(Section, QStringLiteral("CBColumnsHeaders"), CBColumnsHeaders->isChecked());
    ini.WriteBool(Section, QStringLiteral("CBAddSetDefineOff"), CBAddSetDefineOff->isChecked());
    ini.WriteBool(Section, QStringLiteral("CBCommitEveryRows"), CBCommitEveryRows->isChecked());
    // A typed hint that is no item is not kept.
    const int hint = CBHints->findText(CBHints->currentText());
    ini.WriteInteger(Section, QStringLiteral("CBHints"), hint);
    ini.WriteInteger(Section, QStringLiteral("SECommitEveryRows"), SECommitEveryRows->value());
    ini.WriteInteger(Section, QStringLiteral("CBSeparatorCSV"), CBSeparatorCSV->findText(CBSeparatorCSV->currentText()));
    ini.WriteInteger(Section, QStringLiteral("CBQuoteCharCSV"), CBQuoteCharCSV->findText(CBQuoteCharCSV->currentText()));
    ini.UpdateFile();
}

void TFrmGridExportSettings::done(int result)
{
    WriteSettings();
    TBaseForm::done(result);
}

void TFrmGridExportSettings::btnOKClick()
{
    if (FExportType == etCSVIg) {
        const QString sepText = CBSeparatorCSV->currentText();
        switch (CBSeparatorCSV->findText(sepText)) {
        case 0: CSVSeparator = u';'; break;
        case 1: CSVSeparator = u','; break;
        case 2: CSVSeparator = u'.'; break;
        case 3: CSVSeparator = u' '; break;
        case 4: CSVSeparator = u'\t'; break;
        default: CSVSeparator = sepText.isEmpty() ? QChar(u';') : sepText.at(0);
        }
        const QString quoteText = CBQuoteCharCSV->currentText();
        switch (CBQuoteCharCSV->findText(quoteText)) {
        case 0: CSVQouteChar = QChar(); break;
        case 1: CSVQouteChar = u'"'; break;
        case 2: CSVQouteChar = u'\''; break;
        default: CSVQouteChar = quoteText.isEmpty() ? QChar() : quoteText.at(0);
        }
        grid::CsvSettings().Separator = CSVSeparator;
        grid::CsvSettings().Quote = CSVQouteChar;
    }
    if (igExportTypeSQL(FExportType)) {
        HintsStr = UFunc::GetHintsStr(CBHints->currentText());
        UniqueStr = CBUnique->currentText();
    }
    accept();
}

std::unique_ptr<grid::TDBGridEhExport> NewGridDocumentExport(TigExportType Kind, grid::TDBGridEh* Grid, bool Unicode,
                                                            bool WriteTitles)
{
    std::unique_ptr<grid::TDBGridEhExport> e;
    switch (Kind) {
    case etCSVIg: e = std::make_unique<grid::TDBGridEhExportAsCSV>(Grid); break;
    case etXLSIg: e = std::make_unique<grid::TDBGridEhExportAsOLEXLS>(Grid); break;
    case etXLSxIg: e = std::make_unique<grid::TDBGridEhExportAsXlsx>(Grid); break;
    case etHTMLIg: e = std::make_unique<grid::TDBGridEhExportAsHTML>(Grid); break;
    case etRTFIg: e = std::make_unique<grid::TDBGridEhExportAsRTF>(Grid); break;
    default:
        if (Unicode) e = std::make_unique<grid::TDBGridEhExportAsUnicodeText>(Grid);
        else e = std::make_unique<grid::TDBGridEhExportAsText>(Grid);
    }
    e->bUnicode = Unicode;
    e->WriteTitles = WriteTitles;
    return e;
}
