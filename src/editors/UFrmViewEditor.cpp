#include "editors/UFrmViewEditor.h"

#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/IniFiles.h"
#include "core/UPreferences.h"

namespace UFrmViewEditor {

namespace {
const QString kSection = QStringLiteral("ViewEditor");
const QString kKey = QStringLiteral("ViewEditor_CBAddFieldsListIntoViewScript");
} // namespace

bool ReadAddFieldsListIntoViewScript()
{
    const rtl::TIniFile ini(UPreferences::FileName());
    return ini.ReadBool(kSection, kKey, false);
}

void WriteAddFieldsListIntoViewScript(bool value)
{
    const rtl::TIniFile read(UPreferences::FileName());
    rtl::TIniFile ini = read;
    ini.WriteBool(kSection, kKey, value);
    rtl::SaveIniChanges(read, ini);
}

} // namespace UFrmViewEditor
