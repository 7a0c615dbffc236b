#pragma once
// The viewer of a scheduler program: its name, Enabled, type, action and comment, its arguments
// and the grants on it, as the dictionary reports them. It writes nothing: its script is empty,
// so Apply runs only what the user typed in SQL mode, then reloads; its DDL is the server's.

#include "editors/UFrmTemplateObjectEditor.h"

namespace db { class TMemTableEh; }
namespace dac { class TOraQuery; }
namespace grid {
class TDBGridEh;
class TDBVertGridEh;
}
namespace vcl {
class TPageControl;
class TTabSheet;
}

class TFrmEditorDBMS_Scheduler_Program : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDBMS_Scheduler_Program(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorDBMS_Scheduler_Program() override;

    static void Register();

    QWidget* PanelDBMS_Scheduler_Program;
    grid::TDBVertGridEh* DBVertGridJob;
    vcl::TPageControl* PCJob;
    vcl::TTabSheet *TSArguments, *TSPrivileges;
    grid::TDBGridEh *DBGridEhArguments, *DBGridEhPrivileges;
    db::TMemTableEh *MT_Program, *MT_Arguments, *MT_Privileges;
    dac::TOraQuery *QProgram, *QArguments, *QPrivileges;

    void LoadPreferences() override;
    void LoadData(bool bFirst) override;
    void GenerateSQL() override;
    // Writes nothing: a program is shown, not scripted.
    void CreateProgramScript() {}
    // The "Argument type" column's update: the "Data type" column offers the data types of a
    // normal argument or the attributes of a metadata one (nothing for another text).
    void ArgumentTypeUpdateData(const QString& Text);
    static QStringList DataTypesOf(const QString& ArgumentType);

private:
    void LoadCompleted();
};
