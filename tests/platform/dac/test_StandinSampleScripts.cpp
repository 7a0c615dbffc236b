// The project's own schema scripts in the style of the published customer-orders and
// sales-history samples (data/customer_orders.sql, data/sales_history.sql), run whole by the
// script runner on the stand-in: every table holds its rows, the views, identity columns,
// dimensions and statistics exist as the scripts declare them, client lines never reach the
// server, and no statement is refused.

#include <QMap>
#include <gtest/gtest.h>

#include "OraStandinSessionFixture.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraScriptParser.h"
#include "test_StandinFixture.h"

namespace {

class StandinSampleScripts : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override {}

    // Runs a script of the tests' data whole; the statements refused, by their first lines.
    QMap<QString, QString> RunScript(const char* file, int* clientLines = nullptr, int* sqlclLines = nullptr)
    {
        dac::TOraScript script;
        script.SetSession(&session);
        script.LoadFromFile(QStringLiteral(KESTRIN_DAC_TEST_DIR "/data/") + QLatin1String(file));
        if (clientLines) *clientLines = 0;
        if (sqlclLines) *sqlclLines = 0;
        for (const dac::TScriptStatement& st : script.Statements()) {
            if (!st.IsSqlPlus) continue;
            if (clientLines) ++*clientLines;
            if (sqlclLines && dac::TOraScriptParser::ClientTool(st.Text) == QLatin1String("SQLcl")) ++*sqlclLines;
        }
        QMap<QString, QString> refused;
        script.OnError = [&](dac::TOraScript*, const rtl::Exception& e, const QString& sql, dac::TErrorAction& action) {
            refused.insert(sql.section(u'\n', 0, 0).trimmed(), e.Message());
            action = dac::eaContinue;
        };
        script.Execute();
        return refused;
    }

    // The first column of a query's rows, one a line.
    std::string Column(const QString& sql)
    {
        QStringList out;
        auto q = Query(sql);
        for (; !q->Eof(); q->Next()) out << q->Fields()[0]->AsString();
        return out.join(u'\n').toStdString();
    }

    // What the statements sent to the server begin with, for each client line's word.
    int SentStarting(const QString& word)
    {
        int n = 0;
        for (const QString& s : server->Statements())
            if (s.trimmed().startsWith(word, Qt::CaseInsensitive)) ++n;
        return n;
    }
};

std::string Lines(std::initializer_list<const char*> items)
{
    QStringList l;
    for (const char* i : items) l << QString::fromUtf8(i);
    return l.join(u'\n').toStdString();
}

TEST_F(StandinSampleScripts, CustomerOrdersLoadsWholeWithItsViewsAndIdentities)
{
    int clientLines = 0;
    const QMap<QString, QString> refused = RunScript("customer_orders.sql", &clientLines);
    for (auto it = refused.cbegin(); it != refused.cend(); ++it)
        ADD_FAILURE() << "refused: " << it.key().toStdString() << "\n" << it.value().toStdString();
    EXPECT_EQ(clientLines, 24);
    EXPECT_EQ(SentStarting(QStringLiteral("PROMPT")) + SentStarting(QStringLiteral("SET ")) + SentStarting(QStringLiteral("REM")), 0);

    const struct {
        const char* Table;
        int Rows;
    } counts[] = {{"customers", 300}, {"stores", 12}, {"products", 60}, {"orders", 400},
                  {"shipments", 200}, {"order_items", 1000}, {"inventory", 480}};
    for (const auto& c : counts)
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.Table))), QString::number(c.Rows)) << c.Table;
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from products where product_details is json")), QStringLiteral("60"));

    // The four views, their comments and what they show.
    EXPECT_EQ(Column(QStringLiteral("select v.view_name || ': ' || c.comments from user_views v join user_tab_comments c"
                                    " on c.table_name = v.view_name order by 1")),
              Lines({"CUSTOMER_ORDER_PRODUCTS: A summary of who placed each order and what they bought",
                     "PRODUCT_ORDERS: A summary of the sales of each product by order status",
                     "PRODUCT_REVIEWS: A relational view of the reviews stored in the JSON of the products",
                     "STORE_ORDERS: A summary of order totals by store and status, with store, status and grand totals"}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from customer_order_products")), QStringLiteral("400"));
    EXPECT_EQ(Scalar(QStringLiteral("select items from customer_order_products where order_id = 1")),
              QStringLiteral("Grey Hat (29), Yellow Dress (46)"));
    EXPECT_EQ(Scalar(QStringLiteral("select order_count || ' ' || total_sales from store_orders where total = 'GRAND TOTAL'")),
              QStringLiteral("400 48758.8"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from store_orders where total = 'STORE TOTAL'")), QStringLiteral("12"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from store_orders where total is null")),
              Scalar(QStringLiteral("select count(*) from (select distinct store_id, order_status from orders)")));
    EXPECT_EQ(Scalar(QStringLiteral("select sum(order_count) from store_orders where total = 'STATUS TOTAL'")), QStringLiteral("400"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) || ' ' || min(rating) || '-' || max(rating) from product_reviews")),
              QStringLiteral("370 1-5"));
    EXPECT_EQ(Scalar(QStringLiteral("select sum(order_count) from product_orders")), QStringLiteral("1000"));

    // The identity columns go on after the rows the script loaded.
    session.ExecSQL(QStringLiteral("insert into customers (email_address, full_name) values ('new@example.com', 'New Person')"));
    session.ExecSQL(QStringLiteral("insert into orders (order_tms, customer_id, order_status, store_id)"
                                   " values (timestamp '2024-01-01 10:00:00', 301, 'OPEN', 1)"));
    session.ExecSQL(QStringLiteral("insert into inventory (store_id, product_id, product_inventory) values (3, 3, 1)"));
    EXPECT_EQ(Scalar(QStringLiteral("select (select max(customer_id) from customers) || ' ' || (select max(order_id) from orders) || ' '"
                                    " || (select max(inventory_id) from inventory) from dual")),
              QStringLiteral("301 401 481"));

    // A product whose details are no JSON is refused by the check.
    try {
        session.ExecSQL(QStringLiteral("insert into products (product_name, product_details) values ('Bad', utl_raw.cast_to_raw('not json'))"));
        ADD_FAILURE() << "a product without JSON details was taken";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("ORA-02290"))) << e.Message().toStdString();
    }
}

TEST_F(StandinSampleScripts, SalesHistoryLoadsWholeWithItsDimensionsAndStatistics)
{
    int clientLines = 0, sqlclLines = 0;
    const QMap<QString, QString> refused = RunScript("sales_history.sql", &clientLines, &sqlclLines);
    for (auto it = refused.cbegin(); it != refused.cend(); ++it)
        ADD_FAILURE() << "refused: " << it.key().toStdString() << "\n" << it.value().toStdString();
    EXPECT_EQ(sqlclLines, 8);
    EXPECT_EQ(clientLines, 31);
    EXPECT_EQ(SentStarting(QStringLiteral("LOAD")), 0);

    const struct {
        const char* Table;
        int Rows;
    } counts[] = {{"CHANNELS", 5},    {"COSTS", 300}, {"COUNTRIES", 20}, {"CUSTOMERS", 300},
                  {"PRODUCTS", 60},   {"PROMOTIONS", 30}, {"SALES", 600},  {"TIMES", 366}};
    for (const auto& c : counts) {
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.Table))), QString::number(c.Rows)) << c.Table;
        // The statistics the script gathered.
        EXPECT_EQ(Scalar(QStringLiteral("select num_rows || ' ' || nvl2(last_analyzed, 'analyzed', 'not analyzed') from user_tables"
                                        " where table_name = '%1'")
                             .arg(QLatin1String(c.Table))),
                  QStringLiteral("%1 analyzed").arg(c.Rows))
            << c.Table;
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from user_indexes where last_analyzed is null or num_rows is null")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("select num_rows from user_indexes where index_name = 'SALES_TIME_IX'")), QStringLiteral("600"));

    // The dimensions, in the dictionary and dropped from it.
    const std::string dimensions = Lines({"CHANNELS_DIM", "CUSTOMERS_DIM", "PRODUCTS_DIM", "PROMOTIONS_DIM", "TIMES_DIM"});
    EXPECT_EQ(Column(QStringLiteral("select object_name from user_objects where object_type = 'DIMENSION' and status = 'VALID' order by 1")),
              dimensions);
    EXPECT_EQ(Column(QStringLiteral("select dimension_name from user_dimensions where invalid = 'N' and compile_state = 'VALID' order by 1")),
              dimensions);
    session.ExecSQL(QStringLiteral("drop dimension times_dim"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from user_dimensions")), QStringLiteral("4"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from user_objects where object_name = 'TIMES_DIM'")), QStringLiteral("0"));
}

class StandinSampleScriptErrors : public standintest::TStandinFixture {};

struct TErrorCase {
    const char* Statement;
    int Code;
};

TEST_F(StandinSampleScriptErrors, DimensionsAndStatisticsRefuseWhatOracleRefuses)
{
    Run({"create table t (a number, b varchar2(5))", "create table docs (doc varchar2(100) constraint docs_json_c check (doc is json))",
         "create dimension d level l is t.a attribute l determines (b)"});
    const TErrorCase cases[] = {
        {"insert into docs values ('not json')", 2290},
        {"insert into docs values ('{\"a\":[1,2}')", 2290},
        {"create dimension d2 level l is nosuch.a", 942},
        {"create dimension d2 level l is t.nosuch", 904},
        {"create dimension d2 level l is t.a attribute l determines (nosuch)", 904},
        {"create dimension d2 level l is t.a hierarchy h (l child of m)", 3001},
        {"create dimension d2 level l is t.a partition by x", 3001},
        {"create dimension t level l is t.a", 955},
        {"create dimension d level l is t.a", 955},
        {"alter dimension d compile", 3001},
        {"drop dimension nosuch", 30333},
        {"begin dbms_stats.gather_table_stats(user, 'NOSUCH'); end;", 20000},
        {"begin dbms_stats.gather_table_stats(user, 'T', stattab => 'ST'); end;", 3001},
        {"begin dbms_stats.gather_table_stats(user, 'T', partname => 'P1'); end;", 3001},
        {"begin dbms_stats.gather_schema_stats('NOBODY'); end;", 20000},
        {"begin dbms_stats.gather_schema_stats(user, options => 'GATHER STALE'); end;", 3001},
    };
    for (const TErrorCase& c : cases) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.Statement), &message), c.Code) << c.Statement << "\n" << message.toStdString();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from docs")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_dimensions")).toInt(), 1);
    // A table's statistics without its indexes (CASCADE => FALSE), then with them.
    Run({"create index t_a_ix on t (a)", "insert into t values (1, 'x')", "insert into t values (2, 'y')",
         "begin dbms_stats.gather_table_stats(user, 't', cascade => false); end;"});
    EXPECT_EQ(Value(QStringLiteral("select num_rows from user_tables where table_name = 'T'")).toString(), QStringLiteral("2"));
    EXPECT_FALSE(Value(QStringLiteral("select num_rows from user_indexes where index_name = 'T_A_IX'")).isValid());
    Run({"begin dbms_stats.gather_table_stats('\"SCOTT\"', '\"T\"'); end;"});
    EXPECT_EQ(Value(QStringLiteral("select num_rows from user_indexes where index_name = 'T_A_IX'")).toString(), QStringLiteral("2"));
}

} // namespace
