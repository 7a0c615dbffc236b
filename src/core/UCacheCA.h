#pragma once
// The code assistant's cache: for the rest of a logon, what the dictionary answered. Three
// tables of the main data module hold it (UDM::DefineCacheTables):
// - MT_Cache_Spr, one row per entry: a candidate entry (OnlyDescription false; key user,
//   object, member, kind; its rows in MT_Cache_Data), a word entry (OnlyDescription true; key
//   the normalised word; what it names) or a string-list item (WordForSearch "<kestrinSL>" and
//   the normalised key; the item in ObjName);
// - MT_Cache_Data, the candidate rows of the entries (ID_Cache_Spr the entry's ID);
// - MT_Cache_SimpleQuery, the column rows of the completion's last table-list query.
// Values are stored whole (no cut at a field width). Lookups never filter the tables: a hashed
// index beside them answers in constant time and is rebuilt from the tables whenever they were
// changed by anything else (UDM::ClearCasheUserObjects empties them). Main thread only.
// With CBCodeAssistantUseCache off every routine does nothing and every lookup misses.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/UObjectTypes.h"

namespace db {
class TDataSet;
class TMemTableEh;
}

namespace UCacheCA {

// One candidate of the completion list (Template only for template entries).
struct TCandidateRow {
    QString Name;
    QString Type;
    QString Comment;
    int ImgInd = 0;
    QString Template;
};

// The rows of a dataset by its fields Name, Type, Comment, ImgInd and Template (those it has).
QList<TCandidateRow> CandidateRows(db::TDataSet* Data);

// The normalised word: trimmed, cut before its last "." when asked, without trailing and then
// leading full stops, trimmed again, upper-cased outside double-quoted parts.
QString GetSpecWordCodeAssistent(const QString& Word, bool CutAtLastDot);

// The ID of the candidate entry of (user, object, member, kind), compared without regard to
// case; 0 when there is none.
int CheckCodeAssistentDataInCache(const QString& User, const QString& Obj, const QString& Member,
                                  TObjectTypeIg Kind);
// Stores the candidate rows (fields Name, Type, Comment, ImgInd of Data, all its rows) of a
// word with its user, object, member and kind; nothing for an empty word. An existing entry is
// rewritten only when whether it has rows changed and it is older than
// SECodeAssistantCacheExpireAfter minutes.
void SaveCodeAssistentDataToCache(const QString& Word, const QString& User, const QString& Obj,
                                  const QString& Member, TObjectTypeIg Kind, db::TDataSet* Data);
void SaveCodeAssistentDataToCache(const QString& Word, const QString& User, const QString& Obj,
                                  const QString& Member, TObjectTypeIg Kind, const QList<TCandidateRow>& Rows);
// Appends the rows of a candidate entry (Name, Type, Comment, ImgInd) to Rows.
void AppendCachedRows(int Id, QList<TCandidateRow>& Rows);
// Whether the cache knows what a word names (its user, object, member and kind). Completing:
// the part after the word's last "." is still being typed, so only the part before it counts,
// and only word entries answer; otherwise also the object rows of the owner's candidate
// entries ("owner.object", or an object of the current user).
bool CheckWordInCache(const QString& Word, QString& User, QString& Obj, QString& Member, TObjectTypeIg& Kind,
                      bool Completing);
// Remembers what a word names, without candidate rows (once per word and answer).
void SaveCodeAssistentDataToCacheOnlyDescription(const QString& Word, const QString& User, const QString& Obj,
                                                 const QString& Member, TObjectTypeIg Kind);
// The kind of an owner's object as the cache knows it; igUnknown when it does not.
TObjectTypeIg CheckObjByOwnInCache(const QString& Owner, const QString& Obj);

// String lists kept under a key (the parameter hints of a stored name); an empty list is
// not kept, so an empty answer is asked again.
bool CheckWordInCacheSL(const QString& Key);
void SaveToCacheSL(const QString& Key, const QStringList& List);
// Appends the kept items, in the order they were saved.
void LoadFromCacheSL(const QString& Key, QStringList& List);

// The clock entries are stamped and aged with (tests put their own; empty: the system's).
void SetClock(std::function<QDateTime()> Clock);

} // namespace UCacheCA
