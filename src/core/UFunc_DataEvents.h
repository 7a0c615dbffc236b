#pragma once
// Scopes the dataset helpers share (not for other units): dataset events detached and
// attached controls disabled for as long as a helper works on a dataset, restored also
// on failure.

#include <utility>
#include <vector>

#include "platform/data/DB.h"

namespace UFunc::internal {

class TDetachedEvents {
public:
    TDetachedEvents() = default;
    TDetachedEvents(const TDetachedEvents&) = delete;
    TDetachedEvents& operator=(const TDetachedEvents&) = delete;
    void Detach(db::TDataSet::TDataSetNotifyEvent& event)
    {
        FSaved.push_back({&event, event});
        event = nullptr;
    }
    ~TDetachedEvents()
    {
        for (auto& [slot, handler] : FSaved) *slot = handler;
    }

private:
    std::vector<std::pair<db::TDataSet::TDataSetNotifyEvent*, db::TDataSet::TDataSetNotifyEvent>> FSaved;
};

class TControlsDisabled {
public:
    explicit TControlsDisabled(db::TDataSet* ds) : FDataSet(ds) { ds->DisableControls(); }
    ~TControlsDisabled() { FDataSet->EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    db::TDataSet* FDataSet;
};

} // namespace UFunc::internal
