// Tree mode of the memory table: rows in tree order by key and parent fields, levels, expanded
// and collapsed nodes hiding their descendants, the current record through collapses, roots
// for orphans and loops, and the tree kept through posts, deletes, filters and a reload.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// A plan-like tree (keys and parents as floats), appended out of order:
//   0 root ── 1 a ── 2 a1, 3 a2
//          └─ 4 b ── 5 b1
class MemTableTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        T.FieldDefs().Add(QStringLiteral("ID"), ftFloat);
        T.FieldDefs().Add(QStringLiteral("PARENT_ID"), ftFloat);
        T.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        T.CreateDataSet();
        for (const auto& [id, parent, name] : std::vector<std::tuple<double, QVariant, const char*>>{
                 {5, 4.0, "b1"}, {0, QVariant(), "root"}, {2, 1.0, "a1"}, {4, 0.0, "b"}, {1, 0.0, "a"}, {3, 1.0, "a2"}})
            T.AppendRecord({id, parent, QString::fromLatin1(name)});
        T.TreeList().SetKeyFieldName(QStringLiteral("id"));
        T.TreeList().SetRefParentFieldName(QStringLiteral("parent_id"));
    }

    // The shown rows: the level, "-" for an expanded node, "+" for a collapsed one, then the name.
    QStringList Shown()
    {
        QStringList out;
        for (int row = 0; row < T.RecordCount(); ++row) {
            const TMemTreeList& tree = T.TreeList();
            const QChar mark = !tree.HasChildren(row) ? u' ' : tree.Expanded(row) ? u'-' : u'+';
            out << QString::number(tree.Level(row)) + mark + NameAt(row);
        }
        return out;
    }
    QString NameAt(int row)
    {
        const TBookmark keep = T.GetBookmark();
        T.SetRecNo(row + 1);
        const QString name = T.FieldByName(QStringLiteral("NAME"))->AsString();
        T.GotoBookmark(keep);
        return name;
    }
    QString Current() { return T.FieldByName(QStringLiteral("NAME"))->AsString(); }
    void GoTo(const char* name)
    {
        ASSERT_TRUE(T.Locate(QStringLiteral("NAME"), QString::fromLatin1(name))) << name;
    }
    // The shown row of a name, the current record left where it is.
    int RowOf(const char* name)
    {
        for (int row = 0; row < T.RecordCount(); ++row)
            if (NameAt(row) == QLatin1String(name)) return row;
        return -1;
    }

    TMemTableEh T;
};

} // namespace

TEST_F(MemTableTree, RowsInTreeOrderWithTheirLevels)
{
    struct TCase {
        const char* Sort;
        bool Expanded;
        std::vector<const char*> Collapse;
        QStringList Rows;
    };
    const TCase cases[] = {
        {"ID", true, {}, {"1-root", "2-a", "3 a1", "3 a2", "2-b", "3 b1"}},
        // Siblings keep the order filter and sort give them: here the order of appending.
        {"", true, {}, {"1-root", "2-b", "3 b1", "2-a", "3 a1", "3 a2"}},
        {"NAME DESC", true, {}, {"1-root", "2-b", "3 b1", "2-a", "3 a2", "3 a1"}},
        {"ID", false, {}, {"1+root"}},
        {"ID", true, {"a"}, {"1-root", "2+a", "2-b", "3 b1"}},
        {"ID", true, {"a", "root"}, {"1+root"}},
        {"ID", false, {"root", "b"}, {"1-root", "2+a", "2-b", "3 b1"}},
    };
    for (const TCase& c : cases) {
        T.TreeList().SetActive(false);
        T.SetSortOrder(QString::fromLatin1(c.Sort));
        T.TreeList().SetDefaultNodeExpanded(c.Expanded);
        T.TreeList().SetActive(true);
        // Collapse (or, collapsed by default, expand) in the order given.
        for (const char* name : c.Collapse) T.TreeList().Toggle(RowOf(name));
        EXPECT_EQ(Shown(), c.Rows) << c.Sort << " " << c.Expanded;
    }
    // Off, the rows are the table's as before, with no levels.
    T.TreeList().SetActive(false);
    T.SetSortOrder(QString());
    EXPECT_EQ(T.RecordCount(), 6);
    EXPECT_EQ(NameAt(0), "b1");
    EXPECT_EQ(T.TreeList().Level(0), 0);
}

TEST_F(MemTableTree, CollapsingKeepsTheCurrentRecordInSight)
{
    T.TreeList().SetDefaultNodeExpanded(true);
    T.TreeList().SetActive(true);
    GoTo("a2");
    T.TreeList().SetExpanded(RowOf("a"), false);
    EXPECT_EQ(T.RecordCount(), 4);
    EXPECT_EQ(Current(), "a") << "a hidden current record gives way to the collapsed node";
    EXPECT_FALSE(T.Locate(QStringLiteral("NAME"), QStringLiteral("a2")));
    GoTo("b1");
    T.TreeList().SetExpanded(RowOf("a"), true);
    EXPECT_EQ(Current(), "b1");
    T.TreeList().SetExpanded(RowOf("a"), false);
    EXPECT_EQ(Current(), "b1") << "a record the collapse leaves shown stays current";
    T.TreeList().SetExpanded(0, false);
    T.TreeList().SetExpanded(0, true);
    EXPECT_EQ(Current(), "root") << "a collapse moves off a hidden record; the expand after it keeps the node";
    GoTo("b1");
    T.TreeList().Toggle(T.RecNo() - 1);   // a leaf: nothing
    EXPECT_EQ(T.RecordCount(), 4);
    EXPECT_EQ(Current(), "b1");
    T.TreeList().FullCollapse();
    EXPECT_EQ(Shown(), QStringList({"1+root"}));
    EXPECT_EQ(Current(), "root");
    T.TreeList().FullExpand();
    EXPECT_EQ(T.RecordCount(), 6);
    EXPECT_EQ(Current(), "root");
}

TEST_F(MemTableTree, OrphansSelfParentsAndLoopsAreRoots)
{
    T.AppendRecord({10.0, 99.0, QStringLiteral("orphan")});
    T.AppendRecord({11.0, 11.0, QStringLiteral("self")});
    T.AppendRecord({12.0, 13.0, QStringLiteral("loop1")});
    T.AppendRecord({13.0, 12.0, QStringLiteral("loop2")});
    T.AppendRecord({14.0, 10.0, QStringLiteral("under orphan")});
    T.TreeList().SetDefaultNodeExpanded(true);
    T.SetSortOrder(QStringLiteral("ID"));
    T.TreeList().SetActive(true);
    EXPECT_EQ(Shown(), QStringList({"1-root", "2-a", "3 a1", "3 a2", "2-b", "3 b1", "1-orphan", "2 under orphan", "1 self", "1-loop1",
                                    "2 loop2"}));
}

TEST_F(MemTableTree, PostsDeletesFiltersAndReloadsKeepTheTree)
{
    T.TreeList().SetDefaultNodeExpanded(true);
    T.SetSortOrder(QStringLiteral("ID"));
    T.TreeList().SetActive(true);
    // A new child of a goes under it; a moved node takes its children along.
    T.AppendRecord({6.0, 1.0, QStringLiteral("a3")});
    EXPECT_EQ(Shown(), QStringList({"1-root", "2-a", "3 a1", "3 a2", "3 a3", "2-b", "3 b1"}));
    GoTo("b");
    T.Edit();
    T.FieldByName(QStringLiteral("PARENT_ID"))->SetAsFloat(2);
    T.Post();
    EXPECT_EQ(Shown(), QStringList({"1-root", "2-a", "3-a1", "4-b", "5 b1", "3 a2", "3 a3"}));
    EXPECT_EQ(Current(), "b");
    GoTo("a1");
    T.Delete();
    EXPECT_EQ(Shown(), QStringList({"1-root", "2-a", "3 a2", "3 a3", "1-b", "2 b1"}));
    // A filtered-out parent leaves its children roots.
    T.SetFilter(QStringLiteral("NAME <> 'a'"));
    T.SetFiltered(true);
    EXPECT_EQ(Shown(), QStringList({"1 root", "1 a2", "1-b", "2 b1", "1 a3"}));
    T.SetFiltered(false);
    // Off, reloaded, on again: the way a plan is loaded.
    T.TreeList().SetActive(false);
    T.EmptyTable();
    T.AppendRecord({0.0, QVariant(), QStringLiteral("stmt")});
    T.AppendRecord({1.0, 0.0, QStringLiteral("scan")});
    T.TreeList().SetActive(true);
    EXPECT_EQ(Shown(), QStringList({"1-stmt", "2 scan"}));
}
