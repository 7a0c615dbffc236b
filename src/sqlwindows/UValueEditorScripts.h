#pragma once
// The highlighters the value editor's "Format" menu offers: QScintilla's lexers, each
// once, named "group::name" (a name with more "::" parts sits deeper in the menu).

#include <QList>
#include <QString>
#include <functional>

class QObject;
class QsciLexer;

namespace UValueEditorScripts {

struct THighlighter {
    QString Name;
    std::function<QsciLexer*(QObject* parent)> Make;
};

const QList<THighlighter>& Highlighters();

} // namespace UValueEditorScripts
