#pragma once
// The grid's filter row: under each column title the user types a condition on
// that column, and the grid filters its dataset by all of them (AND between
// columns). A cell's text is a small expression:
//
//   Bob          equal; for text columns a value with % or _ is a LIKE pattern
//   = 5  <> 5  < 5  > 5  <= 5  >= 5
//   like A%      ~ A%       not like A%     !~ A%
//   null  is null  = null   not null  is not null  <> null
//   > 3 and < 10     = A or = B      'quoted text with '' inside'
//
// Values are read as the column's field reads a typed text (numbers, dates in
// the display format or as "2024-01-31 13:45:00"), so a bad value is refused
// when the condition is typed, never sent. The parsed conditions are turned
// into a local filter text (the dataset filter syntax) or an SQL condition,
// where texts are quoted (apostrophes doubled), column names are identifiers
// and dates are literals of the data-access layer; the typed text itself
// never reaches either.
//
// The filter row (`grid/DBGridEh_FilterRow.*`, `TDBGridEh::STFilter()`): per column a cell text
// (comparisons, LIKE, null tests, and/or), parsed against the column's field
// (`ParseSTFilterExpression`, values read by the field's own conversion) and written as a local
// filter text or an SQL condition (`GetExpressionAsFilterString`; texts quoted, names as
// identifiers, dates through the features' literal). Shown as line edits between the titles and
// the cells (the grid's `updateGeometries` makes room); a refused text is reported through the UI
// service and changes nothing.

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <vector>

#include "platform/data/DB.h"

namespace grid {

class TDBGridEh;

enum TSTFilterOperatorEh {
    foEqual, foNotEqual, foLessThan, foGreaterThan, foLessOrEqual, foGreaterOrEqual,
    foLike, foNotLike, foNull, foNotNull,
};

struct TSTFilterConditionEh {
    TSTFilterOperatorEh Operator = foEqual;
    QVariant Value;               // in the field's storage form; the pattern text for LIKE
};

// The conditions of one column, joined left to right by their connectors
// (Or[i] joins condition i and i + 1; "and" binds tighter than "or").
struct TSTFilterExpressionEh {
    QString FieldName;
    db::TFieldType DataType = db::ftUnknown;
    std::vector<TSTFilterConditionEh> Conditions;
    std::vector<bool> Or;
    bool IsEmpty() const { return Conditions.empty(); }
};

// Reads the text of a column's filter cell; an empty text gives an empty
// expression. Raises EDatabaseError naming the column on text that does not parse.
TSTFilterExpressionEh ParseSTFilterExpression(const QString& text, const db::TField* field);

// A date literal of the SQL syntax for a date-time value.
using TDateValueToSQLStringProc = std::function<QString(db::TDataSet* dataSet, const QVariant& value)>;

enum TSTFilterSyntaxEh { fsLocalFilter, fsSQLCondition };

// The conditions of several columns as one text: the dataset filter syntax or an
// SQL condition (dateToSQL gives date literals there); empty when none.
QString GetExpressionAsFilterString(const std::vector<TSTFilterExpressionEh>& expressions,
                                    TSTFilterSyntaxEh syntax, db::TDataSet* dataSet = nullptr,
                                    const TDateValueToSQLStringProc& dateToSQL = {});

// The filter row of one grid: visible or not, where it filters, and the text of
// each column's cell (kept by field name, so it survives columns being rebuilt).
class TDBGridEhSTFilter {
public:
    explicit TDBGridEhSTFilter(TDBGridEh* grid) : FGrid(grid) {}

    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // Local: filter the rows already fetched; else a condition for the server.
    bool Local() const { return FLocal; }
    void SetLocal(bool v) { FLocal = v; }
    // Apply as soon as a cell's text is accepted (else only by ApplyFilter).
    bool InstantApply() const { return FInstantApply; }
    void SetInstantApply(bool v) { FInstantApply = v; }

    QString ExpressionText(const QString& fieldName) const;
    // Sets a cell's text (nothing is applied). A text that does not parse raises and
    // leaves the cell as it was.
    void SetExpressionText(const QString& fieldName, const QString& text);
    // Empties every cell (nothing is applied).
    void Clear();
    // Whether no cell holds a text.
    bool Empty() const { return FTexts.empty(); }

    // The parsed conditions of the cells of the grid's columns whose field exists.
    std::vector<TSTFilterExpressionEh> Expressions() const;

    // What the user does: sets a cell's text and, with InstantApply, applies the
    // filter. A text that does not parse, or a filter the data refuses, is
    // reported through the UI service and leaves the cell, the filter and the
    // rows as they were; returns whether the text was taken.
    bool UserSetExpressionText(const QString& fieldName, const QString& text);

private:
    TDBGridEh* FGrid;
    bool FVisible = false;
    bool FLocal = true;
    bool FInstantApply = true;
    std::map<QString, QString> FTexts;   // upper-case field name -> text
};

} // namespace grid
