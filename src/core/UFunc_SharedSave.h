#pragma once
// Saving the files that two running copies of the program share (the
// preferences file and its foreign keys, the saved connections): the changes of
// this copy are written onto what is on disk (platform/rtl/SharedFileSave.h),
// and the user hears of a damaged file that was kept aside before it was written.

#include <QString>

namespace rtl {
class TIniFile;
}

namespace UFunc {

// rtl::SaveIniChanges, then the message below when a damaged file was kept aside.
void SaveIniChanges(const rtl::TIniFile& Read, const rtl::TIniFile& Unchanged, const rtl::TIniFile& Mine);
void SaveIniChanges(const rtl::TIniFile& Read, const rtl::TIniFile& Mine);
// A warning naming the damaged file and its copy.
void ShowDamagedCopyKept(const QString& FileName, const QString& Copy);

} // namespace UFunc
