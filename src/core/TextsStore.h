#pragma once
// The SQL text store. For now only its minimiser: the class operation that turns
// an SQL text into one compact line for sending and logging.

#include <QString>

namespace TextsStore {

// The comment removal of the minimiser: "--" comments (outside quotes) are cut
// to the end of their line, and a line that holds nothing else is dropped with
// its line break; "/* */" comments outside quotes are removed, a space taking
// the place of one that stood between two non-blank characters, while optimizer
// hints "/*+ ... */" are kept. An unclosed "/*" and the rest of the text stay as
// they are. Line breaks outside quoted text become CR LF, each kept line ends
// with one.
QString DeleteComments(const QString& text);

} // namespace TextsStore

class TTextsStoreEh {
public:
    // One line of SQL with the same meaning as text: comments removed as
    // DeleteComments does, line breaks outside quotes turned into spaces, spaces
    // outside quotes squeezed (a run becomes one space, and no space is left
    // before "space ! ' ( ) + , - : ; < = > |", after "! ' ( ) + , - ; < = > |",
    // or before ":="), blanks and control characters trimmed at both ends.
    // Quoted text ('..', q'[..]', "..") and hints are kept exactly, line breaks
    // included; single and double quotes are tracked apart. Never fails; an empty
    // or blank text gives the empty string.
    static QString MinimizeSQL(const QString& text);
};
