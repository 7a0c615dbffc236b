#include "framework/UFrmMDIChildWithScript.h"

#include "core/UDM.h"
#include "platform/editor/SyntaxMemo.h"

TFrmMDIChildWithScript::TFrmMDIChildWithScript(QWidget* owner) : TFrmMDIChild(owner) {}

TFrmMDIChildWithScript::~TFrmMDIChildWithScript() = default;

void TFrmMDIChildWithScript::CheckForSave()
{
    // Script files and their saving come with the script windows.
}

void TFrmMDIChildWithScript::InitSynMemoEvents(editor::TSyntaxMemo* Editor, bool MainEditor)
{
    if (!MainEditor || !DM) return;
    for (const editor::TUserStyle& style : DM->UserStyles) Editor->DefineUserStyle(style);
}
