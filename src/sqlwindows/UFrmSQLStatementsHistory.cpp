#include "sqlwindows/UFrmSQLStatementsHistory.h"

#include <cmath>

#include <QDateTime>
#include <QElapsedTimer>

#include "platform/data/MemTableEh.h"

TFrmSQLStatementsHistory* FrmSQLStatementsHistory = nullptr;
bool bSQLHistoryChanged = false;

namespace {

// Monotonic milliseconds, comparable between calls of one run.
qint64 TickCount()
{
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.elapsed();
}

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
    // The history's grid comes with its own window; the panel docks empty until then.
    setWidget(new QWidget(this));
    MT_SQLStatements = new db::TMemTableEh(this);
    MT_SQLStatements->setObjectName(QStringLiteral("MT_SQLStatements"));
    MT_SQLStatements->FieldDefs().Add(QStringLiteral("ID"), db::ftAutoInc);
    MT_SQLStatements->FieldDefs().Add(QStringLiteral("Connection"), db::ftString, 200);
    MT_SQLStatements->FieldDefs().Add(QStringLiteral("StartTime"), db::ftDateTime);
    MT_SQLStatements->FieldDefs().Add(QStringLiteral("Statement"), db::ftString, 64000);
    MT_SQLStatements->FieldDefs().Add(QStringLiteral("StartTimeCardinal"), db::ftLargeint);
    MT_SQLStatements->FieldDefs().Add(QStringLiteral("ExecutionTime"), db::ftFloat);
    MT_SQLStatements->FieldDefs().Add(QStringLiteral("SQLType"), db::ftInteger);
    MT_SQLStatements->CreateDataSet();
}

int TFrmSQLStatementsHistory::AddSQLToHistory(const QString& Text, const QString& User, const QString& Server)
{
    db::TMemTableEh* t = MT_SQLStatements;
    QString right = Text;
    while (!right.isEmpty() && right.back().unicode() <= u' ') right.chop(1);
    if (!t->Active() || right.isEmpty()) return 0;
    if (FHeldTextsRows != t->RecordCount()) {
        FHeldTexts.clear();
        for (t->First(); !t->Eof(); t->Next())
            ++FHeldTexts[UFrmSQLStatementsHistory::GetMinSQLText(t->FieldByName(QStringLiteral("Statement"))->AsString())
                             .toCaseFolded()];
    }
    // The same statement moves to the top rather than being listed twice.
    // The walk ends with the last held copy (the newest rows come first).
    if (int held = FHeldTexts.value(Text.toCaseFolded()); held > 0) {
        t->First();
        while (!t->Eof() && held > 0) {
            if (UFrmSQLStatementsHistory::GetMinSQLText(t->FieldByName(QStringLiteral("Statement"))->AsString())
                    .compare(Text, Qt::CaseInsensitive) == 0) {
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
    t->FieldByName(QStringLiteral("Statement"))->SetAsString(Text);
    t->Post();
    ++FHeldTexts[UFrmSQLStatementsHistory::GetMinSQLText(Text).toCaseFolded()];
    FHeldTextsRows = t->RecordCount();
    bSQLHistoryChanged = true;
    return t->FieldByName(QStringLiteral("ID"))->AsInteger();
}

void TFrmSQLStatementsHistory::UpdateSQLHistoryStatement(int ID, int Kind)
{
    db::TMemTableEh* t = MT_SQLStatements;
    if (!t->Active()) return;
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

TFrmSQLStatementsHistory::~TFrmSQLStatementsHistory()
{
    if (FrmSQLStatementsHistory == this) FrmSQLStatementsHistory = nullptr;
}
