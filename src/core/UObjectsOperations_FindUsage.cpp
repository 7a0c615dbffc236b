/*
 * Hands a usage search to whatever handler was installed; the function-local static exists from
 * its first use, whatever the start-up order.
 */
#include "core/UObjectsOperations_FindUsage.h"

namespace UObjectsOperations {

TFindUsageObject& FindUsageRoute()
{
    static TFindUsageObject route;
    return route;
}

void FindUsageObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& Member,
                     editor::TSyntaxMemo* Editor)
{
    if (FindUsageRoute()) FindUsageRoute()(Kind, Owner, Name, Member, Editor);
}

} // namespace UObjectsOperations
