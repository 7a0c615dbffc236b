#include "browser/UObjectsOperations.h"

#include <QCheckBox>

#include "core/UDM.h"
#include "shell/UFrmPreferences.h"

namespace UObjectsOperations {

bool NeedAddOwner(const QString& Owner)
{
    if (Owner.isEmpty()) return false;
    if (FrmPreferences && FrmPreferences->CBAlwaysAddOwner->isChecked()) return true;
    const QString user = DM ? DM->User : QString();
    return Owner.compare(user, Qt::CaseInsensitive) != 0;
}

TObjectTypeIg GetObjectTypeFromInputWord(const QString& Word, const QString& Text, int Position,
                                         QString& Owner, QString& Name, QString& SubObject,
                                         QString& DBLink, bool Option, editor::TSyntaxMemo* Editor)
{
    Owner.clear();
    Name.clear();
    SubObject.clear();
    DBLink.clear();
    // The object browser's name resolution is not part of this build yet: nothing is found.
    return igUnknown;
}

void OpenScriptEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                      const QString& SubObject, const QString& DBLink, bool NewObject,
                      bool ReadOnly, int Line, bool Option)
{
    // Program windows are not part of this build yet: nothing opens.
}

void GlobOpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                          const QString& SubObject, const QString& DBLink, bool ViewOnly)
{
    // Object editors and program windows are not part of this build yet: nothing opens.
}

void QueryObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly,
                 const QString& SubObject, const QString& DBLink)
{
    // SQL windows are not part of this build yet: nothing opens.
}

void NewCmdWindowWithFileAndExecute(const QString& FileName)
{
    // Command windows are not part of this build yet: nothing opens.
}

} // namespace UObjectsOperations
