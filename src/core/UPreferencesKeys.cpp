/*
 * Builds the key table from the .inc rows and searches it from the top; the pointers returned lead
 * into this constant table and are not to be freed.
 */
#include "core/UPreferencesKeys.h"

namespace UPreferencesKeys {

namespace {

// Drops the Id and fills TPrefKey in field order, so a row's arguments have to follow the struct.
// Group may not be null, as IsRadio dereferences it.
const TPrefKey kKeys[] = {
#define PREF_KEY(Id, ...) {__VA_ARGS__},
#include "core/UPreferencesKeys.inc"
#undef PREF_KEY
};

constexpr int kCount = int(sizeof(kKeys) / sizeof(kKeys[0]));
static_assert(kCount == kKeyCount);

} // namespace

const char* const FontSections[5] = {"ParametersCompletionFont", "TreeViewDemoFont", "DBGridDemoFont",
                                     "DBGridDemoTitleFont", "SynMemoDemoFont"};

QStringList TPrefKey::ItemList() const
{
    // "A|B|C" gives three items.
    return Items ? QString::fromLatin1(Items).split(u'|') : QStringList();
}

const TPrefKey* Keys() { return kKeys; }
int KeyCount() { return kCount; }

const TPrefKey* FindKey(const QString& section, const QString& key)
{
    for (const TPrefKey& k : kKeys)
        if (section.compare(QLatin1String(k.Section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(k.Key), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

const TPrefKey* FindControl(const QString& controlName)
{
    for (const TPrefKey& k : kKeys)
        if (k.Control && controlName == QLatin1String(k.Control)) return &k;
    return nullptr;
}

} // namespace UPreferencesKeys
