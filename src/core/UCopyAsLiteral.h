#pragma once
// "Special Copy": a selected text as string-literal source code of another
// language, one quoted piece per line, so a statement written here can be pasted
// into application code. Each routine trims the text, takes CR LF, LF and a lone
// CR as line breaks, escapes the language's quote (and in the C-like languages
// the backslash, which would otherwise start an escape sequence) and ends every
// line with CR LF. An empty or blank text gives an empty text.

#include <QString>

namespace USpecialCopy {

QString SpecialCopy_CSharp(const QString& Text);
QString SpecialCopy_CPlusPlus(const QString& Text);
QString SpecialCopy_Delphi(const QString& Text);
QString SpecialCopy_Java(const QString& Text);
QString SpecialCopy_PLSQL(const QString& Text);
QString SpecialCopy_VisualBasic(const QString& Text);

} // namespace USpecialCopy
