#pragma once
// The parameter hints of the editors: after a function name and "(" the
// declarations found for the name are shown below the caret line, one line per
// alternative, as a call tip. Where the declarations come from is the owner's event.
// An attached editor opens the hint by itself a Delay after "(" is typed (when
// AutomaticallyActivated); while it shows, the parameter at the caret (top-level
// Separators counted from the "(", strings and nested parentheses skipped) is
// highlighted, and it hides when the caret leaves the call or its ")" is typed.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "platform/editor/TextStyle.h"
#include "platform/vcl/Graphics.h"

class QTimer;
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
    // Shows the hint of the call whose "(" is at or before the caret of the editor.
    bool ExecuteAtCaret(TSyntaxMemo* memo);
    void Hide();
    bool Visible() const;
    // The parameter shown highlighted (empty when none).
    QString Highlighted() const { return FHighlighted; }
    // Opens the hints of an editor by its typing (see above).
    void Attach(TSyntaxMemo* memo);

    // The index of the parameter at Pos of a call whose "(" is at Open; -1 when Pos is
    // not inside the call (before it, or past its closing parenthesis).
    static int ParameterAt(const QString& Text, int Open, int Pos, QChar Separator);
    // The dotted name that ends right before position Pos (blanks before it skipped).
    static QString NameBefore(const QString& Text, int Pos);

private:
    void CharAdded(TSyntaxMemo* memo, int ch);
    void Show();
    void Follow();
    QTimer* FTimer;
    QPointer<TSyntaxMemo> FPending;
    static constexpr long kLookBack = 4000;   // bytes before the caret searched for the "("
    long FOpen = -1;       // byte position of the shown call's "("
    QByteArray FTip;       // the shown text (UTF-8)
    QString FHighlighted;
};

} // namespace editor
