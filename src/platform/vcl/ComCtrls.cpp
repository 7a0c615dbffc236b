#include "platform/vcl/ComCtrls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTabBar>

namespace vcl {

// The tab bar counts the input events it handles, so that a page change made
// while one is handled is known to come from the user.
class TPageControl::TTabBar : public QTabBar {
public:
    explicit TTabBar(TPageControl* owner) : QTabBar(owner), FOwner(owner) {}

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::Wheel: {
            ++FOwner->FUserInput;
            struct TLeave { int& n; ~TLeave() { --n; } } leave{FOwner->FUserInput};
            return QTabBar::event(e);
        }
        default:
            return QTabBar::event(e);
        }
    }

private:
    TPageControl* FOwner;
};

// --- TTabSheet -------------------------------------------------------------

TTabSheet::TTabSheet(QWidget* parent) : QWidget(parent) {}

TTabSheet::~TTabSheet() = default;

void TTabSheet::SetCaption(const QString& caption)
{
    FCaption = caption;
    setWindowTitle(caption);
    if (FPageControl) {
        const int i = FPageControl->indexOf(this);
        if (i >= 0) FPageControl->setTabText(i, caption);
    }
}

void TTabSheet::SetPageControl(TPageControl* pageControl)
{
    if (pageControl == FPageControl) return;
    if (FPageControl) FPageControl->RemovePage(this);
    if (pageControl) pageControl->InsertPage(this);
}

void TTabSheet::SetTabVisible(bool visible)
{
    FTabVisible = visible;
    if (FPageControl) {
        const int i = FPageControl->indexOf(this);
        // Setting the state a tab has lays out and repaints the whole control all the same.
        if (i >= 0 && FPageControl->isTabVisible(i) != visible) FPageControl->setTabVisible(i, visible);
    }
}

int TTabSheet::PageIndex() const
{
    return FPageControl ? FPageControl->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

void TTabSheet::SetPageIndex(int index)
{
    if (!FPageControl) return;
    const int from = PageIndex();
    const int to = qBound(0, index, FPageControl->count() - 1);
    if (from >= 0 && from != to) FPageControl->tabBar()->moveTab(from, to);
}

// --- TPageControl ----------------------------------------------------------

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new TTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::CurrentChanged);
}

TPageControl::~TPageControl()
{
    // The sheets go with the base class, which reports page changes while they do.
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
    OnChange = nullptr;
    // Sheets outlive nothing here, but they must not point back at a dead control.
    for (int i = 0; i < count(); ++i)
        if (TTabSheet* sheet = Pages(i)) sheet->FPageControl = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const
{
    return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet* TPageControl::ActivePage() const
{
    return qobject_cast<TTabSheet*>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    if (!page || indexOf(page) < 0) return;
    setCurrentWidget(page);
}

void TPageControl::SetActivePageIndex(int index)
{
    if (index < 0 || index >= count()) return;
    setCurrentIndex(index);
}

void TPageControl::InsertPage(TTabSheet* page, int index)
{
    if (!page) return;
    if (page->FPageControl && page->FPageControl != this) page->FPageControl->RemovePage(page);
    page->FPageControl = this;
    const int at = insertTab(index < 0 ? count() : index, page, page->FCaption);
    setTabVisible(at, page->FTabVisible);
}

void TPageControl::RemovePage(TTabSheet* page)
{
    if (!page || page->FPageControl != this) return;
    const int i = indexOf(page);
    if (i >= 0) removeTab(i);
    page->FPageControl = nullptr;
    page->setParent(nullptr);
}

void TPageControl::keyPressEvent(QKeyEvent* event)
{
    ++FUserInput;
    struct TLeave { int& n; ~TLeave() { --n; } } leave{FUserInput};
    QTabWidget::keyPressEvent(event);
}

void TPageControl::CurrentChanged(int /*index*/)
{
    if (FUserInput > 0 && OnChange) OnChange(this);
}

} // namespace vcl
