#include "shell/UNotBuiltCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>

namespace UNotBuiltCommands {

namespace {

const QString kGroupName = QStringLiteral("NotBuiltCommands");

struct TNotBuilt {
    const char* Action;    // the action's object name
    const char* Caption;   // its caption when it is made here
};

// Rows of the hot-key table whose action is not built own their keys here, so a
// key given to them does nothing visibly rather than nothing silently. Toolbar
// buttons of these commands follow their action (UFrmMain_Toolbars.cpp).
const TNotBuilt kNotBuilt[] = {
    // File, New and the "New" menu
    {"NewProfile", "Profile"},
    // File
    // Session
    {"Kill1", "Kill"},
    // DBA
    {"PerformanceMonitoringAWR1", "Performance Monitoring (AWR)"},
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
        group->addAction(action);
    }
    return group;
}

bool IsNotBuilt(const QAction* action)
{
    return action && action->actionGroup() && action->actionGroup()->objectName() == kGroupName;
}

} // namespace UNotBuiltCommands
