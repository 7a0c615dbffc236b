/*
 * Shows one database value as text, RTF, script, HTML, picture or hex bytes, and writes the edited
 * result back to a field or a query parameter. The value lives in one buffer, either as bytes or
 * as a waiting string that is turned into UTF-8 only when a page needs bytes. Changing page saves
 * the page being left into the buffer and loads the new page from it, so the pages never exchange
 * data directly. Modified flags decide whether a page has anything to save. The functions at the
 * end fill the buffer, open a suitable page, run the dialog and store the result after OK. A value
 * that is not clean text can be changed on the HEX page but not on the text pages.
 */
#include "sqlwindows/UFrmValueEditor.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "core/UDM_Pref.h"
#include "core/UFunc_Messages.h"
#include "core/UGraphicFormats.h"
#include "platform/dac/OraParams.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/HexView.h"
#include "platform/vcl/RtfText.h"

using namespace UFrmValueEditor;

namespace {

// These are tab indexes and must follow the order in which the constructor calls Page: the image
// page is the fifth one made, so pgImage is 4.
enum { pgText, pgRTF, pgScript, pgHTML, pgImage, pgHEX, pgExternal };

// The key dispatcher is attached only if the preferences module exists and has a key mapping;
// without it the memo keeps its own keys.
editor::TSyntaxMemo* MakeMemo(QWidget* parent, const char* name)
{
    auto* memo = new editor::TSyntaxMemo(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setTabWidth(4);
    if (DM_Pref && DM_Pref->SyntKeyMapping1)
        new editor::TKeyDispatcher(memo, DM_Pref->SyntKeyMapping1, memo);
    return memo;
}

// Appends the tab, so the order of calls fixes each page's index. The layout made here is the one
// the constructor later reaches through layout() to add the page's controls.
QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    tabs->addTab(page, caption);
    return page;
}

} // namespace

TFrmValueEditor::TFrmValueEditor(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmValueEditor"));
    setWindowTitle(QStringLiteral("Value Editor"));
    resize(760, 540);
    auto* main = new QVBoxLayout(this);

    ToolBarValueEditor = new QToolBar(this);
    ToolBarValueEditor->setObjectName(QStringLiteral("ToolBarValueEditor"));
    ToolBarValueEditor->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto act = [this](const char* name, const QString& text, const QString& hint) {
        QAction* a = ToolBarValueEditor->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? text : hint);
        return a;
    };
    tbOpen = act("tbOpen", QStringLiteral("Open"), QStringLiteral("Open from file"));
    tbSave = act("tbSave", QStringLiteral("Save As"), QStringLiteral("Save to file"));
    tbPrint = act("tbPrint", QStringLiteral("Print"), QString());
    tbClear = act("tbClear", QStringLiteral("Clear"), QString());
    ToolBarValueEditor->addSeparator();
    tbFormatterXML = act("tbFormatterXML", QStringLiteral("XML formatter"), QString());
    tbFormatterJSON = act("tbFormatterJSON", QStringLiteral("JSON formatter"), QString());
    // A toolbar has no stretch of its own; this empty expanding widget pushes the character count
    // to the right edge.
    auto* spacer = new QWidget(ToolBarValueEditor);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBarValueEditor->addWidget(spacer);
    LabelCharsCount = new QLabel(QStringLiteral("0 chars"), ToolBarValueEditor);
    LabelCharsCount->setObjectName(QStringLiteral("LabelCharsCount"));
    ToolBarValueEditor->addWidget(LabelCharsCount);
    main->addWidget(ToolBarValueEditor);

    PCValueEditor = new QTabWidget(this);
    PCValueEditor->setObjectName(QStringLiteral("PCValueEditor"));
    main->addWidget(PCValueEditor, 1);

    TSText = Page(PCValueEditor, "TSText", QStringLiteral("Text"));
    SynMemoText = MakeMemo(TSText, "SynMemoText");
    // Never highlighted: no style byte per character of a long value.
    SynMemoText->UsePlainDocument();
    SynMemoText->installEventFilter(this);   // Ctrl+F, Ctrl+R and F3 (eventFilter)
    {
        QFont f(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        SynMemoText->SetFont(f);
        SynMemoText->setColor(QColor(0, 0, 128));
    }
    // Over the text of a value that is not text as a whole: why the page only shows it.
    LabelNotText = new QLabel(TSText);
    LabelNotText->setObjectName(QStringLiteral("LabelNotText"));
    LabelNotText->setWordWrap(true);
    LabelNotText->hide();
    TSText->layout()->addWidget(LabelNotText);
    TSText->layout()->addWidget(SynMemoText);

    TSRTF = Page(PCValueEditor, "TSRTF", QStringLiteral("RTF"));
    RichEdit1 = new QTextEdit(TSRTF);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TSRTF->layout()->addWidget(RichEdit1);

    TSScript = Page(PCValueEditor, "TSScript", QStringLiteral("Script"));
    {
        auto* split = new QSplitter(Qt::Horizontal, TSScript);
        auto* left = new QWidget(split);
        auto* leftBox = new QVBoxLayout(left);
        leftBox->setContentsMargins(0, 0, 0, 0);
        btnScripts = new QToolButton(left);
        btnScripts->setObjectName(QStringLiteral("btnScripts"));
        btnScripts->setText(QStringLiteral("Format"));
        btnScripts->setPopupMode(QToolButton::InstantPopup);
        btnScripts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        PopupMenuScripts = new QMenu(btnScripts);
        PopupMenuScripts->setObjectName(QStringLiteral("PopupMenuScripts"));
        miScripts = PopupMenuScripts->addMenu(QStringLiteral("Scripts"));
        miScripts->setObjectName(QStringLiteral("miScripts"));
        btnScripts->setMenu(PopupMenuScripts);
        SyntaxTreeView1 = new QTreeWidget(left);
        SyntaxTreeView1->setObjectName(QStringLiteral("SyntaxTreeView1"));
        SyntaxTreeView1->setHeaderHidden(true);
        leftBox->addWidget(btnScripts);
        leftBox->addWidget(SyntaxTreeView1, 1);
        SMScript = MakeMemo(split, "SMScript");
        SMScript->installEventFilter(this);
        SMScript->SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        split->addWidget(left);
        split->addWidget(SMScript);
        split->setStretchFactor(1, 1);
        split->setSizes({160, 560});
        TSScript->layout()->addWidget(split);
    }

    TSHTML = Page(PCValueEditor, "TSHTML", QStringLiteral("HTML"));
    HtmlViewer1 = new QTextBrowser(TSHTML);
    HtmlViewer1->setObjectName(QStringLiteral("HtmlViewer1"));
    // A value is shown, never followed: nothing is fetched or opened.
    HtmlViewer1->setOpenLinks(false);
    HtmlViewer1->setOpenExternalLinks(false);
    HtmlViewer1->setStyleSheet(QStringLiteral("QTextBrowser { background: white; color: black; }"));
    {
        QFont serif(QStringLiteral("serif"));
        serif.setStyleHint(QFont::Serif);
        HtmlViewer1->document()->setDefaultFont(serif);
    }
    TSHTML->layout()->addWidget(HtmlViewer1);

    TSImage = Page(PCValueEditor, "TSImage", QStringLiteral("Image"));
    {
        auto* info = new QWidget(TSImage);
        info->setObjectName(QStringLiteral("InfoBar"));
        info->setAutoFillBackground(true);
        info->setStyleSheet(QStringLiteral("#InfoBar { background: black; } QLabel { color: white; }"));
        auto* row = new QHBoxLayout(info);
        row->setContentsMargins(2, 2, 2, 2);
        PanelGraphic = new QLabel(QString(), info);
        PanelGraphic->setObjectName(QStringLiteral("PanelGraphic"));
        LabelFullSize = new QLabel(QStringLiteral("full size"), info);
        LabelFullSize->setObjectName(QStringLiteral("LabelFullSize"));
        LabelFullSize->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so its mouse events have to be taken in eventFilter.
        LabelFullSize->installEventFilter(this);
        sbTurnImageRight = new QToolButton(info);
        sbTurnImageRight->setObjectName(QStringLiteral("sbTurnImageRight"));
        sbTurnImageRight->setText(QStringLiteral("\u21BB"));
        sbTurnImageRight->setToolTip(QStringLiteral("Turn Right"));
        sbTurnImageLeft = new QToolButton(info);
        sbTurnImageLeft->setObjectName(QStringLiteral("sbTurnImageLeft"));
        sbTurnImageLeft->setText(QStringLiteral("\u21BA"));
        sbTurnImageLeft->setToolTip(QStringLiteral("Turn Left"));
        row->addWidget(PanelGraphic, 1);
        row->addWidget(LabelFullSize);
        row->addWidget(sbTurnImageRight);
        row->addWidget(sbTurnImageLeft);
        TSImage->layout()->addWidget(info);
        ScrollBoxImg = new QScrollArea(TSImage);
        ScrollBoxImg->setObjectName(QStringLiteral("ScrollBoxImg"));
        ScrollBoxImg->setStyleSheet(QStringLiteral("QScrollArea { background: #363636; }"));
        ScrollBoxImg->setAlignment(Qt::AlignCenter);
        // Made without a parent because setWidget below hands it to the scroll area, which then
        // owns it.
        Image1 = new QLabel;
        Image1->setObjectName(QStringLiteral("Image1"));
        Image1->setAlignment(Qt::AlignCenter);
        Image1->setStyleSheet(QStringLiteral("background: #363636;"));
        ScrollBoxImg->setWidget(Image1);
        // The label grows to fill the viewport, so a small picture stays centred on the dark
        // background.
        ScrollBoxImg->setWidgetResizable(true);
        TSImage->layout()->addWidget(ScrollBoxImg);
    }

    TSHEX = Page(PCValueEditor, "TSHEX", QStringLiteral("HEX"));
    MPHexEditorEx1 = new vcl::THexView(TSHEX);
    MPHexEditorEx1->setObjectName(QStringLiteral("MPHexEditorEx1"));
    TSHEX->layout()->addWidget(MPHexEditorEx1);

    TSExternal = Page(PCValueEditor, "TSExternal", QStringLiteral("External"));
    // Hidden rather than left out, so the tab still holds its index.
    PCValueEditor->setTabVisible(pgExternal, false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    main->addLayout(buttons);

    connect(bOK, &QPushButton::clicked, this, &TFrmValueEditor::bOKClick);
    // Cancel skips SaveValue, and the callers write nothing unless the dialog returns mrOk, so
    // edits on any page are dropped.
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tbOpen, &QAction::triggered, this, &TFrmValueEditor::tbOpenClick);
    connect(tbSave, &QAction::triggered, this, &TFrmValueEditor::tbSaveClick);
    connect(tbPrint, &QAction::triggered, this, &TFrmValueEditor::tbPrintClick);
    connect(tbClear, &QAction::triggered, this, &TFrmValueEditor::tbClearClick);
    connect(tbFormatterXML, &QAction::triggered, this, [this] { tbFormatterClick(false); });
    connect(tbFormatterJSON, &QAction::triggered, this, [this] { tbFormatterClick(true); });
    connect(sbTurnImageRight, &QToolButton::clicked, this, [this] { TurnImage(true); });
    connect(sbTurnImageLeft, &QToolButton::clicked, this, [this] { TurnImage(false); });
    // The count follows the typing on each editable page; LoadValue refreshes it for the others.
    connect(SynMemoText, &QsciScintilla::textChanged, this, &TFrmValueEditor::InitLabelSize);
    connect(SMScript, &QsciScintilla::textChanged, this, &TFrmValueEditor::InitLabelSize);
    connect(RichEdit1, &QTextEdit::textChanged, this, &TFrmValueEditor::InitLabelSize);
    connect(MPHexEditorEx1, &vcl::THexView::Changed, this, &TFrmValueEditor::InitLabelSize);
    connect(PCValueEditor, &QTabWidget::currentChanged, this, &TFrmValueEditor::PageChanging);
    connect(miScripts, &QMenu::aboutToShow, this, &TFrmValueEditor::FillScriptMenu);

    PCValueEditor->setCurrentIndex(pgText);
    // currentChanged reports only the new index, so the page being left has to be remembered here
    // for PageChanging.
    FActivePage = pgText;
}

TFrmValueEditor::~TFrmValueEditor() = default;

// The flag is kept as well as applied, because FollowNotText sets the text pages' state again at
// each load and must not unlock a read-only editor.
void TFrmValueEditor::SetReadOnlyEditor(bool value)
{
    FReadOnlyEditor = value;
    SynMemoText->SetReadOnly(value);
    RichEdit1->setReadOnly(value);
    SMScript->SetReadOnly(value);
    MPHexEditorEx1->SetReadOnlyView(value);
}

// An empty result means the text pages may edit the value. A waiting string is tested for NUL
// alone, as it is already characters; bytes are tested for NUL and then for valid UTF-8. The bytes
// 41 00 42 give the first message, and FF 41 gives the second.
QString TFrmValueEditor::NotTextReason() const
{
    if (FTextWaiting ? FValueText.contains(QChar(0)) : AStream.contains('\0'))
        return QStringLiteral("Read only here: the value holds a NUL character, which text cannot keep. Edit it on the HEX page.");
    if (!FTextWaiting && !rtl::IsValidUtf8(AStream))
        return QStringLiteral("Read only here: the value is not UTF-8 text. Edit it on the HEX page.");
    return QString();
}

// Called by LoadValue before a text page is filled, with the reason or an empty string. Passing an
// empty one hides the label and gives editing back, unless the whole editor is read-only.
void TFrmValueEditor::FollowNotText(const QString& reason)
{
    // A text page would keep only part of such a value (up to a NUL, or its bytes re-encoded):
    // it shows the value and takes no edits.
    const bool readOnly = FReadOnlyEditor || !reason.isEmpty();
    SynMemoText->SetReadOnly(readOnly);
    SMScript->SetReadOnly(readOnly);
    RichEdit1->setReadOnly(readOnly);
    LabelNotText->setText(reason);
    LabelNotText->setVisible(!reason.isEmpty());
}

void TFrmValueEditor::PageChanging(int newIndex)
{
    // While OpenValue picks the first page there are no edits to keep, so only the index is
    // recorded.
    if (!FPageHandlers) {
        FActivePage = newIndex;
        return;
    }
    // The page left keeps its edits in the buffer; the page come to shows the buffer.
    PCValueEditor->blockSignals(true);
    // The tab has already changed when the signal arrives, but SaveValue works on the current
    // page. Going from Text to HEX, the index is put back to 0, the memo is saved, and index 5 is
    // set before LoadValue fills the hex view. Signals are blocked meanwhile, or each switch would
    // call this method again.
    PCValueEditor->setCurrentIndex(FActivePage);
    SaveValue();
    PCValueEditor->setCurrentIndex(newIndex);
    PCValueEditor->blockSignals(false);
    FActivePage = newIndex;
    if (newIndex == pgScript) FillScriptMenu();
    LoadValue();
}

// Must be called after the value is in the buffer, because NotTextReason looks at it. With picture
// true the caller has already run InitImage, so only the count is refreshed and the image is not
// decoded twice.
void TFrmValueEditor::OpenValue(bool picture)
{
    // The value is shown once, on its page, without the page-change handlers; a value that is
    // not text as a whole on the HEX page, which keeps every byte.
    FPageHandlers = false;
    PCValueEditor->setCurrentIndex(picture ? pgImage : NotTextReason().isEmpty() ? pgText : pgHEX);
    FPageHandlers = true;
    FActivePage = PCValueEditor->currentIndex();
    if (picture) InitLabelSize();
    else LoadValue();
}

// Keeps the value as a string and puts off the UTF-8 conversion, so a long text shown and closed
// on the Text page is never encoded. The byte buffer is emptied: while FTextWaiting is set,
// FValueText alone holds the value.
void TFrmValueEditor::SetValueText(const QString& value)
{
    AStream = QByteArray();
    FValueText = value;
    FTextWaiting = true;
    FTextShowsWaiting = FScriptShowsWaiting = false;
}

// Ends the waiting state once the bytes in AStream take over. Assigning a null string also
// releases this copy of the text.
void TFrmValueEditor::DropWaitingText()
{
    FValueText = QString();
    FTextWaiting = FTextShowsWaiting = FScriptShowsWaiting = false;
}

// The way to reach the bytes when a string may be waiting. The first call converts it, "é"
// becoming C3 A9, and ends the waiting state; later calls just return the buffer.
QByteArray& TFrmValueEditor::Stream()
{
    if (FTextWaiting) {
        AStream = FValueText.toUtf8();
        // A page that shows the waiting text shows these bytes.
        if (FTextShowsWaiting) FTextShown = AStream;
        // Done before DropWaitingText, which clears these flags. The copies share AStream's
        // storage, and that is how ShowBufferIn later sees that the memo already shows these
        // bytes.
        if (FScriptShowsWaiting) FScriptShown = AStream;
        DropWaitingText();
    }
    return AStream;
}

// Reads the value without ending the waiting state, so a string that was never turned into bytes
// comes back exactly as it was given.
QString TFrmValueEditor::StreamText() const
{
    return FTextWaiting ? FValueText : BufferText(AStream);
}

bool TFrmValueEditor::MayBePicture()
{
    // A text's UTF-8 can begin only as a BMP, TIFF or GIF does ("BM", "II", "MM", "GIF" in any
    // case): JPEG's and PNG's first bytes lead no UTF-8 character.
    if (FTextWaiting && (FValueText.isEmpty() || !QStringView(u"BMIGg").contains(FValueText.front()))) return false;
    // Reached only by bytes or by a text with a fitting first letter. "Hello" has been turned away
    // above and stays a waiting string, while "Good" is encoded here to be measured. The size must
    // exceed 65 bytes: 65 fails and 66 passes.
    return Stream().size() > 65;
}

// Fills the current page from the buffer; PageChanging saves the old page first, since a load
// replaces what the page held. Pages other than Text and Script read AStream directly, which is
// why a waiting string is converted before the switch.
void TFrmValueEditor::LoadValue()
{
    const int page = PCValueEditor->currentIndex();
    // Only the text pages read a waiting text as it is.
    if (page != pgText && page != pgScript) Stream();
    if (page == pgText || page == pgScript || page == pgRTF) FollowNotText(NotTextReason());
    switch (page) {
    case pgText: ShowBufferIn(SynMemoText, FTextShown, FTextShowsWaiting); break;
    case pgScript: ShowBufferIn(SMScript, FScriptShown, FScriptShowsWaiting); break;
    case pgRTF:
        if (vcl::IsRtf(AStream)) vcl::ReadRtf(AStream, *RichEdit1->document());
        else RichEdit1->setPlainText(ShownText(AStream));
        // Loading is not an edit. Without this reset SaveValue could take the page as changed and
        // replace a plain text with RTF merely because it was looked at here.
        RichEdit1->document()->setModified(false);
        break;
    case pgHTML:
        HtmlViewer1->setHtml(BufferText(AStream));
        break;
    case pgImage:
        InitImage();
        break;
    case pgHEX:
        MPHexEditorEx1->SetData(AStream);
        break;
    default: break;
    }
    InitLabelSize();
}

// Serves both memos, each with its own record of what it shows: showsWaiting for a waiting string,
// shown for bytes. These records let a return to an unedited page skip the reload, which matters
// for long values.
void TFrmValueEditor::ShowBufferIn(editor::TSyntaxMemo* memo, QByteArray& shown, bool& showsWaiting)
{
    if (FTextWaiting) {
        // The memo already holds this string and nobody has typed in it, so reloading would change
        // nothing.
        if (showsWaiting && !memo->isModified()) return;
        // NULs are swapped for a visible mark in the memo alone, on a copy; FValueText keeps them.
        // The mark cannot get back into the value, because SaveValue leaves the buffer alone when
        // NotTextReason gives a reason.
        if (FValueText.contains(QChar(0))) memo->LoadText(QString(FValueText).replace(QChar(0), kShownNul));
        else memo->LoadText(FValueText);
        memo->setModified(false);
        showsWaiting = true;
        return;
    }
    // From here on the bytes are the value, so a record of having shown a string no longer holds.
    showsWaiting = false;
    // Still the very bytes it shows, unedited: a switch to another page and back reads nothing.
    if (!AStream.isEmpty() && !memo->isModified() && shown.constData() == AStream.constData()
        && shown.size() == AStream.size())
        return;
    // UTF-8 goes in as it lies; anything else is only shown (ShownText).
    if (!AStream.contains('\0') && QByteArrayView(AStream).isValidUtf8()) memo->SetTextUtf8(AStream);
    else memo->SetText(ShownText(AStream));
    memo->setModified(false);
    // This shares storage with AStream instead of copying it. As long as the share exists, a write
    // to AStream moves it to new storage, so an equal address and size above really do mean the
    // same bytes.
    shown = AStream;
}

// Moves the current page's edits into the buffer; an unmodified page leaves it untouched, so
// viewing never re-encodes a value. The HTML and Image pages have nothing to save here.
void TFrmValueEditor::SaveValue()
{
    const int page = PCValueEditor->currentIndex();
    // A text page only shows a value that is not text: its bytes stay the buffer's.
    if ((page == pgText || page == pgScript || page == pgRTF) && !NotTextReason().isEmpty()) return;
    switch (page) {
    case pgText:
        // The waiting string is dropped along with the new bytes' arrival. If it stayed, the next
        // Stream call would overwrite the edit with the old text.
        if (SynMemoText->isModified()) DropWaitingText(), AStream = SynMemoText->TextUtf8();
        break;
    case pgScript:
        if (SMScript->isModified()) DropWaitingText(), AStream = SMScript->TextUtf8();
        break;
    case pgRTF:
        // An edit made here changes the form of the value: a text that was plain is stored as RTF
        // from then on.
        if (RichEdit1->document()->isModified()) DropWaitingText(), AStream = vcl::WriteRtf(*RichEdit1->document());
        break;
    case pgHEX:
        if (MPHexEditorEx1->Modified()) DropWaitingText(), AStream = MPHexEditorEx1->Data();
        break;
    default: break;
    }
}

void TFrmValueEditor::InitLabelSize()
{
    qsizetype n = 0;
    switch (PCValueEditor->currentIndex()) {
    case pgText: n = SynMemoText->CharCount(); break;
    case pgScript: n = SMScript->CharCount(); break;
    // QTextDocument counts the closing paragraph separator too, so an empty document reports 1 and
    // must show 0.
    case pgRTF: n = RichEdit1->document()->characterCount() - 1; break;
    case pgHTML:
    // These pages have no text of their own to count, so the size of the buffer in bytes is shown.
    case pgImage: n = Stream().size(); break;
    case pgHEX: n = MPHexEditorEx1->DataSize(); break;
    default:
        LabelCharsCount->clear();
        return;
    }
    LabelCharsCount->setText(QString::number(n) + QStringLiteral(" chars"));
}

void TFrmValueEditor::bOKClick()
{
    // Closing as a cancel makes the callers skip their write, so a read-only value is never
    // assigned, not even with its own content.
    if (FReadOnlyEditor) {
        reject();
        return;
    }
    // The page in view has not been saved yet, as that otherwise happens on a page change. It must
    // come before the check below, which looks at the buffer.
    SaveValue();
    // A text value (a CLOB, a string) holds characters: bytes that are no UTF-8 text cannot go
    // back unchanged, so the editor stays open with them.
    if (FTextTarget && !FTextWaiting && !rtl::IsValidUtf8(AStream)) {
        UFunc::ShowErrorMsg(QStringLiteral("The value is not UTF-8 text, and a text value cannot hold these bytes unchanged. "
                                           "Correct them on the HEX page, or press Cancel."));
        // Nothing is lost by staying open: the bytes remain in the buffer, and the HEX page can
        // still correct them.
        return;
    }
    accept();
}

void TFrmValueEditor::keyPressEvent(QKeyEvent* e)
{
    // Only a bare Escape closes the editor; with a modifier held, the key goes to the base form
    // like any other.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    TBaseForm::keyPressEvent(e);
}

void TFrmValueEditor::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    // The focus follows the page that OpenValue chose. For pages not named here it stays where the
    // dialog puts it.
    switch (PCValueEditor->currentIndex()) {
    case pgText: SynMemoText->setFocus(); break;
    case pgRTF: RichEdit1->setFocus(); break;
    case pgScript: btnScripts->setFocus(); break;
    default: break;
    }
}

namespace UFrmValueEditor {

// "Binary" here covers character large objects and XML as well as raw bytes. Callers use it to
// choose how a value is read, cleared and written, and ask ValueKindOf separately whether the
// target takes bytes or text.
bool IsBinaryValueType(db::TFieldType t)
{
    switch (t) {
    case db::ftBlob: case db::ftMemo: case db::ftCursor: case db::ftADT: case db::ftDataSet:
    case db::ftOraBlob: case db::ftOraClob: case db::ftOraBFile: case db::ftOraXML:
        return true;
    default: return false;
    }
}

// For display only: once a NUL has been replaced, the result no longer stands for the same value
// and must not be saved.
QString ShownText(const QByteArray& bytes)
{
    return BufferText(bytes).replace(QChar(0), kShownNul);
}

// Turns any bytes into a string, taking the strict UTF-8 path first and a general decoder
// otherwise. The second path may not encode back to the same bytes, so code that saves has to
// check for valid UTF-8 beforehand.
QString BufferText(const QByteArray& bytes)
{
    // A UTF-8 value keeps a leading U+FEFF as a character of its own.
    if (rtl::IsValidUtf8(bytes)) return rtl::Utf8Value(bytes);
    return rtl::DecodeText(bytes);
}

// Returns a null image and an empty formatName when nothing can be decoded; the name is filled
// only on success. The kind found in the leading bytes is tried first, then Qt's own detection for
// kinds other than TIFF.
QImage DecodePicture(const QByteArray& bytes, QString& formatName)
{
    formatName.clear();
    if (bytes.isEmpty()) return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const int kind = UGraphicFormats::GetImgFormatFromStream(buffer);
    static const char* const Formats[] = {nullptr, "jpeg", "png", "bmp", "tiff", "gif"};
    // Keeps the index inside Formats, whose entry 0 is only a filler. Bytes with no known kind
    // stop here and never reach Qt's detection.
    if (kind <= 0 || kind > 5) return QImage();
    {
        QImageReader reader(&buffer, Formats[kind]);
        // Holds the reader to the named format, so the reported name is that of the decoder that
        // really read the picture.
        reader.setDecideFormatFromContent(false);
        QImage image = reader.read();
        if (!image.isNull()) {
            formatName = QString::fromLatin1(Formats[kind]).toUpper();
            return image;
        }
    }
    // Kind 4 is TIFF, which gets no second attempt.
    if (kind == 4) return QImage();
    // A damaged header of one kind may still be a picture of another: let Qt sniff it.
    buffer.seek(0);
    QImageReader sniff(&buffer);
    sniff.setDecideFormatFromContent(true);
    QImage image = sniff.read();
    if (!image.isNull()) formatName = QString::fromLatin1(sniff.format()).toUpper();
    return image;
}

namespace {

// Blob fields carry the graphic-header flag by default; other binary kinds are never tried.
bool HasGraphicHeader(const db::TField* f)
{
    // Judged by the field's own type, whereas the caller's binary flag comes from the DataType
    // argument, so the two lists may differ. An XML or cursor value counts as binary but is not
    // tried as a picture.
    switch (f->DataType()) {
    case db::ftBlob: case db::ftMemo: case db::ftGraphic: case db::ftOraBlob:
    case db::ftOraClob: case db::ftOraBFile: case db::ftWideMemo:
        return true;
    default: return false;
    }
}

} // namespace

void ShowValueEditorForField(db::TField* Field)
{
    ShowValueEditorForFieldAndDataType(Field, Field, Field->DataType());
}

// Reads from Source and writes to Target, which may be the same field. DataType decides how the
// value is treated and can differ from the fields' own types.
void ShowValueEditorForFieldAndDataType(db::TField* Source, db::TField* Target, db::TFieldType DataType)
{
    TFrmValueEditor frm;
    // A Source without a dataset counts as editable.
    frm.SetReadOnlyEditor(Source->DataSet() && Source->DataSet()->ReadOnly());
    const bool binary = IsBinaryValueType(DataType);
    // Tells bOKClick that the result must go back as characters, so that it refuses bytes which
    // are not UTF-8. Only a binary value with a byte target escapes that check.
    frm.FTextTarget = !binary || db::ValueKindOf(Target->DataType()) != db::TValueKind::Bytes;
    bool picture = false;
    if (binary) {
        // A BLOB's bytes as they are; a text (a CLOB) as the string it is.
        const QVariant value = Source->Value();
        if (value.typeId() == QMetaType::QByteArray) frm.AStream = value.toByteArray();
        else frm.SetValueText(Source->AsString());
        // The order saves work: the field type is the cheapest test, MayBePicture turns most texts
        // away before they are encoded, and the decoding in InitImage comes last.
        picture = HasGraphicHeader(Source) && frm.MayBePicture() && frm.InitImage();
    } else {
        // Index 4 is pgImage; a value of an ordinary type is never offered as a picture.
        frm.PCValueEditor->setTabVisible(4, false);
        frm.SetValueText(Source->Text());
    }
    frm.OpenValue(picture);
    if (vcl::UI().ExecDialog(&frm) != vcl::mrOk) return;
    db::TDataSet* ds = Target->DataSet();
    // Only a browsing dataset is switched to editing; one already in an edit or insert is left in
    // it. The change is not posted here, so that remains for the caller or the user.
    if (ds && ds->State() == db::dsBrowse) ds->Edit();
    const bool bytes = binary && db::ValueKindOf(Target->DataType()) == db::TValueKind::Bytes;
    // StreamText gives back a waiting string untouched, so a text confirmed without edits makes no
    // trip through UTF-8.
    const QString text = bytes ? QString() : frm.StreamText();
    if (binary) {
        // Clearing comes first so that an empty result simply returns and leaves the field null.
        // Otherwise the new bytes or text are set over it.
        Target->Clear();
        if (bytes ? frm.Stream().isEmpty() : text.isEmpty()) return;
        if (bytes) Target->SetAsBytes(frm.Stream());
        else Target->SetAsString(text);
    } else {
        // Matches Source->Text() above: an ordinary field is both read and written through its
        // display text, and an empty text goes the same way.
        Target->SetText(text);
    }
}

// Works as the field version does, but a parameter has no dataset to put into edit mode. The value
// is placed in AStream as bytes from the start and never waits as a string, so AStream can be read
// directly after the dialog.
void ShowValueEditorForParamAndDataType(dac::TOraParam* Param, db::TFieldType DataType)
{
    TFrmValueEditor frm;
    const bool binary = IsBinaryValueType(DataType);
    frm.FTextTarget = !binary || db::ValueKindOf(Param->DataType()) != db::TValueKind::Bytes;
    bool picture = false;
    if (binary) {
        const QVariant v = Param->Value();
        // A byte array is taken as it is; other values are encoded as UTF-8, which BufferText
        // decodes again when the result is stored.
        frm.AStream = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : Param->AsString().toUtf8();
        picture = frm.InitImage();
    } else {
        frm.PCValueEditor->setTabVisible(4, false);
        frm.AStream = Param->AsString().toUtf8();
    }
    frm.OpenValue(picture);
    if (vcl::UI().ExecDialog(&frm) != vcl::mrOk) return;
    // Three outcomes: a byte parameter gets the raw bytes, or null when they are empty; a large
    // text emptied by the user becomes null; anything else is set as a string, so an ordinary
    // parameter can receive an empty one.
    if (binary && db::ValueKindOf(Param->DataType()) == db::TValueKind::Bytes)
        Param->SetValue(frm.AStream.isEmpty() ? QVariant() : QVariant(frm.AStream));
    else if (binary && frm.AStream.isEmpty())
        Param->SetValue(QVariant());
    else
        Param->SetAsString(BufferText(frm.AStream));
}

} // namespace UFrmValueEditor
