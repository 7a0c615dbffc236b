/*
 * Checks that splitting and joining delimited text undo each other. A table fixes how quotes,
 * blanks and empty items are read, and the joining test fixes which items get quoted before a list
 * goes through both functions and back.
 */
#include <gtest/gtest.h>

#include "platform/rtl/StringLists.h"

using namespace rtl;

TEST(StringLists, SplitDelimitedText)
{
    // Without Strict, blanks separate items too; with it, only the delimiter does and blanks stay
    // in the items.
    const struct { const char* Text; bool Strict; QStringList Items; } cases[] = {
        {"a,b , c", false, {"a", "b", "c"}},
        {"a,b , c", true, {"a", "b ", " c"}},
        {"  x y,z", false, {"x", "y", "z"}},
        {"\"a b\",\"c\"\"d\"", false, {"a b", "c\"d"}},
        {"a,", false, {"a", ""}},
        {",a", false, {"", "a"}},
        {"\"open", false, {"open"}},
        {"", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitDelimitedText(QString::fromUtf8(c.Text), u',', u'"', c.Strict), c.Items) << c.Text;
}

TEST(StringLists, JoinDelimitedTextQuotesWhatWouldSplit)
{
    EXPECT_EQ(JoinDelimitedText({"a", "b c", "d\"e", "f,g", ""}, u',', u'"', false),
              QStringLiteral("a,\"b c\",\"d\"\"e\",\"f,g\","));
    EXPECT_EQ(JoinDelimitedText({"b c", "x"}, u',', u'"', true), QStringLiteral("b c,x"));
    // A lone empty item needs quotes, because an empty text splits into no items.
    EXPECT_EQ(JoinDelimitedText({""}, u',', u'"', false), QStringLiteral("\"\""));
    const QStringList items{"one two", "th\"ree", "", "four"};
    EXPECT_EQ(SplitDelimitedText(JoinDelimitedText(items, u';', u'"', false), u';', u'"', false), items);
}
