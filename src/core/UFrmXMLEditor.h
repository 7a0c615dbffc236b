#pragma once
// The XML editor's formatter: the main window's and the value editor's "XML
// formatter" use it on a text of their own.

#include <QString>

namespace UFrmXMLEditor {

// Result := Text indented by two blanks, one element per line, with the
// declaration, comments, processing instructions and character data as they
// come. A text that does not parse as XML shows the parser's error
// (UFunc::ShowErrorMsg) and gives False, Result unchanged.
bool FormatXMLText(const QString& Text, QString& Result);

} // namespace UFrmXMLEditor
