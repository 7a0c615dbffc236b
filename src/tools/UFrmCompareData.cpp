/*
 * Builds a three-page wizard for choosing two data sources and moving between the steps. MakePanel
 * makes both sides of the first page from the same code, and the constructor sets a column of copy
 * buttons between them whose rows match the panels' rows. The copy lambdas work straight from the
 * Left widgets to the Right ones, so no separate model holds the choice. Next and Back change the
 * current page without checking the input. Controls passed to NotCarriedOut are disabled and
 * explain themselves in a tool tip.
 */
#include "tools/UFrmCompareData.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/UMainWindow.h"

namespace {

const QString kNotCompared = QStringLiteral("The data comparison is not carried out.");

QPushButton* Button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Qt still shows the tool tip of a disabled widget, so the reason can be read by hovering over it.
void NotCarriedOut(QWidget* w)
{
    w->setEnabled(false);
    w->setToolTip(kNotCompared);
}

// The side is appended to the object names, so "CBConnection" becomes "CBConnectionLeft" or
// "CBConnectionRight" and the two sides can be told apart. The widgets belong to p.Panel; the
// returned struct holds plain pointers and may be copied freely while the panel lives.
TFrmCompareData::TSourcePanel MakePanel(QWidget* parent, const QString& side)
{
    TFrmCompareData::TSourcePanel p;
    p.Panel = new QWidget(parent);
    p.Panel->setObjectName(QStringLiteral("Panel") + side);
    auto* g = new QGridLayout(p.Panel);
    auto combo = [&](const QString& name, bool editable) {
        auto* c = new QComboBox(p.Panel);
        c->setObjectName(name + side);
        c->setEditable(editable);
        return c;
    };
    g->addWidget(new QLabel(QStringLiteral("Connection:"), p.Panel), 0, 0);
    p.CBConnection = combo(QStringLiteral("CBConnection"), false);
    // The boxes span two columns, except for the object name, which leaves the last column to the
    // "..." button.
    g->addWidget(p.CBConnection, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Object Type:"), p.Panel), 1, 0);
    p.CBObjectType = combo(QStringLiteral("CBObjectType"), false);
    // Both sides get these entries in the same order; the copy button relies on it, since it
    // copies an index and not a text.
    p.CBObjectType->addItems({QStringLiteral("Table"), QStringLiteral("View"), QStringLiteral("Materialized View")});
    g->addWidget(p.CBObjectType, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Object Owner:"), p.Panel), 2, 0);
    p.CBObjectOwner = combo(QStringLiteral("CBObjectOwner"), true);
    g->addWidget(p.CBObjectOwner, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Object Name:"), p.Panel), 3, 0);
    p.CBObjectName = combo(QStringLiteral("CBObjectName"), true);
    g->addWidget(p.CBObjectName, 3, 1);
    p.btnChoose = Button(p.Panel, QStringLiteral("btnChoose") + side, QStringLiteral("..."));
    p.btnChoose->setMaximumWidth(30);
    NotCarriedOut(p.btnChoose);
    g->addWidget(p.btnChoose, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Where Clause: (optional)"), p.Panel), 4, 0, 1, 3);
    p.MWhereClause = new QPlainTextEdit(p.Panel);
    p.MWhereClause->setObjectName(QStringLiteral("MWhereClause") + side);
    g->addWidget(p.MWhereClause, 5, 0, 1, 3);
    g->setColumnStretch(1, 1);
    g->setRowStretch(5, 1);
    return p;
}

} // namespace

TFrmCompareData::TFrmCompareData(QWidget* owner) : TFrmMDIChild(owner)
{
    setObjectName(QStringLiteral("FrmCompareData"));
    setWindowTitle(QStringLiteral("Compare Data"));
    resize(760, 480);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    main->addWidget(PageControl1);
    // The page is made without a parent because addTab hands it to the tab widget. The order of
    // the calls below is the order of the tabs.
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(name));
        PageControl1->addTab(w, caption);
        return w;
    };
    TabSheet1 = page("TabSheet1", QStringLiteral("Step 1: Select Data Sources"));
    TabSheet2 = page("TabSheet2", QStringLiteral("Step 2: Options"));
    TabSheet3 = page("TabSheet3", QStringLiteral("Step 3: Differences"));

    // Step 1: two equal panels with the ">" column between them; the layout keeps each panel at
    // half the page less half the column.
    auto* step1 = new QVBoxLayout(TabSheet1);
    auto* sides = new QHBoxLayout;
    Left = MakePanel(TabSheet1, QStringLiteral("Left"));
    Right = MakePanel(TabSheet1, QStringLiteral("Right"));
    auto* column = new QWidget(TabSheet1);
    column->setObjectName(QStringLiteral("PanelCopyButtons"));
    auto* cl = new QGridLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    btnCopyConnection = Button(column, QStringLiteral("btnCopyConnection"), QStringLiteral(">"));
    btnCopyObjectType = Button(column, QStringLiteral("btnCopyObjectType"), QStringLiteral(">"));
    btnCopyObjectOwner = Button(column, QStringLiteral("btnCopyObjectOwner"), QStringLiteral(">"));
    btnCopyObjectName = Button(column, QStringLiteral("btnCopyObjectName"), QStringLiteral(">"));
    btnCopyWhereClause = Button(column, QStringLiteral("btnCopyWhereClause"), QStringLiteral(">"));
    // The rows follow MakePanel's grid: the four buttons take rows 0 to 3, an empty widget stands
    // in row 4 opposite the where clause's label, and the last button lands in row 5 opposite its
    // editor. A row added to the panel needs one here too.
    int row = 0;
    for (QPushButton* b : {btnCopyConnection, btnCopyObjectType, btnCopyObjectOwner, btnCopyObjectName}) {
        b->setMaximumWidth(30);
        cl->addWidget(b, row++, 0);
    }
    cl->addWidget(new QWidget(column), row++, 0);
    btnCopyWhereClause->setMaximumWidth(30);
    cl->addWidget(btnCopyWhereClause, row, 0);
    // The same row stretches in MakePanel, so extra height goes to the where clause on both sides
    // and to its button's row in the column.
    cl->setRowStretch(row, 1);
    // Object type and where clause are left out here: their buttons stay enabled and are connected
    // below.
    for (QPushButton* b : {btnCopyConnection, btnCopyObjectOwner, btnCopyObjectName}) NotCarriedOut(b);
    sides->addWidget(Left.Panel, 1);
    sides->addWidget(column, 0);
    sides->addWidget(Right.Panel, 1);
    step1->addLayout(sides, 1);
    auto* b1 = new QHBoxLayout;
    btnNext1 = Button(TabSheet1, QStringLiteral("btnNext1"), QStringLiteral("Next  >"));
    b1->addStretch(1);
    b1->addWidget(btnNext1);
    step1->addLayout(b1);

    auto* step2 = new QVBoxLayout(TabSheet2);
    step2->addStretch(1);
    auto* b2 = new QHBoxLayout;
    btnBack2 = Button(TabSheet2, QStringLiteral("btnBack2"), QStringLiteral("<  Back"));
    btnNext2 = Button(TabSheet2, QStringLiteral("btnNext2"), QStringLiteral("Next  >"));
    b2->addStretch(1);
    b2->addWidget(btnBack2);
    b2->addWidget(btnNext2);
    step2->addLayout(b2);

    auto* step3 = new QVBoxLayout(TabSheet3);
    step3->addStretch(1);
    auto* b3 = new QHBoxLayout;
    btnBack3 = Button(TabSheet3, QStringLiteral("btnBack3"), QStringLiteral("<  Back"));
    btnCompare = Button(TabSheet3, QStringLiteral("btnCompare"), QStringLiteral("Compare"));
    NotCarriedOut(btnCompare);
    b3->addStretch(1);
    b3->addWidget(btnBack3);
    b3->addWidget(btnCompare);
    step3->addLayout(b3);

    // An index can be copied because both boxes hold the same fixed list: index 1 is "View" on
    // either side.
    connect(btnCopyObjectType, &QPushButton::clicked, this,
            [this] { Right.CBObjectType->setCurrentIndex(Left.CBObjectType->currentIndex()); });
    // The right text is replaced as a whole, so an empty left clause empties it, and setPlainText
    // also drops the right editor's undo history.
    connect(btnCopyWhereClause, &QPushButton::clicked, this,
            [this] { Right.MWhereClause->setPlainText(Left.MWhereClause->toPlainText()); });
    connect(btnNext1, &QPushButton::clicked, this, [this] { PageControl1->setCurrentWidget(TabSheet2); });
    connect(btnNext2, &QPushButton::clicked, this, [this] { PageControl1->setCurrentWidget(TabSheet3); });
    connect(btnBack2, &QPushButton::clicked, this, [this] { PageControl1->setCurrentWidget(TabSheet1); });
    connect(btnBack3, &QPushButton::clicked, this, [this] { PageControl1->setCurrentWidget(TabSheet2); });

    sWindowCaptionFull = QStringLiteral("Compare Data - ");
    sWindowCaptionShort = QStringLiteral("CD - ");
    FormCreate();
    // The wizard opens on step 1 whatever page was current after FormCreate.
    PageControl1->setCurrentIndex(0);
}

// The widgets are freed through their Qt parents, so there is nothing to release here.
TFrmCompareData::~TFrmCompareData() = default;

namespace UFrmCompareData {

// Each call makes another window. The main window is its parent, so the returned pointer is for
// use and not for the caller to delete.
TFrmCompareData* NewCompareDataWindow()
{
    auto* w = new TFrmCompareData(UMainWindow::Form());
    w->show();
    return w;
}

} // namespace UFrmCompareData
