#pragma once
// The code assistant's cache of candidate lists.

#include <QString>

#include "core/UObjectTypes.h"

namespace db { class TDataSet; }

namespace UCacheCA {

// Stores the candidate rows of a word (with its user, object and member) of a kind.
void SaveCodeAssistentDataToCache(const QString& Word, const QString& User, const QString& Obj,
                                  const QString& Member, TObjectTypeIg Kind, db::TDataSet* Data);

} // namespace UCacheCA
