#pragma once
// Small controls the forms are built of: a radio group (a framed list of
// exclusive choices with an item index), a colour panel (a panel that shows
// and holds a colour in the stored form) and the clear button of search edits.

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QStringList>

#include "platform/vcl/Graphics.h"

class QLineEdit;
class QRadioButton;

namespace vcl {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    ~TRadioGroup() override;

    QStringList Items() const;
    void SetItems(const QStringList& items);
    // The checked item, -1 when none. Setting an index out of range checks none.
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void Click();

private:
    QButtonGroup* FGroup;
    QList<QRadioButton*> FButtons;
};

// The cut of a panel's edge: none, sunk in, standing out, or a gap.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TColorPanel(QWidget* parent = nullptr);
    ~TColorPanel() override;

    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    // The inner and outer edges (a sunk outer edge by default).
    TBevelCut BevelInner() const { return FBevelInner; }
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelInner(TBevelCut value);
    void SetBevelOuter(TBevelCut value);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateBevels();

    TColor FColor = clBtnFace;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvLowered;
};

// Gives a search edit its clear button when the edit is first shown: the
// button's icon is looked up in the icon theme, which start-up need not wait for
// in windows that are made hidden.
void SetClearButtonOnShow(QLineEdit* edit);

} // namespace vcl
