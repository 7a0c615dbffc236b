#include "framework/UUseDBAViews.h"

#include "core/UPreferences.h"

TUseDBAViews UseDBAViews;

namespace {

bool PreferenceOn()
{
    return Prefs().Get(Pref::CBUseDBAViewsIfAvailable);
}

} // namespace

void TUseDBAViews::Reset()
{
    FDBA_Source_available = true;
    FDBA_Objects_available = true;
    FDBA_Jobs_available = true;
    FDBA_Dependencies_available = true;
}

bool TUseDBAViews::GetDBA_Source_available() const { return FDBA_Source_available && PreferenceOn(); }
bool TUseDBAViews::GetDBA_Objects_available() const { return FDBA_Objects_available && PreferenceOn(); }
bool TUseDBAViews::GetDBA_Dependencies_available() const
{
    return FDBA_Dependencies_available && PreferenceOn();
}
bool TUseDBAViews::GetDBA_Jobs_available() const { return FDBA_Jobs_available; }
