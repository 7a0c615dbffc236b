/*
 * Writes ini changes through rtl::SaveIniChanges and warns the user when that call reports a
 * damaged file it kept.
 */
#include "core/UFunc_SharedSave.h"

#include <QDir>

#include "core/UFunc_Messages.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"

namespace UFunc {

void SaveIniChanges(const rtl::TIniFile& Read, const rtl::TIniFile& Unchanged, const rtl::TIniFile& Mine)
{
    const QString copy = rtl::SaveIniChanges(Read, Unchanged, Mine);
    if (!copy.isEmpty()) ShowDamagedCopyKept(Mine.FileName(), copy);
}

void SaveIniChanges(const rtl::TIniFile& Read, const rtl::TIniFile& Mine)
{
    // Read serves as the unchanged state too. The qualified name keeps argument-dependent lookup
    // from adding rtl::SaveIniChanges to the candidates.
    UFunc::SaveIniChanges(Read, Read, Mine);
}

void ShowDamagedCopyKept(const QString& FileName, const QString& Copy)
{
    ShowWarningMsg(QStringLiteral("The file \"%1\" was damaged when it was saved. It was written anew, and the "
                                  "damaged file was kept as \"%2\".")
                       .arg(QDir::toNativeSeparators(FileName), QDir::toNativeSeparators(Copy)));
}

} // namespace UFunc
