#pragma once
// The "Find Usage" window's route: the editors' object menu shows what uses the object its word
// resolved to; the object browser's folder fills the route at start-up (UFrmFindUsage).

#include <QString>

#include <functional>

#include "core/UObjectTypes.h"

namespace editor { class TSyntaxMemo; }

namespace UObjectsOperations {

// Searches what uses the object (Member: a package's routine) and shows it.
using TFindUsageObject = std::function<void(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                            const QString& Member, editor::TSyntaxMemo* Editor)>;
// The route; empty while no window takes it (the editors' command is then disabled).
TFindUsageObject& FindUsageRoute();
// Shows what uses the object; nothing while the route is empty.
void FindUsageObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& Member,
                     editor::TSyntaxMemo* Editor);

} // namespace UObjectsOperations
