#include "core/USavedConnections.h"

#include <QDateTime>
#include <QFileInfo>

#include "core/UFunc.h"
#include "platform/data/MemTableEh.h"

using namespace db;

namespace USavedConnections {

const QStringList& ConnectModeTexts()
{
    static const QStringList texts = {
        QStringLiteral("as Normal"), QStringLiteral("as SysDBA"), QStringLiteral("as SysOper"),
        QStringLiteral("as SysASM"), QStringLiteral("as SysBackup"), QStringLiteral("as SysDG"),
        QStringLiteral("as SysKM")};
    return texts;
}

const QStringList& ConnectModeNames()
{
    static const QStringList names = {
        QStringLiteral("Normal"), QStringLiteral("SysDBA"), QStringLiteral("SysOper"), QStringLiteral("SysASM"),
        QStringLiteral("SysBackup"), QStringLiteral("SysDG"), QStringLiteral("SysKM")};
    return names;
}

int ConnectModeIndex(const QString& Text)
{
    const QString t = Text.trimmed();
    for (const QStringList* list : {&ConnectModeTexts(), &ConnectModeNames()})
        for (int k = 0; k < list->size(); ++k)
            if (list->at(k).compare(t, Qt::CaseInsensitive) == 0) return k;
    return 0;
}

dac::TConnectMode ConnectModeOf(int Index)
{
    static const dac::TConnectMode modes[] = {dac::cmNormal,    dac::cmSysDBA, dac::cmSysOper, dac::cmSysASM,
                                              dac::cmSysBackup, dac::cmSysDG,  dac::cmSysKM};
    return Index >= 0 && Index < 7 ? modes[Index] : dac::cmNormal;
}

QString DatabaseString(int ConnType, const QString& Database, const QString& Host, const QString& Port,
                       const QString& ServiceName, int SnOrSID)
{
    if (ConnType == 0) return Database;
    return Host + u':' + Port + u':' + (SnOrSID == 0 ? QStringLiteral("sn=") : QStringLiteral("sid=")) + ServiceName;
}

} // namespace USavedConnections

// ---------------------------------------------------------------------------

TSavedConnections::TSavedConnections(QObject* owner) : QObject(owner)
{
    MT_Connections = new TMemTableEh(this);
    MT_Connections->setObjectName(QStringLiteral("MT_Connections"));
    struct {
        const char* Name;
        TFieldType Type;
        int Size;
        TFieldKind Kind;
    } fields[] = {
        {"ID", ftAutoInc, 0, fkData},
        {"username", ftString, 255, fkData},
        {"password", ftString, 255, fkData},
        {"database", ftString, 255, fkData},
        {"mode", ftString, 255, fkData},
        {"note", ftString, 500, fkData},
        {"favorit", ftBoolean, 0, fkData},
        {"savepassword", ftBoolean, 0, fkCalculated},
        {"type", ftString, 255, fkData},
        {"ConnType", ftInteger, 0, fkData},
        {"RowColor", ftInteger, 0, fkData},
        {"Host", ftString, 100, fkData},
        {"Port", ftString, 30, fkData},
        {"ServiceName", ftString, 100, fkData},
        {"SnOrSID", ftInteger, 0, fkData},
        {"DBAndDirect", ftString, 200, fkCalculated},
        // A date-time in memory; the file declares it "Date".
        {"LastConnection", ftDateTime, 0, fkData},
        {"ProtectDropCommand", ftInteger, 0, fkData},
        {"ProtectExecProgWnd", ftInteger, 0, fkData},
        {"ProtectExecSQLTestWnd", ftInteger, 0, fkData},
    };
    for (const auto& f : fields) MT_Connections->CreateField(QString::fromLatin1(f.Name), f.Type, f.Size, f.Kind);
    MT_Connections->OnCalcFields = [this](TDataSet*) { CalcFields(); };
    MT_Connections->OnNewRecord = [this](TDataSet*) { NewRecord(); };
}

TSavedConnections::~TSavedConnections() = default;

QString TSavedConnections::GetXMLFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("connections.xml");
}

void TSavedConnections::CalcFields()
{
    TMemTableEh* t = MT_Connections;
    t->FieldByName(QStringLiteral("savepassword"))->SetValue(!t->FieldByName(QStringLiteral("password"))->AsString().isEmpty());
    t->FieldByName(QStringLiteral("DBAndDirect"))->SetValue(GetDatabaseStringFromMT());
}

void TSavedConnections::NewRecord()
{
    MT_Connections->FieldByName(QStringLiteral("favorit"))->SetValue(false);
}

QString TSavedConnections::GetDatabaseStringFromMT() const
{
    const TMemTableEh* t = MT_Connections;
    auto s = [t](const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsString(); };
    auto i = [t](const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsInteger(); };
    return USavedConnections::DatabaseString(i("ConnType"), s("database"), s("Host"), s("Port"), s("ServiceName"),
                                             i("SnOrSID"));
}

bool TSavedConnections::SavedPassword(QString& Password) const
{
    Password.clear();
    const QString stored = MT_Connections->FieldByName(QStringLiteral("password"))->AsString();
    if (stored.isEmpty()) return false;
    return UFunc::TryDecodePassw(stored, Password);
}

void TSavedConnections::LoadMT()
{
    int recNo = -1;
    if (!MT_Connections->Active()) MT_Connections->CreateDataSet();
    else recNo = MT_Connections->RecNo();
    const QString file = GetXMLFileName();
    // A damaged file is moved aside before anything can be saved over it; the
    // rows in memory stay, and the next save writes them beside the kept copy.
    TMemTableEhHelper::LoadSettingsFromXMLFile(MT_Connections, file);
    // Rows kept because there was no file (or it was kept aside) are not on disk:
    // a save writes them.
    FSavedRows = QFileInfo::exists(file) ? RowsByID() : TRows();
    FSavedFile = file;
    if (recNo > 0 && MT_Connections->RecordCount() > 0)
        MT_Connections->SetRecNo(std::min(recNo, MT_Connections->RecordCount()));
}

void TSavedConnections::ForAllRows(const std::function<void()>& fn)
{
    TMemTableEh* t = MT_Connections;
    const bool filtered = t->Filtered();
    const TBookmark mark = t->GetBookmark();
    t->DisableControls();
    auto restore = [&] {
        if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
        if (filtered) t->SetFiltered(true);
        if (mark.IsValid() && t->BookmarkValid(mark) && t->RowOfBookmark(mark) >= 0) t->GotoBookmark(mark);
        t->EnableControls();
    };
    try {
        if (filtered) t->SetFiltered(false);
        fn();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TSavedConnections::AddConnectionInfo(int ID)
{
    if (!MT_Connections->Active()) return;
    bool found = false;
    ForAllRows([&] {
        if (!MT_Connections->Locate(QStringLiteral("ID"), ID)) return;
        found = true;
        MT_Connections->Edit();
        MT_Connections->FieldByName(QStringLiteral("LastConnection"))->SetAsDateTime(QDateTime::currentDateTime());
        MT_Connections->Post();
    });
    if (found) SaveMT();
}

bool TSavedConnections::LocateTypedLogon(const QString& Username, bool Direct, const QString& Database,
                                         const QString& Host, const QString& Port, const QString& ServiceName,
                                         int SnOrSID)
{
    TMemTableEh* t = MT_Connections;
    if (!t->Active()) return false;
    auto same = [t](const char* name, const QString& v) {
        return t->FieldByName(QString::fromLatin1(name))->AsString().compare(v, Qt::CaseInsensitive) == 0;
    };
    auto number = [t](const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsInteger(); };
    TBookmark found;
    ForAllRows([&] {
        for (t->First(); !t->Eof(); t->Next()) {
            if (!same("username", Username) || (number("ConnType") != 0) != Direct) continue;
            const bool match = Direct ? same("Host", Host) && same("Port", Port) && same("ServiceName", ServiceName)
                                            && number("SnOrSID") == SnOrSID
                                      : same("database", Database);
            if (match) {
                found = t->GetBookmark();
                return;
            }
        }
    });
    if (!found.IsValid()) return false;
    // A filter that hides the row gives way, so that the row the caller edits is current.
    if (t->RowOfBookmark(found) < 0) t->SetFiltered(false);
    t->GotoBookmark(found);
    return true;
}
