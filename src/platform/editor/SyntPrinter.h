#pragma once
// The editor printer: prints an editor's text with the chosen colour mode,
// line numbers and word wrap through QScintilla's printer.

#include <QString>
#include <Qsci/qsciprinter.h>

#include <memory>

namespace editor {

class TSyntaxMemo;

enum TPrintColorMode { pcmColor, pcmBlackWhite, pcmGrayscale };

class TSyntPrinter {
public:
    TSyntPrinter();

    TPrintColorMode ColorMode = pcmColor;
    bool LineNumbers = false;          // printed on the left
    bool WordWrap = true;
    bool PrintSelection = false;       // the whole text unless set
    double MarginLeft = 0.5, MarginTop = 0.5, MarginRight = 0.5, MarginBottom = 0.5;   // inches
    QString HeaderFontName = QStringLiteral("Courier New");

    // Made at first use: a printer asks the print system for its default
    // printer, which start-up need not wait for.
    QsciPrinter& Printer();
    // Prints the editor's text (or its selection); false when nothing was printed.
    bool Print(TSyntaxMemo* memo);

private:
    std::unique_ptr<QsciPrinter> FPrinter;
};

} // namespace editor
