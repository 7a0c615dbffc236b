#pragma once
// The auto-refresh delays the result grids offer, and their dialog's writing of
// them into the preferences file.

#include <QString>

namespace UFrmConfigRefreshGridDataSet {

// Comma-separated delays in seconds, as the grids offer them.
extern QString v_RefreshDelayList;

// Writes the delays into the preferences file (key "RefreshDelays" of section
// "ConfigRefreshGridDataSet"), keeping everything else the file holds.
void SaveRefreshDelays(const QString& delays);

} // namespace UFrmConfigRefreshGridDataSet
