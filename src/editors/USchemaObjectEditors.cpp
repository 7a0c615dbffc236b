/*
 * Runs the static Register of each editor class listed, one after the other. It keeps no state and
 * passes nothing between them, so an editor is added by including its header and adding its call
 * here.
 */
#include "editors/USchemaObjectEditors.h"

#include "editors/UFrmEditorDB_Link.h"
#include "editors/UFrmEditorDirectory.h"
#include "editors/UFrmEditorQueue.h"
#include "editors/UFrmEditorQueueTable.h"
#include "editors/UFrmEditorRole.h"
#include "editors/UFrmEditorUser.h"
#include "editors/UFrmEditorSequence.h"
#include "editors/UFrmEditorSynonym.h"
#include "editors/UFrmMatViewEditor.h"
#include "editors/UFrmMatViewLogEditor.h"
#include "editors/UFrmViewEditor.h"

namespace USchemaObjectEditors {

void Register()
{
    TFrmEditorSequence::Register();
    TFrmEditorDirectory::Register();
    // No include above bears this class's name, so its declaration comes in through another
    // header.
    TFrmEditorLibrary::Register();
    TFrmEditorDB_Link::Register();
    TFrmEditorSynonym::Register();
    TFrmEditorRole::Register();
    TFrmEditorQueue::Register();
    TFrmEditorQueueTable::Register();
    TFrmMatViewEditor::Register();
    TFrmMatViewLogEditor::Register();
    TFrmEditorUser::Register();
    TFrmViewEditor::Register();
}

} // namespace USchemaObjectEditors
