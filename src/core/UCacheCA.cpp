#include "core/UCacheCA.h"

#include <QHash>

#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"

namespace UCacheCA {

namespace {

const QString kSLPrefix = QStringLiteral("<kestrinSL>");

std::function<QDateTime()>& ClockHook()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime Now()
{
    return ClockHook() ? ClockHook()() : QDateTime::currentDateTime();
}

bool CacheOn()
{
    return DM && DM->MT_Cache_Spr && DM->MT_Cache_Spr->Active() && DM->MT_Cache_Data->Active()
        && Prefs().Get(Pref::CBCodeAssistantUseCache);
}

// The stored form of a name: valid identifiers upper-cased, anything else quoted.
QString StoredName(const QString& Name)
{
    return UFunc::AnsiUpperCaseForObjName(Name);
}

// A name of a key as compared: without regard to case, quoted or not.
QString KeyName(const QString& Name)
{
    return UFunc::DeleteKavichki(StoredName(Name)).toUpper();
}

QString CandidateKey(const QString& User, const QString& Obj, const QString& Member, int Kind)
{
    return KeyName(User) + QChar(0x1F) + KeyName(Obj) + QChar(0x1F) + KeyName(Member) + QChar(0x1F)
        + QString::number(Kind);
}

QString WordEntryKey(const QString& Word, const QString& User, const QString& Obj, const QString& Member,
                     int Kind)
{
    return Word.toUpper() + QChar(0x1E) + CandidateKey(User, Obj, Member, Kind);
}

QString ListKey(const QString& Key)
{
    QString k = Key.trimmed();
    k.replace(QLatin1String("\r\n"), QLatin1String("."));
    k.replace(QLatin1Char('\r'), QLatin1Char('.'));
    k.replace(QLatin1Char('\n'), QLatin1Char('.'));
    return kSLPrefix + UFunc::AnsiUpperCaseForObjNameCharByChar(k);
}

QString ObjectKey(const QString& User, const QString& Obj)
{
    return KeyName(User) + QChar(0x1F) + KeyName(Obj);
}

struct TEntry {
    int Row = -1;   // row of MT_Cache_Spr
    QString UserName, ObjName, ProcName;
    int Kind = 0;
    bool ExistRecords = false;
    QDateTime Refreshed;
};

// What the tables hold, hashed. Valid while the tables are those it was built from, with the
// counts it knows: any other change (emptying) makes it read them again.
struct TIndex {
    const db::TMemTableEh* Spr = nullptr;
    const db::TMemTableEh* Data = nullptr;
    int SprCount = -1;
    int DataCount = -1;
    qint64 SprAutoInc = -1;

    QHash<int, TEntry> Entries;                     // by ID
    QHash<QString, int> Candidates;                 // candidate key -> ID
    QHash<QString, int> Words;                      // WordForSearch -> ID of its first row
    QHash<QString, bool> WordEntries;               // word entry keys
    QHash<QString, QStringList> Lists;              // list key -> items in order
    QHash<QString, QList<int>> EntriesOfUser;       // upper UserName -> IDs with rows, in order
    QHash<int, QList<TCandidateRow>> Rows;          // ID -> candidate rows
    QHash<int, QHash<QString, int>> NamesOfEntry;   // ID -> upper Name -> first row index
    QHash<QString, int> KindOfObject;               // upper user and object -> first kind not 0

    void Clear()
    {
        Entries.clear();
        Candidates.clear();
        Words.clear();
        WordEntries.clear();
        Lists.clear();
        EntriesOfUser.clear();
        Rows.clear();
        NamesOfEntry.clear();
        KindOfObject.clear();
    }

    void Stamp()
    {
        Spr = DM->MT_Cache_Spr;
        Data = DM->MT_Cache_Data;
        SprCount = Spr->RecordCount();
        DataCount = Data->RecordCount();
        SprAutoInc = DM->MT_Cache_Spr->AutoIncValue();
    }

    bool Current() const
    {
        return Spr == DM->MT_Cache_Spr && Data == DM->MT_Cache_Data && SprCount == Spr->RecordCount()
            && DataCount == Data->RecordCount() && SprAutoInc == DM->MT_Cache_Spr->AutoIncValue();
    }

    void AddEntryRow(int id, int row, const QString& word, const QString& user, const QString& obj,
                     const QString& proc, int kind, bool exist, bool onlyDescription, const QDateTime& when)
    {
        if (!Words.contains(word)) Words.insert(word, id);
        if (word.startsWith(kSLPrefix)) {
            Lists[word].append(obj);
            return;
        }
        Entries.insert(id, TEntry{row, user, obj, proc, kind, exist, when});
        if (kind != 0 && !KindOfObject.contains(ObjectKey(user, obj))) KindOfObject.insert(ObjectKey(user, obj), kind);
        if (onlyDescription) {
            WordEntries.insert(WordEntryKey(word, user, obj, proc, kind), true);
            return;
        }
        Candidates.insert(CandidateKey(user, obj, proc, kind), id);
        if (exist) EntriesOfUser[KeyName(user)].append(id);
    }

    void Rebuild()
    {
        Clear();
        db::TMemTableEh* spr = DM->MT_Cache_Spr;
        db::TMemTableEh* data = DM->MT_Cache_Data;
        const db::TField* fId = spr->FieldByName(QStringLiteral("ID"));
        const db::TField* fWord = spr->FieldByName(QStringLiteral("WordForSearch"));
        const db::TField* fUser = spr->FieldByName(QStringLiteral("UserName"));
        const db::TField* fObj = spr->FieldByName(QStringLiteral("ObjName"));
        const db::TField* fProc = spr->FieldByName(QStringLiteral("ProcName"));
        const db::TField* fCode = spr->FieldByName(QStringLiteral("FieldCode"));
        const db::TField* fWhen = spr->FieldByName(QStringLiteral("DateTimeRefresh"));
        const db::TField* fExist = spr->FieldByName(QStringLiteral("ExistRecords"));
        const db::TField* fOnly = spr->FieldByName(QStringLiteral("OnlyDescription"));
        for (int r = 0; r < spr->ViewRowCount(); ++r)
            AddEntryRow(spr->RowValue(r, fId).toInt(), r, spr->RowValue(r, fWord).toString(),
                        spr->RowValue(r, fUser).toString(), spr->RowValue(r, fObj).toString(),
                        spr->RowValue(r, fProc).toString(), spr->RowValue(r, fCode).toInt(),
                        spr->RowValue(r, fExist).toBool(), spr->RowValue(r, fOnly).toBool(),
                        spr->RowValue(r, fWhen).toDateTime());
        const db::TField* dName = data->FieldByName(QStringLiteral("Name"));
        const db::TField* dType = data->FieldByName(QStringLiteral("Type"));
        const db::TField* dComment = data->FieldByName(QStringLiteral("Comment"));
        const db::TField* dImg = data->FieldByName(QStringLiteral("ImgInd"));
        const db::TField* dId = data->FieldByName(QStringLiteral("ID_Cache_Spr"));
        for (int r = 0; r < data->ViewRowCount(); ++r)
            Rows[data->RowValue(r, dId).toInt()].append(
                TCandidateRow{data->RowValue(r, dName).toString(), data->RowValue(r, dType).toString(),
                              data->RowValue(r, dComment).toString(), data->RowValue(r, dImg).toInt(), QString()});
        Stamp();
    }
};

TIndex& Index()
{
    static TIndex index;
    if (!index.Current()) index.Rebuild();
    return index;
}

// Appends one row to MT_Cache_Spr and returns its ID.
int AppendEntry(const QString& Word, const QString& User, const QString& Obj, const QString& Member, int Kind,
                bool Exist, bool OnlyDescription)
{
    TIndex& index = Index();
    db::TMemTableEh* spr = DM->MT_Cache_Spr;
    const QDateTime when = Now();
    spr->Append();
    spr->FieldByName(QStringLiteral("WordForSearch"))->SetAsString(Word);
    spr->FieldByName(QStringLiteral("UserName"))->SetAsString(User);
    spr->FieldByName(QStringLiteral("ObjName"))->SetAsString(Obj);
    spr->FieldByName(QStringLiteral("ProcName"))->SetAsString(Member);
    if (Kind != 0 || !OnlyDescription || !Word.startsWith(kSLPrefix))
        spr->FieldByName(QStringLiteral("FieldCode"))->SetAsInteger(Kind);
    spr->FieldByName(QStringLiteral("DateTimeRefresh"))->SetAsDateTime(when);
    spr->FieldByName(QStringLiteral("ExistRecords"))->SetAsBoolean(Exist);
    spr->FieldByName(QStringLiteral("OnlyDescription"))->SetAsBoolean(OnlyDescription);
    spr->Post();
    const int id = spr->FieldByName(QStringLiteral("ID"))->AsInteger();
    index.AddEntryRow(id, spr->RecNo() - 1, Word, User, Obj, Member, Kind, Exist, OnlyDescription, when);
    index.Stamp();
    return id;
}

void AppendRows(int Id, const QList<TCandidateRow>& Rows)
{
    TIndex& index = Index();
    db::TMemTableEh* data = DM->MT_Cache_Data;
    db::TField* fName = data->FieldByName(QStringLiteral("Name"));
    db::TField* fType = data->FieldByName(QStringLiteral("Type"));
    db::TField* fComment = data->FieldByName(QStringLiteral("Comment"));
    db::TField* fImg = data->FieldByName(QStringLiteral("ImgInd"));
    db::TField* fId = data->FieldByName(QStringLiteral("ID_Cache_Spr"));
    data->DisableControls();
    for (const TCandidateRow& r : Rows) {
        data->Append();
        fName->SetAsString(r.Name);
        fType->SetAsString(r.Type);
        fComment->SetAsString(r.Comment);
        fImg->SetAsInteger(r.ImgInd);
        fId->SetAsInteger(Id);
        data->Post();
    }
    data->EnableControls();
    index.Rows[Id] = Rows;
    index.NamesOfEntry.remove(Id);
    index.Stamp();
}

} // namespace

QList<TCandidateRow> CandidateRows(db::TDataSet* Data)
{
    QList<TCandidateRow> rows;
    if (!Data || !Data->Active()) return rows;
    const db::TField* fName = Data->FindField(QStringLiteral("Name"));
    const db::TField* fType = Data->FindField(QStringLiteral("Type"));
    const db::TField* fComment = Data->FindField(QStringLiteral("Comment"));
    const db::TField* fImg = Data->FindField(QStringLiteral("ImgInd"));
    const db::TField* fTemplate = Data->FindField(QStringLiteral("Template"));
    Data->FetchAll();
    rows.reserve(Data->ViewRowCount());
    for (int r = 0; r < Data->ViewRowCount(); ++r)
        rows.append(TCandidateRow{fName ? Data->RowValue(r, fName).toString() : QString(),
                                  fType ? Data->RowValue(r, fType).toString() : QString(),
                                  fComment ? Data->RowValue(r, fComment).toString() : QString(),
                                  fImg ? Data->RowValue(r, fImg).toInt() : 0,
                                  fTemplate ? Data->RowValue(r, fTemplate).toString() : QString()});
    return rows;
}

namespace {

// The first row of an owner's candidate entries named Obj (without regard to case) whose Type
// names an object kind.
bool FindObjectOfOwner(const QString& Owner, const QString& Obj, QString& User, QString& Name,
                       TObjectTypeIg& Kind)
{
    TIndex& index = Index();
    const auto ids = index.EntriesOfUser.constFind(KeyName(Owner));
    if (ids == index.EntriesOfUser.constEnd()) return false;
    const QString key = Obj.toUpper();
    for (int id : *ids) {
        auto names = index.NamesOfEntry.find(id);
        const QList<TCandidateRow>& rows = index.Rows[id];
        if (names == index.NamesOfEntry.end()) {
            QHash<QString, int> byName;
            byName.reserve(rows.size());
            for (int i = 0; i < rows.size(); ++i)
                if (UObjectTypes::GetObjectTypeFromText(rows[i].Type) != igUnknown) byName.insert(rows[i].Name.toUpper(), i);
            names = index.NamesOfEntry.insert(id, byName);
        }
        const auto hit = names->constFind(key);
        if (hit == names->constEnd()) continue;
        User = index.Entries[id].UserName;
        Name = rows[*hit].Name;
        Kind = UObjectTypes::GetObjectTypeFromText(rows[*hit].Type);
        return true;
    }
    return false;
}

} // namespace

void SetClock(std::function<QDateTime()> Clock)
{
    ClockHook() = std::move(Clock);
}

QString GetSpecWordCodeAssistent(const QString& Word, bool CutAtLastDot)
{
    QString w = Word.trimmed();
    if (CutAtLastDot) {
        const int dot = w.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) w.truncate(dot);
    }
    int end = w.size();
    while (end > 0 && w[end - 1] == QLatin1Char('.')) --end;
    int begin = 0;
    while (begin < end && w[begin] == QLatin1Char('.')) ++begin;
    return UFunc::AnsiUpperCaseForObjNameCharByChar(w.mid(begin, end - begin).trimmed());
}

int CheckCodeAssistentDataInCache(const QString& User, const QString& Obj, const QString& Member,
                                  TObjectTypeIg Kind)
{
    if (!CacheOn()) return 0;
    return Index().Candidates.value(CandidateKey(User, Obj, Member, int(Kind)), 0);
}

void SaveCodeAssistentDataToCache(const QString& Word, const QString& User, const QString& Obj,
                                  const QString& Member, TObjectTypeIg Kind, db::TDataSet* Data)
{
    if (!CacheOn() || Word.isEmpty()) return;
    SaveCodeAssistentDataToCache(Word, User, Obj, Member, Kind, CandidateRows(Data));
}

void SaveCodeAssistentDataToCache(const QString& Word, const QString& User, const QString& Obj,
                                  const QString& Member, TObjectTypeIg Kind, const QList<TCandidateRow>& Rows)
{
    if (!CacheOn() || Word.isEmpty()) return;
    const bool has = !Rows.isEmpty();
    const int id = CheckCodeAssistentDataInCache(User, Obj, Member, Kind);
    if (id == 0) {
        const int newId = AppendEntry(GetSpecWordCodeAssistent(Word, true), StoredName(User), StoredName(Obj),
                                      StoredName(Member), int(Kind), has, false);
        if (has) AppendRows(newId, Rows);
        return;
    }
    TIndex& index = Index();
    TEntry& entry = index.Entries[id];
    const int expire = Prefs().Get(Pref::SECodeAssistantCacheExpireAfter);
    if (entry.ExistRecords == has || entry.Refreshed.addSecs(qint64(expire) * 60) > Now()) return;
    // Rewrite: the entry's rows go, its fields are set again, the new rows follow.
    db::TMemTableEh* data = DM->MT_Cache_Data;
    const db::TField* dId = data->FieldByName(QStringLiteral("ID_Cache_Spr"));
    data->DisableControls();
    for (int r = data->ViewRowCount() - 1; r >= 0; --r)
        if (data->RowValue(r, dId).toInt() == id) {
            data->MoveToRow(r);
            data->Delete();
        }
    data->EnableControls();
    db::TMemTableEh* spr = DM->MT_Cache_Spr;
    const QDateTime when = Now();
    spr->MoveToRow(entry.Row);
    spr->Edit();
    spr->FieldByName(QStringLiteral("WordForSearch"))->SetAsString(GetSpecWordCodeAssistent(Word, true));
    spr->FieldByName(QStringLiteral("ExistRecords"))->SetAsBoolean(has);
    spr->FieldByName(QStringLiteral("DateTimeRefresh"))->SetAsDateTime(when);
    spr->Post();
    // The word and the user's object list changed: read the tables again.
    index.Rebuild();
    if (has) AppendRows(id, Rows);
}

void AppendCachedRows(int Id, QList<TCandidateRow>& Rows)
{
    if (!CacheOn()) return;
    const auto it = Index().Rows.constFind(Id);
    if (it != Index().Rows.constEnd()) Rows += *it;
}

void SaveCodeAssistentDataToCacheOnlyDescription(const QString& Word, const QString& User, const QString& Obj,
                                                 const QString& Member, TObjectTypeIg Kind)
{
    if (!CacheOn() || Word.isEmpty()) return;
    const QString word = GetSpecWordCodeAssistent(Word, false);
    const QString user = StoredName(User), obj = StoredName(Obj), member = StoredName(Member);
    if (Index().WordEntries.contains(WordEntryKey(word, user, obj, member, int(Kind)))) return;
    AppendEntry(word, user, obj, member, int(Kind), false, true);
}

bool CheckWordInCache(const QString& Word, QString& User, QString& Obj, QString& Member, TObjectTypeIg& Kind,
                      bool Completing)
{
    if (!CacheOn()) return false;
    TIndex& index = Index();
    const auto hit = index.Words.constFind(GetSpecWordCodeAssistent(Word, Completing));
    if (hit != index.Words.constEnd()) {
        const TEntry& e = index.Entries[*hit];
        User = UFunc::DeleteKavichki(e.UserName);
        Obj = UFunc::DeleteKavichki(e.ObjName);
        Member = UFunc::DeleteKavichki(e.ProcName);
        Kind = TObjectTypeIg(e.Kind);
        return true;
    }
    if (Completing) return false;
    QString owner, object;
    const int dot = Word.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        owner = UFunc::AnsiUpperCaseForObjNameCharByChar(Word.left(dot));
        object = UFunc::AnsiLowerCaseForObjNameCharByChar(Word.mid(dot + 1));
    } else {
        owner = DM->User;
        object = UFunc::AnsiLowerCaseForObjNameCharByChar(Word);
    }
    QString user, name;
    TObjectTypeIg kind = igUnknown;
    if (!FindObjectOfOwner(owner, object, user, name, kind)) return false;
    User = UFunc::AnsiUpperCaseForObjNameCharByChar(user);
    Obj = UFunc::AnsiUpperCaseForObjNameCharByChar(name);
    Kind = kind;
    return true;
}

TObjectTypeIg CheckObjByOwnInCache(const QString& Owner, const QString& Obj)
{
    if (!CacheOn()) return igUnknown;
    TIndex& index = Index();
    const auto known = index.KindOfObject.constFind(ObjectKey(StoredName(Owner), StoredName(Obj)));
    if (known != index.KindOfObject.constEnd()) return TObjectTypeIg(*known);
    QString u, n;
    TObjectTypeIg kind = igUnknown;
    return FindObjectOfOwner(StoredName(Owner), Obj, u, n, kind) ? kind : igUnknown;
}

bool CheckWordInCacheSL(const QString& Key)
{
    if (!CacheOn()) return false;
    return Index().Lists.contains(ListKey(Key));
}

void SaveToCacheSL(const QString& Key, const QStringList& List)
{
    if (!CacheOn()) return;
    const QString key = ListKey(Key);
    DM->MT_Cache_Spr->DisableControls();
    for (const QString& item : List) AppendEntry(key, QString(), item, QString(), 0, false, true);
    DM->MT_Cache_Spr->EnableControls();
}

void LoadFromCacheSL(const QString& Key, QStringList& List)
{
    if (!CacheOn()) return;
    List += Index().Lists.value(ListKey(Key));
}

} // namespace UCacheCA
