/*
 * Lets the user tick which server statistics to show and keeps that choice in an XML file between
 * program runs. Two memory tables carry the data: one mirrors the file, the other feeds the grid
 * with the server's list plus a tick column. The file is loaded during construction, the server's
 * list at the first showing, and the two are joined there by statistic number. Button handlers
 * change ticks through one shared loop. OK copies the ticked rows into the saved table and writes
 * it out, while cancelling copies the other way, from the saved table back to the ticks. Both drop
 * the search filter first, because row access covers just the rows shown.
 */
#include "sqlwindows/UFrmSelectParamsForStatistics.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

TFrmSelectParamsForStatistics* FrmSelectParamsForStatistics = nullptr;
std::function<void()> TFrmSelectParamsForStatistics::ShowPreferences;

TFrmSelectParamsForStatistics* UFrmSelectParamsForStatistics::Form()
{
    // The form is made without an owner widget, so no parent deletes it; the destructor resets
    // this pointer, and a later call would make a new form.
    if (!FrmSelectParamsForStatistics) FrmSelectParamsForStatistics = new TFrmSelectParamsForStatistics();
    return FrmSelectParamsForStatistics;
}

namespace {

// The statistics "Default" ticks, when the server has them.
constexpr int kDefaultParams[] = {11, 16, 75, 86, 370, 371, 375, 376, 377, 589, 590, 591};

// Pairs with a DisableControls call made just before it. The destructor runs on every way out of
// the scope, so an exception in the middle of a loop cannot leave the grid frozen.
struct TEnableControls {
    db::TDataSet* T;
    ~TEnableControls() { T->EnableControls(); }
};

} // namespace

TFrmSelectParamsForStatistics::TFrmSelectParamsForStatistics(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSelectParamsForStatistics"));
    setWindowTitle(QStringLiteral("Select Params For Statistics"));
    MT_StatisticsParamsSaved = new db::TMemTableEh(this);
    MT_StatisticsParamsSaved->setObjectName(QStringLiteral("MT_StatisticsParamsSaved"));
    MT_StatisticsParamsSaved->FieldDefs().Add("ID", db::ftInteger);
    MT_StatisticsParamsSaved->FieldDefs().Add("Name", db::ftString, 500);
    MT_StatisticsParamsSaved->CreateDataSet();
    DS_StatisticsParamsSaved = new db::TDataSource(this);
    DS_StatisticsParamsSaved->setObjectName(QStringLiteral("DS_StatisticsParamsSaved"));
    DS_StatisticsParamsSaved->SetDataSet(MT_StatisticsParamsSaved);

    MT_StatisticsParams = new db::TMemTableEh(this);
    MT_StatisticsParams->setObjectName(QStringLiteral("MT_StatisticsParams"));
    MT_StatisticsParams->FieldDefs().Add("ID", db::ftInteger);
    MT_StatisticsParams->FieldDefs().Add("Name", db::ftString, 500);
    MT_StatisticsParams->FieldDefs().Add("ch", db::ftBoolean);
    MT_StatisticsParams->CreateDataSet();
    DS_StatisticsParams = new db::TDataSource(this);
    DS_StatisticsParams->setObjectName(QStringLiteral("DS_StatisticsParams"));
    DS_StatisticsParams->SetDataSet(MT_StatisticsParams);
    QStatisticsParams = new dac::TOraQuery(this);
    QStatisticsParams->setObjectName(QStringLiteral("QStatisticsParams"));
    // FormShow reads the result by position, number first and name second, so the column order
    // matters. "order by 2" sorts by name, and the grid and the saved file inherit that order.
    QStatisticsParams->SetSQL(QStringLiteral("select statistic#, name from v$statname order by 2"));
    QStatisticsParams->SetFetchAll(true);
    QStatisticsParams->SetFetchRows(1000);   // a server's list in a few round trips

    EditSearch = new QLineEdit(this);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setPlaceholderText(QStringLiteral("Search"));
    // Its clear button comes at the first show: its picture is the icon theme's first read.
    DBGridEhStatisticParams = new grid::TDBGridEh(this);
    DBGridEhStatisticParams->setObjectName(QStringLiteral("DBGridEhStatisticParams"));
    // Editing has to be on for the tick column to accept changes; the Name column is made
    // read-only below, so the tick is what the user can alter.
    DBGridEhStatisticParams->SetOptions(DBGridEhStatisticParams->Options() | grid::dgEditing);
    DBGridEhStatisticParams->Columns().BeginUpdate();
    grid::TColumnEh* ch = DBGridEhStatisticParams->Columns().Add();
    ch->SetFieldName(QStringLiteral("ch"));
    ch->SetCheckboxes(true);
    ch->SetWidth(24);
    ch->Title().SetCaption(QString());
    grid::TColumnEh* name = DBGridEhStatisticParams->Columns().Add();
    name->SetFieldName(QStringLiteral("Name"));
    name->SetReadOnly(true);
    name->SetWidth(270);
    DBGridEhStatisticParams->Columns().EndUpdate();
    DBGridEhStatisticParams->SetDataSource(DS_StatisticsParams);
    // The search box shows the rows whose name holds its text.
    MT_StatisticsParams->OnFilterRecord = [this](db::TDataSet* ds, bool& accept) {
        // Field 1 is Name, by the order of the FieldDefs above. The search is a plain substring
        // test: "cpu" finds "CPU used by this session".
        accept = FSearch.isEmpty() || ds->Fields().Fields(1)->AsString().contains(FSearch, Qt::CaseInsensitive);
    };
    connect(EditSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A tick still being edited is settled before the set of visible rows changes under it.
        MT_StatisticsParams->CheckBrowseMode();
        FSearch = text.trimmed();
        const bool filter = !FSearch.isEmpty();
        // The filter is switched only when the text turns from empty to non-empty or back;
        // otherwise the rows are tested again. From "" to "red" the filter goes on, from "red" to
        // "redo" it is re-run, and a text of spaces alone trims to empty and filters nothing.
        if (filter != MT_StatisticsParams->Filtered()) MT_StatisticsParams->SetFiltered(filter);
        else if (filter) MT_StatisticsParams->RefilterRecords();
    });

    const auto button = [this](const char* name, const char* text, void (TFrmSelectParamsForStatistics::*click)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the search
        // box would then press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, click] { vcl::RunHandled(this, [this, click] { (this->*click)(); }); });
        return b;
    };
    btnAll = button("btnAll", "All", &TFrmSelectParamsForStatistics::btnAllClick);
    btnNone = button("btnNone", "None", &TFrmSelectParamsForStatistics::btnNoneClick);
    btnInvert = button("btnInvert", "Invert", &TFrmSelectParamsForStatistics::btnInvertClick);
    btnDefault = button("btnDefault", "Default", &TFrmSelectParamsForStatistics::btnDefaultClick);
    btnCancel = button("btnCancel", "Cancel", &TFrmSelectParamsForStatistics::btnCancelClick);
    btnOk = button("btnOk", "OK", &TFrmSelectParamsForStatistics::btnOkClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EditSearch);
    layout->addWidget(DBGridEhStatisticParams, 1);
    auto* upper = new QHBoxLayout;
    for (QPushButton* b : {btnAll, btnNone, btnInvert, btnDefault}) upper->addWidget(b);
    layout->addLayout(upper);
    auto* lower = new QHBoxLayout;
    lower->addStretch(1);
    lower->addWidget(btnCancel);
    lower->addWidget(btnOk);
    layout->addLayout(lower);
    resize(343, 359);
    setMinimumWidth(351);
    // Comes last because it fills MT_StatisticsParamsSaved, which must already have its fields and
    // be created.
    FormCreate();
}

TFrmSelectParamsForStatistics::~TFrmSelectParamsForStatistics()
{
    // The check lets a separately created instance go away without clearing the pointer to the
    // shared one.
    if (FrmSelectParamsForStatistics == this) FrmSelectParamsForStatistics = nullptr;
}

// The folder name is joined with no separator in between, so GetProgramSettingsDir must return it
// with a trailing one. An rtl::EInOutError raised while finding the folder is handled in
// FormCreate but passes through btnOkClick.
QString TFrmSelectParamsForStatistics::GetStatisticsParamsFile()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("Templates") + QDir::separator()
           + QStringLiteral("StatisticsParams.xml");
}

void TFrmSelectParamsForStatistics::FormCreate()
{
    QString file;
    try {
        file = GetStatisticsParamsFile();
    } catch (const rtl::EInOutError&) {
        return;   // no settings folder, no saved choice: the start-up reports the folder
    }
    try {
        // A damaged file is moved aside and reported; the choice stays empty.
        TMemTableEhHelper::LoadSettingsFromXMLFile(MT_StatisticsParamsSaved, file);
    } catch (const rtl::Exception& e) {
        // The error is shown and construction goes on, so a bad file does not keep the dialog from
        // opening.
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmSelectParamsForStatistics::showEvent(QShowEvent* e)
{
    EditSearch->setClearButtonEnabled(true);
    TBaseForm::showEvent(e);
    // The dialog is still in the middle of being shown here, so closing waits for the next turn of
    // the event loop. With this as the context object, the call is dropped if the form is
    // destroyed first.
    if (!FormShow()) QTimer::singleShot(0, this, [this] { done(vcl::mrCancel); });
}

bool TFrmSelectParamsForStatistics::FormShow()
{
    // A filled list is reused with the ticks it has, which is why OK and Cancel must leave them
    // matching the saved choice. After a failed read the list is still empty, so the next showing
    // tries again.
    if (!MT_StatisticsParams->IsEmpty()) return true;
    QStatisticsParams->Close();
    // Set right before opening, so the query uses the main session as it is now and not as it was
    // when the form was built.
    QStatisticsParams->SetSession(DM ? DM->OraSessionMain : nullptr);
    try {
        QStatisticsParams->Open();
    } catch (const rtl::Exception& e) {
        QStatisticsParams->Close();
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    QSet<qint64> saved;
    {
        db::TField* id = MT_StatisticsParamsSaved->FieldByName(QStringLiteral("ID"));
        // Rows are read by index, so the saved table's current record need not move.
        for (int r = 0; r < MT_StatisticsParamsSaved->ViewRowCount(); ++r)
            saved.insert(MT_StatisticsParamsSaved->RowValue(r, id).toLongLong());
    }
    db::TField* number = QStatisticsParams->Fields().Fields(0);
    db::TField* name = QStatisticsParams->Fields().Fields(1);
    db::TField* id = MT_StatisticsParams->FieldByName(QStringLiteral("ID"));
    db::TField* pname = MT_StatisticsParams->FieldByName(QStringLiteral("Name"));
    db::TField* ch = MT_StatisticsParams->FieldByName(QStringLiteral("ch"));
    MT_StatisticsParams->ReplaceRecords([&] {
        for (; !QStatisticsParams->Eof(); QStatisticsParams->Next()) {
            MT_StatisticsParams->Append();
            id->SetValue(number->Value());
            pname->SetValue(name->Value());
            // This is where the saved choice meets the server's list: with 11 and 75 saved, those
            // two rows start ticked. A saved number the server does not list gets no row, and so
            // drops out of the file at the next OK.
            ch->SetAsBoolean(saved.contains(number->AsLargeInt()));
            MT_StatisticsParams->Post();
        }
    });
    QStatisticsParams->Close();
    MT_StatisticsParams->First();
    return true;
}

// The callback gets a row's number and present tick and returns the new tick. The loop walks the
// filtered view, so a caller that means the whole list must call DropFilter first.
void TFrmSelectParamsForStatistics::SetTicks(const std::function<bool(qint64, bool)>& tick)
{
    db::TMemTableEh* t = MT_StatisticsParams;
    t->CheckBrowseMode();
    if (!t->Active() || t->IsEmpty()) return;
    // Taken before the loop moves the current record; it is what brings the user back to the same
    // row afterwards.
    const db::TBookmark current = t->GetBookmark();
    t->DisableControls();
    TEnableControls enable{t};
    db::TField* id = t->FieldByName(QStringLiteral("ID"));
    db::TField* ch = t->FieldByName(QStringLiteral("ch"));
    for (t->First(); !t->Eof(); t->Next()) {
        const bool was = ch->AsBoolean();
        const bool now = tick(id->AsLargeInt(), was);
        // Unchanged rows are skipped to save an edit and post. A null tick is written even when
        // the answer equals what it reads as, so a visited row ends with a real true or false.
        if (now == was && !ch->IsNull()) continue;
        t->Edit();
        ch->SetAsBoolean(now);
        t->Post();
    }
    if (t->BookmarkValid(current)) t->GotoBookmark(current);
}

void TFrmSelectParamsForStatistics::btnAllClick() { SetTicks([](qint64, bool) { return true; }); }

void TFrmSelectParamsForStatistics::btnNoneClick() { SetTicks([](qint64, bool) { return false; }); }

void TFrmSelectParamsForStatistics::btnInvertClick() { SetTicks([](qint64, bool ticked) { return !ticked; }); }

void TFrmSelectParamsForStatistics::btnDefaultClick()
{
    // None, then the default statistics the server has.
    const QSet<qint64> defaults(std::begin(kDefaultParams), std::end(kDefaultParams));
    SetTicks([&](qint64 id, bool) { return defaults.contains(id); });
}

// With the box's signals blocked, the textChanged handler does not run, so the search text and the
// filter are reset by hand. FSearch is cleared before the filter goes off, leaving the two in
// agreement.
void TFrmSelectParamsForStatistics::DropFilter()
{
    MT_StatisticsParams->CheckBrowseMode();
    {
        const QSignalBlocker block(EditSearch);
        EditSearch->clear();
    }
    FSearch.clear();
    if (MT_StatisticsParams->Filtered()) MT_StatisticsParams->SetFiltered(false);
}

void TFrmSelectParamsForStatistics::btnOkClick()
{
    // ViewRowCount and RowValue below see the rows in view. With the filter left on, ticked rows
    // hidden by the search would be missing from the saved choice.
    DropFilter();
    db::TMemTableEh* list = MT_StatisticsParams;
    db::TField* id = list->FieldByName(QStringLiteral("ID"));
    db::TField* name = list->FieldByName(QStringLiteral("Name"));
    db::TField* ch = list->FieldByName(QStringLiteral("ch"));
    db::TField* savedId = MT_StatisticsParamsSaved->FieldByName(QStringLiteral("ID"));
    db::TField* savedName = MT_StatisticsParamsSaved->FieldByName(QStringLiteral("Name"));
    const int count = list->ViewRowCount();
    MT_StatisticsParamsSaved->ReplaceRecords([&] {
        for (int r = 0; r < count; ++r) {
            if (!list->RowValue(r, ch).toBool()) continue;
            MT_StatisticsParamsSaved->Append();
            savedId->SetValue(list->RowValue(r, id));
            savedName->SetValue(list->RowValue(r, name));
            MT_StatisticsParamsSaved->Post();
        }
    });
    const QString file = GetStatisticsParamsFile();
    // The Templates folder may not exist before the first save.
    QDir().mkpath(QFileInfo(file).absolutePath());
    TMemTableEhHelper::SaveToXMLFile(MT_StatisticsParamsSaved, file);
    // Reached after the write, so an exception on the way leaves the dialog open instead of
    // reporting mrOk.
    done(vcl::mrOk);
}

void TFrmSelectParamsForStatistics::btnCancelClick() { reject(); }

void TFrmSelectParamsForStatistics::reject()
{
    // The ticks go back to the saved choice.
    DropFilter();
    // With no list there are no ticks to restore. Otherwise each one is recomputed from the saved
    // table, which btnOkClick alone changes after construction; this works because DropFilter has
    // already brought the hidden rows back into SetTicks' reach.
    if (!MT_StatisticsParams->IsEmpty()) {
        QSet<qint64> saved;
        db::TField* id = MT_StatisticsParamsSaved->FieldByName(QStringLiteral("ID"));
        for (int r = 0; r < MT_StatisticsParamsSaved->ViewRowCount(); ++r)
            saved.insert(MT_StatisticsParamsSaved->RowValue(r, id).toLongLong());
        SetTicks([&](qint64 number, bool) { return saved.contains(number); });
    }
    done(vcl::mrCancel);
}
