#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"

#include "platform/rtl/IniFiles.h"
#include "shell/UFrmPreferences.h"

namespace UFrmConfigRefreshGridDataSet {

QString v_RefreshDelayList = QStringLiteral("1, 2, 3, 5, 10, 15, 20, 30, 45, 60");

void SaveRefreshDelays(const QString& delays)
{
    rtl::TIniFile ini(UFrmPreferences::GetPreferencesFileName());
    ini.WriteString(QStringLiteral("ConfigRefreshGridDataSet"), QStringLiteral("RefreshDelays"), delays);
    ini.UpdateFile();
}

} // namespace UFrmConfigRefreshGridDataSet
