// Every control of the built forms that a person sees carries a text that person
// reads: a button, check box, radio button, group box or label says what it is
// (never nothing, never its object name), and a field is named by the label
// beside it (its buddy) or its accessible name.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "core/UDM.h"
#include "core/UFrmConnections.h"
#include "core/USavedConnections.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/vcl/ExtCtrls.h"
#include "shell/UFrmCloseApplicationDialog.h"
#include "shell/UFrmPreferences.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/PreferenceValues.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"

namespace {

// A part of a Qt widget (a combo's button, a tab bar's arrows, a header), not a
// control of the form.
bool InsideQtComposite(const QWidget* w, const QWidget* root)
{
    if (w->objectName().startsWith(QLatin1String("qt_"))
        || qstrcmp(w->metaObject()->className(), "QTableCornerButton") == 0)
        return true;
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QTabBar*>(p) || qobject_cast<const QHeaderView*>(p)
            || qobject_cast<const QScrollBar*>(p))
            return true;
    return false;
}

bool IsField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const vcl::TColorPanel*>(w);
}

// What is wrong with the text a person reads on w; empty when nothing is.
QString Fault(QWidget* w, const QHash<const QWidget*, QString>& buddies)
{
    const QString name = w->objectName();
    auto bad = [&](const QString& text) { return text.trimmed().isEmpty() || (!name.isEmpty() && text.trimmed() == name); };
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // A picture button says what it does in its tip.
        const bool picture = qobject_cast<QToolButton*>(w) && !b->icon().isNull();
        if (bad(b->text()) && !(picture && !bad(b->toolTip())) && bad(b->accessibleName()))
            return QStringLiteral("button text \"%1\"").arg(b->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (bad(g->title())) return QStringLiteral("group title \"%1\"").arg(g->title());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->pixmap().isNull() && bad(l->text())) return QStringLiteral("label \"%1\"").arg(l->text());
    } else if (IsField(w)) {
        const QString label = buddies.value(w);
        if (bad(label) && bad(w->accessibleName()))
            return QStringLiteral("field without a label (label \"%1\", name \"%2\")").arg(label, w->accessibleName());
    }
    return QString();
}

// Every visible control of a form, each page of its page controls included.
QStringList Faults(QWidget* form)
{
    QList<QWidget*> roots{form};
    for (QStackedWidget* s : form->findChildren<QStackedWidget*>())
        for (int i = 0; i < s->count(); ++i) roots << s->widget(i);
    QHash<const QWidget*, QString> buddies;
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->buddy()) buddies.insert(l->buddy(), l->text());
    QSet<QWidget*> seen;
    QStringList faults;
    for (QWidget* root : roots)
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root) || InsideQtComposite(w, root) || seen.contains(w)) continue;
            seen.insert(w);
            const QString fault = Fault(w, buddies);
            if (!fault.isEmpty()) {
                QString where;
                for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
                    if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
                        where = p->objectName();
                        break;
                    }
                faults << QStringLiteral("%1/%2 (%3 in %4): %5")
                              .arg(form->objectName(), w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                   where, fault);
            }
        }
    return faults;
}

const QString kServer = QStringLiteral("captions");

class Captions : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        QFile::remove(TSavedConnections::GetXMLFileName());
        server = dac::standin::TStandinServer::Create(kServer);
        server->AddAccount(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        testsupport::DescribeUserObjects(false);
    }
    void TearDown() override
    {
        for (TFrmMDIChild* w : FrmMain->MDIChildren()) w->HasCloseQuery = false;
        FrmMain->MdiArea()->closeAllSubWindows();
        for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) s->Disconnect();
        shelltest::TShellFixture::TearDown();
        dac::standin::TStandinServer::Destroy(kServer);
        QFile::remove(TSavedConnections::GetXMLFileName());
        // The run's backup of its SQL window is no session for the next test to offer.
        UFrmRestoreWindows::WaitForBackups();
        for (const QString& f : UFrmRestoreWindows::RestoreFileNames()) QFile::remove(f);
        QFile::remove(UFrmRestoreWindows::GetRestoreFileName());
    }

    testsupport::TScriptedUI ui;
    std::shared_ptr<dac::standin::TStandinServer> server;
};

} // namespace

TEST_F(Captions, EveryVisibleControlOfTheBuiltFormsSaysWhatItIs)
{
    // A SQL window with a result, the logon dialog's pages, every page of the
    // preferences and the exit decision.
    ASSERT_TRUE(FrmMain->ReconnectDatabase(0, "scott", "tiger", "standin:" + kServer, "as Normal", false));
    auto* sql = testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction);
    ASSERT_NE(sql, nullptr);
    sql->SMSQLWin->SetText("select 1 as n from dual");
    FrmMain->actExecute->trigger();
    ASSERT_EQ(sql->StatusText(), "1 row selected");
    FrmConnections->CreateLogonPages();
    FrmConnections->show();
    UFrmPreferences::Form()->show();
    TFrmCloseApplicationDialog exitDialog;
    exitDialog.show();

    QStringList faults;
    int forms = 0;
    for (QWidget* form : QApplication::topLevelWidgets()) {
        if (!form->isVisible() || form->objectName().isEmpty()) continue;
        ++forms;
        faults << Faults(form);
    }
    EXPECT_GE(forms, 4);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " controls:\n" << faults.join(u'\n').toStdString();

    // A field is named by what its label says.
    QWidget* tabWidth = FrmPreferences->Control(QStringLiteral("SEEditorTabsChars"));
    EXPECT_EQ(tabWidth->accessibleName(), QStringLiteral("Tab width (characters)"));
    FrmConnections->hide();
    FrmPreferences->hide();
}
