#pragma once
// The main window's commands and the window list tested on the shared forms of a SQL-window
// test: small document windows (a script window whose saving and close question are logged, a
// tool window, one that has no session) beside real SQL windows.

#include <QAction>
#include <QMenu>
#include <QStringList>

#include "core/UDM_Pref.h"
#include "core/UFunc.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/rtl/SysUtils.h"
#include "support/SQLWindowFixture.h"

namespace mainwindowtest {

// Makes a document window of the main window: caption prefix, then the base's creation.
template <class W>
void Create(W* w, const QString& name)
{
    w->setObjectName(name);
    w->sWindowCaptionFull = name + QStringLiteral(" - ");
    w->sWindowCaptionShort = name.left(1) + QStringLiteral(" - ");
    w->FormCreate();
    w->SetPanelCaption(QStringLiteral("text"), false);
}

class TTestScript : public TFrmMDIChildWithScript {
public:
    TTestScript(const QString& name, QStringList& log) : TFrmMDIChildWithScript(FrmMain), FLog(log)
    {
        Create(this, name);
    }
    // The answer to the save question of the close: Cancel ends the close with the silent abort.
    bool CancelClose = false;
    QString FileName;

    bool SaveTextToFile(bool SaveAs) override
    {
        FLog << QStringLiteral("save%1 %2").arg(SaveAs ? QStringLiteral("as") : QString(), objectName());
        SetNeedSave(false);
        return true;
    }
    bool FormCloseQuery() override
    {
        FLog << QStringLiteral("close ") + objectName();
        if (CancelClose) throw rtl::EAbort();
        return TFrmMDIChildWithScript::FormCloseQuery();
    }
    QString ScriptFileName() const override { return FileName; }

private:
    QStringList& FLog;
};

// A window with a session but no script (as the sessions or invalid-objects windows).
class TTestTool : public TFrmMDIChild {
public:
    explicit TTestTool(const QString& name) : TFrmMDIChild(FrmMain) { Create(this, name); }
};

// A window that connects no session (as a program window).
class TNoSessionWindow : public TFrmMDIChild {
public:
    explicit TNoSessionWindow(const QString& name) : TFrmMDIChild(FrmMain) { Create(this, name); }
    QString WindowClassName() const override { return QStringLiteral("TFrmProcWindow"); }
};

inline void Activate(QWidget* w)
{
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
}

class TMainWindowFixture : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        testsupport::TSQLWindowFixture::SetUp();
        // The hot-key table with its default rows, as the preferences load it.
        DM_Pref = new TDM_Pref();
        UFunc::CompareMTAndAdd(DM_Pref->MT_HotKeys2, DM_Pref->MT_HotKeys, QStringLiteral("ID"));
        FrmMain->InitHotKeys();
    }
    void TearDown() override
    {
        testsupport::TSQLWindowFixture::TearDown();
        delete DM_Pref;
        DM_Pref = nullptr;
    }
    // The main window's action and menu of that name; a missing one fails the test.
    static QAction* Item(const char* name)
    {
        auto* a = FrmMain->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(a) << name;
        return a;
    }
    static QMenu* Menu(const char* name)
    {
        auto* m = FrmMain->findChild<QMenu*>(QString::fromLatin1(name));
        EXPECT_TRUE(m) << name;
        return m;
    }
    QStringList Log;
};

} // namespace mainwindowtest
