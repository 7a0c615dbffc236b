#pragma once
// The filter expressions of datasets: comparisons of fields with text and
// number literals or other fields (= <> < > <= >=), "and", "or", "not",
// parentheses, "is null" / "is not null", "like" with % and _ wildcards,
// upper()/lower() of a field, and field names in brackets ([A B]).
//   NAME = 'X' and (ID > 3 or upper(DESCR) like 'AB%') and NOTE is not null

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/data/DB.h"

namespace db {

class TFilterExpression {
public:
    struct TNode;
    // How deep parentheses, "not" and upper()/lower() may nest; deeper text is
    // refused as bad text. Chains of "and"/"or" of any length are flat.
    static constexpr int MaxNesting = 200;
    // Parses a filter text; raises EDatabaseError with the reason on bad text.
    static std::shared_ptr<TFilterExpression> Parse(const QString& text);
    ~TFilterExpression();

    // Gives the value of a field and how it is stored; raises for an unknown field.
    using TFieldResolver = std::function<QVariant(const QString& fieldName, TValueKind& kind)>;
    // Evaluates against the values the resolver gives for field names. caseInsensitive compares texts
    // ignoring case; partialCompare lets 'ABC*' match prefixes.
    bool Evaluate(const TFieldResolver& resolve, bool caseInsensitive = false, bool partialCompare = true) const;
    // Names of the fields the expression refers to.
    QStringList FieldNames() const;

private:
    TFilterExpression();
    std::unique_ptr<TNode> FRoot;
};

// Compares two values for sorting and filtering: null first, numbers as
// numbers (decimal text exactly), dates as dates, Booleans false first, texts
// by text. A text compared with a number or date is read as one when it can be.
int CompareTypedValues(const QVariant& a, TValueKind ka, const QVariant& b, TValueKind kb,
                       bool caseInsensitive = false);
// The same with the kinds taken from the values' own types (QString as text).
int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);
TValueKind ValueKindOfVariant(const QVariant& v);

} // namespace db
