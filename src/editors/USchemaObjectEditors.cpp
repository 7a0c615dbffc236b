#include "editors/USchemaObjectEditors.h"

#include "editors/UFrmEditorDB_Link.h"
#include "editors/UFrmEditorDirectory.h"
#include "editors/UFrmEditorRole.h"
#include "editors/UFrmEditorUser.h"
#include "editors/UFrmEditorSequence.h"
#include "editors/UFrmEditorSynonym.h"

namespace USchemaObjectEditors {

void Register()
{
    TFrmEditorSequence::Register();
    TFrmEditorDirectory::Register();
    TFrmEditorLibrary::Register();
    TFrmEditorDB_Link::Register();
    TFrmEditorSynonym::Register();
    TFrmEditorRole::Register();
    TFrmEditorUser::Register();
}

} // namespace USchemaObjectEditors
