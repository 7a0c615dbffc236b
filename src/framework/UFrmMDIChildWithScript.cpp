#include "framework/UFrmMDIChildWithScript.h"

TFrmMDIChildWithScript::TFrmMDIChildWithScript(QWidget* owner) : TFrmMDIChild(owner) {}

TFrmMDIChildWithScript::~TFrmMDIChildWithScript() = default;

void TFrmMDIChildWithScript::CheckForSave()
{
    // Script files and their saving come with the script windows.
}
