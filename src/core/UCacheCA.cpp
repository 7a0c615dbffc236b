#include "core/UCacheCA.h"

namespace UCacheCA {

void SaveCodeAssistentDataToCache(const QString& Word, const QString& User, const QString& Obj,
                                  const QString& Member, TObjectTypeIg Kind, db::TDataSet* Data)
{
    // The cache tables get their layout with the code assistant.
}

} // namespace UCacheCA
