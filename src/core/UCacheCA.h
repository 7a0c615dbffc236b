#pragma once
// The code assistant's cache of candidate lists.

#include <QString>
#include <QStringList>

#include "core/UObjectTypes.h"

namespace db { class TDataSet; }

namespace UCacheCA {

// Stores the candidate rows of a word (with its user, object and member) of a kind.
void SaveCodeAssistentDataToCache(const QString& Word, const QString& User, const QString& Obj,
                                  const QString& Member, TObjectTypeIg Kind, db::TDataSet* Data);
// Whether the cache knows what a word names (its user, object, member and kind).
// The cache is filled with the code assistant; until then it knows nothing.
bool CheckWordInCache(const QString& Word, QString& User, QString& Obj, QString& Member, TObjectTypeIg& Kind,
                      bool TrimRight);
// Remembers what a word names, without candidate rows; stores nothing until the code
// assistant's cache exists.
void SaveCodeAssistentDataToCacheOnlyDescription(const QString& Word, const QString& User, const QString& Obj,
                                                 const QString& Member, TObjectTypeIg Kind);

// String lists kept under a key (the parameter hints of a stored name); an empty list is
// not kept, so an empty answer is asked again. Nothing is kept until the cache tables exist.
bool CheckWordInCacheSL(const QString& Key);
void SaveToCacheSL(const QString& Key, const QStringList& List);
// Appends the kept items, in the order they were saved.
void LoadFromCacheSL(const QString& Key, QStringList& List);

} // namespace UCacheCA
