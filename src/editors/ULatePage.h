#pragma once
// A page of a form made when first reached, and its widgets. A widget reached through its member
// (-> or as a pointer) makes its page first, so no path sees the page before it is made.

#include <functional>

class TLatePage {
public:
    bool Made() const { return FMade; }
    void SetMaker(std::function<void()> Make) { FMake = std::move(Make); }
    // Makes the page once; what the page's making reaches of it finds it made.
    void Reach()
    {
        if (FMade) return;
        FMade = true;
        if (FMake) FMake();
    }

private:
    std::function<void()> FMake;
    bool FMade = false;
};

template <class T>
class TOnLatePage {
public:
    explicit TOnLatePage(TLatePage& Page) : FPage(&Page) {}
    TOnLatePage(const TOnLatePage&) = delete;
    TOnLatePage& operator=(const TOnLatePage&) = delete;
    // The page's making sets its widget.
    TOnLatePage& operator=(T* Widget)
    {
        FWidget = Widget;
        return *this;
    }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }
    T* Get() const
    {
        FPage->Reach();
        return FWidget;
    }

private:
    TLatePage* FPage;
    T* FWidget = nullptr;
};
