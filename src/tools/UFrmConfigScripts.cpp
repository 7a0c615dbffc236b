#include "tools/UFrmConfigScripts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QUuid>

#include "core/UDM_Pref.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UFrmMain.h"

namespace UFrmConfigScripts {

namespace {
const QString kItemPrefix = QStringLiteral("NDBA___");
const QString kScriptsTemplate = QStringLiteral("Templates/DBAScripts.xml");
} // namespace

QString GetDBAScriptsFile()
{
    return QDir::toNativeSeparators(UFrmMain::GetProgramSettingsDir() + kScriptsTemplate);
}

void UpdateDBAMenu()
{
    if (!FrmMain || !DM_Pref) return;   // a main window shown without the shared modules
    QMenu* menu = FrmMain->DBA1;
    for (QAction* a : menu->actions())
        if (a->objectName().startsWith(kItemPrefix)) {
            menu->removeAction(a);
            delete a;
        }

    const QString file = GetDBAScriptsFile();
    if (!QFileInfo::exists(file)) {
        const QString source = QDir(UFrmMain::GetProgramDir()).filePath(kScriptsTemplate);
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
        QObject::connect(item, &QAction::triggered, FrmMain, [item] { FrmMain->DBAMenuItemClick(item); });
        menu->insertAction(before, item);
    }
    t->First();
    t->EnableControls();
}

} // namespace UFrmConfigScripts
