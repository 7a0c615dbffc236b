#include "platform/vcl/ExtCtrls.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vcl {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), FGroup(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    connect(FGroup, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
}

TRadioGroup::~TRadioGroup() = default;

QStringList TRadioGroup::Items() const
{
    QStringList out;
    for (QRadioButton* b : FButtons) out << b->text();
    return out;
}

void TRadioGroup::SetItems(const QStringList& items)
{
    qDeleteAll(FButtons);
    FButtons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        layout()->addWidget(b);
        FGroup->addButton(b, i);
        FButtons << b;
    }
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < FButtons.size()) {
        FButtons[index]->setChecked(true);
        return;
    }
    // An exclusive group keeps its checked button; none is checked only outside it.
    FGroup->setExclusive(false);
    for (QRadioButton* b : FButtons) b->setChecked(false);
    FGroup->setExclusive(true);
}

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setAutoFillBackground(true);
    UpdateBevels();
    SetColor(FColor);
}

void TColorPanel::SetBevelInner(TBevelCut value)
{
    FBevelInner = value;
    UpdateBevels();
}

void TColorPanel::SetBevelOuter(TBevelCut value)
{
    FBevelOuter = value;
    UpdateBevels();
}

void TColorPanel::UpdateBevels()
{
    // Each sunk or raised edge is one line of the frame; a gap is one pixel of margin.
    int lines = 0;
    bool raised = false;
    for (TBevelCut cut : {FBevelOuter, FBevelInner}) {
        if (cut == bvLowered || cut == bvRaised) ++lines;
        if (cut == bvRaised) raised = true;
    }
    setFrameShadow(lines == 0 ? QFrame::Plain : raised ? QFrame::Raised : QFrame::Sunken);
    setLineWidth(std::max(1, lines));
    const int gap = (FBevelOuter == bvSpace) + (FBevelInner == bvSpace);
    setContentsMargins(gap, gap, gap, gap);
}

TColorPanel::~TColorPanel() = default;

void TColorPanel::SetColor(TColor color)
{
    FColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(color));
    setPalette(p);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

namespace {

// Turns the clear button on at the edit's first show, then goes.
class TClearButtonOnShow : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            static_cast<QLineEdit*>(watched)->setClearButtonEnabled(true);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void SetClearButtonOnShow(QLineEdit* edit)
{
    if (edit->isVisible()) edit->setClearButtonEnabled(true);
    else edit->installEventFilter(new TClearButtonOnShow(edit));
}

} // namespace vcl
