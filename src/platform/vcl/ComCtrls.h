#pragma once
// Page control and tab sheets. The change event fires only when the user picks
// a page (click, keys, wheel on the tabs); pages chosen, added or removed by code
// stay silent, as the program's handlers expect.

#include <QString>
#include <QTabWidget>
#include <functional>

class QObject;

namespace vcl {

using TNotifyEvent = std::function<void(QObject* Sender)>;

class TPageControl;

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget* parent = nullptr);
    ~TTabSheet() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    // The page control the sheet is a page of; setting it moves the sheet there as
    // the last page (nullptr takes it out of its control).
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* pageControl);

    // A hidden tab keeps its page index; only its tab disappears.
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool visible);

    // Position among the pages of its control, -1 without a control.
    int PageIndex() const;
    void SetPageIndex(int index);

private:
    friend class TPageControl;
    QString FCaption;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);
    ~TPageControl() override;

    int PageCount() const { return count(); }
    // The sheet at a page index; nullptr out of range or for a page that is no sheet.
    TTabSheet* Pages(int index) const;

    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index);

    // Fired after the user changed the page; Sender is the page control.
    TNotifyEvent OnChange;

    // Makes a sheet a page of this control at the given index (-1: at the end).
    void InsertPage(TTabSheet* page, int index = -1);
    void RemovePage(TTabSheet* page);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TTabBar;
    friend class TTabBar;
    void CurrentChanged(int index);

    int FUserInput = 0;   // depth of user input being handled by the tabs
};

} // namespace vcl
