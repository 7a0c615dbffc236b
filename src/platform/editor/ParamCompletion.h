#pragma once
// The parameter hints of the editors: after a function name and "(" the
// declarations found for the name are shown below the caret line, one line per
// alternative. Where the declarations come from is the owner's event.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "platform/editor/TextStyle.h"
#include "platform/vcl/Graphics.h"

namespace vcl { class TImageList; }

namespace editor {

class TSyntaxMemo;

class TParamCompletion : public QObject {
    Q_OBJECT
public:
    explicit TParamCompletion(QObject* owner = nullptr);

    QString Separator = QStringLiteral(",");   // between the parameters of a declaration
    vcl::TColor Color = 14155775;
    vcl::TFont Font;
    bool Shadow = false;
    bool AutomaticallyActivated = true;
    int Delay = 500;                           // ms
    QPointer<TSyntaxMemo> Editor;              // the editor the hints are attached to
    // The looks the hint text may use, and the images of its lines (the first
    // marks the selected parameter); both belong to the owner.
    const QList<TTextStyle>* Styles = nullptr;
    const vcl::TImageList* Images = nullptr;

    // Fills Variants for the name before "(" at position aPos; no variants, no hint.
    std::function<void(TParamCompletion* Sender, const QString& FuncName, int aPos)> OnGetParams;
    QStringList Variants;

    // Asks for the declarations of FuncName and shows them; false when none.
    bool Execute(const QString& FuncName, int aPos);
    void Hide();
};

} // namespace editor
