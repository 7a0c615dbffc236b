/*
 * A test calls Start itself with its own start parameters, then adds logged windows; TearDown
 * frees the shared forms. The windows write into the fixture's one Log, so entries from several
 * windows stand in the order of the calls.
 */
#pragma once
// The program's shared windows and data modules as the program module creates
// them, and a document window whose save, break and close questions are logged.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <gtest/gtest.h>

#include "framework/UFrmMDIChildWithScript.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UFrmMain.h"
#include "shell/UProgram.h"

namespace shelltest {

class TLoggedScriptWindow : public TFrmMDIChildWithScript {
public:
    TLoggedScriptWindow(const QString& name, QStringList& log) : FLog(log) { setObjectName(name); }

    bool CancelSave = false;

    void CheckForSave() override
    {
        // Logged before the possible abort, so a cancelled save still leaves its entry.
        FLog << QStringLiteral("save ") + objectName();
        if (CancelSave) throw rtl::EAbort();
    }
    void BreakSQL() override
    {
        FLog << QStringLiteral("break ") + objectName();
        FCanBreak = false;
    }
    // Answers true without asking the base class, so this query never holds up a close.
    bool FormCloseQuery() override
    {
        FLog << QStringLiteral("closequery ") + objectName();
        return true;
    }

private:
    QStringList& FLog;
};

class TShellFixture : public ::testing::Test {
protected:
    void TearDown() override { UProgram::FreeSharedForms(); }

    void Start(const QStringList& params)
    {
        UProgram::CreateSharedForms(params);
        FrmMain->show();
    }

    TLoggedScriptWindow* AddWindow(const QString& name)
    {
        auto* w = new TLoggedScriptWindow(name, Log);
        // addSubWindow wraps the window in a QMdiSubWindow that becomes its parent; the cast in
        // the next line depends on that.
        FrmMain->MdiArea()->addSubWindow(w)->show();
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        return w;
    }

    QStringList Log;
};

} // namespace shelltest
