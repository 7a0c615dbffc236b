/*
 * Turns the texts typed under the grid's titles into conditions and writes those as SQL or as
 * local filter text. The parser reads one column's text into operators, values and and/or links;
 * GetExpressionAsFilterString joins the columns with and. TDBGridEhSTFilter keeps the raw texts
 * under upper-case field names and parses them again whenever Expressions is called. A finished
 * edit goes through UserSetExpressionText, which stores the text, may apply it, and restores the
 * former one on an exception. Each change of the texts ends in FilterRowChanged, which refills the
 * edits.
 */
#include "platform/grid/DBGridEh_FilterRow.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

#include "platform/data/CalendarValue.h"
#include "platform/data/DataSetFilter.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DatasetFeaturesEh.h"
#include "platform/vcl/Dialogs.h"

namespace grid {

namespace {

// --- reading a cell's text --------------------------------------------------------

class TSTFilterParser {
public:
    // The text is copied but the field is not: it must be non-null and outlive the parser.
    TSTFilterParser(const QString& text, const db::TField* field) : FText(text), FField(field) {}

    // Conditions and links alternate, so Or has one entry fewer than Conditions and Or[i] stands
    // between conditions i and i + 1. The text ">5 and <10 or null" gives three conditions and the
    // links false, true. A link at the end, as in ">5 and", fails because Condition then finds no
    // value.
    TSTFilterExpressionEh Parse()
    {
        TSTFilterExpressionEh e;
        e.FieldName = FField->FieldName();
        e.DataType = FField->DataType();
        SkipSpace();
        // A blank text is not an error: it gives an expression without conditions.
        if (AtEnd()) return e;
        for (;;) {
            e.Conditions.push_back(Condition());
            SkipSpace();
            if (AtEnd()) break;
            if (TakeWord(u"and") || TakeSymbol(u"&&")) e.Or.push_back(false);
            else if (TakeWord(u"or") || TakeSymbol(u"||")) e.Or.push_back(true);
            else Fail(QStringLiteral("'and' or 'or' expected at \"%1\"").arg(FText.mid(FPos)));
        }
        return e;
    }

private:
    [[noreturn]] void Fail(const QString& why) const
    {
        throw db::EDatabaseError(QStringLiteral("Filter of column %1: %2").arg(FField->FieldName(), why));
    }

    bool AtEnd() const { return FPos >= FText.size(); }
    void SkipSpace()
    {
        while (!AtEnd() && FText[FPos].isSpace()) ++FPos;
    }
    // A keyword that ends at a space, a quote or the end.
    bool IsWordAt(int pos, QStringView word) const
    {
        if (FText.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
        const int end = pos + int(word.size());
        // The check of what follows keeps "nullable" from being read as null, while like'A%' still
        // starts with the keyword like.
        return end >= FText.size() || FText[end].isSpace() || FText[end] == u'\'';
    }
    // Moves on just when the word matches, apart from skipped spaces, so Condition can try one
    // alternative after another from the same place.
    bool TakeWord(QStringView word)
    {
        SkipSpace();
        if (!IsWordAt(FPos, word)) return false;
        FPos += int(word.size());
        return true;
    }
    bool TakeSymbol(QStringView symbol)
    {
        SkipSpace();
        if (FText.mid(FPos, symbol.size()) != symbol) return false;
        FPos += int(symbol.size());
        return true;
    }

    TSTFilterConditionEh Condition()
    {
        TSTFilterConditionEh c;
        // Keywords are tried before values, so a text that begins with one has to be quoted: is
        // big fails, 'is big' is a value.
        if (TakeWord(u"is")) {
            const bool negated = TakeWord(u"not");
            if (!TakeWord(u"null")) Fail(QStringLiteral("'null' expected after 'is'"));
            c.Operator = negated ? foNotNull : foNull;
            return c;
        }
        if (TakeWord(u"null")) { c.Operator = foNull; return c; }
        if (TakeWord(u"not")) {
            if (TakeWord(u"null")) { c.Operator = foNotNull; return c; }
            if (!TakeWord(u"like")) Fail(QStringLiteral("'null' or 'like' expected after 'not'"));
            return Like(foNotLike);
        }
        if (TakeWord(u"like")) return Like(foLike);
        if (TakeSymbol(u"!~")) return Like(foNotLike);
        if (TakeSymbol(u"~")) return Like(foLike);
        // The two-character operators must stand before the one-character ones. With < first,
        // "<=5" would be read as less than the value "=5".
        static const struct { const char16_t* Symbol; TSTFilterOperatorEh Op; } ops[] = {
            {u"<>", foNotEqual}, {u"!=", foNotEqual}, {u"<=", foLessOrEqual}, {u">=", foGreaterOrEqual},
            {u"<", foLessThan}, {u">", foGreaterThan}, {u"=", foEqual},
        };
        for (const auto& o : ops) {
            if (!TakeSymbol(o.Symbol)) continue;
            c.Operator = o.Op;
            SkipSpace();
            // "= null" and "<> null" read as the null tests.
            if ((o.Op == foEqual || o.Op == foNotEqual) && IsWordAt(FPos, u"null")) {
                // Skips the word null. A quoted 'null' does not match IsWordAt and is compared as
                // a value.
                FPos += 4;
                c.Operator = o.Op == foEqual ? foNull : foNotNull;
                return c;
            }
            c.Value = Convert(Value());
            return c;
        }
        // A bare value: equality, or a pattern of a text column.
        bool quoted = false;
        const QString v = Value(&quoted);
        // In a text column A% becomes a like pattern. To compare such a text exactly, put the
        // operator in front: =A_1 takes the branch above and stays an equality.
        if (db::IsStringType(FField->DataType()) && (v.contains(u'%') || v.contains(u'_'))) {
            c.Operator = foLike;
            c.Value = v;
            return c;
        }
        c.Operator = foEqual;
        c.Value = Convert(v);
        return c;
    }

    TSTFilterConditionEh Like(TSTFilterOperatorEh op)
    {
        TSTFilterConditionEh c;
        c.Operator = op;
        // The pattern stays text and does not go through Convert, since a pattern need not be a
        // valid value of the field's type.
        c.Value = Value();
        return c;
    }

    // A quoted text ('' for an apostrophe) or the words up to the next and/or.
    QString Value(bool* quoted = nullptr)
    {
        SkipSpace();
        if (AtEnd()) Fail(QStringLiteral("a value is missing"));
        if (FText[FPos] == u'\'') {
            if (quoted) *quoted = true;
            QString s;
            for (int i = FPos + 1; i < FText.size(); ++i) {
                if (FText[i] != u'\'') { s += FText[i]; continue; }
                // A doubled quote stands for one apostrophe and does not end the text: 'O''Brien'
                // gives O'Brien. The words and and or inside quotes are plain text.
                if (i + 1 < FText.size() && FText[i + 1] == u'\'') { s += u'\''; ++i; continue; }
                FPos = i + 1;
                return s;
            }
            Fail(QStringLiteral("a quote is not closed"));
        }
        int end = FPos;
        while (end < FText.size()) {
            if (FText[end].isSpace()) {
                int next = end;
                while (next < FText.size() && FText[next].isSpace()) ++next;
                // A link is looked for just after white space. "New York or Paris" stops after
                // York with the rest left for Parse, while black&&white stays one value.
                if (IsWordAt(next, u"and") || IsWordAt(next, u"or") || FText.mid(next, 2) == u"&&"
                    || FText.mid(next, 2) == u"||")
                    break;
                // No link follows, so the spaces belong to the value and reading goes on at the
                // next word.
                end = next;
                continue;
            }
            ++end;
        }
        const QString v = FText.mid(FPos, end - FPos).trimmed();
        FPos = end;
        if (v.isEmpty()) Fail(QStringLiteral("a value is missing"));
        return v;
    }

    // The value as the field stores a typed text.
    QVariant Convert(const QString& text) const
    {
        if (db::IsStringType(FField->DataType())) return text;
        QVariant v;
        try {
            // An exception and a null result are treated alike: both end in the message below,
            // which names the typed text.
            v = FField->ConvertValue(text);
        } catch (const std::exception&) {
        }
        if (v.isNull()) Fail(QStringLiteral("'%1' is not a valid value").arg(text));
        return v;
    }

    QString FText;
    const db::TField* FField;
    int FPos = 0;
};

// --- writing conditions ----------------------------------------------------------------

QString Quoted(const QString& text)
{
    QString s = text;
    // Doubling keeps an apostrophe inside the literal: O'Brien is written as 'O''Brien'.
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

QString Identifier(const QString& name, TSTFilterSyntaxEh syntax)
{
    if (name.contains(u'"')) {
        // Oracle names cannot hold a double quote; the local filter reads [name].
        if (syntax == fsSQLCondition || name.contains(u']'))
            throw db::EDatabaseError(QStringLiteral("Column %1 cannot be filtered").arg(name));
        return u'[' + name + u']';
    }
    // A quoted name is matched in SQL with its exact case, so the field name has to be spelled as
    // the database holds it.
    return u'"' + name + u'"';
}

QString Literal(const QVariant& v, TSTFilterSyntaxEh syntax, db::TDataSet* ds, const TDateValueToSQLStringProc& dateToSQL)
{
    // The form follows the kind of the value itself, not the field type. Kinds without a case here
    // are written as quoted text.
    switch (db::ValueKindOfVariant(v)) {
    case db::TValueKind::Integer:
    case db::TValueKind::LargeInt:
        return QString::number(v.toLongLong());
    case db::TValueKind::Float:
        return db::Decimal::FromDouble(v.toDouble());
    case db::TValueKind::Boolean:
        if (syntax == fsSQLCondition) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case db::TValueKind::DateTime:
        if (syntax == fsSQLCondition) {
            // Date literals differ between servers, so the caller has to supply the conversion.
            // The local filter takes a quoted date text and needs none.
            if (!dateToSQL) throw db::EDatabaseError(QStringLiteral("No date literal for the server filter"));
            return dateToSQL(ds, v);
        }
        return Quoted(db::TCalendarValue::FromVariant(v).ToText());
    default:
        break;
    }
    return Quoted(v.toString());
}

QString ConditionText(const QString& column, db::TFieldType type, const TSTFilterConditionEh& c,
                      TSTFilterSyntaxEh syntax, db::TDataSet* ds, const TDateValueToSQLStringProc& dateToSQL)
{
    const bool sql = syntax == fsSQLCondition;
    // Exact decimals are kept as decimal text; write them as numbers.
    auto value = [&] {
        if (type == db::ftOraNumber || type == db::ftFMTBcd || type == db::ftBCD) {
            QString n;
            // If the text cannot be normalized, Literal writes it by its variant kind instead.
            if (db::Decimal::Normalize(c.Value.toString(), n)) return n;
        }
        return Literal(c.Value, syntax, ds, dateToSQL);
    };
    // The null tests use no value, and a like pattern is written as quoted text even for a number
    // column, so value() is called for the comparisons alone.
    switch (c.Operator) {
    case foNull: return column + (sql ? QStringLiteral(" IS NULL") : QStringLiteral(" is null"));
    case foNotNull: return column + (sql ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" is not null"));
    case foLike: return column + (sql ? QStringLiteral(" LIKE ") : QStringLiteral(" like ")) + Quoted(c.Value.toString());
    case foNotLike:
        if (sql) return column + QStringLiteral(" NOT LIKE ") + Quoted(c.Value.toString());
        return column + QStringLiteral(" not like ") + Quoted(c.Value.toString());
    case foEqual: return column + QStringLiteral(" = ") + value();
    case foNotEqual: return column + QStringLiteral(" <> ") + value();
    case foLessThan: return column + QStringLiteral(" < ") + value();
    case foGreaterThan: return column + QStringLiteral(" > ") + value();
    case foLessOrEqual: return column + QStringLiteral(" <= ") + value();
    case foGreaterOrEqual: return column + QStringLiteral(" >= ") + value();
    }
    return QString();
}

} // namespace

// Throws EDatabaseError with the field's name when the text cannot be read. SetExpressionText uses
// that as a syntax check and drops the result.
TSTFilterExpressionEh ParseSTFilterExpression(const QString& text, const db::TField* field)
{
    return TSTFilterParser(text, field).Parse();
}

QString GetExpressionAsFilterString(const std::vector<TSTFilterExpressionEh>& expressions, TSTFilterSyntaxEh syntax,
                                    db::TDataSet* dataSet, const TDateValueToSQLStringProc& dateToSQL)
{
    const QString andWord = syntax == fsSQLCondition ? QStringLiteral(" AND ") : QStringLiteral(" and ");
    const QString orWord = syntax == fsSQLCondition ? QStringLiteral(" OR ") : QStringLiteral(" or ");
    int used = 0;
    // The number of columns with conditions decides below whether brackets are needed.
    for (const TSTFilterExpressionEh& e : expressions) used += e.IsEmpty() ? 0 : 1;
    QStringList columns;
    for (const TSTFilterExpressionEh& e : expressions) {
        if (e.IsEmpty()) continue;
        const QString column = Identifier(e.FieldName, syntax);
        QString text;
        for (size_t i = 0; i < e.Conditions.size(); ++i) {
            if (i > 0) text += e.Or[i - 1] ? orWord : andWord;
            text += ConditionText(column, e.DataType, e.Conditions[i], syntax, dataSet, dateToSQL);
        }
        // And binds tighter than or, so a column with several conditions needs brackets once
        // another column is joined to it: ("A" > 5 or "A" is null) and "B" = 1. A single filtered
        // column is written without them.
        columns << (e.Conditions.size() > 1 && used > 1 ? u'(' + text + u')' : text);
    }
    // Without any condition the result is an empty string.
    return columns.join(andWord);
}

// --- the grid's filter row ---------------------------------------------------------------

void TDBGridEhSTFilter::SetVisible(bool v)
{
    if (FVisible == v) return;
    FVisible = v;
    FGrid->FilterRowChanged();
}

QString TDBGridEhSTFilter::ExpressionText(const QString& fieldName) const
{
    // Texts are kept under the upper-case name, so the lookup does not depend on the case of
    // fieldName.
    const auto it = FTexts.find(fieldName.toUpper());
    return it == FTexts.end() ? QString() : it->second;
}

void TDBGridEhSTFilter::SetExpressionText(const QString& fieldName, const QString& text)
{
    if (db::TDataSet* ds = FGrid->DataSet(); ds && ds->Active()) {
        // Parsed just to check it. A bad text throws here, before FTexts is touched. With a closed
        // dataset or an unknown field the text is stored unchecked, and an error in it shows up
        // later in Expressions.
        if (const db::TField* f = ds->FindField(fieldName)) ParseSTFilterExpression(text, f);
    }
    // A blank text removes the entry, so stored texts have at least one visible character.
    if (text.trimmed().isEmpty()) FTexts.erase(fieldName.toUpper());
    else FTexts[fieldName.toUpper()] = text;
    FGrid->FilterRowChanged();
}

void TDBGridEhSTFilter::Clear()
{
    FTexts.clear();
    FGrid->FilterRowChanged();
}

std::vector<TSTFilterExpressionEh> TDBGridEhSTFilter::Expressions() const
{
    std::vector<TSTFilterExpressionEh> out;
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active()) return out;
    for (const auto& column : FGrid->Columns()) {
        const QString text = ExpressionText(column->FieldName());
        const db::TField* f = column->Field();
        // A column whose filter cell is hidden does not filter, but its text stays in FTexts and
        // counts again once the cell is shown.
        if (text.isEmpty() || !f || !column->STFilterVisible()) continue;
        out.push_back(ParseSTFilterExpression(text, f));
    }
    return out;
}

bool TDBGridEhSTFilter::UserSetExpressionText(const QString& fieldName, const QString& text)
{
    // Taken before the change, because both the parsing and ApplyFilter below may throw, the
    // latter after the new text is already stored.
    const QString before = ExpressionText(fieldName);
    try {
        SetExpressionText(fieldName, text);
        if (FInstantApply) FGrid->ApplyFilter();
        return true;
    } catch (const std::exception& e) {
        // The cell goes back to what was applied; the rows stay as they are.
        FTexts.erase(fieldName.toUpper());
        // Written straight into FTexts: going through SetExpressionText would parse again and
        // could throw inside this handler.
        if (!before.isEmpty()) FTexts[fieldName.toUpper()] = before;
        FGrid->FilterRowChanged();
        // Shown last, so whatever runs while the message is up finds the former texts restored.
        vcl::UI().MessageBox(QString::fromUtf8(e.what()), QStringLiteral("Error"), vcl::MB_OK | vcl::MB_ICONERROR);
        return false;
    }
}

} // namespace grid

// --- the row of cells under the titles ---------------------------------------------------------

namespace grid {

// The strip of line edits over the grid's viewport width. FEdits and FHidden are indexed by model
// column, which is also the logical section of the header, so moving a column changes a cell's
// position but not its index.
class TDBGridFilterRowEh : public QWidget {
public:
    explicit TDBGridFilterRowEh(TDBGridEh* grid) : QWidget(grid), FGrid(grid)
    {
        setObjectName(QStringLiteral("STFilter"));
        QHeaderView* titles = grid->horizontalHeader();
        // The cells follow the titles, so each change of the header's layout and each horizontal
        // scroll places them anew.
        connect(titles, &QHeaderView::sectionResized, this, [this] { Place(); });
        connect(titles, &QHeaderView::sectionMoved, this, [this] { Place(); });
        connect(titles, &QHeaderView::geometriesChanged, this, [this] { Place(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Place(); });
    }

    int RowHeight() const { return fontMetrics().height() + 8; }

    // One cell per model column of the grid, showing the filter row's texts.
    void Rebuild()
    {
        const int count = FGrid->model() ? FGrid->model()->columnCount() : 0;
        // Existing edits are reused, and edits are added or removed at the end alone. That keeps
        // the column number captured by each edit's connection equal to its index.
        while (int(FEdits.size()) > count) {
            delete FEdits.back();
            FEdits.pop_back();
        }
        while (int(FEdits.size()) < count) {
            auto* edit = new QLineEdit(this);
            const int modelColumn = int(FEdits.size());
            connect(edit, &QLineEdit::editingFinished, this, [this, modelColumn] { Commit(modelColumn); });
            FEdits.push_back(edit);
        }
        FHidden.assign(FEdits.size(), false);
        for (int i = 0; i < count; ++i) {
            TColumnEh* column = FGrid->ColumnOfModelColumn(i);
            const QString field = column ? column->FieldName() : QString();
            FEdits[size_t(i)]->setObjectName(QStringLiteral("STFilter_") + field);
            // setText does not emit editingFinished, so filling the cells does not start a Commit.
            FEdits[size_t(i)]->setText(field.isEmpty() ? QString() : FGrid->STFilter().ExpressionText(field));
            // Columns the dataset's features cannot filter (LOBs, cursors) take no text.
            TDatasetFeaturesEh* features = GetDatasetFeaturesForDataSet(FGrid->DataSet());
            db::TField* f = column ? column->Field() : nullptr;
            // A column without a field is disabled; a dataset without a features object puts no
            // limit on the others.
            FEdits[size_t(i)]->setEnabled(f && (!features || features->CanFilterField(f)));
            FHidden[size_t(i)] = column && !column->STFilterVisible();
        }
        Place();
    }

    void Place()
    {
        QHeaderView* titles = FGrid->horizontalHeader();
        QTableView* frozen[] = {FGrid->FrozenView(fsLeftEh), FGrid->FrozenView(fsRightEh)};
        for (size_t i = 0; i < FEdits.size(); ++i) {
            const int logical = int(i);
            if (titles->isSectionHidden(logical) || FHidden[i]) {
                FEdits[i]->hide();
                continue;
            }
            int left = titles->sectionViewportPosition(logical);
            // A frozen column's cell is where its frozen view shows the column, over the
            // cells of the columns scrolled under it.
            QTableView* shownIn = nullptr;
            // isHidden tells whether the view was hidden on purpose; isVisible would also be false
            // while the grid itself is not yet shown.
            for (QTableView* v : frozen)
                if (v && !v->isHidden() && !v->isColumnHidden(logical)) shownIn = v;
            // The strip starts at the viewport's left edge, so that edge is subtracted. With the
            // viewport at 30, a frozen view at 430 and the column at 20 inside it, the cell goes
            // to 420.
            if (shownIn) left = shownIn->x() - FGrid->viewport()->x() + shownIn->columnViewportPosition(logical);
            FEdits[i]->setGeometry(left, 0, titles->sectionSize(logical), height());
            FEdits[i]->show();
            if (shownIn) FEdits[i]->raise();
        }
    }

private:
    void Commit(int modelColumn)
    {
        TColumnEh* column = FGrid->ColumnOfModelColumn(modelColumn);
        if (!column || size_t(modelColumn) >= FEdits.size()) return;
        QLineEdit* edit = FEdits[size_t(modelColumn)];
        const QString text = edit->text();
        // editingFinished also comes when the cell merely loses the focus. Without this test,
        // leaving an untouched cell would apply the filter again.
        if (text.trimmed() == FGrid->STFilter().ExpressionText(column->FieldName()).trimmed()) return;
        // A refused text is reported there; the cell shows what is applied again.
        if (!FGrid->STFilter().UserSetExpressionText(column->FieldName(), text) && modelColumn < int(FEdits.size()))
            FEdits[size_t(modelColumn)]->setText(FGrid->STFilter().ExpressionText(column->FieldName()));
    }

    TDBGridEh* FGrid;
    std::vector<QLineEdit*> FEdits;
    std::vector<bool> FHidden;   // columns whose cell is hidden
};

void TColumnEh::SetSTFilterVisible(bool value)
{
    if (FSTFilterVisible == value) return;
    FSTFilterVisible = value;
    // Refreshes the cells but does not apply the filter; the change reaches the conditions the
    // next time Expressions is called.
    if (FGrid->FFilterRow) FGrid->FFilterRow->Rebuild();
}

void TDBGridEh::FilterRowChanged()
{
    // The strip is made when it is first needed. After that it is kept and just hidden by
    // PlaceFilterRow when the filter row is switched off.
    if (FSTFilter->Visible() && !FFilterRow) {
        FFilterRow = new TDBGridFilterRowEh(this);
        // Columns may come and go with the model, so each such change matches the edits to it
        // again.
        connect(model(), &QAbstractItemModel::modelReset, FFilterRow, [this] { FFilterRow->Rebuild(); });
        connect(model(), &QAbstractItemModel::columnsInserted, FFilterRow, [this] { FFilterRow->Rebuild(); });
        connect(model(), &QAbstractItemModel::columnsRemoved, FFilterRow, [this] { FFilterRow->Rebuild(); });
    }
    if (FFilterRow) FFilterRow->Rebuild();
    updateGeometries();
}

// The strip's class is defined in this file alone. Code that knows just its forward declaration
// has to delete it through here, or the destructor would not run.
void DeleteFilterRowEh(TDBGridFilterRowEh* row)
{
    delete row;
}

int TDBGridEh::FilterRowHeight() const
{
    // Zero stands both for no strip and for a switched-off one; PlaceFilterRow takes it as the
    // sign to hide.
    return FFilterRow && FSTFilter->Visible() ? FFilterRow->RowHeight() : 0;
}

void TDBGridEh::PlaceFilterRow()
{
    if (!FFilterRow) return;
    const int h = FilterRowHeight();
    if (h == 0) {
        FFilterRow->hide();
        return;
    }
    // Between the titles and the cells: the margins hold its room (updateGeometries).
    const QRect vg = viewport()->geometry();
    // The strip ends right above the first row: with the viewport's top at 50 and a height of 25
    // it covers 25 to 49.
    FFilterRow->setGeometry(vg.left(), vg.top() - h, vg.width(), h);
    FFilterRow->show();
    // Over the frozen views, which leave its band free.
    FFilterRow->raise();
    // Comes after setGeometry because Place gives the cells the strip's current height.
    FFilterRow->Place();
}

void TDBGridEh::ApplyFilter()
{
    db::TDataSet* ds = DataSet();
    // The dataset's features object does the filtering; if there is none, nothing happens.
    if (TDatasetFeaturesEh* features = GetDatasetFeaturesForDataSet(ds)) features->ApplyFilter(this, ds, false);
}

} // namespace grid
