/*
 * Builds one search row, with a choice between including and excluding, an editable text, a clear
 * button and a button that asks for the row's removal. A change of the text decides whether the
 * clear button shows. The row neither filters nor removes itself: its choice and text are public
 * widgets for others to read, and removal goes through the DelPanelEvn callback.
 */
#include "browser/UFrmPanelFindDbObj.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TFrmPanelFindDbObj::TFrmPanelFindDbObj(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPanelFindDbObj"));
    setFixedHeight(31);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    CBIncExc = new QComboBox(this);
    CBIncExc->setObjectName(QStringLiteral("CBIncExc"));
    CBIncExc->addItems({QStringLiteral("Include"), QStringLiteral("Exclude")});
    CBSearch = new QComboBox(this);
    CBSearch->setObjectName(QStringLiteral("CBSearch"));
    CBSearch->setEditable(true);
    CBSearch->setMaxVisibleItems(15);
    CBSearch->setFixedWidth(332);
    // Without this, Enter would add the typed text to the drop-down list.
    CBSearch->setInsertPolicy(QComboBox::NoInsert);
    PanelClearBtn = new QWidget(this);
    PanelClearBtn->setObjectName(QStringLiteral("PanelClearBtn"));
    auto* clear = new QHBoxLayout(PanelClearBtn);
    clear->setContentsMargins(0, 0, 0, 0);
    ImageClrBtn = new QToolButton(PanelClearBtn);
    ImageClrBtn->setObjectName(QStringLiteral("ImageClrBtn"));
    ImageClrBtn->setText(QStringLiteral("x"));
    ImageClrBtn->setAutoRaise(true);
    clear->addWidget(ImageClrBtn);
    // The text starts empty and no change signal announces that, so the button is hidden by hand.
    PanelClearBtn->hide();
    SBHideSearchField = new QToolButton(this);
    SBHideSearchField->setObjectName(QStringLiteral("SBHideSearchField"));
    SBHideSearchField->setText(QStringLiteral("-"));
    SBHideSearchField->setToolTip(QStringLiteral("Hide search field"));
    SBHideSearchField->setAutoRaise(true);
    row->addWidget(CBIncExc);
    row->addWidget(CBSearch);
    row->addWidget(PanelClearBtn);
    row->addWidget(SBHideSearchField);
    row->addStretch(1);
    connect(CBSearch, &QComboBox::editTextChanged, this, [this] { CBSearchChange(); });
    connect(ImageClrBtn, &QToolButton::clicked, this, [this] { ImageClrBtnClick(); });
    connect(SBHideSearchField, &QToolButton::clicked, this, [this] { SBHideSearchFieldClick(); });
}

void TFrmPanelFindDbObj::CBSearchChange() { PanelClearBtn->setVisible(!CBSearch->currentText().isEmpty()); }

void TFrmPanelFindDbObj::ImageClrBtnClick()
{
    CBSearch->setEditText(QString());
    PanelClearBtn->hide();
}

void TFrmPanelFindDbObj::SBHideSearchFieldClick()
{
    // Without a callback the click does nothing. The row passes itself, so one callback can serve
    // several rows.
    if (DelPanelEvn) DelPanelEvn(this);
}
