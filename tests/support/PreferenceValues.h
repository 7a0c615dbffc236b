#pragma once
// Preference values the tests set in the store.

#include <QLatin1String>

#include "core/UPreferences.h"

namespace testsupport {

// Whether the code assistant describes the user's objects: off keeps its
// background load from running (and from mixing its calls with a test's).
inline void DescribeUserObjects(bool on)
{
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i)
        if (QLatin1String(UPreferencesKeys::Keys()[i].Key).startsWith(QLatin1String("CBCodeAssistantDescribeUsers")))
            Prefs().SetIntAt(i, on);
}

} // namespace testsupport
