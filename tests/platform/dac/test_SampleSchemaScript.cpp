// A schema script of the kind the published sample schemas are (settings and
// notes for the command-line tool, sequences, identity columns, named
// constraints, foreign keys, views, a package, a row trigger, comments and a
// few thousand inserts), run whole as the SQL window splits it, on the
// stand-in: everything it declares exists afterwards and every statement the
// stand-in refuses is one the test names.

#include <QMap>
#include <gtest/gtest.h>

#include "OraStandinSessionFixture.h"
#include "SampleSchemaScript.h"
#include "platform/dac/OraScriptParser.h"

namespace {

using namespace sampleschema;

class SampleSchemaScript : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override {}

    // The first column of a query's rows, one a line.
    std::string Column(const QString& sql)
    {
        QStringList out;
        auto q = Query(sql);
        for (; !q->Eof(); q->Next()) out << q->Fields()[0]->AsString();
        return out.join(u'\n').toStdString();
    }
};

// The statement's first line, which names it in the list of refused ones.
QString Head(const QString& statement)
{
    return statement.section(u'\n', 0, 0).trimmed();
}

} // namespace

TEST_F(SampleSchemaScript, RunsWholeAsTheSqlWindowSplitsIt)
{
    // The statements that make the program units, by their first lines.
    const QString units[] = {
        QStringLiteral("CREATE OR REPLACE PACKAGE trading_pkg AS"),
        QStringLiteral("CREATE OR REPLACE PACKAGE BODY trading_pkg AS"),
        QStringLiteral("CREATE OR REPLACE TRIGGER products_price_trg"),
    };
    // What the stand-in cannot do yet, each refused with ORA-03001 naming it:
    // the list only ever shrinks.
    const QStringList refused;

    const QString script = Script();
    const dac::TScriptStatements statements = dac::TOraScriptParser::Parse(script);
    int sqlPlusLines = 0, inserts = 0;
    QMap<QString, QString> failed;   // first line -> error
    for (const dac::TScriptStatement& st : statements) {
        if (st.IsSqlPlus) {
            ++sqlPlusLines;
            continue;
        }
        if (st.Text.startsWith(QLatin1String("INSERT"))) ++inserts;
        try {
            session.ExecSQL(st.Text);
        } catch (const rtl::Exception& e) {
            failed.insert(Head(st.Text), e.Message());
        }
    }
    EXPECT_EQ(sqlPlusLines, 26) << "settings, notes and SHOW lines are no statements for the server";
    EXPECT_EQ(inserts, kRegions + kStores + kStaff + kProducts + kClients + kOrders * (1 + kLinesPerOrder));

    for (auto it = failed.cbegin(); it != failed.cend(); ++it) {
        EXPECT_TRUE(refused.contains(it.key())) << "refused: " << it.key().toStdString() << "\n" << it.value().toStdString();
        EXPECT_TRUE(it.value().startsWith(QLatin1String("ORA-03001"))) << it.key().toStdString() << "\n" << it.value().toStdString();
    }
    for (const QString& r : refused)
        EXPECT_TRUE(failed.contains(r)) << "now runs, take it off the list: " << r.toStdString();

    // Every object and named constraint the script declares.
    const auto lines = [](std::initializer_list<const char*> items) {
        QStringList l;
        for (const char* i : items) l << QString::fromUtf8(i);
        return l.join(u'\n').toStdString();
    };
    EXPECT_EQ(Column(QStringLiteral("select table_name from user_tables order by table_name")),
              lines({"CLIENTS", "ORDERS", "ORDER_LINES", "PRICE_HISTORY", "PRODUCTS", "REGIONS", "STAFF", "STORES"}));
    EXPECT_EQ(Column(QStringLiteral("select sequence_name from user_sequences where sequence_name not like 'ISEQ$$%' order by 1")),
              lines({"REGIONS_SEQ", "STAFF_SEQ"}));
    EXPECT_EQ(Column(QStringLiteral("select view_name from user_views order by 1")), lines({"ORDER_TOTALS_V", "STAFF_DIRECTORY_V"}));
    EXPECT_EQ(Column(QStringLiteral("select index_name from user_indexes where index_name in"
                                    " ('STAFF_NAME_IX', 'ORDERS_CLIENT_IX', 'PRODUCTS_NAME_UIX') order by 1")),
              lines({"ORDERS_CLIENT_IX", "PRODUCTS_NAME_UIX", "STAFF_NAME_IX"}));
    const std::string constraints =
        Column(QStringLiteral("select constraint_type || ' ' || table_name || '.' || constraint_name from user_constraints"
                              " where constraint_name not like 'SYS%' order by table_name, constraint_name"));
    EXPECT_EQ(constraints, lines({
                               "C CLIENTS.CLIENTS_CREDIT_CK", "C CLIENTS.CLIENTS_NAME_NN", "P CLIENTS.CLIENTS_PK",
                               "R CLIENTS.CLIENTS_REGION_FK",
                               "R ORDERS.ORDERS_CLIENT_FK", "C ORDERS.ORDERS_CLIENT_NN", "P ORDERS.ORDERS_PK",
                               "R ORDERS.ORDERS_STAFF_FK", "C ORDERS.ORDERS_STATUS_CK", "R ORDERS.ORDERS_STORE_FK",
                               "R ORDER_LINES.ORDER_LINES_ORDER_FK", "P ORDER_LINES.ORDER_LINES_PK",
                               "R ORDER_LINES.ORDER_LINES_PRODUCT_FK", "C ORDER_LINES.ORDER_LINES_PRODUCT_NN",
                               "C ORDER_LINES.ORDER_LINES_QUANTITY_CK",
                               "R PRICE_HISTORY.PRICE_HISTORY_PRODUCT_FK",
                               "C PRODUCTS.PRODUCTS_DISCONTINUED_CK", "C PRODUCTS.PRODUCTS_NAME_NN", "P PRODUCTS.PRODUCTS_PK",
                               "C PRODUCTS.PRODUCTS_PRICE_CK",
                               "C REGIONS.REGIONS_NAME_NN", "U REGIONS.REGIONS_NAME_UK", "P REGIONS.REGIONS_PK",
                               "U STAFF.STAFF_EMAIL_UK", "C STAFF.STAFF_HIRED_ON_NN", "C STAFF.STAFF_LAST_NAME_NN",
                               "R STAFF.STAFF_MANAGER_FK", "P STAFF.STAFF_PK", "C STAFF.STAFF_SALARY_CK", "R STAFF.STAFF_STORE_FK",
                               "C STORES.STORES_NAME_NN", "P STORES.STORES_PK", "R STORES.STORES_REGION_FK",
                           }));
    EXPECT_EQ(Column(QStringLiteral("select comments from user_tab_comments where table_name = 'REGIONS'")),
              "Sales regions of the company");
    EXPECT_EQ(Column(QStringLiteral("select comments from user_col_comments where table_name = 'STAFF' and column_name = 'MANAGER_ID'")),
              "The colleague this person reports to; empty for the head of the company");
    const std::string objects = Column(QStringLiteral("select object_type || ' ' || object_name from user_objects"
                                                  " where object_type in ('PACKAGE', 'PACKAGE BODY', 'TRIGGER') order by 1"));
    QStringList declared;
    for (const auto& [unit, statement] : {std::pair{"PACKAGE BODY TRADING_PKG", 1}, {"PACKAGE TRADING_PKG", 0}, {"TRIGGER PRODUCTS_PRICE_TRG", 2}})
        if (!failed.contains(units[statement])) declared << QString::fromUtf8(unit);
    EXPECT_EQ(objects, declared.join(u'\n').toStdString()) << "the program units the stand-in took";

    // The rows, through identity columns, sequences and the foreign keys.
    const struct { const char* table; int rows; } counts[] = {
        {"regions", kRegions}, {"stores", kStores}, {"staff", kStaff}, {"products", kProducts},
        {"clients", kClients}, {"orders", kOrders}, {"order_lines", kOrders * kLinesPerOrder},
    };
    for (const auto& c : counts)
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table))), QString::number(c.rows)) << c.table;
    EXPECT_EQ(Scalar(QStringLiteral("select min(region_id) || '-' || max(region_id) from regions")), "10-50");
    EXPECT_EQ(Scalar(QStringLiteral("select min(staff_id) || '-' || max(staff_id) from staff")), "100-299");
    EXPECT_EQ(Scalar(QStringLiteral("select max(store_id) from stores")), QString::number(kStores));
    EXPECT_EQ(Scalar(QStringLiteral("select max(product_id) from products")), QString::number(kProducts));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from staff_directory_v where region_name is not null")), QString::number(kStaff));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from order_totals_v")), QString::number(kOrders));
    // The raised prices, and a history row for each that the row trigger added.
    EXPECT_EQ(Scalar(QStringLiteral("select unit_price from products where product_id = 2")), "3.3");
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) || ' ' || min(product_id) || '-' || max(product_id) from price_history")), "5 1-5");
    EXPECT_EQ(Scalar(QStringLiteral("select old_price || ' ' || new_price from price_history where product_id = 2")), "3 3.3");
    EXPECT_EQ(Scalar(QStringLiteral("select trading_pkg.order_total(1) - (select order_total from order_totals_v where order_id = 1) from dual")),
              "0");
}
