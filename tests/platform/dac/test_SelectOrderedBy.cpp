// A query's order written into the statement text: where the ORDER BY goes, what it replaces,
// and what it leaves alone (subqueries, literals, comments, row limits, lock clauses).

#include <gtest/gtest.h>

#include "platform/dac/OraSelectShape.h"

namespace {

TEST(SelectOrderedBy, ReplacesOrAddsTheTopLevelOrderOnly)
{
    struct TCase { const char* Sql; const char* Order; const char* Expected; };
    const TCase cases[] = {
        {"select * from t", "2", "select * from t\norder by 2"},
        {"select * from t order by a", "2 DESC, 1", "select * from t order by 2 DESC, 1"},
        {"select * from t ORDER  BY a desc nulls first;", "2", "select * from t order by 2;"},
        {"select * from t;\n", "1", "select * from t\norder by 1;\n"},
        // Not the query's own: a subquery, a WITH query, an analytic order, a literal, names, comments.
        {"select * from (select * from t order by a) x", "1", "select * from (select * from t order by a) x\norder by 1"},
        {"with x as (select a from t order by a) select * from x", "1",
         "with x as (select a from t order by a) select * from x\norder by 1"},
        {"select a, row_number() over (order by b) r from t", "2", "select a, row_number() over (order by b) r from t\norder by 2"},
        {"select 'x order by y' o from t where a <> 'order by'", "1",
         "select 'x order by y' o from t where a <> 'order by'\norder by 1"},
        {"select q'[order by]' o, n'order by' p from t", "1", "select q'[order by]' o, n'order by' p from t\norder by 1"},
        {"select \"order by\" from t", "1", "select \"order by\" from t\norder by 1"},
        {"select a /* order by a */ from t -- order by a", "1", "select a /* order by a */ from t\norder by 1 -- order by a"},
        {"select a from t order by a -- by a\n", "1 DESC", "select a from t order by 1 DESC -- by a\n"},
        // A compound query's order is that of the whole; a hierarchy's sibling order is replaced too.
        {"select a from t union all select b from u order by 1", "1 DESC", "select a from t union all select b from u order by 1 DESC"},
        {"select a from t connect by prior a = b order siblings by a", "1", "select a from t connect by prior a = b order by 1"},
        // The order comes before a lock clause.
        {"select a from t order by a for update nowait", "1", "select a from t order by 1 for update nowait"},
        {"select a from t for update", "1", "select a from t order by 1\nfor update"},
        // Rows picked by the query's own order stay those rows.
        {"select a from t order by b desc fetch first 3 rows only", "1",
         "select * from (\nselect a from t order by b desc fetch first 3 rows only\n)\norder by 1"},
        {"select a from t order by b offset 2 rows;", "1 DESC", "select * from (\nselect a from t order by b offset 2 rows\n)\norder by 1 DESC;"},
        // No order: the text as it is.
        {"select a from t order by a", "", "select a from t order by a"},
        {"", "1", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(dac::SelectOrderedBy(QString::fromUtf8(c.Sql), QString::fromUtf8(c.Order)).toStdString(), c.Expected);
    }
}

} // namespace
