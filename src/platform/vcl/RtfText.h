#pragma once
// Rich text in RTF for a QTextDocument (Debian has no RTF library for Qt). The reader
// takes paragraphs (\par, \line), character formats (\b \i \ul \strike, \fs size, \cf
// colour from \colortbl, \f font from \fonttbl), \uN characters with their \ucN
// fallbacks, \'hh bytes as Windows-1252 and the escaped braces; destinations it does
// not show (\*, \info, \stylesheet, pictures) are skipped whole. The writer writes the
// same subset back, non-ASCII characters as \uN, so reading its output gives the text
// and formats again.

#include <QByteArray>

class QTextDocument;

namespace vcl {

// True when the bytes start (after blanks) with "{\rtf".
bool IsRtf(const QByteArray& bytes);
// Replaces the document's content by the RTF's.
void ReadRtf(const QByteArray& rtf, QTextDocument& document);
QByteArray WriteRtf(const QTextDocument& document);

} // namespace vcl
