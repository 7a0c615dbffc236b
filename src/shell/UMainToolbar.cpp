/*
 * Turns an ordered list of toolbar names from a settings file into visible toolbars and separator
 * lines, laid out in rows on the main window's panel. ReadToolbarLayout supplies the names,
 * ShowMainToolbarButtons matches them to child widgets and passes these to
 * TToolbarPanel::SetLayout, and Arrange computes the places. The preferences lists go the other
 * way: captions are resolved to toolbar names, saved, and the layout is then read back from the
 * file. The panel is looked up through FrmMain at each call rather than stored.
 */
#include "shell/UMainToolbar.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

#include <algorithm>

#include "core/UDM.h"
#include "core/UDisabledImages.h"
#include "core/UFunc_Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/TextEncoding.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"

namespace UMainToolbar {

namespace {

TToolbarPanel* Panel()
{
    // TToolbarPanel has no Q_OBJECT macro, so qobject_cast cannot tell it from a plain QWidget;
    // dynamic_cast gives nullptr for a widget of another type.
    return FrmMain ? dynamic_cast<TToolbarPanel*>(FrmMain->findChild<QWidget*>(QStringLiteral("PanelMainMenu")))
                   : nullptr;
}

bool IsSeparatorLine(const QObject* o)
{
    return o->objectName() == kSeparatorLineName;
}

bool IsLineHolder(const QObject* o)
{
    return o->objectName() == kSeparatorHolderName;
}

// The one-button toolbars of the panel, in its order.
QList<QWidget*> Toolbars(const QWidget* panel)
{
    QList<QWidget*> bars;
    // children() lists direct children only, in stacking order, so raising or lowering a toolbar
    // would change its place here.
    for (QObject* o : panel->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !IsSeparatorLine(w) && !IsLineHolder(w)) bars << w;
    return bars;
}

QToolButton* FirstButton(const QWidget* bar)
{
    // The null name matches a button of any name; the direct-children option keeps buttons nested
    // deeper out.
    return bar ? bar->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The panel

QSize TToolbarPanel::sizeHint() const
{
    return {Width(), Arrange(Width(), false)};
}

QSize TToolbarPanel::minimumSizeHint() const
{
    // The minimum width of 0 lets the window become narrower than its toolbars, which then wrap
    // into more rows.
    return {0, Arrange(Width(), false)};
}

void TToolbarPanel::resizeEvent(QResizeEvent*)
{
    // A new width can change the number of rows. The parent layout is asked again only when the
    // needed height differs from the present one, which lets the resizing settle.
    if (Arrange(width(), true) != height()) updateGeometry();
}

bool TToolbarPanel::event(QEvent* e)
{
    // Qt posts this when a child is shown, hidden or changes its size hint. The panel has no
    // QLayout to react to it, so it places its children itself.
    if (e->type() == QEvent::LayoutRequest) {
        Arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(e);
}

void TToolbarPanel::SetLayout(const QList<QWidget*>& order)
{
    FLayout.clear();
    for (QWidget* w : order)
        if (w) FLayout << w;
    // Set even for an empty order, so that Arrange then places nothing instead of falling back to
    // every toolbar.
    FHasLayout = true;
    Arrange(Width(), true);
    updateGeometry();
}

QWidget* TToolbarPanel::NewLineHolder()
{
    if (FLines) {
        FLines->hide();   // its lines go unseen, without a repaint each
        delete FLines.data();
    }
    FLines = new QWidget(this);
    FLines->setObjectName(kSeparatorHolderName);
    // Clicks pass through the holder to what lies beneath, although it covers the whole panel.
    FLines->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLines->setGeometry(rect());
    // Keeps the lines behind the toolbars. The holder stays hidden until ShowMainToolbarButtons
    // shows it with its lines in place.
    FLines->lower();
    return FLines;
}

int TToolbarPanel::Width() const
{
    // A width of 0 would give every toolbar a row of its own, so the parent's width, or 800
    // without a parent, stands in.
    return width() > 0 ? width() : (parentWidget() ? parentWidget()->width() : 800);
}

// With place false nothing moves, so the size hints can call this freely; both modes run the same
// steps and therefore agree on the height.
int TToolbarPanel::Arrange(int width, bool place) const
{
    QList<QWidget*> entries;
    if (FHasLayout) {
        // An entry whose widget has been deleted reads as null and is left out.
        for (const QPointer<QWidget>& w : FLayout)
            if (w) entries << w;
    } else {
        entries = Toolbars(this);
    }
    const QWidget* newBar = findChild<QWidget*>(QStringLiteral("ToolBarNew"), Qt::FindDirectChildrenOnly);
    // With a "ToolBarNew" hint of 30 a line is 26 high; drawn 2 pixels down, it leaves 2 pixels
    // free below in a row of 30.
    const int lineHeight = std::max(1, (newBar ? newBar->sizeHint().height() : 30) - 4);
    int x = 0, y = 0, row = 0;
    for (QWidget* w : entries) {
        // Tested before visibility, because the holder of new lines is still hidden when SetLayout
        // runs. A line never starts a new row itself.
        if (IsSeparatorLine(w)) {
            if (place) w->setGeometry(x + 3, y + 2, 3, lineHeight);
            x += 8;
            row = std::max(row, lineHeight + 4);
            continue;
        }
        // Asks whether the toolbar would show if the panel did, so the measuring also works before
        // the window is on the screen.
        if (!w->isVisibleTo(this)) continue;
        const QSize size = w->sizeHint();
        // At width 100, toolbars of 40, a line, 40 and 40 reach x = 40, 48 and 88; the last would
        // end at 128, so it moves to the next row. The x > 0 test lets a toolbar wider than the
        // panel stay at the start of a row.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += row;
            row = 0;
        }
        if (place) w->setGeometry(x, y, size.width(), size.height());
        x += size.width();
        row = std::max(row, size.height());
    }
    // The lines' holder lies over the panel, so their places are the panel's.
    if (place && FLines) FLines->setGeometry(0, 0, width, std::max(y + row, height()));
    // y is the top of the last row, so that row's height is still to be added; no entries give 0.
    return y + row;
}

// ---------------------------------------------------------------------------------------------
// The layout

QStringList DefListToolbar()
{
    return {QStringLiteral("ToolBarNew"),
            kSeparatorName,
            QStringLiteral("ToolBarLogOn"),
            QStringLiteral("ToolBarLogOff"),
            kSeparatorName,
            QStringLiteral("ToolBarReopen"),
            QStringLiteral("ToolBarSave"),
            kSeparatorName,
            QStringLiteral("ToolBarPrint"),
            kSeparatorName,
            QStringLiteral("ToolBarExecute"),
            QStringLiteral("ToolBarBreak"),
            QStringLiteral("ToolBarCommit"),
            QStringLiteral("ToolBarRollback"),
            kSeparatorName,
            QStringLiteral("ToolBarInvalidObjects"),
            QStringLiteral("ToolBarSessions"),
            QStringLiteral("ToolBarFindDatabaseObjects"),
            QStringLiteral("ToolBarSelectionComment"),
            QStringLiteral("ToolBarSelectionUnComment"),
            QStringLiteral("ToolBarExplainPlan")};
}

QString GetToolbarSettingsFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("ToolbarButtons.ini");
}

QStringList ReadToolbarLayout()
{
    QString text;
    try {
        const QString fileName = GetToolbarSettingsFileName();
        if (!QFileInfo::exists(fileName)) return DefListToolbar();
        text = rtl::LoadTextFile(fileName);
    } catch (const rtl::EInOutError&) {
        // No settings folder, or a file that cannot be read: the layout of a first start.
        return DefListToolbar();
    }
    // The pair comes first in the pattern so that it counts as one break, which keeps the line
    // number in the damage report right.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // A toolbar's name is a word of letters, digits and underscores; a name of a toolbar this
    // program lacks stays (the readers skip it), anything else is no layout of the program's.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList names;
    QSet<QString> seen;
    const QStringList lines = text.split(lineBreak);
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = lines.at(i).trimmed();
        if (name.isEmpty()) continue;
        if (!word.match(name).hasMatch()) {
            // Kept aside and named; the layout of a first start shows.
            try {
                rtl::KeepDamagedFile(GetToolbarSettingsFileName(),
                                     QStringLiteral("line %1 names no toolbar").arg(i + 1));
            } catch (const rtl::EInOutError&) {
            }
            // One bad line rejects the whole file, including the names already collected.
            return DefListToolbar();
        }
        // Only separators may repeat; a second mention of a toolbar is dropped.
        if (name != kSeparatorName) {
            if (seen.contains(name)) continue;
            seen.insert(name);
        }
        names << name;
    }
    // An existing file without names gives an empty list, hence no toolbars, not the default
    // layout.
    return names;
}

QWidget* GetToolBarByName(const QString& name)
{
    TToolbarPanel* panel = Panel();
    // A null name would match every child in Qt's search, so empty names are turned away first.
    if (!panel || name.isEmpty()) return nullptr;
    const QList<QWidget*> found = panel->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly);
    return found.isEmpty() ? nullptr : found.last();
}

QToolButton* GetButtonByName(const QString& name)
{
    return FirstButton(GetToolBarByName(name));
}

QToolButton* GetToolbarButtonByCaption(const QString& caption)
{
    TToolbarPanel* panel = Panel();
    if (!panel) return nullptr;
    QToolButton* found = nullptr;
    // The loop runs on after a match, so the last toolbar with the caption wins.
    for (QWidget* bar : Toolbars(panel))
        if (QToolButton* b = FirstButton(bar); b && b->text() == caption) found = b;
    return found;
}

void LoadToolbarButtonsPreferences()
{
    ShowMainToolbarButtons(ReadToolbarLayout());
}

void ShowMainToolbarButtons(const QStringList& names)
{
    TToolbarPanel* panel = Panel();
    if (!panel) return;
    // The lines of the earlier layout go at once, so that none is left on the panel.
    QWidget* holder = panel->NewLineHolder();
    // By name (the last of a name, as GetToolBarByName), each shown once.
    QHash<QString, QWidget*> bars;
    // All toolbars are hidden first, so one missing from names stays hidden. A later insert under
    // the same name replaces the earlier one.
    for (QWidget* bar : Toolbars(panel)) {
        bar->hide();
        bars.insert(bar->objectName(), bar);
    }
    QList<QWidget*> order;
    QSet<QWidget*> placed;
    for (const QString& name : names) {
        if (name == kSeparatorName) {
            auto* line = new QFrame(holder);
            line->setObjectName(kSeparatorLineName);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            order << line;
            continue;
        }
        QWidget* bar = bars.value(name);
        // Skips names without a toolbar and toolbars already placed, as callers may pass a list
        // that did not come from ReadToolbarLayout.
        if (!bar || placed.contains(bar)) continue;
        placed.insert(bar);
        bar->show();
        order << bar;
    }
    panel->SetLayout(order);
    holder->show();   // with its lines
}

// ---------------------------------------------------------------------------------------------
// Images

void CreateDisabledImageListForMainToolbar()
{
    if (!DM || !FrmMain) return;
    const vcl::TImageList images = DM->ImageList24tbarMain;   // shares the images
    // Must be set before the loop below, since SetButtonImage passes this list on for the disabled
    // look.
    FrmMain->FMainToolBarDisabledImages = std::make_unique<vcl::TImageList>(
        images.Size(), images.Count(), [images](int index, const QSize& size) {
            // value(0) yields an empty image when no greyed copy was made, where indexing would go
            // out of range.
            return UDisabledImages::CreateDisabledImageList({images.Image(index)}, size).value(0);
        });
    auto* panel = FrmMain->findChild<QWidget*>(QStringLiteral("PanelMainMenu"));
    if (!panel) return;
    for (QToolButton* b : panel->findChildren<QToolButton*>()) {
        b->setIconSize(images.Size());
        const QVariant index = b->property("ImageIndex");
        // A button without the property keeps the icon it has.
        if (index.isValid()) SetButtonImage(b, index.toInt());
    }
}

void SetButtonImage(QToolButton* button, int index)
{
    // Stored before the DM check, so an index given too early is picked up later by
    // CreateDisabledImageListForMainToolbar.
    button->setProperty("ImageIndex", index);
    if (!DM) return;
    const QIcon icon =
        DM->ImageList24tbarMain.Icon(index, FrmMain ? FrmMain->FMainToolBarDisabledImages.get() : nullptr);
    // A tool button takes its icon from its default action, so an icon set on the button alone
    // would be replaced at the action's next change.
    if (QAction* command = button->defaultAction()) command->setIcon(icon);
    else button->setIcon(icon);
}

// ---------------------------------------------------------------------------------------------
// The preferences' lists

void PaintPreferencesToolbarListBoxs()
{
    if (!FrmPreferences || !FrmPreferences->LBSelectedButtons) return;
    QListWidget* selected = FrmPreferences->LBSelectedButtons;
    QListWidget* available = FrmPreferences->LBAvailableButtons;
    selected->setUpdatesEnabled(false);
    available->setUpdatesEnabled(false);
    // Turns painting back on at every way out, including the early return without a panel and an
    // exception.
    struct TResume {
        QListWidget* A;
        QListWidget* B;
        ~TResume()
        {
            A->setUpdatesEnabled(true);
            B->setUpdatesEnabled(true);
        }
    } resume{selected, available};
    selected->clear();
    available->clear();
    for (const QString& name : ReadToolbarLayout())
        if (QToolButton* b = GetButtonByName(name)) selected->addItem(b->text());
    TToolbarPanel* panel = Panel();
    if (!panel) return;
    for (QWidget* bar : Toolbars(panel)) {
        QToolButton* b = FirstButton(bar);
        // isHidden() tells whether the toolbar itself was hidden, regardless of its window. A
        // missing "Tag" reads as 0 and so is listed; a negative one keeps the button out.
        if (b && bar->isHidden() && b->property("Tag").toInt() >= 0) available->addItem(b->text());
    }
}

void SaveToolbarSelectedButtons()
{
    if (!FrmPreferences || !FrmPreferences->LBSelectedButtons) return;
    QListWidget* selected = FrmPreferences->LBSelectedButtons;
    QString text;
    // The list holds only captions, so each is traced back to its button, whose parent is the
    // toolbar named in the file.
    for (int i = 0; i < selected->count(); ++i)
        if (QToolButton* b = GetToolbarButtonByCaption(selected->item(i)->text()))
            text += b->parentWidget()->objectName() + QStringLiteral("\r\n");
    rtl::SaveTextFile(GetToolbarSettingsFileName(), text, rtl::TTextEncoding::Utf8);
    // Reads the file just written, so the toolbar shows what the next start will load.
    LoadToolbarButtonsPreferences();
}

} // namespace UMainToolbar
