#include "shell/UNotBuiltCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QToolButton>

#include "platform/rtl/SysUtils.h"

namespace UNotBuiltCommands {

namespace {

const QString kGroupName = QStringLiteral("NotBuiltCommands");

struct TNotBuilt {
    const char* Action;    // the action's object name
    const char* Caption;   // its caption when it is made here
    const char* Button;    // the toolbar button that shows it; nullptr: none
};

// Rows of the hot-key table whose action is not built own their keys here, so a
// key given to them does nothing visibly rather than nothing silently.
const TNotBuilt kNotBuilt[] = {
    // File, New
    {"NewCommandWindowAction", "Command Window", nullptr},
    {"NewTestWindowAction", "Test Window", nullptr},
    {"NewExplainPlanWindowAction", "Explain Plan Window", nullptr},
    // File (the windows still tell whether they need saving)
    {"OpenAction", "Open", nullptr},
    {"SaveAction", "Save", nullptr},
    {"SaveAsAction", "Save As ...", nullptr},
    {"SaveAllAction", "Save All", nullptr},
    {"NewEmailAction", "Email ...", nullptr},
    {"CloseAction", "Close", nullptr},
    {"CloseAllAction", "Close All", nullptr},
    {"NewInstanceAction", "New Instance", nullptr},
    // Edit
    {"IndentAction", "Indent", nullptr},
    {"UnindentAction", "UnIndent", nullptr},
    {"UppercaseAction", "UPPERCASE", nullptr},
    {"LowercaseAction", "lowercase", nullptr},
    {"DBMSOutputAction", "Add for logging", nullptr},
    // Tools windows behind their toolbar buttons
    {"actInvalidObjects", "Invalid Objects", "tbInvalidObjects"},
    {"actSessions", "Sessions", "tbSessions"},
    // DBA
    {"Config1", "Config...", nullptr},
};

} // namespace

QStringList Names()
{
    QStringList names;
    for (const TNotBuilt& c : kNotBuilt) names << QString::fromLatin1(c.Action);
    return names;
}

QActionGroup* Apply(QMainWindow* mainWindow)
{
    auto* group = new QActionGroup(mainWindow);
    group->setObjectName(kGroupName);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    group->setEnabled(false);
    for (const TNotBuilt& c : kNotBuilt) {
        const QString name = QString::fromLatin1(c.Action);
        QAction* action = mainWindow->findChild<QAction*>(name);
        if (!action) {
            action = new QAction(QString::fromLatin1(c.Caption), mainWindow);
            action->setObjectName(name);
        }
        if (c.Button) {
            auto* button = mainWindow->findChild<QToolButton*>(QString::fromLatin1(c.Button));
            if (!button) throw rtl::Exception(QStringLiteral("No toolbar button %1").arg(QLatin1String(c.Button)));
            button->setDefaultAction(action);
        }
        group->addAction(action);
    }
    return group;
}

bool IsNotBuilt(const QAction* action)
{
    return action && action->actionGroup() && action->actionGroup()->objectName() == kGroupName;
}

} // namespace UNotBuiltCommands
