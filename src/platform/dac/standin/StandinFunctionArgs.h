#pragma once
// How the stand-in's SQL functions read their arguments and give their results: Oracle's
// implicit conversions, the VARCHAR2 and CLOB limits, and errors as SQLite function errors.

#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinSqlite.h"
#include "platform/rtl/SysUtils.h"

#include <QString>
#include <exception>
#include <memory>
#include <new>

namespace dac::standin::fn {

[[noreturn]] void Ora(const char* message);

TFunctionContext* Ctx(sqlite3_context* c);
bool IsNull(sqlite3_value* v);
// A value as text by Oracle's implicit conversion (a long number's digits, RAW in hexadecimal).
QString Text(sqlite3_value* v);
bool IsDateValue(sqlite3_value* v);

// The SQL name of the function running on this thread, for the errors that name it.
extern thread_local const char* GFunctionName;

// A number argument: SQLite numbers, or text that Oracle converts implicitly.
struct TNum {
    bool IsInt = false;
    qint64 I = 0;
    double D = 0;
};

TNum Num(sqlite3_value* v);
double Dbl(sqlite3_value* v);
// An integer argument, truncated as Oracle converts one; beyond the range of the conversion ORA-01426.
qint64 Int(sqlite3_value* v);
// A length, position or count of text: Oracle takes 32 bits for them.
int Int32(sqlite3_value* v);

// The longest text the stand-in makes from a CLOB, in characters (SQLite keeps values up to
// kMaxValueBytes; a character takes 3 bytes at most, a surrogate pair 4).
constexpr qsizetype kMaxClobChars = kMaxValueBytes / 3;

qsizetype Utf8Length(QStringView s);
// The longest VARCHAR2, in bytes: 4000 in SQL, 32767 in PL/SQL.
qsizetype VarcharLimit(sqlite3_context* c);
// Whether a text is longer than a VARCHAR2 can be (so it came from a CLOB).
bool IsClobText(sqlite3_context* c, const QString& s);
// The longest a result may grow while it is made, in characters.
qsizetype GrowLimit(sqlite3_context* c, bool clob);
[[noreturn]] void TooLongForPlSql();
// A function's text result, cut or refused by the limits of its type.
void ResultLimited(sqlite3_context* c, QString s, bool clob);

db::TCalendarValue Date(sqlite3_context* c, sqlite3_value* v);
void ResultText(sqlite3_context* c, const QString& s);
void ResultNumber(sqlite3_context* c, double d);
// A date or time value in its stored form (its kind says DATE or TIMESTAMP).
void ResultDate(sqlite3_context* c, const db::TCalendarValue& d);
// Date text in the session's format, for implicit conversions to text.
QString DisplayText(sqlite3_context* c, sqlite3_value* v);

using TFn = void (*)(sqlite3_context*, int, sqlite3_value**);

const char* NameOf(TFn f);

template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
void Safe(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    static const char* const name = NameOf(Safe<F>);
    GFunctionName = name;
    try {
        F(c, argc, argv);
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), m.size());
    } catch (const std::exception& e) {
        sqlite3_result_error(c, e.what(), -1);
    }
}

// An aggregate's state for one group. SQLite's aggregate memory is aligned for 8 bytes only,
// less than a state holding a 128-bit integer needs, so that memory keeps just a pointer to
// the state, made with new (aligned for its type) at the group's first step. The final
// function takes it over; SQLite calls it for every group that had a step, also when the
// statement ends early, so no state outlives its statement.
template <class T>
T* AggregateState(sqlite3_context* c)
{
    auto** slot = static_cast<T**>(sqlite3_aggregate_context(c, int(sizeof(T*))));
    if (!slot) return nullptr;
    if (!*slot) *slot = new (std::nothrow) T();
    return *slot;
}

// The group's state while it goes on (a window's inverse and value functions), null when no
// step made one.
template <class T>
T* PeekAggregateState(sqlite3_context* c)
{
    auto** slot = static_cast<T**>(sqlite3_aggregate_context(c, 0));
    return slot ? *slot : nullptr;
}

// The group's state for its final function, null when no step made one.
template <class T>
std::unique_ptr<T> TakeAggregateState(sqlite3_context* c)
{
    auto** slot = static_cast<T**>(sqlite3_aggregate_context(c, 0));
    if (!slot) return nullptr;
    std::unique_ptr<T> state(*slot);
    *slot = nullptr;
    return state;
}

} // namespace dac::standin::fn
