#include "sqlwindows/UValueEditorScripts.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercsharp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerdiff.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexermakefile.h>
#include <Qsci/qscilexermarkdown.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexerruby.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexeryaml.h>
#include <Qsci/qscilexerxml.h>

namespace UValueEditorScripts {

namespace {
template <class L>
THighlighter H(const char* name)
{
    return {QString::fromLatin1(name), [](QObject* parent) -> QsciLexer* { return new L(parent); }};
}
} // namespace

const QList<THighlighter>& Highlighters()
{
    static const QList<THighlighter> list{
        H<QsciLexerSQL>("Database::SQL"),
        H<QsciLexerXML>("Markup::XML"),
        H<QsciLexerHTML>("Markup::HTML"),
        H<QsciLexerMarkdown>("Markup::Markdown"),
        H<QsciLexerCSS>("Markup::CSS"),
        H<QsciLexerJSON>("Data::JSON"),
        H<QsciLexerYAML>("Data::YAML"),
        H<QsciLexerProperties>("Data::Properties"),
        H<QsciLexerCPP>("Programming::C family::C++"),
        H<QsciLexerCSharp>("Programming::C family::C#"),
        H<QsciLexerJava>("Programming::Java"),
        H<QsciLexerJavaScript>("Programming::JavaScript"),
        H<QsciLexerPascal>("Programming::Pascal"),
        H<QsciLexerPython>("Programming::Python"),
        H<QsciLexerPerl>("Programming::Perl"),
        H<QsciLexerRuby>("Programming::Ruby"),
        H<QsciLexerBash>("Shell::Bash"),
        H<QsciLexerBatch>("Shell::Batch"),
        H<QsciLexerMakefile>("Shell::Makefile"),
        H<QsciLexerDiff>("Shell::Diff"),
    };
    return list;
}

} // namespace UValueEditorScripts
