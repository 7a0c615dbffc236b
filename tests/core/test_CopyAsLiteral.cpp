// Special Copy's literals of six languages, and the XML formatter.

#include <gtest/gtest.h>

#include <QStringList>

#include "core/UFrmXMLEditor.h"
#include "core/UCopyAsLiteral.h"
#include "support/ScriptedUI.h"

namespace {

using namespace USpecialCopy;

// Lines each ended by CR LF, as the literals come.
QString Lines(std::initializer_list<const char*> lines)
{
    QString r;
    for (const char* l : lines) r += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return r;
}

TEST(SpecialCopy, EachLanguageQuotesEscapesAndEndsItsLines)
{
    using TConvert = QString (*)(const QString&);
    const struct {
        const char* Language;
        TConvert Convert;
        QString Input;
        QString Expected;
    } cases[] = {
        // Nothing to copy.
        {"C#", SpecialCopy_CSharp, QString(), QString()},
        {"PL\\SQL", SpecialCopy_PLSQL, QStringLiteral(" \r\n\t "), QString()},
        {"Visual Basic", SpecialCopy_VisualBasic, QStringLiteral("\n\n"), QString()},
        // One line, trimmed.
        {"C#", SpecialCopy_CSharp, QStringLiteral("  select 1\r\n"), Lines({R"("select 1";)"})},
        {"C++", SpecialCopy_CPlusPlus, QStringLiteral("select 1"), Lines({R"(String("select 1");)"})},
        {"Delphi", SpecialCopy_Delphi, QStringLiteral("select 1"), Lines({R"('select 1';)"})},
        {"Java", SpecialCopy_Java, QStringLiteral("select 1"), Lines({R"("select 1";)"})},
        {"PL\\SQL", SpecialCopy_PLSQL, QStringLiteral("select 1"), Lines({R"('select 1';)"})},
        {"Visual Basic", SpecialCopy_VisualBasic, QStringLiteral("select 1"), Lines({R"("select 1")"})},
        // Two lines a and b.
        {"C#", SpecialCopy_CSharp, QStringLiteral("a\nb"), Lines({R"("a\n" +)", R"("b";)"})},
        {"C++", SpecialCopy_CPlusPlus, QStringLiteral("a\nb"), Lines({R"(String("a\n") +)", R"(String("b");)"})},
        {"Delphi", SpecialCopy_Delphi, QStringLiteral("a\nb"), Lines({R"('a' + #13#10 +)", R"('b';)"})},
        {"Java", SpecialCopy_Java, QStringLiteral("a\r\nb"), Lines({R"("a\n" +)", R"("b";)"})},
        {"PL\\SQL", SpecialCopy_PLSQL, QStringLiteral("a\nb"), Lines({R"('a' || chr(10) ||)", R"('b';)"})},
        {"Visual Basic", SpecialCopy_VisualBasic, QStringLiteral("a\nb"), Lines({R"("a" & vbNewLine & _)", R"("b")"})},
        // A lone CR breaks a line too; a blank line stays a line of its own.
        {"PL\\SQL", SpecialCopy_PLSQL, QStringLiteral("a\rb"), Lines({R"('a' || chr(10) ||)", R"('b';)"})},
        {"C#", SpecialCopy_CSharp, QStringLiteral("a\r\n\r\nb"), Lines({R"("a\n" +)", R"("\n" +)", R"("b";)"})},
        {"Delphi", SpecialCopy_Delphi, QStringLiteral("a\r\rb"), Lines({R"('a' + #13#10 +)", R"('' + #13#10 +)", R"('b';)"})},
        // An apostrophe: doubled where it quotes.
        {"C#", SpecialCopy_CSharp, QStringLiteral("it's"), Lines({R"("it's";)"})},
        {"C++", SpecialCopy_CPlusPlus, QStringLiteral("it's"), Lines({R"(String("it's");)"})},
        {"Delphi", SpecialCopy_Delphi, QStringLiteral("it's"), Lines({R"('it''s';)"})},
        {"PL\\SQL", SpecialCopy_PLSQL, QStringLiteral("it's"), Lines({R"('it''s';)"})},
        {"Visual Basic", SpecialCopy_VisualBasic, QStringLiteral("it's"), Lines({R"("it's")"})},
        // A quote: escaped, doubled, or left alone.
        {"C#", SpecialCopy_CSharp, QStringLiteral("x\"y"), Lines({R"("x\"y";)"})},
        {"C++", SpecialCopy_CPlusPlus, QStringLiteral("x\"y"), Lines({R"(String("x\"y");)"})},
        {"Java", SpecialCopy_Java, QStringLiteral("x\"y"), Lines({R"("x\"y";)"})},
        {"Delphi", SpecialCopy_Delphi, QStringLiteral("x\"y"), Lines({R"('x"y';)"})},
        {"PL\\SQL", SpecialCopy_PLSQL, QStringLiteral("x\"y"), Lines({R"('x"y';)"})},
        {"Visual Basic", SpecialCopy_VisualBasic, QStringLiteral("x\"y"), Lines({R"("x""y")"})},
        // A backslash: doubled in the C-like literals, where it would begin an escape.
        {"C#", SpecialCopy_CSharp, QStringLiteral("\\d\\n"), Lines({R"("\\d\\n";)"})},
        {"C++", SpecialCopy_CPlusPlus, QStringLiteral("\\d"), Lines({R"(String("\\d");)"})},
        {"Java", SpecialCopy_Java, QStringLiteral("\\d"), Lines({R"("\\d";)"})},
        {"Delphi", SpecialCopy_Delphi, QStringLiteral("\\d"), Lines({R"('\d';)"})},
        {"PL\\SQL", SpecialCopy_PLSQL, QStringLiteral("\\d"), Lines({R"('\d';)"})},
        {"Visual Basic", SpecialCopy_VisualBasic, QStringLiteral("\\d"), Lines({R"("\d")"})},
        // Text outside ASCII passes unchanged.
        {"Delphi", SpecialCopy_Delphi, QStringLiteral("Grüße €"), Lines({"'Grüße €';"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Convert(c.Input), c.Expected) << c.Language << " of \"" << c.Input.toStdString() << '"';
    }
}

TEST(XMLFormatter, IndentsOneElementPerLineOrShowsTheParseError)
{
    testsupport::TScriptedUI ui;
    QString out = QStringLiteral("unchanged");
    ASSERT_TRUE(UFrmXMLEditor::FormatXMLText(QStringLiteral("<a x=\"1\"><b>t</b>  <c/><!--n--></a>"), out));
    EXPECT_EQ(out, QStringLiteral("<a x=\"1\">\n  <b>t</b>\n  <c/>\n  <!--n-->\n</a>"));
    EXPECT_TRUE(ui.Messages.isEmpty());

    for (const QString& bad : {QStringLiteral("<a><b></a>"), QStringLiteral("text"), QString()}) {
        out = QStringLiteral("unchanged");
        EXPECT_FALSE(UFrmXMLEditor::FormatXMLText(bad, out)) << bad.toStdString();
        EXPECT_EQ(out, QStringLiteral("unchanged"));
    }
    EXPECT_EQ(ui.Texts(QStringLiteral("errorwindow")).size(), 3);
}

} // namespace
