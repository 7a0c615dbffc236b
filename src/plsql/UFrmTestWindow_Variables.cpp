// The test script's variables: scanned from the script or the routine's arguments, bound to
// the script's parameters before a run, read back after it.

#include "plsql/UFrmTestWindow.h"
#include "plsql/UTestWindowTables.h"

#include <QHash>
#include <QScopeGuard>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"

namespace {

// Keeps the rows of MT_Params and the parameters of OraTestScript in step around a run. Rows come
// from the script's text or from the arguments in DM->QProcParams; SetTestScriptVariables carries
// them into the parameters before the call, and ShowResultParams, which Debug_off calls, brings
// the values back. Rows and parameters meet by name without regard to case, and the first row of a
// name counts. A row's Type holds a small code that decides how it is bound, shown and edited.
const QString kVariable = QStringLiteral("Variable");
const QString kType = QStringLiteral("Type");
const QString kInOut = QStringLiteral("InOut");
const QString kValue = QStringLiteral("Value");
// The value as it stood when the last run was bound; ValueChanged compares Value with it.
const QString kOldValue = QStringLiteral("OLDValue");
// Cleared by a scan when the script no longer has the name, set again when the name returns.
const QString kChecked = QStringLiteral("CheckedParam");

// Decides both where a ":name" ends and whether a colon is glued to a name before it.
bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The parameter's value as text: numbers in the server's exact digits, dates as binding reads
// them back.
QString ParamText(const dac::TOraParam* p)
{
    // A NULL gives empty text, so a variable the run set to NULL empties its cell.
    const QVariant v = p->Value();
    if (!v.isValid() || v.isNull()) return QString();
    if (db::IsCalendarValue(v)) return v.value<db::TCalendarValue>().ToDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return p->AsString();
}

} // namespace

// Turns a row's Type code into the type to bind. An unlisted code gives ftUnknown, which
// SetTestScriptVariables takes as "leave the parameter's type alone" and the value button as "no
// type chosen".
db::TFieldType TFrmTestWindow::GetDataTypeFromParamCode(int Code)
{
    switch (Code) {
    // Integer and Float bind an exact NUMBER: the value travels as its digits.
    case 1: case 2: return db::ftOraNumber;
    case 3: return db::ftString;
    case 4: return db::ftDateTime;
    // No bind type: it marks a row whose value is written into the script's text.
    case 5: return SubstitutionDataType;
    case 6: return db::ftVarBytes;
    case 7: return db::ftCursor;
    case 8: return db::ftOraClob;
    case 9: return db::ftOraBlob;
    case 10: return db::ftOraBFile;
    default: return db::ftUnknown;
    }
}

// Not the inverse of GetDataTypeFromParamCode: codes 1 and 2 give ftOraNumber there, which comes
// back as 5 here.
int TFrmTestWindow::GetLocParamType(db::TFieldType Type)
{
    switch (Type) {
    case db::ftString: case db::ftMemo: case db::ftWideString: case db::ftWideMemo: return 3;
    case db::ftSmallint: case db::ftInteger: case db::ftWord: case db::ftBoolean: case db::ftAutoInc:
    case db::ftLargeint: case db::ftLongWord: case db::ftShortint: case db::ftByte: return 1;
    case db::ftFloat: case db::ftCurrency: case db::ftExtended: return 2;
    case db::ftDate: case db::ftTime: case db::ftDateTime: return 4;
    default: return 5;
    }
}

// Puts values into the text in place of their ":name". The keys of Values must be upper case,
// since the name found is upper-cased before the lookup. With T = EMP, "from :t where id = :id"
// becomes "from EMP where id = :id": a name without a value stays as written.
QString TFrmTestWindow::SubstituteVariables(const QString& Text, const QHash<QString, QString>& Values)
{
    // One pass: each ":name" standing alone is looked up once, so a value is never searched again.
    QString out;
    out.reserve(Text.size());
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        // A colon right after a name character starts no variable, so the one in "a:b" or "x:=1"
        // is copied like other text.
        if (Text[i] != u':' || (i > 0 && IsNameChar(Text[i - 1]))) {
            out += Text[i++];
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && IsNameChar(Text[end])) ++end;
        const auto found = Values.constFind(Text.mid(i + 1, end - i - 1).toUpper());
        // The length test covers a colon with no name, as in "x := 1": only the colon is copied
        // and the scan goes on after it.
        if (end > i + 1 && found != Values.constEnd()) {
            out += *found;
        } else {
            out += QStringView(Text).mid(i, end - i);
        }
        i = end;
    }
    return out;
}

// Commits a row still being typed, so that the callers read its values and can move the cursor. In
// other states it does nothing.
void TFrmTestWindow::PostParamsEdit()
{
    if (MT_Params->State() == db::dsEdit || MT_Params->State() == db::dsInsert) MT_Params->Post();
}

// Merges the script's names into the rows instead of rebuilding them: a known row keeps its type,
// direction and value, and a row whose name is gone is only unchecked, so its value is there if
// the name returns.
void TFrmTestWindow::ScanTestScriptVariables()
{
    PostParamsEdit();
    OraTestScript->SetSQL(SMSQLWin->Text());
    TKeepRow keep(MT_Params);
    QStringList names;
    for (int i = 0; i < OraTestScript->ParamCount(); ++i) {
        const QString name = OraTestScript->Params()[i]->Name();
        names << name.toUpper();
        // A name that differs only in case finds the row already there and gets no second one.
        if (MT_Params->Locate(kVariable, name, db::loCaseInsensitive)) {
            if (!MT_Params->FieldByName(kChecked)->AsBoolean()) {
                MT_Params->Edit();
                MT_Params->FieldByName(kChecked)->SetAsBoolean(true);
                MT_Params->Post();
            }
            continue;
        }
        MT_Params->Append();
        MT_Params->FieldByName(kVariable)->SetAsString(name);
        MT_Params->FieldByName(kType)->SetAsInteger(GetLocParamType(db::ftString));
        MT_Params->Post();
    }
    for (MT_Params->First(); !MT_Params->Eof(); MT_Params->Next()) {
        if (names.contains(MT_Params->FieldByName(kVariable)->AsString().toUpper())) continue;
        if (!MT_Params->FieldByName(kChecked)->AsBoolean()) continue;
        MT_Params->Edit();
        MT_Params->FieldByName(kChecked)->SetAsBoolean(false);
        MT_Params->Post();
    }
    MT_Params->First();
}

// Replaces all rows with one per argument in DM->QProcParams, which must be open by then. If it is
// missing, closed or empty, the present rows stay.
void TFrmTestWindow::ScanTestScriptVariablesFromQParams()
{
    dac::TOraQuery* q = DM ? DM->QProcParams : nullptr;
    if (!q || !q->Active() || q->IsEmpty()) return;
    MT_Params->DisableControls();
    // Runs on an exception too, so the controls do not stay disabled.
    const auto release = qScopeGuard([this] {
        MT_Params->First();
        MT_Params->EnableControls();
    });
    MT_Params->EmptyTable();
    // Type names are matched whole and in this case; one found in no list or test below leaves the
    // row's Type unset.
    static const QStringList strings = {"VARCHAR2", "VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "CHARACTER", "STRING",
                                        "BYTE", "INTERVAL"};
    static const QStringList numbers = {"NUMBER", "BINARY_DOUBLE", "BINARY_FLOAT", "BINARY_INTEGER", "DEC", "DECIMAL",
                                        "DOUBLE", "FLOAT", "INT", "INTEGER", "NUMERIC", "PLS_INTEGER", "REAL",
                                        "SMALLINT"};
    for (q->First(); !q->Eof(); q->Next()) {
        const auto text = [q](const char* f) { return q->FieldByName(QLatin1String(f))->AsString(); };
        const QString name = text("argument_name");
        // A function's result is the argument without a name at position 0; it becomes the row
        // "result".
        const bool result = name.isEmpty() && q->FieldByName(QStringLiteral("position"))->AsInteger() == 0;
        const QString type = text("data_type");
        // An object result stays in the block's local variable.
        if (result && (type == QLatin1String("OBJECT") || type == QLatin1String("TABLE") || type == QLatin1String("PL/SQL RECORD")))
            continue;
        int code = 0;
        // A number gets 1 only with a null scale and a precision of at most 8: a scale of 2 gives
        // 2, and so does a null scale with precision 126. Both codes bind as ftOraNumber, so the
        // value's digits do not depend on this choice.
        if (strings.contains(type)) code = 3;
        else if (numbers.contains(type))
            code = q->FieldByName(QStringLiteral("data_scale"))->IsNull()
                           && q->FieldByName(QStringLiteral("data_precision"))->AsInteger() <= 8
                       ? 1
                       : 2;
        else if (type == QLatin1String("DATE") || type == QLatin1String("DATETIME") || type == QLatin1String("TIMESTAMP")) code = 4;
        else if (type == QLatin1String("RAW") || type == QLatin1String("LONG RAW") || type == QLatin1String("LONG")) code = 6;
        else if (type == QLatin1String("REF CURSOR")) code = 7;
        else if (type == QLatin1String("CLOB") || type == QLatin1String("NCLOB") || type == QLatin1String("XMLTYPE")) code = 8;
        else if (type == QLatin1String("BLOB")) code = 9;
        else if (type == QLatin1String("BFILE")) code = 10;
        else if (type == QLatin1String("PL/SQL BOOLEAN")) code = 1;
        MT_Params->Append();
        MT_Params->FieldByName(kInOut)->SetAsString(text("in_out"));
        MT_Params->FieldByName(kVariable)->SetAsString(result ? QStringLiteral("result") : name);
        if (code) MT_Params->FieldByName(kType)->SetAsInteger(code);
        MT_Params->Post();
    }
}

// Expects the script's text to be in OraTestScript already, and may change it:
// InternalExecuteTestWindow therefore reads the SQL and copies the parameters only after this
// call.
void TFrmTestWindow::SetTestScriptVariables()
{
    PostParamsEdit();
    if (MT_Params->IsEmpty()) return;
    TKeepRow keep(MT_Params);
    QHash<QString, int> rows;
    {
        db::TField* variable = MT_Params->FieldByName(kVariable);
        for (MT_Params->First(); !MT_Params->Eof(); MT_Params->Next()) {
            const QString name = variable->AsString().toUpper();
            // Of several rows with one name the first is bound; ShowResultParams picks the same
            // one.
            if (!rows.contains(name)) rows.insert(name, MT_Params->RecNo());
        }
    }
    // Moves the cursor to the name's row, so the field reads after a true answer are that row's.
    // On false the cursor has not moved and the fields belong to some other row.
    const auto row = [this, &rows](const QString& name) {
        const int recNo = rows.value(name.toUpper(), 0);
        if (recNo > 0) MT_Params->SetRecNo(recNo);
        return recNo > 0;
    };
    // Substitutions first: their names are no parameters of the text sent.
    QHash<QString, QString> substitutions;
    for (int i = 0; i < OraTestScript->ParamCount(); ++i) {
        const QString name = OraTestScript->Params()[i]->Name();
        if (row(name) && MT_Params->FieldByName(kType)->AsInteger() == 5)
            substitutions.insert(name.toUpper(), MT_Params->FieldByName(kValue)->AsString());
    }
    // The new text has its own parameter list, so the loop below asks for the count and the
    // parameters afresh.
    if (!substitutions.isEmpty()) OraTestScript->SetSQL(SubstituteVariables(OraTestScript->SQL(), substitutions));
    for (int i = 0; i < OraTestScript->ParamCount(); ++i) {
        dac::TOraParam* p = OraTestScript->Params()[i];
        // Without this a parameter with no row, or with an empty cell, would keep the value of an
        // earlier run.
        p->Clear();
        if (!row(p->Name())) continue;
        const QString inOut = MT_Params->FieldByName(kInOut)->AsString();
        // Anything but exactly "IN" or "OUT", an empty cell included, binds both ways.
        p->SetParamType(inOut == QLatin1String("IN")    ? db::ptInput
                        : inOut == QLatin1String("OUT") ? db::ptOutput
                                                        : db::ptInputOutput);
        db::TField* type = MT_Params->FieldByName(kType);
        const db::TFieldType dataType = type->IsNull() ? db::ftUnknown : GetDataTypeFromParamCode(type->AsInteger());
        if (dataType != db::ftUnknown && dataType != SubstitutionDataType) {
            p->SetDataType(dataType);
            if (dataType == db::ftString)
                p->SetSize(DM && DM->OraSessionMain->Direct() ? 9965000 : 16777216);
        }
        // The value travels as Unicode text; the server converts it to the type.
        const QString value = MT_Params->FieldByName(kValue)->AsString();
        // An empty cell leaves the parameter cleared, so it goes as NULL.
        if (!value.isEmpty()) p->SetValue(value);
    }
    // Notes the values as sent, before the run can change them. If 1 is sent and 2 comes back,
    // Value is 2 against an OLDValue of 1 and the row counts as changed; the next run starts with
    // 2 in both.
    for (MT_Params->First(); !MT_Params->Eof(); MT_Params->Next()) {
        if (MT_Params->FieldByName(kOldValue)->AsString() == MT_Params->FieldByName(kValue)->AsString()) continue;
        MT_Params->Edit();
        MT_Params->FieldByName(kOldValue)->SetAsString(MT_Params->FieldByName(kValue)->AsString());
        MT_Params->Post();
    }
}

// Writes the parameters' values into their rows. It reads OraTestScript even after a query, which
// ran with copies of these parameters.
void TFrmTestWindow::ShowResultParams()
{
    if (MT_Params->IsEmpty()) return;
    TKeepRow keep(MT_Params);
    QHash<QString, int> rows;
    {
        db::TField* variable = MT_Params->FieldByName(kVariable);
        for (MT_Params->First(); !MT_Params->Eof(); MT_Params->Next()) {
            const QString name = variable->AsString().toUpper();
            if (!rows.contains(name)) rows.insert(name, MT_Params->RecNo());
        }
    }
    for (int i = 0; i < OraTestScript->ParamCount(); ++i) {
        const dac::TOraParam* p = OraTestScript->Params()[i];
        const int recNo = rows.value(p->Name().toUpper(), 0);
        if (recNo <= 0) continue;
        MT_Params->SetRecNo(recNo);
        const int code = MT_Params->FieldByName(kType)->AsInteger();
        // Only numbers, strings and dates have a text for the cell. A substitution keeps what was
        // typed, and cursors and LOBs are opened from the parameter by the value button.
        if (code < 1 || code > 4) continue;
        const QString text = ParamText(p);
        if (MT_Params->FieldByName(kValue)->AsString() == text) continue;
        MT_Params->Edit();
        MT_Params->FieldByName(kValue)->SetAsString(text);
        MT_Params->Post();
    }
}

// Row is a place in the view, counted from 0. The cells are read without moving the cursor.
// Nothing counts as changed until bResultHighlight is set, which a successful run does.
bool TFrmTestWindow::ValueChanged(int Row) const
{
    if (!bResultHighlight || Row < 0 || Row >= MT_Params->ViewRowCount()) return false;
    return MT_Params->RowValue(Row, MT_Params->FieldByName(kValue)).toString()
           != MT_Params->RowValue(Row, MT_Params->FieldByName(kOldValue)).toString();
}

// Chooses the viewer by the row's type: a cursor opens from the parameter, codes 1 to 4 edit the
// cell itself, and the rest edit the parameter's value.
void TFrmTestWindow::DBGridParamsColumns3EditButtonClick()
{
    PostParamsEdit();
    if (MT_Params->IsEmpty()) return;
    db::TField* type = MT_Params->FieldByName(kType);
    const int code = type->IsNull() ? 0 : type->AsInteger();
    // The steps below rely on ShowError not returning, as they take the type to be chosen.
    if (code == 0 || code == 11 || GetDataTypeFromParamCode(code) == db::ftUnknown)
        UFunc::ShowError(QStringLiteral("Choose param type"));
    // Null when the text last set in OraTestScript has no such name; codes 1 to 4 work without it.
    dac::TOraParam* p = OraTestScript->FindParam(MT_Params->FieldByName(kVariable)->AsString());
    const UResultViews::TRoutes& views = UResultViews::Routes();
    if (code == 7) {
        if (!p) return;
        if (!p->AsCursor())
            UFunc::ShowError(QStringLiteral("Cursor results no (yet) available.\nExecute the Test Script to (re)open the cursor."));
        if (views.OpenDSCursorViewerForParam) views.OpenDSCursorViewerForParam(p, TARGET_SESSION);
        return;
    }
    if (code >= 1 && code <= 4) {
        if (views.ShowValueEditorForField) views.ShowValueEditorForField(MT_Params->FieldByName(kValue));
        return;
    }
    if (p && views.ShowValueEditorForParamAndDataType) views.ShowValueEditorForParamAndDataType(p, GetDataTypeFromParamCode(code));
}

void TFrmTestWindow::Delete1Click()
{
    if (!MT_Params->IsEmpty()) MT_Params->Delete();
}

void TFrmTestWindow::Insert1Click()
{
    // The new row stays open for typing; PostParamsEdit posts it at the next scan or run.
    MT_Params->Insert();
}

// The trim comes first, so a name dragged with its line end is accepted, while text that still
// spans lines is refused.
bool TFrmTestWindow::AcceptsVariableDrop(const QString& Text) const
{
    const QString name = Text.trimmed();
    return !name.isEmpty() && !name.contains(u'\r') && !name.contains(u'\n');
}

// Does not test the text itself; that is AcceptsVariableDrop's part. It sets the name alone and
// does not look for a row that already has it, and such a second row is not bound.
void TFrmTestWindow::AddVariableFromDrop(const QString& Text)
{
    PostParamsEdit();
    MT_Params->Append();
    MT_Params->FieldByName(kVariable)->SetAsString(Text.trimmed());
    MT_Params->Post();
}
