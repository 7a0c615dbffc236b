#include "tools/UFrmConfigScripts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QUuid>

#include "core/UDM_Pref.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UMainWindow.h"
#include "platform/rtl/SysUtils.h"

namespace UFrmConfigScripts {

namespace {
const QString kItemPrefix = QStringLiteral("NDBA___");
const QString kScriptsTemplate = QStringLiteral("Templates/DBAScripts.xml");
} // namespace

QString GetDBAScriptsFile()
{
    return QDir::toNativeSeparators(UFunc::GetProgramSettingsDir() + kScriptsTemplate);
}

void UpdateDBAMenu()
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || !DM_Pref) return;   // a main window shown without the shared modules
    QMenu* menu = main->DBA1;
    for (QAction* a : menu->actions())
        if (a->objectName().startsWith(kItemPrefix)) {
            menu->removeAction(a);
            delete a;
        }

    const QString file = GetDBAScriptsFile();
    if (!QFileInfo::exists(file)) {
        const QString source = QDir(UFunc::GetProgramDir()).filePath(kScriptsTemplate);
        if (QFileInfo::exists(source)) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            if (!QFile::copy(source, file))
                throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(file));
        }
    }
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    TMemTableEhHelper::LoadSettingsFromXMLFile(t, file);

    QAction* before = menu->actions().value(0);
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
        if (!t->FieldByName(QStringLiteral("Visible"))->AsBoolean()) continue;
        auto* item = new QAction(t->FieldByName(QStringLiteral("Name"))->AsString(), menu);
        item->setObjectName(kItemPrefix + QStringLiteral("item")
                            + QUuid::createUuid().toString(QUuid::Id128));
        item->setData(t->FieldByName(QStringLiteral("ID"))->AsInteger());
        QObject::connect(item, &QAction::triggered, main->Form(), [main, item] { main->DBAMenuItemClick(item); });
        menu->insertAction(before, item);
    }
    t->First();
    t->EnableControls();
}

} // namespace UFrmConfigScripts
