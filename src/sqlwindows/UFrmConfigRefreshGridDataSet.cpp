#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"

#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/IniFiles.h"
#include "core/UPreferences.h"

namespace UFrmConfigRefreshGridDataSet {

QString v_RefreshDelayList = QStringLiteral("1, 2, 3, 5, 10, 15, 20, 30, 45, 60");

void SaveRefreshDelays(const QString& delays)
{
    const rtl::TIniFile read(UPreferences::FileName());
    rtl::TIniFile ini = read;
    ini.WriteString(QStringLiteral("ConfigRefreshGridDataSet"), QStringLiteral("RefreshDelays"), delays);
    rtl::SaveIniChanges(read, ini);
}

} // namespace UFrmConfigRefreshGridDataSet
