#include "sqlwindows/UFrmSQLStatementsHistory.h"

#include <algorithm>
#include <cmath>

#include <QSet>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"

TFrmSQLStatementsHistory* FrmSQLStatementsHistory = nullptr;
bool bSQLHistoryChanged = false;

namespace {

const QString fStatement = QStringLiteral("Statement");
const QString fForShow = QStringLiteral("StatementForShow");
const QStringList kLoadedFields = {QStringLiteral("Connection"), QStringLiteral("StartTime"), fStatement,
                                   QStringLiteral("StartTimeCardinal"), QStringLiteral("ExecutionTime"),
                                   QStringLiteral("SQLType")};
constexpr int kKeptRows = 300;

// Monotonic milliseconds, comparable between calls of one run.
qint64 TickCount()
{
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.elapsed();
}

void DefineFields(db::TMemTableEh* t)
{
    t->FieldDefs().Add(QStringLiteral("ID"), db::ftAutoInc);
    t->FieldDefs().Add(QStringLiteral("Connection"), db::ftString, 200);
    t->FieldDefs().Add(QStringLiteral("StartTime"), db::ftDateTime);
    t->FieldDefs().Add(fStatement, db::ftString, 64000);
    t->FieldDefs().Add(fForShow, db::ftString, 2000);
    t->FieldDefs().Add(QStringLiteral("StartTimeCardinal"), db::ftLargeint);
    t->FieldDefs().Add(QStringLiteral("ExecutionTime"), db::ftFloat);
    t->FieldDefs().Add(QStringLiteral("SQLType"), db::ftInteger);
}

// Lifts a table's filter for the life of the guard.
class TUnfiltered {
public:
    explicit TUnfiltered(db::TDataSet* t) : FTable(t), FWas(t->Filtered()) { if (FWas) t->SetFiltered(false); }
    ~TUnfiltered() { if (FWas) FTable->SetFiltered(true); }

private:
    db::TDataSet* FTable;
    bool FWas;
};

} // namespace

QString UFrmSQLStatementsHistory::GetMinSQLText(const QString& Text)
{
    QString s = Text.trimmed();
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(u'\r', u' ');
    while (s.contains(QStringLiteral("  "))) s.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (s.size() > 2000) s = s.left(1997) + QStringLiteral("...");
    return s;
}

TFrmSQLStatementsHistory::TFrmSQLStatementsHistory(QWidget* owner) : QDockWidget(owner)
{
    setObjectName(QStringLiteral("FrmSQLStatementsHistory"));
    setWindowTitle(QStringLiteral("SQL Statements History"));
    MT_SQLStatements = new db::TMemTableEh(this);
    MT_SQLStatements->setObjectName(QStringLiteral("MT_SQLStatements"));
    DefineFields(MT_SQLStatements);
    MT_SQLStatements->CreateDataSet();
    FGridTimer = new QTimer(this);
    FGridTimer->setSingleShot(true);
    FGridTimer->setInterval(200);
    connect(FGridTimer, &QTimer::timeout, this, &TFrmSQLStatementsHistory::ShowRecorded);
    StartLoad();
}

void TFrmSQLStatementsHistory::HoldGrid()
{
    if (FGridHeld) return;
    FGridHeld = true;
    MT_SQLStatements->DisableControls();
    FGridTimer->start();
}

void TFrmSQLStatementsHistory::ShowRecorded()
{
    if (!FGridHeld) return;
    FGridHeld = false;
    FGridTimer->stop();
    MT_SQLStatements->EnableControls();
}

QString TFrmSQLStatementsHistory::GetXMLFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("SQLStatementsHistory.xml");
}

void TFrmSQLStatementsHistory::StartLoad()
{
    QString file;
    try {
        file = GetXMLFileName();
    } catch (const rtl::EInOutError&) {
        return;   // no settings folder: the main window says so once; the history starts empty
    }
    if (!QFile::exists(file)) return;
    FLoadPending = true;
    FLoad = QtConcurrent::run([file] { return ReadRows(file); });
    // A watcher, not a continuation with the panel as context: a continuation started on the
    // worker as the panel goes would post its call to an object already freed.
    if (!FLoadWatcher) {
        FLoadWatcher = new QFutureWatcher<TLoaded>(this);
        connect(FLoadWatcher, &QFutureWatcherBase::finished, this, &TFrmSQLStatementsHistory::ApplyLoaded);
    }
    FLoadWatcher->setFuture(FLoad);
}

TFrmSQLStatementsHistory::TLoaded TFrmSQLStatementsHistory::ReadRows(const QString& file)
{
    TLoaded loaded;
    if (!QFile::exists(file)) return loaded;
    try {
        db::TMemTableEh t;
        DefineFields(&t);
        t.CreateDataSet();
        TMemTableEhHelper::LoadFromXMLFile(&t, file);
        std::vector<db::TField*> fields;
        for (const QString& name : kLoadedFields) fields.push_back(t.FieldByName(name));
        const int rows = t.ViewRowCount();
        loaded.Rows.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            QVariantList values;
            values.reserve(int(fields.size()));
            for (db::TField* f : fields) values << t.RowValue(row, f);
            loaded.Rows << values;
        }
    } catch (const rtl::EDamagedFileError& e) {
        loaded.DamagedFile = e.FileName();
        loaded.DamagedReason = e.Reason();
    } catch (const std::exception& e) {
        loaded.Error = QString::fromUtf8(e.what());
    }
    return loaded;
}

QString TFrmSQLStatementsHistory::RowKey(const QVariantList& Row)
{
    // Rows are told apart by their time and their text.
    return QString::number(Row.value(1).toDateTime().toMSecsSinceEpoch()) + u'\x1f' + Row.value(2).toString();
}

void TFrmSQLStatementsHistory::ApplyLoaded()
{
    if (!FLoadPending) return;
    FLoadPending = false;
    const TLoaded loaded = FLoad.result();
    for (const QVariantList& row : loaded.Rows) FLoadedKeys.insert(RowKey(row));
    if (!loaded.DamagedFile.isEmpty()) {
        // Kept aside now, so the save at exit never writes over it.
        rtl::KeepDamagedFile(loaded.DamagedFile, loaded.DamagedReason);
        return;
    }
    if (!loaded.Error.isEmpty()) {
        UFunc::ShowErrorMsg(loaded.Error);
        return;
    }
    db::TMemTableEh* t = MT_SQLStatements;
    const int recNo = t->RecNo();
    t->DisableControls();
    {
        TUnfiltered unfiltered(t);
        std::vector<db::TField*> fields;
        for (const QString& name : kLoadedFields) fields.push_back(t->FieldByName(name));
        db::TField* forShow = t->FieldByName(fForShow);
        for (const QVariantList& row : loaded.Rows) {
            t->Append();
            for (size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(row[int(i)]);
            forShow->SetAsString(UFrmSQLStatementsHistory::GetMinSQLText(row[2].toString()));
            t->Post();
        }
    }
    if (recNo > 0) t->SetRecNo(recNo); else t->First();
    t->EnableControls();
    FHeldTextsRows = -1;
}

int TFrmSQLStatementsHistory::AddSQLToHistory(const QString& Text, const QString& User, const QString& Server)
{
    db::TMemTableEh* t = MT_SQLStatements;
    QString right = Text;
    while (!right.isEmpty() && right.back().unicode() <= u' ') right.chop(1);
    if (!t->Active() || right.isEmpty()) return 0;
    HoldGrid();
    if (FHeldTextsRows < 0 || (!t->Filtered() && t->RecordCount() != FHeldTextsRows)) {
        TUnfiltered unfiltered(t);
        FHeldTexts.clear();
        db::TField* forShow = t->FieldByName(fForShow);
        const int rows = t->ViewRowCount();
        for (int row = 0; row < rows; ++row) ++FHeldTexts[t->RowValue(row, forShow).toString().toCaseFolded()];
        FHeldTextsRows = rows;
    }
    // The same statement moves to the top rather than being listed twice.
    // The walk ends with the last held copy (the newest rows come first).
    if (int held = FHeldTexts.value(Text.toCaseFolded()); held > 0) {
        TUnfiltered unfiltered(t);
        db::TField* forShow = t->FieldByName(fForShow);
        t->First();
        while (!t->Eof() && held > 0) {
            if (forShow->AsString().compare(Text, Qt::CaseInsensitive) == 0) {
                t->Delete();
                --held;
            } else {
                t->Next();
            }
        }
        FHeldTexts.remove(Text.toCaseFolded());
    }
    t->First();
    t->Insert();
    t->FieldByName(QStringLiteral("Connection"))->SetAsString(Server.isEmpty() ? User : User + u'@' + Server);
    t->FieldByName(QStringLiteral("StartTime"))->SetAsDateTime(QDateTime::currentDateTime());
    t->FieldByName(QStringLiteral("StartTimeCardinal"))->SetAsLargeInt(TickCount());
    SetStatement(Text);
    t->Post();
    ++FHeldTexts[t->FieldByName(fForShow)->AsString().toCaseFolded()];
    if (!t->Filtered()) FHeldTextsRows = t->RecordCount();
    bSQLHistoryChanged = true;
    return t->FieldByName(QStringLiteral("ID"))->AsInteger();
}

void TFrmSQLStatementsHistory::SetStatement(const QString& text)
{
    MT_SQLStatements->FieldByName(fStatement)->SetAsString(text);
    MT_SQLStatements->FieldByName(fForShow)->SetAsString(UFrmSQLStatementsHistory::GetMinSQLText(text));
}

void TFrmSQLStatementsHistory::UpdateSQLHistoryStatement(int ID, int Kind)
{
    db::TMemTableEh* t = MT_SQLStatements;
    if (!t->Active()) return;
    HoldGrid();
    const int recNo = t->RecNo();
    if (t->FieldByName(QStringLiteral("ID"))->AsInteger() != ID
        && !t->Locate(QStringLiteral("ID"), ID, {}))
        return;
    t->Edit();
    const qint64 started = t->FieldByName(QStringLiteral("StartTimeCardinal"))->AsLargeInt();
    t->FieldByName(QStringLiteral("ExecutionTime"))->SetAsFloat(std::round(double(TickCount() - started) * 10.0) / 10000.0);
    t->FieldByName(QStringLiteral("SQLType"))->SetAsInteger(Kind);
    t->Post();
    if (recNo > 0) t->SetRecNo(recNo);
}

void TFrmSQLStatementsHistory::SaveHistory()
{
    if (FLoad.isRunning()) FLoad.waitForFinished();
    ShowRecorded();
    ApplyLoaded();
    if (!bSQLHistoryChanged) return;
    db::TMemTableEh* t = MT_SQLStatements;
    // Rows the user's filters hide are kept too; the newest are the first rows.
    t->SetFiltered(false);
    t->SetSortOrder(QString());
    FHeldTextsRows = -1;
    QList<QVariantList> mine;
    {
        std::vector<db::TField*> fields;
        for (const QString& name : kLoadedFields) fields.push_back(t->FieldByName(name));
        const int rows = t->ViewRowCount();
        mine.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            QVariantList values;
            for (db::TField* f : fields) values << t->RowValue(row, f);
            mine << values;
        }
    }
    const QString file = GetXMLFileName();
    // Another running copy saves its history too: its rows saved since this copy read the file
    // are kept, and so are its deletes; the rows this copy deleted stay deleted.
    const rtl::TFileSaveLock lock(file);
    const TLoaded disk = ReadRows(file);
    if (!disk.DamagedFile.isEmpty()) rtl::KeepDamagedFile(disk.DamagedFile, disk.DamagedReason);
    else if (!disk.Error.isEmpty()) throw rtl::Exception(disk.Error);   // nothing written over what cannot be read
    QSet<QString> onDisk;
    for (const QVariantList& row : disk.Rows) onDisk.insert(RowKey(row));
    QSet<QString> mineKeys;
    QList<QVariantList> merged;
    for (const QVariantList& row : std::as_const(mine)) {
        const QString key = RowKey(row);
        mineKeys.insert(key);
        // A row read at start that the file no longer holds was deleted by the other copy.
        if (!FLoadedKeys.contains(key) || onDisk.contains(key)) merged << row;
    }
    for (const QVariantList& row : disk.Rows) {
        const QString key = RowKey(row);
        if (!FLoadedKeys.contains(key) && !mineKeys.contains(key)) merged << row;
    }
    std::stable_sort(merged.begin(), merged.end(), [](const QVariantList& a, const QVariantList& b) {
        return a.value(1).toDateTime() > b.value(1).toDateTime();
    });
    // One row a statement, the newest, as recording keeps it; the newest 300.
    db::TMemTableEh out;
    DefineFields(&out);
    out.CreateDataSet();
    std::vector<db::TField*> fields;
    for (const QString& name : kLoadedFields) fields.push_back(out.FieldByName(name));
    db::TField* forShow = out.FieldByName(fForShow);
    QSet<QString> texts;
    FLoadedKeys.clear();
    for (const QVariantList& row : std::as_const(merged)) {
        if (out.RecordCount() >= kKeptRows) break;
        const QString text = UFrmSQLStatementsHistory::GetMinSQLText(row.value(2).toString());
        if (!texts.contains(text.toCaseFolded())) {
            texts.insert(text.toCaseFolded());
            out.Append();
            for (size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(row[int(i)]);
            forShow->SetAsString(text);
            out.Post();
        }
        FLoadedKeys.insert(RowKey(row));
    }
    TMemTableEhHelper::SaveToXMLFile(&out, file);
    // What the table holds beyond the file's 300 goes as before.
    while (t->RecordCount() > kKeptRows) {
        t->Last();
        t->Delete();
    }
    bSQLHistoryChanged = false;
}

TFrmSQLStatementsHistory::~TFrmSQLStatementsHistory()
{
    try {
        SaveHistory();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
    if (FrmSQLStatementsHistory == this) FrmSQLStatementsHistory = nullptr;
}
