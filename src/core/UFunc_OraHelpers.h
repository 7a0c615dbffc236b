#pragma once
// Helpers on the data-access components: binding a form's database components to a session in
// one call, and the Safe variants that turn a failure into the error window and the silent abort.

#include <QList>
#include <QObject>

namespace db {
class TDataSet;
}

namespace dac {
class TOraSession;
class TOraDataSet;
class TOraSQL;
}

namespace TComponentHelper {

// Binds the components the component owns directly (its children, in creation order) to the
// session: every Oracle dataset unless it is one of ignoredComponents (by identity), and every
// script and SQL component (these even when listed). Other components are left alone.
void SetSession(QObject* component, dac::TOraSession* session,
                const QList<const db::TDataSet*>& ignoredComponents = {});

} // namespace TComponentHelper

namespace TOraDataSetHelper {

// Opens / executes; a failure is shown in the error window, then the silent abort.
void OpenSafe(dac::TOraDataSet* dataSet);
void ExecuteSafe(dac::TOraDataSet* dataSet);
// Opens when not open.
void OpenIfClose(dac::TOraDataSet* dataSet);
// Refreshes when open, otherwise opens.
void OpenRefresh(dac::TOraDataSet* dataSet);
// Replaces the SQL text by its minimised form (TTextsStoreEh::MinimizeSQL).
void MinSQL(dac::TOraDataSet* dataSet);

} // namespace TOraDataSetHelper

namespace TOraSQLHelper {

void ExecuteSafe(dac::TOraSQL* sql);
void MinSQL(dac::TOraSQL* sql);

} // namespace TOraSQLHelper
