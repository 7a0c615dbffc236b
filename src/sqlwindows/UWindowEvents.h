#pragma once
// What the SQL and command windows share in taking their child widgets' events: a filter that
// hands them to the window, and the keys the window handles whichever editor has the focus
// (F5 explains, Ctrl+G and Alt+G go to a line).

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <functional>

namespace UWindowEvents {

// Hands the window the events it handles for other widgets.
class TFormEvents : public QObject {
public:
    TFormEvents(QObject* owner, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(owner), FHandler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* e) override { return FHandler(watched, e); }

private:
    std::function<bool(QObject*, QEvent*)> FHandler;
};

inline bool IsWindowKey(const QKeyEvent* k)
{
    const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    return (k->key() == Qt::Key_F5 && mods == Qt::NoModifier)
           || (k->key() == Qt::Key_G && (mods == Qt::ControlModifier || mods == Qt::AltModifier));
}

} // namespace UWindowEvents
