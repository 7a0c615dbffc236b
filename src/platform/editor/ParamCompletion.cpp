#include "platform/editor/ParamCompletion.h"

#include "platform/editor/SyntaxMemo.h"

namespace editor {

TParamCompletion::TParamCompletion(QObject* owner) : QObject(owner)
{
    Font.Name = QStringLiteral("Arial");
    Font.Size = 10;
}

bool TParamCompletion::Execute(const QString& FuncName, int aPos)
{
    Variants.clear();
    if (OnGetParams) OnGetParams(this, FuncName, aPos);
    if (Variants.isEmpty() || !Editor) {
        Hide();
        return false;
    }
    Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPSETBACK, vcl::ColorToQColor(Color));
    const QByteArray text = Variants.join(u'\n').toUtf8();
    Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW,
                          Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), text.constData());
    return true;
}

void TParamCompletion::Hide()
{
    if (Editor) Editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
}

} // namespace editor
