#pragma once
// The base of the document windows whose main content is a script text.

#include "framework/UFrmMDIChild.h"

class TFrmMDIChildWithScript : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmMDIChildWithScript(QWidget* owner = nullptr);
    ~TFrmMDIChildWithScript() override;

    // Asks "Save changes?" when the text needs saving; Cancel or a failed save ends
    // the current action with the silent abort.
    virtual void CheckForSave();
};
