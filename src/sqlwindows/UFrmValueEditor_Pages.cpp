// The value editor's picture page, toolbar commands and highlighter menu.

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <Qsci/qscilexer.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFrmXMLEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "core/UFunc_Strings.h"
#include "core/URotateBitmap.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/HexView.h"
#include "sqlwindows/UFrmValueEditor.h"
#include "sqlwindows/UValueEditorScripts.h"

#include <cmath>

namespace {
// These values are compared with PCValueEditor's current index when printing and formatting, so
// their order has to follow the order of the tabs.
enum { pgText, pgRTF, pgScript, pgHTML, pgImage, pgHEX };
}

// Both labels are cleared before decoding, so bytes that are no picture leave a blank page rather
// than the previous picture. FImage is replaced either way; after a failure it is null, which
// turns printing and turning into no-ops. Reading through Stream() matters because a waiting text
// value has no bytes in AStream yet.
bool TFrmValueEditor::InitImage()
{
    PanelGraphic->clear();
    Image1->clear();
    QString name;
    FImage = UFrmValueEditor::DecodePicture(Stream(), name);
    if (FImage.isNull()) return false;
    // A PNG of 640 by 480 pixels gives " PNG  640 x 480".
    PanelGraphic->setText(QStringLiteral(" %1  %2 x %3").arg(name).arg(FImage.width()).arg(FImage.height()));
    ShowImage();
    return true;
}

// Draws from FImage each time and never from the pixmap on screen, so switching between the two
// sizes does not add up scaling losses.
void TFrmValueEditor::ShowImage()
{
    if (FImage.isNull()) {
        Image1->clear();
        return;
    }
    // The label's caption is the only record of the mode, and it names what a click would switch
    // to: "full size" means the picture is now fitted to the box. Changing or translating the
    // caption in one place would break this test.
    const bool fit = LabelFullSize->text() == QLatin1String("full size");
    QPixmap pixmap = QPixmap::fromImage(FImage);
    if (fit) {
        const QSize box = ScrollBoxImg->viewport()->size();
        // Fitting only shrinks. A 1600 x 800 picture in a 400 x 400 box becomes 400 x 200, while
        // one of 100 x 50 keeps its size and is centred.
        if (pixmap.width() > box.width() || pixmap.height() > box.height())
            pixmap = pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        Image1->setAlignment(Qt::AlignCenter);
        ScrollBoxImg->setWidgetResizable(true);
    } else {
        Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // With resizing off the scroll area leaves the label at the size set here, so a picture
        // larger than the viewport can be scrolled instead of being cut to it.
        ScrollBoxImg->setWidgetResizable(false);
        Image1->resize(pixmap.size());
    }
    Image1->setPixmap(pixmap);
}

void TFrmValueEditor::LabelFullSizeClick()
{
    LabelFullSize->setText(LabelFullSize->text() == QLatin1String("full size") ? QStringLiteral("stretch")
                                                                                 : QStringLiteral("full size"));
    ShowImage();
}

void TFrmValueEditor::TurnImage(bool right)
{
    // Only the picture shown turns: the value's bytes stay as they are.
    if (FImage.isNull()) return;
    // The angle is in radians, a quarter turn, positive for right. FImage itself is replaced, so
    // turns add up: two to the right give 180 degrees, and printing uses the turned picture.
    URotateBitmap::RotateBitmap(FImage, right ? float(M_PI / 2) : float(-M_PI / 2), true, QColor());
    ShowImage();
}

bool TFrmValueEditor::eventFilter(QObject* watched, QEvent* e)
{
    // A QLabel has no click signal, so the mouse release stands in for one.
    if (watched == LabelFullSize && e->type() == QEvent::MouseButtonRelease) {
        LabelFullSizeClick();
        return true;
    }
    // In the syntax editors Ctrl+F and Ctrl+R open the search window for that editor and F3 finds
    // the next match; Escape stays the window's Cancel.
    if ((watched == SynMemoText || watched == SMScript) && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Escape && UFrmSearchAndReplaceText::IsSearchKey(key)) {
            // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it
            // makes the key arrive as an ordinary KeyPress, which then does the work below;
            // otherwise a window shortcut on the same key could take it first.
            if (e->type() == QEvent::ShortcutOverride) {
                key->accept();
                return true;
            }
            auto* memo = static_cast<editor::TSyntaxMemo*>(watched);
            const bool next = key->key() == Qt::Key_F3;
            vcl::RunHandled(this, [&] {
                if (next) UFrmSearchAndReplaceText::FindNextF3(this, memo);
                else UFrmSearchAndReplaceText::ReCreateSearchWindow(this, memo);
            });
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, e);
}

void TFrmValueEditor::tbOpenClick()
{
    vcl::TOpenDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedOpenDialog(local);
    if (!dlg.Execute()) return;
    try {
        // If loading throws, the assignment does not happen and the waiting text is not dropped,
        // so the old value survives a failed open. After success the waiting text has to go before
        // LoadValue, since it would otherwise still stand for the value.
        AStream = rtl::LoadFileBytes(dlg.FileName);
        DropWaitingText();
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    LoadValue();
    // The page shows new bytes: they go back on OK even where the page keeps no edits.
    SynMemoText->setModified(false);
}

void TFrmValueEditor::tbSaveClick()
{
    vcl::TSaveDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedSaveDialog(local);
    if (!dlg.Execute()) return;
    // The order matters: SaveValue takes the active page's edits into the value, then Stream() is
    // called for its effect of turning a waiting text into AStream, which the writer below reads
    // directly. Both come after the dialog, so cancelling changes nothing.
    SaveValue();
    Stream();
    try {
        rtl::WriteFileAtomically(dlg.FileName, [this](QIODevice& to) {
            // A short write is raised as an exception, so it ends in the error message like any
            // other failure.
            if (to.write(AStream) != AStream.size()) throw rtl::EInOutError(to.errorString());
        });
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmValueEditor::tbPrintClick()
{
    switch (PCValueEditor->currentIndex()) {
    case pgText: UObjectsOperations::PrintSyntaxMemo(SynMemoText); break;
    case pgScript: UObjectsOperations::PrintSyntaxMemo(SMScript); break;
    case pgRTF: vcl::UI().PrintDocument(*RichEdit1->document()); break;
    case pgHTML: vcl::UI().PrintDocument(*HtmlViewer1->document()); break;
    case pgImage:
        if (!FImage.isNull()) vcl::UI().PrintImage(FImage);
        break;
    case pgHEX: {
        // The rows as the view shows them, one line each.
        QString rows;
        // The division rounds down and the extra one covers the partial last row: 40 bytes at 16
        // per row give 2 + 1 = 3 rows. An empty value still gives one row.
        const qsizetype count = MPHexEditorEx1->DataSize() / MPHexEditorEx1->BytesPerRow() + 1;
        for (qsizetype r = 0; r < count; ++r) rows += MPHexEditorEx1->RowText(r) + u'\n';
        QTextDocument doc;
        doc.setDefaultFont(MPHexEditorEx1->font());
        doc.setPlainText(rows);
        vcl::UI().PrintDocument(doc);
        break;
    }
    default: break;
    }
}

void TFrmValueEditor::tbClearClick()
{
    AStream.clear();
    DropWaitingText();
    LoadValue();
}

void TFrmValueEditor::tbFormatterClick(bool json)
{
    const int page = PCValueEditor->currentIndex();
    if (page != pgText && page != pgScript) {
        UFunc::ShowErrorMsg(QStringLiteral("Please choose Text or Script tab for format."));
        return;
    }
    editor::TSyntaxMemo* memo = page == pgText ? SynMemoText : SMScript;
    QString result;
    const bool ok = json ? UFunc::FormatJson(memo->Text(), result) : UFrmXMLEditor::FormatXMLText(memo->Text(), result);
    // On failure the memo has not been touched yet, so the text stays as it was.
    if (!ok) return;
    // The editor's undo keeps the text before the formatting.
    memo->selectAll(true);
    memo->SetSelText(result);
}

// Highlighter names are paths split at "::": "A::B::C" becomes item C in submenu B of submenu A,
// and a name without "::" goes straight into miScripts. The menu's own actions show whether it was
// already built, so a second call returns at once.
void TFrmValueEditor::FillScriptMenu()
{
    if (!miScripts->actions().isEmpty()) return;
    if (DM) DM->bLoadScripts = true;
    const QList<UValueEditorScripts::THighlighter>& list = UValueEditorScripts::Highlighters();
    for (int index = 0; index < list.size(); ++index) {
        const QStringList parts = list[index].Name.split(QStringLiteral("::"));
        QMenu* menu = miScripts;
        for (int p = 0; p + 1 < parts.size(); ++p) {
            QMenu* found = nullptr;
            // Submenus are matched without regard to case, so "Sql::X" and "SQL::Y" share one
            // submenu, titled as the first of them spelled it.
            for (QAction* a : menu->actions())
                if (a->menu() && a->text().compare(parts[p], Qt::CaseInsensitive) == 0) found = a->menu();
            if (!found) found = menu->addMenu(parts[p]);
            menu = found;
        }
        QAction* item = menu->addAction(parts.last());
        item->setCheckable(true);
        item->setData(index);
        connect(item, &QAction::triggered, this, [this, index, item] {
            const UValueEditorScripts::THighlighter& h = UValueEditorScripts::Highlighters()[index];
            QsciLexer* old = SMScript->lexer();
            // The new lexer is installed before the old one is deleted, so the editor never holds
            // a pointer to a freed lexer. With no previous lexer the delete acts on null and does
            // nothing.
            SMScript->setLexer(h.Make(SMScript));
            delete old;
            btnScripts->setText(h.Name);
            // The lambda calls itself for nested submenus, so it needs a named std::function it
            // can capture by reference.
            std::function<void(QMenu*)> uncheck = [&](QMenu* m) {
                for (QAction* a : m->actions()) {
                    if (a->menu()) uncheck(a->menu());
                    else a->setChecked(false);
                }
            };
            uncheck(miScripts);
            // Checking comes last because the sweep above clears this item too. It also restores
            // the mark when the user picks the current highlighter again, as that click toggles it
            // off. setChecked does not emit triggered, so this handler is not re-entered.
            item->setChecked(true);
        });
    }
}
