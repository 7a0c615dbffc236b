// The main window's toolbar panel "PanelMainMenu": one small toolbar per command, each with one
// button (the macro toolbar has three), in the panel's order. A button's Tag is the number the
// toolbar layout knows it by (a negative one keeps it out of the user's choice).

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "core/UImageTable.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"
#include "shell/UMainToolbar.h"

namespace {

using namespace UImageTable;

// How a button reaches its command.
enum class TVia {
    Action,    // shows the action (caption, hint and state from it)
    Follow,    // its own caption; a click triggers the action, whose state it takes
    Own,       // its own command, wired by the window
    None,      // no command: a disabled button
};

// One table line describes one bar and, unless Button is null, the button on it. The strings are
// Latin-1 literals that become QStrings only while CreateToolbars runs.
struct TToolbarRow {
    const char* Bar;
    const char* Button;
    // Not unique: 6 stands on Execute, Notification and several others, and 22 on Close All
    // Windows, Print Screen and the formatter. Code that needs one particular button has to go by
    // its object name, as CreateToolbars does below.
    int Tag;
    const char* Caption;   // nullptr: from the action
    const char* Hint;      // nullptr: the caption
    int Image;             // -1: none
    // Object name of a QAction the window must already own when CreateToolbars runs; set for
    // Action and Follow, null for Own and None.
    const char* Action;
    TVia Via;
};

// Row order is the order in which the bars become children of the panel, so moving a row changes
// its place among them. The LogOn and Macro rows supply only the bar: the loop leaves them before
// it reads their Tag or Via, and their buttons get their Tags from a list at the end of
// CreateToolbars. Button names must stay in step with the findChild lookups there.
const TToolbarRow kToolbars[] = {
    {"ToolBarNew", "tbNew", 1, "New", nullptr, tiNew, nullptr, TVia::Own},
    {"ToolBarLogOn", "tbLogOn", 2, nullptr, nullptr, tiLogOn, nullptr, TVia::Own},
    {"ToolBarPrint", "tbPrint", 5, "Print", nullptr, tiPrint, "Print1", TVia::Follow},
    {"ToolBarSave", "tbSave", 4, nullptr, nullptr, tiSave, "SaveAction", TVia::Action},
    {"ToolBarLogOff", "tbLogOff", 3, "Log Off Sessions", nullptr, tiLogOff, nullptr, TVia::Own},
    {"ToolBarExecute", "tbExecute", 6, nullptr, nullptr, tiExecute, "actExecute", TVia::Action},
    {"ToolBarCommit", "tbCommit", 8, nullptr, nullptr, tiCommit, "actCommit", TVia::Action},
    {"ToolBarBreak", "tbBreak", 7, nullptr, nullptr, tiBreak, "actBreak", TVia::Action},
    {"ToolBarCodeAssistant", "tbCodeAssistant", 32, "Code Assistant", nullptr, tiCodeAssistant, "actCodeAssistant",
     TVia::Follow},
    {"ToolBarMacro", nullptr, 15, nullptr, nullptr, -1, nullptr, TVia::Own},
    // Triggering their actions, enabled by the active script window (CreateEditorCommands).
    {"ToolBarSelectionUnComment", "tbSelectionUnComment", 14, "Selection UnComment", nullptr, tiSelectionUnComment,
     nullptr, TVia::Own},
    {"ToolBarSelectionComment", "tbSelectionComment", 13, "Selection Comment", nullptr, tiSelectionComment, nullptr,
     TVia::Own},
    {"ToolBarFindDatabaseObjects", "tbFindDatabaseObjects", 12, "Find Database Objects", nullptr, tiFindDatabaseObjects,
     "FindDatabaseObjects1", TVia::Follow},
    {"ToolBarSessions", "tbSessions", 11, "Sessions", nullptr, tiSessions, "actSessions", TVia::Follow},
    {"ToolBarInvalidObjects", "tbInvalidObjects", 10, "Invalid Objects", nullptr, tiInvalidObjects, "actInvalidObjects",
     TVia::Follow},
    {"ToolBarRollback", "tbRollback", 9, nullptr, nullptr, tiRollback, "actRollback", TVia::Action},
    {"ToolBarCloseWindow", "tbCloseWindow", 21, "Close Window", nullptr, tiCloseWindow, "CloseAction", TVia::Follow},
    {"ToolBarSaveAll", "tbSaveAll", 20, nullptr, nullptr, tiSaveAll, "SaveAllAction", TVia::Action},
    {"ToolBarSaveAs", "tbSaveAs", 19, nullptr, nullptr, tiSaveAs, "SaveAsAction", TVia::Action},
    {"ToolBarExplainPlan", "tbExplainPlan", 18, "Explain Plan", "Explain Plan (F5)", tiExplainPlan, "actExplainPlan",
     TVia::Follow},
    {"ToolBarGotoLine", "tbGotoLine", 17, "Goto line", nullptr, tiGotoLine, "actGotoLine", TVia::Follow},
    {"ToolBarSelectionUnIndent", "tbSelectionUnIndent", 28, "Selection UnIndent", nullptr, tiSelectionUnIndent,
     "UnindentAction", TVia::Follow},
    {"ToolBarSelectionIndent", "tbSelectionIndent", 27, "Selection Indent", nullptr, tiSelectionIndent, "IndentAction",
     TVia::Follow},
    {"ToolBarSelectAll", "tbSelectAll", 26, "Select All", nullptr, tiSelectAll, "actSelectAll", TVia::Follow},
    {"ToolBarClear", "tbClear", 25, "Clear", nullptr, tiClear, "actClear", TVia::Follow},
    {"ToolBarPageSetup", "tbPageSetup", 24, "Page Setup", nullptr, tiPageSetup, nullptr, TVia::None},
    {"ToolBarPrintSetup", "tbPrintSetup", 23, "Print Setup", nullptr, tiPrintSetup, nullptr, TVia::None},
    {"ToolBarCloseAllWindows", "tbCloseAllWindows", 22, "Close All Windows", nullptr, tiCloseAllWindows, "CloseAllAction",
     TVia::Follow},
    {"ToolBarPreferences", "tbPreferences", 31, "Preferences", nullptr, tiPreferences, nullptr, TVia::Own},
    {"ToolBarSelectionLowercase", "tbSelectionLowercase", 30, "Selection Lowercase", nullptr, tiSelectionLowercase,
     "LowercaseAction", TVia::Follow},
    {"ToolBarSelectionUppercase", "tbSelectionUppercase", 29, "Selection Uppercase", nullptr, tiSelectionUppercase,
     "UppercaseAction", TVia::Follow},
    {"ToolBarSeparator", "tbSeparator", -22, "Separator", nullptr, -1, nullptr, TVia::None},
    {"ToolBarPrintScreen", "tbPrintScreen", 22, "Print Screen", nullptr, tiPrintScreen, "actPrintScreen", TVia::Follow},
    {"ToolBarFormatter", "tbFormatter", 22, "PL/SQL Formatter", nullptr, tiFormatter, "actFormatter", TVia::Follow},
    {"ToolBarReopen", "tbReopen", 2, "Reopen", nullptr, tiOpen, "OpenAction", TVia::Follow},
    {"ToolBarExecuteNonStop", "tbExecuteNonStop", 6, nullptr, nullptr, tiExecuteNonStop, "actExecuteNonStop", TVia::Action},
    {"ToolBarExecuteCurrentSQL", "tbExecuteCurrentSQL", 6, nullptr, nullptr, tiExecuteCurrentSQL, "actExecuteCurrentSQL",
     TVia::Action},
    {"ToolBarDBMSOutput", "tbDBMSOutput", 6, nullptr, nullptr, tiDBMSOutput, "DBMSOutputAction", TVia::Action},
    {"ToolBarFormatterXML", "tbFormatterXML", 6, nullptr, nullptr, tiFormatterXML, "actFormatterXML", TVia::Action},
    {"ToolBarNotification", "tbNotification", 6, "Notification", "Notification query execution finish", tiNotification,
     nullptr, TVia::Own},
    {"ToolBarFormatterJSON", "ToolButton1", 6, nullptr, nullptr, tiFormatterJSON, "actFormatterJSON", TVia::Action},
};

} // namespace

// Turns kToolbars into widgets in one pass, then picks up the buttons other code needs by object
// name and hands the two bars left empty to CreateConnectionCommands and CreateEditorCommands. The
// window's actions must exist before the call, because a Follow row uses its action at once; host
// must already belong to this window, because the lookups below search only the window's own
// descendants.
void TFrmMain::CreateToolbars(QToolBar* host)
{
    host->setMovable(false);
    auto* panel = new UMainToolbar::TToolbarPanel(host);
    panel->setObjectName(QStringLiteral("PanelMainMenu"));
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    host->addWidget(panel);
    // With the custom policy Qt emits a signal instead of calling the panel's event handler.
    // PMtbarMain is read when the menu is asked for, not now, and the position arrives in panel
    // coordinates, so it is mapped to the screen for popup.
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& at) { PMtbarMain->popup(panel->mapToGlobal(at)); });
    QWidget* logOnBar = nullptr;
    QWidget* macroBar = nullptr;
    for (const TToolbarRow& row : kToolbars) {
        // A bar of one or a few buttons is a plain row: a QToolBar would make (and find an icon
        // for) an extension button of its own, which costs a fifth of the start-up for 41 bars.
        auto* bar = new QWidget(panel);
        bar->setObjectName(QString::fromLatin1(row.Bar));
        auto* line = new QHBoxLayout(bar);
        line->setContentsMargins(1, 1, 1, 1);
        line->setSpacing(0);
        // The panel's menu is also the menu of every toolbar on it.
        bar->setContextMenuPolicy(Qt::NoContextMenu);
        // Only the macro row has no button name; its empty bar is kept for CreateEditorCommands,
        // with the layout already in place.
        if (!row.Button) {
            macroBar = bar;
            continue;
        }
        // The log-on row is recognised by its image. Its bar stays empty here and goes to
        // CreateConnectionCommands, so the row's button name is not used.
        if (row.Image == tiLogOn) {
            logOnBar = bar;
            continue;
        }
        const QString caption = row.Caption ? QString::fromLatin1(row.Caption) : QString();
        QToolButton* b = UFrmMain::NewToolButton(bar, row.Button, row.Hint ? QString::fromLatin1(row.Hint) : caption,
                                                 row.Image);
        // The caption names the button in the preferences' lists; the hint is its tooltip.
        if (row.Caption) b->setText(caption);
        // A QToolButton takes part in the tab order by default; this keeps the keyboard focus out
        // of the toolbar.
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("Tag", row.Tag);
        // Reached by the separator row alone, since the macro row has already been skipped.
        // Setting an invalid QVariant removes a dynamic property, so the gap has no ImageIndex,
        // and the fixed width gives it its size.
        if (row.Image < 0) {
            // A gap between the buttons.
            b->setProperty("ImageIndex", QVariant());
            b->setFixedWidth(8);
        }
        QAction* command = row.Action ? findChild<QAction*>(QString::fromLatin1(row.Action)) : nullptr;
        switch (row.Via) {
        case TVia::Action:
            // The button mirrors the action from here on, so a text set before would be replaced;
            // the rows of this kind carry no caption.
            b->setDefaultAction(command);
            break;
        case TVia::Follow:
            // The signal reports only later changes, so the present state is copied first. The
            // button is the context object of the connection, which therefore ends when the button
            // is destroyed.
            b->setEnabled(command->isEnabled());
            connect(command, &QAction::changed, b, [b, command] { b->setEnabled(command->isEnabled()); });
            // trigger() does nothing on a disabled action, so the action still decides whether the
            // command runs.
            connect(b, &QToolButton::clicked, command, &QAction::trigger);
            break;
        case TVia::None:
            b->setEnabled(false);
            break;
        case TVia::Own:
            break;
        }
    }
    tbNew = findChild<QToolButton*>(QStringLiteral("tbNew"));
    tbLogOff = findChild<QToolButton*>(QStringLiteral("tbLogOff"));
    tbLogOff->setEnabled(false);
    tbPreferences = findChild<QToolButton*>(QStringLiteral("tbPreferences"));
    connect(tbPreferences, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { tbPreferencesClick(); }); });
    tbSelectionComment = findChild<QToolButton*>(QStringLiteral("tbSelectionComment"));
    tbSelectionUnComment = findChild<QToolButton*>(QStringLiteral("tbSelectionUnComment"));
    tbInvalidObjects = findChild<QToolButton*>(QStringLiteral("tbInvalidObjects"));
    tbSessions = findChild<QToolButton*>(QStringLiteral("tbSessions"));
    findChild<QToolButton*>(QStringLiteral("tbNotification"))->setCheckable(true);
    // Both calls come before the tag list because tbLogOn and the three macro pointers are read
    // there and are not set in this method.
    CreateConnectionCommands(logOnBar);
    CreateEditorCommands(macroBar);
    // These four buttons missed the loop, so the focus policy and the Tag it gives the others are
    // set here. The macro bar's row names only 15, while its three buttons carry 15, 16 and 17.
    const std::pair<QToolButton*, int> tags[] = {{tbLogOn, 2}, {tbMacrosRec, 15}, {tbMacrosPlay, 16}, {tbMacrosPlayMany, 17}};
    for (const auto& [b, tag] : tags) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("Tag", tag);
    }
}
