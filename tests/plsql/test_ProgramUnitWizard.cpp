// File, New, Program Window, <kind>: the wizard's answers fill the kind's templates in a new
// program window, the caret at the template's marker.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "plsql/UFrmProcWindow.h"
#include "plsql/UFrmProgramUnitTemplateWizard.h"
#include "shell/UFrmMain.h"
#include "support/FileBytes.h"
#include "support/SQLWindowFixture.h"

namespace {

using TWizard = TFrmProgramUnitTemplateWizard;

class ProgramUnitWizard : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        ASSERT_TRUE(QDir(ProgramDir.path()).mkpath(QStringLiteral("Templates/Program units")));
        UFunc::SetProgramDir(ProgramDir.path());
    }
    void TearDown() override
    {
        UFunc::SetProgramDir(QString());
        TSQLWindowFixture::TearDown();
    }
    void Template(const char* name, const QString& text)
    {
        testsupport::WriteBytes(ProgramDir.filePath(QStringLiteral("Templates/Program units/") + QLatin1String(name)),
                                text.toUtf8());
    }
    void NoTemplate(const char* name)
    {
        QFile::remove(ProgramDir.filePath(QStringLiteral("Templates/Program units/") + QLatin1String(name)));
    }
    QAction* Command(const char* name) const { return FrmMain->findChild<QAction*>(QLatin1String(name)); }
    // Runs the command; the dialog is answered by Answer, then OK. The new window, or nullptr.
    TFrmProcWindow* Run(const char* command, const std::function<void(TWizard*)>& Answer, bool ok = true)
    {
        const QList<TFrmMDIChild*> before = FrmMain->MDIChildren();
        Ui.OnDialog([Answer, ok](QDialog* d) {
            auto* w = qobject_cast<TWizard*>(d);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Program Unit Template Wizard"));
            Answer(w);
            QTest::mouseClick(ok ? w->btnOK : w->btnCancel, Qt::LeftButton);
        });
        QAction* a = Command(command);
        EXPECT_TRUE(a && a->isEnabled()) << command;
        if (a) a->trigger();
        for (TFrmMDIChild* c : FrmMain->MDIChildren())
            if (!before.contains(c)) return qobject_cast<TFrmProcWindow*>(c);
        return nullptr;
    }
    QTemporaryDir ProgramDir;
};

void Type(QWidget* box, const QString& text)
{
    box->setFocus();
    QTest::keyClicks(box, text);
}

} // namespace

TEST_F(ProgramUnitWizard, EachKindFillsItsTemplatesFromTheAnswers)
{
    Template("Function.tpl", QStringLiteral("function [NAME][Parameters] return [Return type] is\n"
                                            "begin\n  [mouse position]return null;\nend;"));
    Template("Procedure.tpl", QStringLiteral("procedure [Name][parameters] is\nbegin\n  null;\nend;"));
    Template("Package specification.tpl",
             QStringLiteral("package [Name] is\n  -- [Purpose]\n  [mouse position]x number;[Mouse Position]\nend;"));
    Template("Package body.tpl", QStringLiteral("package body [Name] is\n  [mouse position]\nend;"));
    Template("Type specification.tpl", QStringLiteral("type [Name] as object (\n  -- [Purpose]\n  a number\n)"));
    NoTemplate("Type body.tpl");
    Template("Trigger.tpl", QStringLiteral("trigger [Name]\n  [Fires] [Event] on [Table or view]\n  [For each row]\n"
                                           "begin\n  null;\nend;"));
    Template("Java source.tpl", QStringLiteral("java source named [Name] as\npublic class [Class] { }"));
    const struct {
        const char* Command;
        std::function<void(TWizard*)> Answer;
        const char* Spec;
        const char* Body;     // nullptr: the body tab is hidden
        const char* CaretAt;  // the text the caret stands before; nullptr: the start
        const char* Caption;  // the window's and the tabs' caption
    } cases[] = {
        {"NewFunction",
         [](TWizard* w) {
             Type(w->EFuncName, QStringLiteral("f_one"));
             w->CBFuncReturnType->setCurrentText(QStringLiteral("number"));
         },
         "function f_one return number is\nbegin\n  return null;\nend;", nullptr, "return null", "New function"},
        {"NewFunction",
         [](TWizard* w) {
             Type(w->EFuncName, QStringLiteral("f_two"));
             Type(w->EFuncParams, QStringLiteral("a in number, b in date"));
             w->CBFuncReturnType->setCurrentText(QStringLiteral("date"));
         },
         "function f_two(a in number, b in date) return date is\nbegin\n  return null;\nend;", nullptr, "return null", "New function"},
        // Blanks are no parameters.
        {"NewProcedure",
         [](TWizard* w) {
             Type(w->EProcName, QStringLiteral("p"));
             Type(w->EProcParams, QStringLiteral("   "));
         },
         "procedure p is\nbegin\n  null;\nend;", nullptr, nullptr, "New procedure"},
        // The marker twice: the caret at the first, both gone.
        {"NewPackage",
         [](TWizard* w) {
             Type(w->EPackageName, QStringLiteral("pk"));
             Type(w->EPackagePurpose, QStringLiteral("tests"));
         },
         "package pk is\n  -- tests\n  x number;\nend;", "package body pk is\n  \nend;", "x number", "New package"},
        // A missing body template leaves the body tab empty.
        {"NewType", [](TWizard* w) { Type(w->ETypeName, QStringLiteral("point")); },
         "type point as object (\n  -- \n  a number\n)", "", nullptr, "New type"},
        {"NewTrigger",
         [](TWizard* w) {
             Type(w->ETriggerName, QStringLiteral("trg"));
             w->CBTriggerFires->setCurrentIndex(0);
             w->CBTriggerEvent->setCurrentText(QStringLiteral("insert or update"));
             w->CBTriggerTableView->setCurrentText(QStringLiteral("T"));
         },
         "trigger trg\n  before insert or update on T\n  for each row\nbegin\n  null;\nend;", nullptr, nullptr, "New trigger"},
        {"NewTrigger",
         [](TWizard* w) {
             Type(w->ETriggerName, QStringLiteral("trg2"));
             w->CBTriggerFires->setCurrentIndex(2);
             w->CBTriggerEvent->setCurrentIndex(2);
             w->CBTriggerTableView->setCurrentText(QStringLiteral("V"));
             w->CBForEachRow->setChecked(false);
         },
         "trigger trg2\n  instead of delete on V\n  \nbegin\n  null;\nend;", nullptr, nullptr, "New trigger"},
        {"NewJavaSource",
         [](TWizard* w) {
             Type(w->EJavaSourceName, QStringLiteral("Hello"));
             Type(w->EJavaSourceClass, QStringLiteral("HelloWorld"));
         },
         "java source named Hello as\npublic class HelloWorld { }", nullptr, nullptr, "New java source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        TFrmProcWindow* w = Run(c.Command, c.Answer);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->SynMemo1->Text(), QString::fromUtf8(c.Spec));
        EXPECT_EQ(w->PageControl1->isTabVisible(1), c.Body != nullptr);
        if (c.Body) {
            EXPECT_EQ(w->SynMemo2->Text(), QString::fromUtf8(c.Body));
        }
        EXPECT_EQ(w->SynMemo1->CaretCharPos(), c.CaretAt ? int(QString::fromUtf8(c.Spec).indexOf(QLatin1String(c.CaretAt))) : 0);
        EXPECT_EQ(w->PageControl1->tabText(0), QString::fromLatin1(c.Caption));
        EXPECT_TRUE(w->windowTitle().endsWith(QString::fromLatin1(c.Caption))) << w->windowTitle().toStdString();
        EXPECT_TRUE(w->bNewObject);
        EXPECT_FALSE(w->FNeedSave);
        EXPECT_EQ(FrmMain->ActiveMDIChild(), w);
        w->parentWidget()->close();
    }
    for (const auto& m : Ui.Messages)
        if (m.Kind != QLatin1String("dialog")) ADD_FAILURE() << m.Text.toStdString();
}

TEST_F(ProgramUnitWizard, TheDialogShowsTheKindsGroupWithItsNameBoxFocusedAndCancelMakesNoWindow)
{
    Template("Trigger.tpl", QStringLiteral("trigger [Name]"));
    // The user's tables, as the stand-in lists them.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table orders (id number)"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("create view v_orders as select * from orders"));
    testsupport::DescribeUserObjects(true);
    DM->InitCurrentUserObjects();
    ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
    ASSERT_GT(DM->MT_CurrentUserObjects->RecordCount(), 0);
    const QString filter = DM->MT_CurrentUserObjects->Filter();
    const int windows = int(FrmMain->MDIChildren().size());
    QStringList tables;
    EXPECT_EQ(Run("NewTrigger",
                  [&tables](TWizard* w) {
                      EXPECT_TRUE(w->GBTrigger->isVisible());
                      for (QGroupBox* g : {w->GBFunction, w->GBProcedure, w->GBPackage, w->GBJavaSource, w->GBType})
                          EXPECT_FALSE(g->isVisible()) << g->objectName().toStdString();
                      EXPECT_EQ(w->focusWidget(), w->ETriggerName);
                      EXPECT_EQ(w->CBTriggerFires->currentIndex(), -1);
                      EXPECT_TRUE(w->CBForEachRow->isChecked());
                      for (int i = 0; i < w->CBTriggerTableView->count(); ++i) tables << w->CBTriggerTableView->itemText(i);
                      // Names are 30 characters at most.
                      QTest::keyClicks(w->ETriggerName, QString(35, u'n'));
                      EXPECT_EQ(w->ETriggerName->text(), QString(30, u'n'));
                  },
                  false),
              nullptr);
    tables.sort(Qt::CaseInsensitive);
    EXPECT_EQ(tables.join(u',').toUpper(), QStringLiteral("ORDERS,T"));
    EXPECT_EQ(int(FrmMain->MDIChildren().size()), windows);
    EXPECT_EQ(DM->MT_CurrentUserObjects->Filter(), filter);
    EXPECT_FALSE(DM->MT_CurrentUserObjects->Filtered());
    // Each other kind focuses its own name box.
    const struct {
        const char* Command;
        QLineEdit* TWizard::*Name;
    } kinds[] = {{"NewFunction", &TWizard::EFuncName},       {"NewProcedure", &TWizard::EProcName},
                 {"NewPackage", &TWizard::EPackageName},     {"NewType", &TWizard::ETypeName},
                 {"NewJavaSource", &TWizard::EJavaSourceName}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Command);
        auto name = k.Name;
        Run(k.Command, [name](TWizard* w) { EXPECT_EQ(w->focusWidget(), w->*name); }, false);
    }
    EXPECT_EQ(int(FrmMain->MDIChildren().size()), windows);
}

TEST_F(ProgramUnitWizard, DateTimeAndUserAreFilledAndMissingTemplatesLeaveEmptyTabs)
{
    Template("Procedure.tpl", QStringLiteral("-- [OSUSER] [date]\nprocedure [Name] is begin null; end;"));
    const QString before = rtl::DateToStr(QDate::currentDate());
    TFrmProcWindow* w = Run("NewProcedure", [](TWizard* d) { Type(d->EProcName, QStringLiteral("p")); });
    const QString after = rtl::DateToStr(QDate::currentDate());
    ASSERT_NE(w, nullptr);
    const QString text = w->SynMemo1->Text();
    EXPECT_TRUE(text == QStringLiteral("-- %1 %2\nprocedure p is begin null; end;").arg(UFunc::GetUserFromWindows(), before)
                || text == QStringLiteral("-- %1 %2\nprocedure p is begin null; end;").arg(UFunc::GetUserFromWindows(), after))
        << text.toStdString();
    // No template at all: the window opens empty, nothing is said.
    NoTemplate("Package specification.tpl");
    NoTemplate("Package body.tpl");
    TFrmProcWindow* empty = Run("NewPackage", [](TWizard* d) { Type(d->EPackageName, QStringLiteral("pk")); });
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->SynMemo1->Text().isEmpty());
    EXPECT_TRUE(empty->PageControl1->isTabVisible(1));
    EXPECT_TRUE(empty->SynMemo2->Text().isEmpty());
    for (const auto& m : Ui.Messages)
        if (m.Kind != QLatin1String("dialog")) ADD_FAILURE() << m.Text.toStdString();
}

TEST(ProgramUnitWizardTexts, PlaceholdersAreReplacedInOrderWithoutRegardToCase)
{
    TWizard w;
    w.FPUType = igFunction;
    w.EFuncName->setText(QStringLiteral("f"));
    w.EFuncParams->setText(QStringLiteral(" x number "));
    w.CBFuncReturnType->setCurrentText(QStringLiteral("varchar2"));
    EXPECT_EQ(w.FilledText(QStringLiteral("[name][PARAMETERS] [Return Type][purpose][class][Fires][Event][Table or view]")),
              QStringLiteral("f( x number ) varchar2"));
    EXPECT_EQ(w.FMousePosition, 0);
    // The marker's 1-based place, found after the earlier placeholders were filled.
    EXPECT_EQ(w.FilledText(QStringLiteral("[Name]ab[MOUSE POSITION]cd[mouse position]")), QStringLiteral("fabcd"));
    EXPECT_EQ(w.FMousePosition, 4);
    // "[For each row]" belongs to triggers only.
    EXPECT_EQ(w.FilledText(QStringLiteral("[For each row]")), QStringLiteral("[For each row]"));
    w.FPUType = igTrigger;
    w.CBForEachRow->setChecked(true);
    EXPECT_EQ(w.FilledText(QStringLiteral("[for each ROW]")), QStringLiteral("for each row"));
}
