/*
 * Collects a main saved connection and a list of others, logs on to them in a background thread
 * and lists how each logon went. Saved rows are copied into MT_ConnForCompare; btnCompareClick
 * turns them into TCompareLogon records, asking for missing passwords first, and gives them to a
 * TCompareSchemasRun. When the thread finishes, RunEnded reads the records back and fills
 * MT_Differences. FRun is set while a run is under way, and EndRun must stop and join it before
 * the window goes. The schema names offered for the main connection come from a separate
 * background logon, ListUsers.
 */
#include "tools/UFrmCompareSchemas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMutex>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

#include "core/UDM.h"
#include "core/UFrmConnPassword.h"
#include "core/UFrmConnections.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "core/USavedConnections.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WorkerThread.h"
#include "tools/UCompareSchemasClasses.h"

using db::TMemTableEh;

namespace {

// Stands both as the tool tip of the disabled difference tools and as the status text once a run
// has ended.
const QString kNotCompared = QStringLiteral("No comparison is carried out.");

// The object-kind boxes in the order the page shows them, hidden ones marked.
struct TObjectTypeBox {
    // Also the source of the check box's object name and the key by which ObjectTypeBox finds it,
    // so changing a caption changes both.
    const char* Caption;
    // A hidden box is still created and checked; it just takes no cell on the page.
    bool Visible;
};
const TObjectTypeBox kObjectTypeBoxes[] = {
    {"Triggers", true}, {"Packages", true}, {"Types", true}, {"Procedures", true},
    {"Column Comments (tables)", true}, {"Partitions", true}, {"Materialized View Logs", true},
    {"Materialized Views", true}, {"Queue Tables", true}, {"Column Comments (materialized views)", true},
    {"Clustered Tables", true}, {"Comments (materialized views)", true}, {"Java Source", true},
    {"Indexes", true}, {"Functions", true}, {"Directories", true}, {"UK Constraints", true},
    {"Comments (tables)", true}, {"Dimensions", true}, {"Synonyms (private, owned by schema)", false},
    {"Check Constraints", true}, {"Constraints", true}, {"Sequences", true}, {"Queues", true},
    {"Scheduler Programs", true}, {"FK Constraints", true}, {"Tables", true}, {"Scheduler Jobs", true},
    {"Column Prec/Scale", true}, {"Column Comments (views)", true}, {"Views", true},
    {"Comments (views)", true}, {"Outlines", true}, {"PK Constraints", true}, {"Contexts", true},
    {"Scheduler Schedules", true}, {"DB Links", true}, {"Policy Groups", true}, {"Policies", true},
    {"Grants", true}, {"Clusters", true}, {"Libraries", true}, {"Refresh Groups", true},
    {"Synonyms (private, for schema's objects)", false}, {"Synonyms (public, for schema's objects)", false},
    {"Synonyms", true},
};

// The boxes a comparison reads, in its order, with the kinds each stands for.
struct TObjectKinds {
    const char* Caption;
    // The second entry is null where a box stands for one kind, because the initializer leaves it
    // out; readers must test for that.
    const char* Kinds[2];
};
// Each caption must equal one in kObjectTypeBoxes letter for letter. An entry whose box is not
// found is passed over without a message, so a misspelt caption would drop its kinds from the
// list.
const TObjectKinds kObjectKinds[] = {
    {"Clusters", {"CLUSTER"}}, {"Contexts", {"CONTEXT"}}, {"Directories", {"DIRECTORY"}},
    {"Functions", {"FUNCTION"}}, {"Java Source", {"JAVA SOURCE"}}, {"Libraries", {"LIBRARY"}},
    {"Materialized Views", {"MATERIALIZED VIEW"}}, {"Packages", {"PACKAGE", "PACKAGE BODY"}},
    {"Procedures", {"PROCEDURE"}}, {"Queues", {"QUEUE"}}, {"Scheduler Jobs", {"JOB"}},
    {"Scheduler Programs", {"PROGRAM"}}, {"Scheduler Schedules", {"SCHEDULE"}}, {"Sequences", {"SEQUENCE"}},
    {"Synonyms", {"SYNONYM"}}, {"Tables", {"TABLE"}}, {"Triggers", {"TRIGGER"}}, {"Types", {"TYPE", "TYPE BODY"}},
    {"Views", {"VIEW"}},
};

// Reads the table's current row, so the caller has to position the table first.
QString Str(const TMemTableEh* t, const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsString(); }
int Int(const TMemTableEh* t, const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsInteger(); }

// A "&" shows as itself in a caption.
QString Caption(const char* text) { return QString::fromUtf8(text).replace(u'&', QStringLiteral("&&")); }

// Keeps letters and digits and changes no case: "CBCmp" with "Column Comments (tables)" gives
// "CBCmpColumnCommentstables". Two captions that differ in punctuation alone would get the same
// name.
QString ObjectNameOf(const QString& prefix, const QString& caption)
{
    QString name = prefix;
    for (QChar c : caption)
        if (c.isLetterOrNumber()) name += c;
    return name;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A page's button row: the file buttons on the left, the wizard's steps on the right.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> left, std::initializer_list<QPushButton*> right)
{
    // The row has no parent yet; the page's layout takes it over in addLayout.
    auto* row = new QHBoxLayout;
    for (QPushButton* b : left) row->addWidget(b);
    row->addStretch(1);
    for (QPushButton* b : right) row->addWidget(b);
    return row;
}

// A button whose work has no defined meaning here: visible, disabled, and saying why.
void NotCarriedOut(QWidget* w, const QString& why)
{
    w->setEnabled(false);
    w->setToolTip(why);
}

const QString kNoTemplates = QStringLiteral("Templates and object sets have no file format yet.");

// Runs on a pool thread, so it takes its arguments by value or as references to the call's own
// copies and touches no widget or shared session. A failed logon gives an empty list, and a
// failure in the middle gives the names read so far.
QStringList ListUsers(const QString& user, const QString& password, const QString& server, const QString& home,
                      bool direct, int mode)
{
    QStringList users;
    try {
        dac::TOraSession session;
        session.SetAllowImplicitConnect(false);
        session.SetUsername(user);
        session.SetPassword(password);
        session.SetServer(server);
        session.SetHomeName(home);
        session.SetDirect(direct);
        session.SetConnectMode(USavedConnections::ConnectModeOf(mode));
        session.Connect();
        // Declared after the session, so it is destroyed before it, also when an exception leaves
        // the block.
        dac::TOraQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("select username from sys.all_users order by username"));
        q.Open();
        for (; !q.Eof(); q.Next()) users << q.Fields().Fields(0)->AsString();
        q.Close();
        session.Disconnect();
    } catch (const rtl::Exception&) {
        // Without the list the user name stays the only choice.
    }
    return users;
}

} // namespace

// ---------------------------------------------------------------------------
// The logons of one "Compare": the main connection first, then each listed one, each on a
// private session logged off after its turn (the main one after the last).

struct TCompareLogon {
    // Server holds the DBAndDirect text and not the bare database field. Schema is filled for the
    // listed connections; the main logon leaves it empty, its schema going to the compare object
    // instead.
    QString User, Password, Server, Home, Schema;
    bool Direct = false;
    int Mode = 0;
    bool Cancelled = false;   // its password question was cancelled
    // Filled by the run.
    bool Tried = false;
    // Empty after a logon that worked. Together with Tried it separates the outcomes: not tried
    // means the run never got there, tried with a text means a failed logon, and tried without one
    // means a connected session.
    QString Error;
};

// Works on its own copies of the logons and writes their outcome into them as it goes. The window
// hands over everything beforehand, passwords included, since a worker thread cannot ask the user.
class TCompareSchemasRun : public vcl::TWorkerThread {
public:
    // The vector must hold the main logon at index 0, because run() reads that element without a
    // test.
    TCompareSchemasRun(std::vector<TCompareLogon> logons, std::shared_ptr<TCompareOracleObjects> compare)
        : FLogons(std::move(logons)), FCompare(std::move(compare))
    {
    }
    // Joined in this class and not left to the base: FLogons and FCompare are destroyed before the
    // base destructor starts, and run() uses both.
    ~TCompareSchemasRun() override { JoinEnd(); }

    // Sets a flag that run() reads between two logons. A connect already under way is not
    // interrupted, so whoever waits afterwards may wait for that connect to return.
    void Stop() { FStop = true; }
    // The logons with their outcome; read once the thread has finished.
    const std::vector<TCompareLogon>& Logons() const { return FLogons; }

protected:
    // Without the main session nothing else is tried, and the other records keep Tried false. A
    // failure of a listed logon costs that entry alone; the loop goes on with the next.
    void run() override
    {
        std::unique_ptr<dac::TOraSession> main = Logon(FLogons[0]);
        if (!main) return;
        // If Stop comes while entry 1 of three is being handled, its session is still logged off,
        // entry 2 is not tried, and the main session is logged off after the loop.
        for (size_t i = 1; i < FLogons.size() && !FStop; ++i) {
            TCompareLogon& l = FLogons[i];
            if (l.Cancelled) continue;
            std::unique_ptr<dac::TOraSession> other = Logon(l);
            if (!other) continue;
            FCompare->Compare();
            LogOff(*other);
        }
        LogOff(*main);
    }

private:
    // Returns the connected session, or null with the reason in l.Error. Exceptions of both caught
    // kinds end here, because one that left run() would end the program.
    std::unique_ptr<dac::TOraSession> Logon(TCompareLogon& l)
    {
        // Set before the attempt, so that a failed logon can be told from one the run did not
        // reach.
        l.Tried = true;
        auto s = std::make_unique<dac::TOraSession>();
        s->setObjectName(QStringLiteral("OraSession2"));
        s->SetAllowImplicitConnect(false);
        s->SetAutoCommit(false);
        s->SetUsername(l.User);
        s->SetPassword(l.Password);
        s->SetServer(l.Server);
        s->SetHomeName(l.Home);
        s->SetDirect(l.Direct);
        s->SetConnectMode(USavedConnections::ConnectModeOf(l.Mode));
        try {
            s->Connect();
            return s;
        } catch (const rtl::Exception& e) {
            l.Error = e.Message();
        } catch (const std::exception& e) {
            // what() gives bytes in the system's local encoding, unlike e.Message() above, which
            // is used as it is.
            l.Error = QString::fromLocal8Bit(e.what());
        }
        return nullptr;
    }
    // The error is swallowed so that one bad log-off does not keep the run from the remaining
    // connections.
    static void LogOff(dac::TOraSession& s)
    {
        try {
            s.Disconnect();
        } catch (const rtl::Exception&) {
            // A session that cannot log off cleanly is gone all the same.
        }
    }

    std::vector<TCompareLogon> FLogons;
    // Shared with the window's FCompare, so the object lasts until both have let go of it.
    std::shared_ptr<TCompareOracleObjects> FCompare;
    // Atomic because the window's thread writes it while the worker reads it.
    std::atomic<bool> FStop{false};
};

// ---------------------------------------------------------------------------

TFrmCompareSchemas::TFrmCompareSchemas(QWidget* owner) : TFrmMDIChild(owner)
{
    setObjectName(QStringLiteral("FrmCompareSchemas"));
    setWindowTitle(QStringLiteral("Compare Schemas"));
    resize(760, 520);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    PCCompareSchemas = new QTabWidget(this);
    PCCompareSchemas->setObjectName(QStringLiteral("PCCompareSchemas"));
    main->addWidget(PCCompareSchemas);
    // Made without a parent; addTab gives the page to the tab widget. The order of the calls is
    // the order of the tabs.
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(name));
        PCCompareSchemas->addTab(w, caption);
        return w;
    };
    tsSelectDataSources = page("tsSelectDataSources", QStringLiteral("Select Data Sources"));
    tsOptions = page("tsOptions", QStringLiteral("Options"));
    tsObjectSet = page("tsObjectSet", QStringLiteral("Object Set"));
    tsDifferences = page("tsDifferences", QStringLiteral("Differences"));

    // ---- Select Data Sources
    {
        auto* box = new QVBoxLayout(tsSelectDataSources);
        auto* top = new QGridLayout;
        top->addWidget(new QLabel(QStringLiteral("Main Connection:"), tsSelectDataSources), 0, 0);
        CBMainConnection = new QComboBox(tsSelectDataSources);
        CBMainConnection->setObjectName(QStringLiteral("CBMainConnection"));
        CBMainConnection->setMinimumWidth(260);
        top->addWidget(CBMainConnection, 0, 1);
        btnChooseMainConnection = Button(tsSelectDataSources, "btnChooseMainConnection", QStringLiteral("..."));
        btnChooseMainConnection->setMaximumWidth(30);
        top->addWidget(btnChooseMainConnection, 0, 2);
        top->addWidget(new QLabel(QStringLiteral("Schema:"), tsSelectDataSources), 1, 0);
        CBMainConnectionSchema = new QComboBox(tsSelectDataSources);
        CBMainConnectionSchema->setObjectName(QStringLiteral("CBMainConnectionSchema"));
        // Editable, so a schema can be typed when the list of users could not be read or is not
        // there yet.
        CBMainConnectionSchema->setEditable(true);
        top->addWidget(CBMainConnectionSchema, 1, 1);
        top->setColumnStretch(3, 1);
        box->addLayout(top);

        auto* listBar = new QHBoxLayout;
        listBar->addWidget(new QLabel(QStringLiteral("Connections for compare:"), tsSelectDataSources));
        sbAddConnForCompare = new QToolButton(tsSelectDataSources);
        sbAddConnForCompare->setObjectName(QStringLiteral("sbAddConnForCompare"));
        sbAddConnForCompare->setText(QStringLiteral("Add scheme for compare"));
        sbAddConnForCompare->setToolTip(QStringLiteral("Add scheme for compare"));
        sbDelConnForCompare = new QToolButton(tsSelectDataSources);
        sbDelConnForCompare->setObjectName(QStringLiteral("sbDelConnForCompare"));
        sbDelConnForCompare->setText(QStringLiteral("Delete"));
        sbDelConnForCompare->setToolTip(QStringLiteral("Delete"));
        listBar->addWidget(sbAddConnForCompare);
        listBar->addWidget(sbDelConnForCompare);
        listBar->addStretch(1);
        box->addLayout(listBar);

        MT_ConnForCompare = new TMemTableEh(this);
        MT_ConnForCompare->setObjectName(QStringLiteral("MT_ConnForCompare"));
        // The data fields are named like those of the saved connections' table, because
        // sbAddConnForCompareClick copies values by field name. The calculated DBAndDirect and
        // Conn are filled by CalcConnFields for each row.
        struct {
            const char* Name;
            db::TFieldType Type;
            int Size;
            db::TFieldKind Kind;
        } fields[] = {
            {"ID", db::ftAutoInc, 0, db::fkData},
            {"username", db::ftString, 255, db::fkData},
            {"password", db::ftString, 255, db::fkData},
            {"database", db::ftString, 255, db::fkData},
            {"mode", db::ftString, 255, db::fkData},
            {"savepassword", db::ftBoolean, 0, db::fkCalculated},
            {"type", db::ftString, 255, db::fkData},
            {"ConnType", db::ftInteger, 0, db::fkData},
            {"RowColor", db::ftInteger, 0, db::fkData},
            {"Host", db::ftString, 100, db::fkData},
            {"Port", db::ftString, 30, db::fkData},
            {"ServiceName", db::ftString, 100, db::fkData},
            {"SnOrSID", db::ftInteger, 0, db::fkData},
            {"DBAndDirect", db::ftString, 200, db::fkCalculated},
            {"Conn", db::ftString, 100, db::fkCalculated},
            {"SelectedSchema", db::ftString, 30, db::fkData},
        };
        for (const auto& f : fields) MT_ConnForCompare->CreateField(QString::fromLatin1(f.Name), f.Type, f.Size, f.Kind);
        MT_ConnForCompare->OnCalcFields = [this](db::TDataSet*) { CalcConnFields(); };
        DS_ConnForCompare = new db::TDataSource(this);
        DS_ConnForCompare->SetDataSet(MT_ConnForCompare);
        DBGridExportTables = new grid::TDBGridEh(tsSelectDataSources);
        DBGridExportTables->setObjectName(QStringLiteral("DBGridExportTables"));
        DBGridExportTables->SetDataSource(DS_ConnForCompare);
        grid::TColumnEh* conn = DBGridExportTables->Columns().Add();
        conn->SetFieldName(QStringLiteral("Conn"));
        conn->Title().SetCaption(QStringLiteral("Connection"));
        conn->SetReadOnly(true);
        conn->SetWidth(300);
        // This column is not set read-only, unlike the connection beside it: the user may type
        // another schema than the one the row starts with.
        grid::TColumnEh* schema = DBGridExportTables->Columns().Add();
        schema->SetFieldName(QStringLiteral("SelectedSchema"));
        schema->Title().SetCaption(QStringLiteral("Schema"));
        schema->SetWidth(160);
        box->addWidget(DBGridExportTables, 1);

        btnLoadTemplate = Button(tsSelectDataSources, "btnLoadTemplate", QStringLiteral("Load template"));
        btnSaveTemplate = Button(tsSelectDataSources, "btnSaveTemplate", QStringLiteral("Save template"));
        btnNext1 = Button(tsSelectDataSources, "btnNext1", QStringLiteral("Next  >"));
        box->addLayout(ButtonRow({btnLoadTemplate, btnSaveTemplate}, {btnNext1}));
    }

    // ---- Options
    {
        auto* box = new QVBoxLayout(tsOptions);
        PCOptions = new QTabWidget(tsOptions);
        PCOptions->setObjectName(QStringLiteral("PCOptions"));
        box->addWidget(PCOptions, 1);

        auto* types = new QWidget;
        types->setObjectName(QStringLiteral("tsObjectTypesToCompare"));
        auto* grid = new QGridLayout(types);
        int shown = 0;
        // The visible boxes fill the page downwards, fifteen to a column. The sixteenth has shown
        // = 15 and goes to row 0 of column 1; the last, "Synonyms", has shown = 42 and goes to row
        // 12 of column 2.
        for (const TObjectTypeBox& b : kObjectTypeBoxes) {
            auto* c = new QCheckBox(Caption(b.Caption), types);
            c->setObjectName(ObjectNameOf(QStringLiteral("CBCmp"), QString::fromUtf8(b.Caption)));
            c->setChecked(true);
            FObjectTypeBoxes.push_back(c);
            if (!b.Visible) {
                // Skipping the counter as well keeps a hidden box from leaving a gap in the
                // columns.
                c->setVisible(false);
                continue;
            }
            grid->addWidget(c, shown % 15, shown / 15);
            ++shown;
        }
        PCOptions->addTab(types, QStringLiteral("Object Types to Compare"));

        auto* specific = new QWidget;
        specific->setObjectName(QStringLiteral("tsObjectTypesSpecificOptions"));
        auto* sgrid = new QGridLayout(specific);
        struct TGroup {
            const char* Title;
            std::vector<const char*> Boxes;
        };
        const TGroup groups[] = {
            {"PL/SQL Objects and View Source",
             {"Exclude whitespace", "Exclude comments", "Case sensitive", "Format before comparison"}},
            {"Sequences", {"Compare current value", "Drop & Create to sync", "Compare max value", "Compare min value"}},
            {"Tables",
             {"Compare row count with select count(*)", "Compare column order", "Compare analyzed",
              "Compare row count with  NUM_ROWS"}},
            {"Misc", {"Compare object status", "Compare column scale, precision & length"}},
        };
        int g = 0;
        for (const TGroup& group : groups) {
            auto* gb = new QGroupBox(QString::fromUtf8(group.Title), specific);
            auto* gl = new QVBoxLayout(gb);
            for (const char* text : group.Boxes) {
                // The shown text has its "&" doubled, while the object name is made from the plain
                // text: "Drop & Create to sync" becomes "CBOptDropCreatetosync".
                auto* c = new QCheckBox(Caption(text), gb);
                c->setObjectName(ObjectNameOf(QStringLiteral("CBOpt"), QString::fromUtf8(text)));
                c->setChecked(true);
                gl->addWidget(c);
            }
            // Two groups to a row: groups 0 and 1 share the first row, groups 2 and 3 the second.
            sgrid->addWidget(gb, g / 2, g % 2);
            ++g;
        }
        PCOptions->addTab(specific, QStringLiteral("Object Types Specific Options"));

        auto* storage = new QWidget;
        storage->setObjectName(QStringLiteral("tsStorageOptions"));
        PCOptions->addTab(storage, QStringLiteral("Storage Options"));

        auto* misc = new QWidget;
        misc->setObjectName(QStringLiteral("tsMiscOptions"));
        auto* ml = new QHBoxLayout(misc);
        ml->addWidget(new QLabel(QStringLiteral("Stop when # differences reaches..."), misc));
        SEStopDifferences = new QSpinBox(misc);
        SEStopDifferences->setObjectName(QStringLiteral("SEStopDifferences"));
        SEStopDifferences->setRange(0, 1000000);
        ml->addWidget(SEStopDifferences);
        ml->addStretch(1);
        PCOptions->addTab(misc, QStringLiteral("Misc Options"));

        btnLoadTemplate2 = Button(tsOptions, "btnLoadTemplate2", QStringLiteral("Load template"));
        btnSaveTemplate2 = Button(tsOptions, "btnSaveTemplate2", QStringLiteral("Save template"));
        btnBack2 = Button(tsOptions, "btnBack2", QStringLiteral("<  Back"));
        btnNext2 = Button(tsOptions, "btnNext2", QStringLiteral("Next  >"));
        box->addLayout(ButtonRow({btnLoadTemplate2, btnSaveTemplate2}, {btnBack2, btnNext2}));
    }

    // ---- Object Set stays empty: no object set is defined.
    new QVBoxLayout(tsObjectSet);

    // ---- Differences
    {
        auto* box = new QVBoxLayout(tsDifferences);
        auto* bar = new QHBoxLayout;
        auto* tools = new QToolBar(tsDifferences);
        tools->setObjectName(QStringLiteral("TBDifferences"));
        for (int i = 0; i < 4; ++i) {
            auto* b = new QToolButton(tools);
            b->setObjectName(QStringLiteral("TBDifferences%1").arg(i + 1));
            b->setText(QString::number(i + 1));
            NotCarriedOut(b, kNotCompared);
            tools->addWidget(b);
            TBDifferencesButtons << b;
        }
        bar->addWidget(tools);
        CBGroupByObjectType = new QCheckBox(QStringLiteral("Group by Object Type"), tsDifferences);
        CBGroupByObjectType->setObjectName(QStringLiteral("CBGroupByObjectType"));
        NotCarriedOut(CBGroupByObjectType, kNotCompared);
        bar->addWidget(CBGroupByObjectType);
        bar->addStretch(1);
        box->addLayout(bar);

        MT_Differences = new TMemTableEh(this);
        MT_Differences->setObjectName(QStringLiteral("MT_Differences"));
        // RunEnded appends its records by position, so these two fields must keep their order: the
        // connection first, then the result.
        MT_Differences->CreateField(QStringLiteral("Connection"), db::ftString, 200);
        MT_Differences->CreateField(QStringLiteral("Result"), db::ftString, 4000);
        DS_Differences = new db::TDataSource(this);
        DS_Differences->SetDataSet(MT_Differences);
        DBGridDifferences = new grid::TDBGridEh(tsDifferences);
        DBGridDifferences->setObjectName(QStringLiteral("DBGridDifferences"));
        DBGridDifferences->SetDataSource(DS_Differences);
        DBGridDifferences->SetReadOnly(true);
        box->addWidget(DBGridDifferences, 1);

        btnSaveObjectSet = Button(tsDifferences, "btnSaveObjectSet", QStringLiteral("Save object set to file"));
        btnLoadObjectSet = Button(tsDifferences, "btnLoadObjectSet", QStringLiteral("Load object set from file"));
        btnBack4 = Button(tsDifferences, "btnBack4", QStringLiteral("<  Back"));
        btnCompare = Button(tsDifferences, "btnCompare", QStringLiteral("Compare"));
        box->addLayout(ButtonRow({btnSaveObjectSet, btnLoadObjectSet}, {btnBack4, btnCompare}));
    }
    for (QPushButton* b : {btnLoadTemplate, btnSaveTemplate, btnLoadTemplate2, btnSaveTemplate2, btnSaveObjectSet,
                           btnLoadObjectSet})
        NotCarriedOut(b, kNoTemplates);

    StatusBarCompare = new QStatusBar(this);
    StatusBarCompare->setObjectName(QStringLiteral("StatusBarCompare"));
    StatusBarCompare->setSizeGripEnabled(false);
    LStatus = new QLabel(StatusBarCompare);
    LStatus->setObjectName(QStringLiteral("LStatus"));
    StatusBarCompare->addWidget(LStatus, 1);
    main->addWidget(StatusBarCompare);

    DS1 = new dac::TOraQuery(this);
    DS1->setObjectName(QStringLiteral("DS1"));
    DS1s = new dac::TOraQuery(this);
    DS1s->setObjectName(QStringLiteral("DS1s"));
    DS2 = new dac::TOraQuery(this);
    DS2->setObjectName(QStringLiteral("DS2"));
    DS2s = new dac::TOraQuery(this);
    DS2s->setObjectName(QStringLiteral("DS2s"));
    // Statement texts are kept by name for the compare object, which gets a pointer to this store.
    // Here :owner is a bound value and &constraint_types a piece of text to be put in. Check
    // constraints with a system-generated name are left out. The decode sorts primary keys first,
    // then unique keys, then foreign keys, and gives the remaining types 4.
    ScrCmpStore.insert(QStringLiteral("CmpConstraints"),
                       QStringLiteral("select c.constraint_name, c.constraint_type, c.table_name, c.search_condition,\n"
                                      "       c.r_owner, c.r_constraint_name, c.delete_rule, c.status, c.deferrable,\n"
                                      "       c.deferred, c.validated\n"
                                      "  from sys.all_constraints c\n"
                                      " where c.owner = :owner\n"
                                      "   and c.constraint_type in (&constraint_types)\n"
                                      "   and not (c.constraint_type = 'C' and c.generated = 'GENERATED NAME')\n"
                                      " order by decode(c.constraint_type, 'P', 1, 'U', 2, 'R', 3, 4), c.table_name,\n"
                                      "          c.constraint_name"));
    // The condition is put in as text. Sorting by position within a constraint gives a key's
    // columns in the order the key defines them.
    ScrCmpStore.insert(QStringLiteral("CmpConstraintsColumns"),
                       QStringLiteral("select cc.owner, cc.constraint_name, cc.table_name, cc.column_name, cc.position\n"
                                      "  from sys.all_cons_columns cc\n"
                                      " where &condition\n"
                                      " order by cc.owner, cc.constraint_name, cc.position"));

    // The steps go from Options straight to Differences and back the same way; the Object Set page
    // is reached by its tab alone.
    connect(btnNext1, &QPushButton::clicked, this, [this] { PCCompareSchemas->setCurrentWidget(tsOptions); });
    connect(btnNext2, &QPushButton::clicked, this, [this] { PCCompareSchemas->setCurrentWidget(tsDifferences); });
    connect(btnBack2, &QPushButton::clicked, this, [this] { PCCompareSchemas->setCurrentWidget(tsSelectDataSources); });
    connect(btnBack4, &QPushButton::clicked, this, [this] { PCCompareSchemas->setCurrentWidget(tsOptions); });
    connect(CBMainConnection, &QComboBox::currentIndexChanged, this, [this] { CBMainConnectionChange(); });
    connect(btnChooseMainConnection, &QPushButton::clicked, this, [this] { btnChooseMainConnectionClick(); });
    connect(sbAddConnForCompare, &QToolButton::clicked, this, [this] { sbAddConnForCompareClick(); });
    connect(sbDelConnForCompare, &QToolButton::clicked, this, [this] { sbDelConnForCompareClick(); });
    connect(btnCompare, &QPushButton::clicked, this, [this] { btnCompareClick(); });

    sWindowCaptionFull = QStringLiteral("Compare Schemas - ");
    sWindowCaptionShort = QStringLiteral("CS - ");
    FormCreate();
    PCCompareSchemas->setCurrentIndex(0);
    PCOptions->setCurrentIndex(0);
    // Both tables are created once their fields are defined and OnCalcFields is set.
    TMemTableEhHelper::CloseAndCreateDataSet(MT_ConnForCompare);
    TMemTableEhHelper::CloseAndCreateDataSet(MT_Differences);
    // The main side's two queries use the window's own session when it has one, otherwise the one
    // it got as an MDI child.
    DS1->SetSession(OraSession1 ? OraSession1 : OraSessionMdiChild);
    DS1s->SetSession(OraSession1 ? OraSession1 : OraSessionMdiChild);
    FillMainConnections();
    LoadPreferences();
}

TFrmCompareSchemas::~TFrmCompareSchemas()
{
    EndRun();
    // The users' listing logs off before the window goes.
    FSchemaFuture.waitForFinished();
}

// Ends a run without reporting it, and does nothing when none is under way. It blocks the window
// until the worker's current step returns, since the thread object may not be deleted while it
// still runs.
void TFrmCompareSchemas::EndRun()
{
    if (!FRun) return;
    TCompareSchemasRun* run = FRun;
    // Cleared first, so that a finished signal already on its way finds no run in RunEnded and
    // returns.
    FRun = nullptr;
    // Cuts the finished signal, as the run is deleted here and RunEnded would otherwise report on
    // it.
    disconnect(run, nullptr, this, nullptr);
    run->Stop();
    run->wait();
    delete run;
}

void TFrmCompareSchemas::LoadPreferences()
{
    TFrmMDIChild::LoadPreferences();
    UPreferences::LoadGridPreferences(DBGridExportTables);
    UPreferences::LoadGridPreferences(DBGridDifferences);
}

void TFrmCompareSchemas::SetStatusBarStatus(const QString& text)
{
    LStatus->setText(text);
}

// Works on the row the table is calculating. With the user "scott" and a database string "ORCL",
// Conn becomes "scott@ORCL".
void TFrmCompareSchemas::CalcConnFields()
{
    TMemTableEh* t = MT_ConnForCompare;
    const QString db = USavedConnections::DatabaseString(Int(t, "ConnType"), Str(t, "database"), Str(t, "Host"),
                                                         Str(t, "Port"), Str(t, "ServiceName"), Int(t, "SnOrSID"));
    t->FieldByName(QStringLiteral("DBAndDirect"))->SetValue(db);
    t->FieldByName(QStringLiteral("Conn"))->SetValue(Str(t, "username") + u'@' + db);
}

// The boxes show a doubled "&", so the plain caption is changed the same way before the texts are
// compared. Gives null when no box has the caption.
QCheckBox* TFrmCompareSchemas::ObjectTypeBox(const QString& Caption) const
{
    const QString shown = QString(Caption).replace(u'&', QStringLiteral("&&"));
    for (QCheckBox* c : FObjectTypeBoxes)
        if (c->text() == shown) return c;
    return nullptr;
}

// Gives a quoted list in the order of kObjectKinds: with just "Packages" and "Views" checked it is
// 'PACKAGE','PACKAGE BODY','VIEW'. With none of those boxes checked the text is empty. A box
// without an entry there, such as "Indexes", adds nothing.
QString TFrmCompareSchemas::GetObjForCompareString() const
{
    QStringList kinds;
    for (const TObjectKinds& k : kObjectKinds) {
        QCheckBox* box = ObjectTypeBox(QString::fromLatin1(k.Caption));
        if (!box || !box->isChecked()) continue;
        for (const char* kind : k.Kinds)
            if (kind) kinds << u'\'' + QString::fromLatin1(kind) + u'\'';
    }
    return kinds.join(u',');
}

void TFrmCompareSchemas::FillMainConnections()
{
    if (!FrmConnections) return;
    // The choice is remembered by the connection's ID and not by its index, since connections may
    // have been added or removed since the last filling.
    const QVariant chosen = CBMainConnection->currentData();
    // Clearing and refilling would otherwise fire CBMainConnectionChange, which empties the schema
    // box and may start a new logon.
    QSignalBlocker block(CBMainConnection);
    CBMainConnection->clear();
    TMemTableEh* t = FrmConnections->MT_Connections;
    FrmConnections->Connections->ForAllRows([&] {
        for (t->First(); !t->Eof(); t->Next())
            CBMainConnection->addItem(Str(t, "username") + u'@' + Str(t, "DBAndDirect"), Int(t, "ID"));
    });
    // findData gives -1 for a connection that is gone, which leaves nothing selected.
    CBMainConnection->setCurrentIndex(chosen.isValid() ? CBMainConnection->findData(chosen) : -1);
}

// Offers the user's own schema at once and replaces it with the full list of users when the
// background logon delivers one. SchemasListed tells that the box has its final content for this
// choice.
void TFrmCompareSchemas::CBMainConnectionChange()
{
    CBMainConnectionSchema->clear();
    // Raised before the early return, so that clearing the choice also cancels a listing under
    // way. If connection A got number 7 and B then gets 8, A's result compares 7 with 8 and is
    // dropped.
    const quint64 listing = ++FSchemaListing;
    if (!FrmConnections || CBMainConnection->currentIndex() < 0) return;
    const int id = CBMainConnection->currentData().toInt();
    // These stay at their defaults when the row is no longer found. saved is then false, so no
    // logon is started.
    QString user, server, home, password;
    bool direct = false, saved = false;
    int mode = 0;
    TMemTableEh* t = FrmConnections->MT_Connections;
    FrmConnections->Connections->ForAllRows([&] {
        if (!t->Locate(QStringLiteral("ID"), id)) return;
        user = Str(t, "username");
        server = Str(t, "DBAndDirect");
        direct = Int(t, "ConnType") != 0;
        mode = USavedConnections::ConnectModeIndex(Str(t, "mode"));
        saved = FrmConnections->Connections->SavedPassword(password);
    });
    CBMainConnectionSchema->addItem(user);
    CBMainConnectionSchema->setCurrentIndex(0);
    // No password is asked for just to fill a list: without a saved one the user name stays the
    // sole entry.
    if (!saved) {
        emit SchemasListed();
        return;
    }
    // Read here on the window's thread, so the worker does not have to touch the main session.
    if (DM && DM->OraSessionMain) home = DM->OraSessionMain->HomeName();
    // The users come from a logon of its own in the background; a later choice wins.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, listing, user] {
        watcher->deleteLater();
        if (listing != FSchemaListing) return;
        const QStringList users = watcher->result();
        // The user may have typed a schema while the list was being read; the text is kept across
        // the refill.
        const QString text = CBMainConnectionSchema->currentText();
        CBMainConnectionSchema->clear();
        QStringList items = users;
        // Puts the user name in front when the list lacks it. After a failed logon the list is
        // empty, and this leaves the user name as the one choice.
        if (!items.contains(user, Qt::CaseInsensitive)) items.prepend(user);
        CBMainConnectionSchema->addItems(items);
        CBMainConnectionSchema->setCurrentText(text);
        emit SchemasListed();
    });
    // Kept in a member so that the destructor can wait for it.
    FSchemaFuture = QtConcurrent::run(ListUsers, user, password, server, home, direct, mode);
    // Set after the connect above, so that a listing that ends quickly cannot finish before anyone
    // is listening.
    watcher->setFuture(FSchemaFuture);
}

// Borrows the shared connections form as a chooser. After true, the chosen connection is the
// current row of its MT_Connections, so callers read it from there before doing anything that
// moves the row. An accepted dialog over an empty table counts as no choice.
bool TFrmCompareSchemas::ChooseSavedConnection()
{
    if (!FrmConnections) return false;
    FrmConnections->SetChooseType(ctChoose);
    int result = QDialog::Rejected;
    try {
        result = vcl::UI().ExecDialog(FrmConnections);
    } catch (...) {
        // Put back on the exception path too; the form is shared and would otherwise stay in
        // choosing mode for its next use.
        FrmConnections->SetChooseType(ctConnect);
        throw;
    }
    FrmConnections->SetChooseType(ctConnect);
    return result == QDialog::Accepted && !FrmConnections->MT_Connections->IsEmpty();
}

void TFrmCompareSchemas::btnChooseMainConnectionClick()
{
    if (!ChooseSavedConnection()) return;
    // Taken before the refill, because FillMainConnections walks this same table. The refill is
    // needed since the form may have changed the connections.
    const int id = Int(FrmConnections->MT_Connections, "ID");
    FillMainConnections();
    CBMainConnection->setCurrentIndex(CBMainConnection->findData(id));
}

void TFrmCompareSchemas::sbAddConnForCompareClick()
{
    if (!ChooseSavedConnection()) return;
    TMemTableEh* from = FrmConnections->MT_Connections;
    // The server string, not the TNS field alone, which direct logons leave empty.
    const QString user = Str(from, "username"), database = Str(from, "DBAndDirect");
    // Saved passwords are cipher texts that differ at every save: the logins compare by what
    // they decipher to.
    const QString password = UFunc::DecodePassw(Str(from, "password"));
    TMemTableEh* t = MT_ConnForCompare;
    bool added = false;
    // The duplicate search moves the row cursor. The position is remembered so that the user's
    // selected row is back afterwards, and the controls are disabled meanwhile to keep the grid
    // still.
    const int recNo = t->RecNo();
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next())
        if (Str(t, "username").compare(user, Qt::CaseInsensitive) == 0
            && UFunc::DecodePassw(Str(t, "password")).compare(password, Qt::CaseInsensitive) == 0
            && Str(t, "DBAndDirect").compare(database, Qt::CaseInsensitive) == 0)
            added = true;
    if (recNo > 0) t->SetRecNo(recNo);
    t->EnableControls();
    // The schema takes no part in the search, so a login already listed is refused even if it is
    // wanted for a second schema. Change the schema in the existing row instead.
    if (added) {
        UFunc::ShowErrorMsg(QStringLiteral("This connection already added"));
        return;
    }
    t->Append();
    for (int i = 0; i < t->FieldCount(); ++i) {
        db::TField* f = t->Fields().Fields(i);
        // The calculated fields come from CalcConnFields, and the row gets an ID of this table's
        // own numbering. The ID here is therefore not the saved connection's ID.
        if (f->FieldKind() != db::fkData || f->DataType() == db::ftAutoInc) continue;
        // A field the saved connections do not have is left unset.
        if (db::TField* source = from->FindField(f->FieldName())) f->SetValue(source->Value());
    }
    // The user's own schema is the starting value; it can be changed in the grid.
    t->FieldByName(QStringLiteral("SelectedSchema"))->SetValue(user);
    t->Post();
}

void TFrmCompareSchemas::sbDelConnForCompareClick()
{
    if (MT_ConnForCompare->IsEmpty()) return;
    if (UFunc::UserQ(QStringLiteral("Delete selected connection?"))) MT_ConnForCompare->Delete();
}

namespace {

// The password of a saved row's cipher text, or asked; false when the question was cancelled.
bool PasswordOf(TCompareLogon& l, const QString& stored)
{
    // A saved password that deciphers is used without a question. One that does not is treated
    // like a missing one and asked for.
    if (!stored.isEmpty() && UFunc::TryDecodePassw(stored, l.Password)) return true;
    l.Password.clear();
    return UFrmConnPassword::ShowFrmConnPasswordDialog(l.User, l.Password, l.Server, l.Mode, true) == QDialog::Accepted;
}

// Serves the main connection and the listed ones alike, as both tables use the same field names.
// The password is left to PasswordOf, which may have to ask.
TCompareLogon LogonOfRow(const TMemTableEh* t, const QString& home)
{
    TCompareLogon l;
    l.User = Str(t, "username");
    l.Server = Str(t, "DBAndDirect");
    l.Direct = Int(t, "ConnType") != 0;
    l.Mode = USavedConnections::ConnectModeIndex(Str(t, "mode"));
    l.Home = home;
    return l;
}

} // namespace

// Checks the choices, collects the logons with their passwords, resets the result table and starts
// the thread. The work that needs the user or the tables is done before the start; afterwards the
// run has its own records.
void TFrmCompareSchemas::btnCompareClick()
{
    if (FRun) return;
    if (CBMainConnection->currentIndex() < 0) {
        UFunc::ShowErrorMsg(QStringLiteral("Select main connection"));
        return;
    }
    if (CBMainConnectionSchema->currentText().trimmed().isEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Select main connection schema"));
        return;
    }
    if (MT_ConnForCompare->IsEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Select connections for compare"));
        return;
    }
    const QString home = DM && DM->OraSessionMain ? DM->OraSessionMain->HomeName() : QString();
    std::vector<TCompareLogon> logons;
    // Stays false when the chosen connection has been deleted since the box was filled; the user
    // is then asked to select one again.
    bool found = false;
    QString stored;
    if (FrmConnections) {
        TMemTableEh* t = FrmConnections->MT_Connections;
        FrmConnections->Connections->ForAllRows([&] {
            if (!t->Locate(QStringLiteral("ID"), CBMainConnection->currentData())) return;
            found = true;
            logons.push_back(LogonOfRow(t, home));
            stored = Str(t, "password");
        });
    }
    if (!found) {
        UFunc::ShowErrorMsg(QStringLiteral("Select main connection"));
        return;
    }
    // Cancelling the main password ends the whole action, for without the main session there is
    // nothing to run. A cancelled password of a listed row marks that row alone.
    if (!PasswordOf(logons[0], stored)) return;

    TMemTableEh* t = MT_ConnForCompare;
    const int recNo = t->RecNo();
    t->DisableControls();
    // A password question may throw in the middle of the walk. The row position and the controls
    // are then put back before the exception goes on, or the grid would stay frozen.
    try {
        for (t->First(); !t->Eof(); t->Next()) {
            TCompareLogon l = LogonOfRow(t, home);
            l.Schema = Str(t, "SelectedSchema");
            l.Cancelled = !PasswordOf(l, Str(t, "password"));
            // Cancelled rows are added as well, so that RunEnded can list them among the results.
            logons.push_back(l);
        }
    } catch (...) {
        if (recNo > 0) t->SetRecNo(recNo);
        t->EnableControls();
        throw;
    }
    if (recNo > 0) t->SetRecNo(recNo);
    t->EnableControls();

    TCmpObjectsRec rec;
    rec.DS1 = DS1;
    rec.DS1s = DS1s;
    rec.DS2 = DS2;
    rec.DS2s = DS2s;
    rec.MT = MT_Differences;
    rec.ScrCmpStore = &ScrCmpStore;
    rec.Owner1 = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBMainConnectionSchema->currentText().trimmed()));
    FCompare = std::make_shared<TCompareOracleObjects>(rec);
    // The list is taken at the start. The option boxes stay enabled during a run, but changing
    // them does not alter this one.
    FCompare->ExistingObjects()->ObjForCompare = GetObjForCompareString();

    // Empties the previous run's results, so after a failed main logon the grid is empty and not
    // out of date.
    TMemTableEhHelper::CloseAndCreateDataSet(MT_Differences);
    SetStatusBarStatus(QStringLiteral("Comparing..."));
    // The records move into the run; the local vector is not to be used after this.
    FRun = new TCompareSchemasRun(std::move(logons), FCompare);
    SetRunning(true);
    // Connected before the start, so that a run that fails at once is still reported. With this
    // window as the context, the handler runs on the window's thread.
    connect(FRun, &QThread::finished, this, [this] { RunEnded(); });
    FRun->start();
}

void TFrmCompareSchemas::RunEnded()
{
    if (!FRun) return;
    // Takes ownership, so the run is deleted on each way out of the method, also by an exception.
    std::unique_ptr<TCompareSchemasRun> run(FRun);
    FRun = nullptr;
    // finished is emitted by the thread just before it ends. The wait makes sure it really has
    // ended before the logons are read and the object is deleted.
    run->wait();
    SetRunning(false);
    const std::vector<TCompareLogon>& logons = run->Logons();
    const TCompareLogon& main = logons[0];
    // When the main logon failed, the listed ones were not tried, so one message is shown and no
    // row is added.
    if (!main.Error.isEmpty()) {
        UFunc::ShowErrorMsg(main.User + u'@' + main.Server + u'\n' + main.Error);
    } else {
        TMemTableEh* d = MT_Differences;
        d->DisableControls();
        // Starts at 1, after the main logon. With one password cancelled, one logon refused and
        // one successful, the grid gets three rows: "Not connected: cancelled", "Not connected: "
        // with the error, and "Connected; not compared". An entry the run did not reach gets no
        // row.
        for (size_t i = 1; i < logons.size(); ++i) {
            const TCompareLogon& l = logons[i];
            if (!l.Error.isEmpty()) UFunc::ShowErrorMsg(l.User + u'@' + l.Server + u'\n' + l.Error);
            QString result;
            if (l.Cancelled) result = QStringLiteral("Not connected: cancelled");
            else if (!l.Tried) continue;
            else if (!l.Error.isEmpty()) result = QStringLiteral("Not connected: ") + l.Error;
            else result = QStringLiteral("Connected; not compared");
            d->AppendRecord({l.User + u'@' + l.Server, result});
        }
        d->First();
        d->EnableControls();
    }
    // Gives up the window's share; the run's own share goes when the run is deleted at the end of
    // this method.
    FCompare.reset();
    SetStatusBarStatus(kNotCompared);
    // Emitted last, when the result rows are in place and the controls are enabled again.
    emit CompareEnded();
}

// Locks what the run was started from. The list is made read-only instead of being disabled, so it
// can still be scrolled and read; the page tabs and the step buttons stay usable.
void TFrmCompareSchemas::SetRunning(bool Running)
{
    for (QWidget* w : std::initializer_list<QWidget*>{CBMainConnection, CBMainConnectionSchema, btnChooseMainConnection,
                                                      sbAddConnForCompare, sbDelConnForCompare, btnCompare})
        w->setEnabled(!Running);
    DBGridExportTables->SetReadOnly(Running);
}

bool TFrmCompareSchemas::FormCloseQuery()
{
    return TFrmMDIChild::FormCloseQuery();
}

// Closing during a run waits for the worker's current step. The destructor calls EndRun again and
// then finds nothing to do.
void TFrmCompareSchemas::FormClose()
{
    // The private sessions end before the window does.
    EndRun();
    TFrmMDIChild::FormClose();
}

namespace UFrmCompareSchemas {

// Each call opens another window. The main window is its parent, so the caller gets a pointer to
// use and not to delete.
TFrmCompareSchemas* NewCompareSchemasWindow()
{
    auto* w = new TFrmCompareSchemas(UMainWindow::Form());
    w->show();
    return w;
}

} // namespace UFrmCompareSchemas
