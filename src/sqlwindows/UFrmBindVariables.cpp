#include "sqlwindows/UFrmBindVariables.h"

#include <QDateTime>

#include "core/UFunc_Strings.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/CalendarValue.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

TFrmBindVariables* FrmBindVariables = nullptr;

TFrmBindVariables::TFrmBindVariables(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmBindVariables"));
}

TFrmBindVariables::~TFrmBindVariables()
{
    if (FrmBindVariables == this) FrmBindVariables = nullptr;
}

namespace UFrmBindVariables {

namespace {

// A parameter's value by the dialog's "Auto" type: a number, else a date, else a
// date-time, else the text; an empty text or NULL is null.
void SetAutoValue(dac::TOraParam* p, const QString& value)
{
    p->SetDataType(db::ftUnknown);
    if (value.isEmpty() || value.trimmed().toUpper() == QLatin1String("NULL")) {
        p->Clear();
    } else if (double d = 0; rtl::TryStrToFloat(value, d)) {
        p->SetAsFloat(d);
    } else if (QDate date; rtl::TryStrToDate(value, date)) {
        p->SetAsDateTime(db::TCalendarValue::Carrier(date, QTime(0, 0)));
    } else if (QDateTime dt; rtl::TryStrToDateTime(value, dt)) {
        p->SetAsDateTime(dt);
    } else {
        p->SetAsString(value);
    }
    if (p->DataType() == db::ftUnknown || p->DataType() == db::ftString || p->DataType() == db::ftWideString) {
        if (p->DataType() == db::ftUnknown) p->SetDataType(db::ftString);
        p->SetSize(16777216);
    }
}

} // namespace

int BindVariables(TFrmQuerySelectResult* page)
{
    dac::TOraQuery* q = page->ACustomSmartQuery;
    const int params = q->ParamCount();
    const int macros = q->Macros().Count();
    if (params == 0 && macros == 0) return 1;

    // Every answer first, so that a Cancel changes nothing.
    QStringList paramValues, macroValues;
    for (int i = 0; i < params; ++i) {
        dac::TOraParam* p = q->Params().Items(i);
        QString value = p->IsNull() ? QStringLiteral("NULL") : p->AsString();
        if (!vcl::UI().InputQuery(QStringLiteral("Bind variables"), QStringLiteral(":") + p->Name(), value))
            return 2;
        paramValues.append(value);
    }
    for (int i = 0; i < macros; ++i) {
        dac::TMacro* m = q->Macros().Items(i);
        QString value = m->Value();
        if (!vcl::UI().InputQuery(QStringLiteral("Bind variables"), QStringLiteral("&") + m->Name(), value))
            return 2;
        macroValues.append(value);
    }
    for (int i = 0; i < params; ++i) SetAutoValue(q->Params().Items(i), paramValues[i]);
    for (int i = 0; i < macros; ++i) q->Macros().Items(i)->SetValue(macroValues[i]);
    return 1;
}

} // namespace UFrmBindVariables
