#pragma once
// An additional search row of the Find Database Objects window: "Include" or "Exclude" and a
// text. An Include row keeps only the hits whose value also holds its text, an Exclude row drops
// the hits that hold it; an empty text does nothing.

#include <QWidget>

#include <functional>

class QComboBox;
class QToolButton;

class TFrmPanelFindDbObj : public QWidget {
    Q_OBJECT
public:
    explicit TFrmPanelFindDbObj(QWidget* parent = nullptr);

    QComboBox* CBIncExc;
    QComboBox* CBSearch;
    QWidget* PanelClearBtn;
    QToolButton* ImageClrBtn;
    QToolButton* SBHideSearchField;
    // Removes the row (the window's DelPanelForFind).
    std::function<void(TFrmPanelFindDbObj* Row)> DelPanelEvn;

    void CBSearchChange();
    void ImageClrBtnClick();
    void SBHideSearchFieldClick();
};
