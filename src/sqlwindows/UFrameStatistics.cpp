#include "sqlwindows/UFrameStatistics.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExport.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"

namespace {

constexpr int kMenuImage = 137;

struct TEnableControls {
    db::TDataSet* T;
    ~TEnableControls() { T->EnableControls(); }
};

} // namespace

TFrameStatistics::TFrameStatistics(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrameStatistics"));
    MT_Statistics = new db::TMemTableEh(this);
    MT_Statistics->setObjectName(QStringLiteral("MT_Statistics"));
    MT_Statistics->FieldDefs().Add("ID", db::ftInteger);
    MT_Statistics->FieldDefs().Add("Parameter", db::ftString, 500);
    MT_Statistics->FieldDefs().Add("Last", db::ftFloat);
    MT_Statistics->FieldDefs().Add("Total", db::ftFloat);
    MT_Statistics->CreateDataSet();
    DS_Statistics = new db::TDataSource(this);
    DS_Statistics->setObjectName(QStringLiteral("DS_Statistics"));
    DS_Statistics->SetDataSet(MT_Statistics);

    QStatistics = new dac::TOraQuery(this);
    QStatistics->setObjectName(QStringLiteral("QStatistics"));
    QStatistics->SetSQL(QStringLiteral("select statistic#, value from v$sesstat where sid = :sid and statistic# in (&s)"));
    QStatistics->ParamByName(QStringLiteral("sid"))->SetDataType(db::ftInteger);
    QStatistics->SetFetchAll(true);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelStatisticsTop"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    CBStatisticsEnabled = new QCheckBox(QStringLiteral("Enabled"), bar);
    CBStatisticsEnabled->setObjectName(QStringLiteral("CBStatisticsEnabled"));
    PMStatistics = new QMenu(this);
    PMStatistics->setObjectName(QStringLiteral("PMStatistics"));
    const auto item = [this](QMenu* menu, const char* name, const char* text) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    miClear = item(PMStatistics, "miStatisticsClear", "Clear");
    QMenu* exportMenu = PMStatistics->addMenu(QStringLiteral("Export"));
    exportMenu->setObjectName(QStringLiteral("miStatisticsExport"));
    miExportXLS = item(exportMenu, "miStatisticsExportXLS", "XLS");
    miExportCSV = item(exportMenu, "miStatisticsExportCSV", "CSV");
    miExportHTML = item(exportMenu, "miStatisticsExportHTML", "HTML");
    miExportTXT = item(exportMenu, "miStatisticsExportTXT", "TXT");
    PMStatistics->addSeparator();
    miPreferences = item(PMStatistics, "miStatisticsPreferences", "Preferences...");
    connect(miClear, &QAction::triggered, this, [this] { ClearClick(); });
    connect(miExportXLS, &QAction::triggered, this, [this] { ExportClick(QStringLiteral("xls")); });
    connect(miExportCSV, &QAction::triggered, this, [this] { ExportClick(QStringLiteral("csv")); });
    connect(miExportHTML, &QAction::triggered, this, [this] { ExportClick(QStringLiteral("html")); });
    connect(miExportTXT, &QAction::triggered, this, [this] { ExportClick(QStringLiteral("txt")); });
    connect(miPreferences, &QAction::triggered, this, [this] { PreferencesClick(); });

    btnStatisticsMenu = new QToolButton(bar);
    btnStatisticsMenu->setObjectName(QStringLiteral("btnStatisticsMenu"));
    if (DM) btnStatisticsMenu->setIcon(DM->ImageList16_Object.Icon(kMenuImage));
    btnStatisticsMenu->setMenu(PMStatistics);
    btnStatisticsMenu->setPopupMode(QToolButton::InstantPopup);
    barLayout->addWidget(CBStatisticsEnabled);
    barLayout->addWidget(btnStatisticsMenu);
    barLayout->addStretch(1);

    DBGridStatistics = new grid::TDBGridEh(this);
    DBGridStatistics->setObjectName(QStringLiteral("DBGridStatistics"));
    DBGridStatistics->SetReadOnly(true);
    DBGridStatistics->SetSortLocal(true);
    DBGridStatistics->SetOptionsEh(DBGridStatistics->OptionsEh() | grid::dghAutoSortMarking | grid::dghShowRecNo);
    DBGridStatistics->Columns().BeginUpdate();
    for (const char* f : {"Parameter", "Last", "Total"}) {
        grid::TColumnEh* c = DBGridStatistics->Columns().Add();
        c->SetFieldName(QString::fromLatin1(f));
        c->SetWidth(f[0] == 'P' ? 260 : 100);
    }
    DBGridStatistics->Columns().EndUpdate();
    DBGridStatistics->SetDataSource(DS_Statistics);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(DBGridStatistics, 1);
}

TFrameStatistics::~TFrameStatistics() = default;

TFrmMDIChild* TFrameStatistics::OwnerWindow() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* child = qobject_cast<TFrmMDIChild*>(w)) return child;
    return nullptr;
}

QString TFrameStatistics::ChosenList() const
{
    db::TMemTableEh* saved = UFrmSelectParamsForStatistics::Form()->MT_StatisticsParamsSaved;
    if (!saved || !saved->Active() || saved->IsEmpty()) return QString();
    QString list;
    const int count = saved->ViewRowCount();
    db::TField* id = saved->FieldByName(QStringLiteral("ID"));
    for (int r = 0; r < count; ++r) {
        const QVariant v = saved->RowValue(r, id);
        if (v.isNull()) continue;
        list += QString::number(v.toLongLong());
        list += u',';
    }
    list.chop(1);
    return list;
}

bool TFrameStatistics::OpenStatistics(const QString& list)
{
    TFrmMDIChild* owner = OwnerWindow();
    QStatistics->Close();
    QStatistics->SetSession(DM ? DM->OraSessionMain : nullptr);
    QStatistics->ParamByName(QStringLiteral("sid"))->SetAsInteger(owner ? owner->CurrentSID : 0);
    QStatistics->MacroByName(QStringLiteral("s"))->SetValue(list);
    // Every chosen statistic in the round trip of the open, and the end seen there.
    QStatistics->SetFetchRows(int(list.count(u',')) + 2);
    try {
        QStatistics->Open();
        return true;
    } catch (const rtl::Exception& e) {
        // Shown, not raised: the run that asked goes on with its statements.
        QStatistics->Close();
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
}

void TFrameStatistics::InitStatistics()
{
    if (!CBStatisticsEnabled->isChecked()) return;
    // 1.
    MT_Statistics->EmptyTable();
    const QString list = ChosenList();
    if (list.isEmpty()) return;
    // 2. The rows of the choice, in its order.
    {
        MT_Statistics->DisableControls();
        TEnableControls enable{MT_Statistics};
        db::TMemTableEh* saved = UFrmSelectParamsForStatistics::Form()->MT_StatisticsParamsSaved;
        db::TField* savedId = saved->FieldByName(QStringLiteral("ID"));
        db::TField* savedName = saved->FieldByName(QStringLiteral("Name"));
        db::TField* id = MT_Statistics->FieldByName(QStringLiteral("ID"));
        db::TField* parameter = MT_Statistics->FieldByName(QStringLiteral("Parameter"));
        const int count = saved->ViewRowCount();
        for (int r = 0; r < count; ++r) {
            MT_Statistics->Append();
            id->SetValue(saved->RowValue(r, savedId));
            parameter->SetValue(saved->RowValue(r, savedName));
            MT_Statistics->Post();
        }
        MT_Statistics->First();
    }
    // 3.
    if (TFrmMDIChild* owner = OwnerWindow()) owner->InitSID(ExecutionSession ? ExecutionSession() : owner->OraSession1);
    // 4.
    if (OpenStatistics(list)) ApplyReading(true);
}

void TFrameStatistics::GetStatistics()
{
    if (!CBStatisticsEnabled->isChecked()) return;
    const QString list = ChosenList();
    if (list.isEmpty()) return;
    if (OpenStatistics(list)) ApplyReading(false);
}

void TFrameStatistics::ApplyReading(bool snapshot)
{
    // The rows by number, through bookmarks: the user may have sorted the grid, and a new
    // value moves its row in a grid sorted by that column.
    MT_Statistics->DisableControls();
    TEnableControls enable{MT_Statistics};
    const db::TBookmark current = MT_Statistics->GetBookmark();
    QHash<qint64, db::TBookmark> byNumber;
    db::TField* id = MT_Statistics->FieldByName(QStringLiteral("ID"));
    for (MT_Statistics->First(); !MT_Statistics->Eof(); MT_Statistics->Next())
        byNumber.insert(id->AsLargeInt(), MT_Statistics->GetBookmark());
    db::TField* number = QStatistics->Fields().Fields(0);
    db::TField* value = QStatistics->Fields().Fields(1);
    db::TField* last = MT_Statistics->FieldByName(QStringLiteral("Last"));
    db::TField* total = MT_Statistics->FieldByName(QStringLiteral("Total"));
    while (!QStatistics->Eof()) {
        const auto row = byNumber.constFind(number->AsLargeInt());
        if (row != byNumber.cend() && !value->IsNull()) {
            MT_Statistics->GotoBookmark(*row);
            MT_Statistics->Edit();
            const double now = value->AsFloat();
            if (!snapshot) {
                // A statistic the snapshot had no value for has no change to show.
                if (total->IsNull()) last->Clear();
                else last->SetAsFloat(now - total->AsFloat());
            }
            total->SetAsFloat(now);
            MT_Statistics->Post();
        }
        QStatistics->Next();
    }
    QStatistics->Close();
    if (MT_Statistics->BookmarkValid(current)) MT_Statistics->GotoBookmark(current);
}

void TFrameStatistics::ClearClick() { MT_Statistics->EmptyTable(); }

void TFrameStatistics::PreferencesClick()
{
    if (TFrmSelectParamsForStatistics::ShowPreferences) TFrmSelectParamsForStatistics::ShowPreferences();
}

void TFrameStatistics::ExportClick(const QString& format)
{
    // Every row of the frame, whatever is selected, in the grid exporter of the format.
    std::unique_ptr<grid::TDBGridEhExport> e;
    if (format == QLatin1String("xls")) e = std::make_unique<grid::TDBGridEhExportAsOLEXLS>(DBGridStatistics);
    else if (format == QLatin1String("html")) e = std::make_unique<grid::TDBGridEhExportAsHTML>(DBGridStatistics);
    else if (format == QLatin1String("txt")) e = std::make_unique<grid::TDBGridEhExportAsText>(DBGridStatistics);
    else e = std::make_unique<grid::TDBGridEhExportAsCSV>(DBGridStatistics);
    QString fileName;
    if (!vcl::UI().PromptForFileName(fileName, format + QStringLiteral("|*.") + format, format, QString(), QString(), true))
        return;
    try {
        e->ExportToFile(fileName, true);
    } catch (const rtl::Exception& ex) {
        UFunc::ShowErrorMsg(ex.Message());
    }
}
