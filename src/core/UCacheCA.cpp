#include "core/UCacheCA.h"

namespace UCacheCA {

void SaveCodeAssistentDataToCache(const QString& Word, const QString& User, const QString& Obj,
                                  const QString& Member, TObjectTypeIg Kind, db::TDataSet* Data)
{
    // The cache tables get their layout with the code assistant.
}

bool CheckWordInCache(const QString&, QString&, QString&, QString&, TObjectTypeIg&, bool)
{
    return false;
}

void SaveCodeAssistentDataToCacheOnlyDescription(const QString&, const QString&, const QString&, const QString&,
                                                 TObjectTypeIg)
{
}

bool CheckWordInCacheSL(const QString&)
{
    return false;
}

void SaveToCacheSL(const QString&, const QStringList&)
{
}

void LoadFromCacheSL(const QString&, QStringList&)
{
}

} // namespace UCacheCA
