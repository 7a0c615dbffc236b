#include "core/UFunc_OraHelpers.h"

#include "core/TextsStore.h"
#include "core/UFunc_Messages.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScript.h"

namespace {

// Runs fn; a failure of the program's own exception family goes to the error window, which
// ends the action with the silent abort. The silent abort itself passes on unchanged.
template <typename Fn>
void Safe(Fn fn)
{
    try {
        fn();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
}

} // namespace

namespace TComponentHelper {

void SetSession(QObject* component, dac::TOraSession* session,
                const QList<const db::TDataSet*>& ignoredComponents)
{
    if (!component) return;
    for (QObject* child : component->children()) {
        if (auto* ds = qobject_cast<dac::TOraDataSet*>(child)) {
            if (!ignoredComponents.contains(ds)) ds->SetSession(session);
        } else if (auto* script = qobject_cast<dac::TOraScript*>(child)) {
            script->SetSession(session);
        } else if (auto* sql = qobject_cast<dac::TOraSQL*>(child)) {
            sql->SetSession(session);
        }
    }
}

} // namespace TComponentHelper

namespace TOraDataSetHelper {

void OpenSafe(dac::TOraDataSet* dataSet)
{
    Safe([&] { dataSet->Open(); });
}

void ExecuteSafe(dac::TOraDataSet* dataSet)
{
    Safe([&] { dataSet->Execute(); });
}

void OpenIfClose(dac::TOraDataSet* dataSet)
{
    if (!dataSet->Active()) dataSet->Open();
}

void OpenRefresh(dac::TOraDataSet* dataSet)
{
    if (dataSet->Active()) dataSet->Refresh();
    else dataSet->Open();
}

void MinSQL(dac::TOraDataSet* dataSet)
{
    dataSet->SetSQL(TTextsStoreEh::MinimizeSQL(dataSet->SQL()));
}

} // namespace TOraDataSetHelper

namespace TOraSQLHelper {

void ExecuteSafe(dac::TOraSQL* sql)
{
    Safe([&] { sql->Execute(); });
}

void MinSQL(dac::TOraSQL* sql)
{
    sql->SetSQL(TTextsStoreEh::MinimizeSQL(sql->SQL()));
}

} // namespace TOraSQLHelper
