/*
 * Registers the scheduler object editors by calling the Register method of each editor class in
 * turn, and lists the object kinds that belong to them.
 */
#include "editors/USchedulerEditors.h"

#include "editors/UFrmEditorDBMS_Scheduler_Chain.h"
#include "editors/UFrmEditorDBMS_Scheduler_Job.h"
#include "editors/UFrmEditorDBMS_Scheduler_Job_class.h"
#include "editors/UFrmEditorDBMS_Scheduler_Program.h"
#include "editors/UFrmEditorDBMS_Scheduler_Schedules.h"
#include "editors/UFrmEditorDBMS_Scheduler_Window.h"
#include "editors/UFrmEditorDBMS_Scheduler_Window_group.h"

namespace USchedulerEditors {

void Register()
{
    TFrmEditorDBMS_Scheduler_Chain::Register();
    TFrmEditorDBMS_Scheduler_Program::Register();
    TFrmEditorDBMS_Scheduler_Job::Register();
    TFrmEditorDBMS_Scheduler_Job_class::Register();
    TFrmEditorDBMS_Scheduler_Schedules::Register();
    TFrmEditorDBMS_Scheduler_Window::Register();
    TFrmEditorDBMS_Scheduler_Window_group::Register();
}

// Kept by hand beside Register: its seven entries follow the seven calls there, so a new scheduler
// editor needs a line in both.
const std::vector<TObjectTypeIg>& Kinds()
{
    static const std::vector<TObjectTypeIg> kinds{igChain, igProgram, igJob, igJob_Class, igSchedule, igWindow, igWindows_Group};
    return kinds;
}

} // namespace USchedulerEditors
