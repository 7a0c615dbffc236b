#include "platform/editor/SyntPrinter.h"

#include <QMarginsF>
#include <QPageLayout>

#include "platform/editor/SyntaxMemo.h"

namespace editor {

TSyntPrinter::TSyntPrinter() = default;

QsciPrinter& TSyntPrinter::Printer()
{
    if (!FPrinter) {
        FPrinter = std::make_unique<QsciPrinter>(QPrinter::HighResolution);
        FPrinter->setPageOrientation(QPageLayout::Portrait);
        FPrinter->setCopyCount(1);
    }
    return *FPrinter;
}

bool TSyntPrinter::Print(TSyntaxMemo* memo)
{
    if (!memo) return false;
    QsciPrinter& printer = Printer();
    printer.setPageMargins(QMarginsF(MarginLeft, MarginTop, MarginRight, MarginBottom), QPageLayout::Inch);
    printer.setWrapMode(WordWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    printer.setColorMode(ColorMode == pcmColor ? QPrinter::Color : QPrinter::GrayScale);
    // Scintilla's own print colour modes carry black-and-white and grey output.
    const int sciMode = ColorMode == pcmBlackWhite ? QsciScintillaBase::SC_PRINT_BLACKONWHITE
                        : ColorMode == pcmGrayscale ? QsciScintillaBase::SC_PRINT_COLOURONWHITE
                                                    : QsciScintillaBase::SC_PRINT_NORMAL;
    memo->SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, sciMode);
    const int oldMargin = memo->marginWidth(0);
    if (!LineNumbers) memo->setMarginWidth(0, 0);
    int from = -1, to = -1;
    if (PrintSelection && memo->hasSelectedText()) {
        int l1, c1, l2, c2;
        memo->getSelection(&l1, &c1, &l2, &c2);
        from = l1;
        to = l2;
    }
    const int printed = printer.printRange(memo, from, to);
    memo->setMarginWidth(0, oldMargin);
    return printed > 0;
}

} // namespace editor
