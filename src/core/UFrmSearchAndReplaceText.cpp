#include "core/UFrmSearchAndReplaceText.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <algorithm>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/editor/TextSearch.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

QPointer<TFrmSearchAndReplaceText> FrmSearchAndReplaceText;

namespace {

// Alpha by track-bar position; 0 is off.
constexpr int kAlpha[] = {255, 210, 170, 130, 90, 50};
constexpr int kHeight = 193;
constexpr int kExtendedHeight = 260;

// Moves a non-empty text to the top of a combo's history (an equal entry goes first), cuts
// the history to Max entries and selects the top.
void AddToHistory(QComboBox* combo, const QString& text, int max)
{
    if (text.isEmpty()) return;
    const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) combo->removeItem(at);
    combo->insertItem(0, text);
    while (combo->count() > max) combo->removeItem(combo->count() - 1);
    combo->setCurrentIndex(0);
}

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

void SetItems(QComboBox* combo, const QStringList& items)
{
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentText(text);
}

// Ini values hold no control characters: those and "%" are written as %XX.
QString IniEncoded(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c == u'%') out += QLatin1Char('%') + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    return out;
}

QString IniDecoded(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        const int code = text[i] == u'%' && i + 2 < text.size() ? text.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (ok) {
            out += QChar(code);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

QComboBox* NewHistoryCombo(QWidget* owner, const char* name)
{
    auto* c = new QComboBox(owner);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}

template <typename T>
T* Named(T* w, const char* name, const QString& caption = QString())
{
    w->setObjectName(QLatin1String(name));
    if constexpr (requires { w->setText(caption); }) w->setText(caption);
    return w;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Property storage

const QString TPropStorSRDialog::Section = QStringLiteral("FrmSearchAndReplaceText");

void TPropStorSRDialog::Save(TFrmSearchAndReplaceText* form) const
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    try {
        rtl::TIniFile ini(main->IniPropStorageEh.IniFileName);
        ini.EraseSection(Section);
        ini.WriteBool(Section, QStringLiteral("AlphaBlend"), form->AlphaBlend);
        ini.WriteInteger(Section, QStringLiteral("AlphaBlendValue"), form->AlphaBlendValue);
        ini.WriteBool(Section, QStringLiteral("CBCycle.Checked"), form->CBCycle->isChecked());
        ini.WriteBool(Section, QStringLiteral("cbLoose.Checked"), form->cbLoose->isChecked());
        ini.WriteInteger(Section, QStringLiteral("TrackBarTransparency.Position"), form->TrackBarTransparency->value());
        for (QComboBox* combo : {form->cbReplaceText, form->cbSearchText}) {
            const QStringList items = Items(combo);
            ini.WriteInteger(Section, combo->objectName() + QStringLiteral(".Items.Count"), int(items.size()));
            for (int i = 0; i < items.size(); ++i)
                ini.WriteString(Section, combo->objectName() + QStringLiteral(".Items.Item%1").arg(i), IniEncoded(items[i]));
        }
        ini.UpdateFile();
    } catch (const rtl::Exception&) {
        // The settings are a convenience: a file that cannot be written keeps the old ones.
    }
}

void TPropStorSRDialog::Restore(TFrmSearchAndReplaceText* form) const
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    const rtl::TIniFile ini(main->IniPropStorageEh.IniFileName);
    if (!ini.SectionExists(Section)) return;
    form->AlphaBlend = ini.ReadBool(Section, QStringLiteral("AlphaBlend"), false);
    form->AlphaBlendValue = ini.ReadInteger(Section, QStringLiteral("AlphaBlendValue"), 255);
    form->CBCycle->setChecked(ini.ReadBool(Section, QStringLiteral("CBCycle.Checked"), form->CBCycle->isChecked()));
    form->cbLoose->setChecked(ini.ReadBool(Section, QStringLiteral("cbLoose.Checked"), false));
    form->TrackBarTransparency->setValue(ini.ReadInteger(Section, QStringLiteral("TrackBarTransparency.Position"), 0));
    for (QComboBox* combo : {form->cbReplaceText, form->cbSearchText}) {
        const int n = std::clamp(ini.ReadInteger(Section, combo->objectName() + QStringLiteral(".Items.Count"), 0), 0,
                                 TFrmSearchAndReplaceText::HistoryCount);
        QStringList items;
        for (int i = 0; i < n; ++i)
            items << IniDecoded(ini.ReadString(Section, combo->objectName() + QStringLiteral(".Items.Item%1").arg(i), QString()));
        SetItems(combo, items);
    }
}

// ---------------------------------------------------------------------------------------------
// The window

TFrmSearchAndReplaceText::TFrmSearchAndReplaceText(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSearchAndReplaceText"));
    setWindowTitle(QStringLiteral("Search & Replace Text"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    cbSearchText = NewHistoryCombo(this, "cbSearchText");
    cbReplaceText = NewHistoryCombo(this, "cbReplaceText");
    gbSearchOptions = Named(new QGroupBox(QStringLiteral("Options"), this), "gbSearchOptions");
    cbSearchCaseSensitive = Named(new QCheckBox(gbSearchOptions), "cbSearchCaseSensitive", QStringLiteral("Case sensitivity"));
    cbSearchWholeWords = Named(new QCheckBox(gbSearchOptions), "cbSearchWholeWords", QStringLiteral("Whole words only"));
    cbRegularExpression = Named(new QCheckBox(gbSearchOptions), "cbRegularExpression", QStringLiteral("Regular expression"));
    rgSearchScope = Named(new QGroupBox(QStringLiteral("Scope"), this), "rgSearchScope");
    rbScopeGlobal = Named(new QRadioButton(rgSearchScope), "rbScopeGlobal", QStringLiteral("Global"));
    rbScopeSelection = Named(new QRadioButton(rgSearchScope), "rbScopeSelection", QStringLiteral("Selection"));
    rgSearchDirection = Named(new QGroupBox(QStringLiteral("Direction"), this), "rgSearchDirection");
    rbDirectionForward = Named(new QRadioButton(rgSearchDirection), "rbDirectionForward", QStringLiteral("Forward"));
    rbDirectionBackward = Named(new QRadioButton(rgSearchDirection), "rbDirectionBackward", QStringLiteral("Backward"));
    rbScopeGlobal->setChecked(true);
    rbDirectionForward->setChecked(true);
    CBCycle = Named(new QCheckBox(this), "CBCycle", QStringLiteral("Cycle"));
    CBCycle->setChecked(true);
    bSearchNext = Named(new QPushButton(this), "bSearchNext", QStringLiteral("Search"));
    bSearchAll = Named(new QPushButton(this), "bSearchAll", QStringLiteral("Search All"));
    bReplace = Named(new QPushButton(this), "bReplace", QStringLiteral("Replace"));
    bReplaceAll = Named(new QPushButton(this), "bReplaceAll", QStringLiteral("Replace All"));
    btnCancel = Named(new QPushButton(this), "btnCancel", QStringLiteral("Close"));
    bSearchNext->setDefault(true);
    for (QPushButton* b : {bSearchAll, bReplace, bReplaceAll, btnCancel}) b->setAutoDefault(false);
    LabelState = Named(new QLabel(this), "LabelState");
    LabelState->setWordWrap(true);
    LabelState->setAlignment(Qt::AlignCenter);
    LabelState->hide();
    SBExtend = Named(new QToolButton(this), "SBExtend");
    SBExtend->setCheckable(true);
    SBExtend->setAutoRaise(true);
    SBExtend->setArrowType(Qt::DownArrow);
    SBExtend->setToolTip(QStringLiteral("Extended settings"));
    PanelTr = Named(new QWidget(this), "PanelTr");
    labTr = Named(new QLabel(PanelTr), "labTr", QStringLiteral("Transparency:"));
    TrackBarTransparency = Named(new QSlider(Qt::Horizontal, PanelTr), "TrackBarTransparency");
    TrackBarTransparency->setRange(0, 5);
    TrackBarTransparency->setPageStep(1);
    TrackBarTransparency->setTickPosition(QSlider::TicksBothSides);
    TrackBarTransparency->setTickInterval(1);
    cbLoose = Named(new QCheckBox(PanelTr), "cbLoose", QStringLiteral("on los&ing focus"));
    PanelTr->hide();

    // Layout: texts on top, options and buttons beneath, transparency at the foot.
    auto* texts = new QGridLayout;
    texts->addWidget(new QLabel(QStringLiteral("Search:"), this), 0, 0);
    texts->addWidget(cbSearchText, 0, 1);
    texts->addWidget(new QLabel(QStringLiteral("Replace to:"), this), 1, 0);
    texts->addWidget(cbReplaceText, 1, 1);
    auto* options = new QVBoxLayout(gbSearchOptions);
    for (QWidget* w : {cbSearchCaseSensitive, cbSearchWholeWords, cbRegularExpression}) options->addWidget(w);
    auto* scope = new QVBoxLayout(rgSearchScope);
    scope->addWidget(rbScopeGlobal);
    scope->addWidget(rbScopeSelection);
    auto* direction = new QVBoxLayout(rgSearchDirection);
    direction->addWidget(rbDirectionForward);
    direction->addWidget(rbDirectionBackward);
    auto* scopeAndCycle = new QVBoxLayout;
    scopeAndCycle->addWidget(rgSearchScope);
    scopeAndCycle->addWidget(CBCycle);
    auto* buttons = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(bSearchNext), static_cast<QWidget*>(bSearchAll),
                       static_cast<QWidget*>(bReplace), static_cast<QWidget*>(bReplaceAll),
                       static_cast<QWidget*>(btnCancel)})
        buttons->addWidget(w);
    buttons->addStretch();
    auto* state = new QHBoxLayout;
    state->addWidget(LabelState, 1);
    state->addWidget(SBExtend, 0, Qt::AlignRight | Qt::AlignBottom);
    auto* left = new QVBoxLayout;
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbSearchOptions);
    groups->addLayout(scopeAndCycle);
    groups->addWidget(rgSearchDirection, 0, Qt::AlignTop);
    left->addLayout(texts);
    left->addLayout(groups);
    left->addLayout(state);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(buttons);
    auto* tr = new QHBoxLayout(PanelTr);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->addWidget(labTr);
    tr->addWidget(TrackBarTransparency, 1);
    tr->addWidget(cbLoose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(PanelTr);
    resize(475, kHeight);

    const auto click = [this](QPushButton* b, void (TFrmSearchAndReplaceText::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    click(bSearchNext, &TFrmSearchAndReplaceText::bSearchNextClick);
    click(bSearchAll, &TFrmSearchAndReplaceText::bSearchAllClick);
    click(bReplace, &TFrmSearchAndReplaceText::bReplaceClick);
    click(bReplaceAll, &TFrmSearchAndReplaceText::bReplaceAllClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SBExtend, &QToolButton::clicked, this, [this] { SBExtendClick(); });
    connect(TrackBarTransparency, &QSlider::valueChanged, this, [this] { UpdTransparency(); });
    connect(cbLoose, &QCheckBox::clicked, this, [this] { UpdTransparency(); });

    PropStorSRDialog.Restore(this);
}

TFrmSearchAndReplaceText::~TFrmSearchAndReplaceText() = default;

void TFrmSearchAndReplaceText::DeactivateSearchControls()
{
    FSyntMemoForFind = nullptr;
    FMemo = nullptr;
}

editor::TSyntaxMemo* TFrmSearchAndReplaceText::InitSynMemo()
{
    FMemo = FSyntMemoForFind.data();
    if (!FMemo && UMainWindow::Get()) FMemo = UMainWindow::Get()->ActiveSynMemo();
    if (!FMemo) rtl::Abort();
    return FMemo;
}

void TFrmSearchAndReplaceText::ShowState(const QString& text, bool error)
{
    LabelState->setStyleSheet(error ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    LabelState->setText(text);
    LabelState->show();
}

void TFrmSearchAndReplaceText::NotFound()
{
    FLastFound = false;
    UFunc::ShowInfoMsg(QStringLiteral("Search string '%1' not found.").arg(cbSearchText->currentText()));
}

bool TFrmSearchAndReplaceText::SearchReplaceText(bool ForReplace)
{
    LabelState->hide();
    InitSynMemo();
    const bool selection = rbScopeSelection->isChecked();
    if (selection && !FMemo->hasSelectedText()) {
        ShowState(QStringLiteral("there is no selected text"), true);
        return false;
    }
    // "Selection" keeps the selection it started from while the editor shows the last find.
    if (selection) {
        int a, b;
        const int anchor = FMemo->ByteToCharPos(FMemo->SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
        const int caret = FMemo->CaretCharPos();
        a = std::min(anchor, caret);
        b = std::max(anchor, caret);
        FFreshScope = FScopeStart < 0 || a != FLastStart || b != FLastEnd;
        if (FFreshScope) {
            FScopeStart = a;
            FScopeEnd = b;
        }
    } else {
        FScopeStart = FScopeEnd = -1;
    }
    AddToHistory(cbSearchText, cbSearchText->currentText(), HistoryCount);
    if (ForReplace) AddToHistory(cbReplaceText, cbReplaceText->currentText(), HistoryCount);
    if (ForReplace && FMemo->hasSelectedText()) {
        const int anchor = FMemo->ByteToCharPos(FMemo->SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
        const int caret = FMemo->CaretCharPos();
        const int start = std::min(anchor, caret);
        if (start != caret && FMemo->SelText().compare(cbSearchText->currentText(), Qt::CaseInsensitive) == 0)
            FMemo->SetCaretCharPos(start);
    }
    return true;
}

void TFrmSearchAndReplaceText::ScopeRange(int& from, int& to) const
{
    if (FScopeStart >= 0) {
        from = FScopeStart;
        to = FScopeEnd;
    } else {
        from = 0;
        to = FMemo->CharCount();
    }
}

void TFrmSearchAndReplaceText::SelectFound(int start, int end)
{
    FMemo->SendScintilla(QsciScintillaBase::SCI_SETSEL, FMemo->CharToBytePos(start), FMemo->CharToBytePos(end));
    FLastStart = start;
    FLastEnd = end;
    FLastFound = true;
    const int line = FMemo->CaretPos().Y;
    const int first = int(FMemo->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                               FMemo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)));
    const int onScreen = int(FMemo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    if (line < first || line >= first + std::max(1, onScreen)) FMemo->CenterCaretLine();
}

namespace {

editor::TSearchOptions OptionsOf(const TFrmSearchAndReplaceText* f)
{
    return {f->cbSearchText->currentText(), f->cbSearchCaseSensitive->isChecked(), f->cbSearchWholeWords->isChecked(),
            f->cbRegularExpression->isChecked()};
}

} // namespace

void TFrmSearchAndReplaceText::bSearchNextClick()
{
    ASearchAll = false;
    FLastFound = false;
    if (!SearchReplaceText(false)) return;
    const editor::TTextSearch search(FMemo, OptionsOf(this));
    if (!search.ErrorText().isEmpty()) return ShowState(search.ErrorText(), true);
    if (!search.IsValid()) return;
    int from, to;
    ScopeRange(from, to);
    const int anchor = FMemo->ByteToCharPos(FMemo->SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
    const int caret = FMemo->CaretCharPos();
    const bool backward = rbDirectionBackward->isChecked();
    editor::TFoundText found;
    // A selection just taken as the scope is searched from its start (its end backward).
    const bool fresh = FScopeStart >= 0 && FFreshScope;
    if (backward) {
        // Before the selection (or the caret), then from the end when cycling.
        const int at = fresh ? to : std::clamp(std::min(anchor, caret), from, to);
        found = search.Find(from, at, true);
        if (!found.Found() && CBCycle->isChecked()) found = search.Find(at, to, true);
    } else {
        const int at = fresh ? from : std::clamp(std::max(anchor, caret), from, to);
        found = search.Find(at, to);
        // An empty match where the last one ended is passed over.
        if (found.Found() && found.Length == 0 && found.Start == at && at < to) found = search.Find(at + 1, to);
        if (!found.Found() && CBCycle->isChecked()) found = search.Find(from, to);
    }
    if (!found.Found()) return NotFound();
    SelectFound(found.Start, found.End());
}

void TFrmSearchAndReplaceText::bSearchAllClick()
{
    ASearchAll = true;
    FLastFound = false;
    if (!SearchReplaceText(false)) return;
    const editor::TTextSearch search(FMemo, OptionsOf(this));
    if (!search.ErrorText().isEmpty()) return ShowState(search.ErrorText(), true);
    int from, to;
    ScopeRange(from, to);
    const int n = search.Count(from, to);
    FLastFound = n > 0;
    ShowState(QStringLiteral("%1 item(s)\nfound").arg(n), false);
}

void TFrmSearchAndReplaceText::bReplaceClick()
{
    ASearchAll = false;
    FLastFound = false;
    if (!SearchReplaceText(true)) return;
    const editor::TTextSearch search(FMemo, OptionsOf(this));
    if (!search.ErrorText().isEmpty()) return ShowState(search.ErrorText(), true);
    if (!search.IsValid()) return;
    if (FMemo->ReadOnly()) return ShowState(QStringLiteral("0 item(s)\nreplaced"), false);
    int from, to;
    ScopeRange(from, to);
    const int at = FScopeStart >= 0 && FFreshScope ? from : std::clamp(FMemo->CaretCharPos(), from, to);
    editor::TFoundText found = search.Find(at, to);
    if (!found.Found() && CBCycle->isChecked()) found = search.Find(from, to);
    if (!found.Found()) return NotFound();
    const int length = search.Replace(found, cbReplaceText->currentText());
    if (length < 0) return;
    FLastFound = true;
    // The scope follows the change of length; the next occurrence is shown.
    if (FScopeStart >= 0) FScopeEnd += length - found.Length;
    const int after = found.Start + length;
    FMemo->SetCaretCharPos(after);
    ScopeRange(from, to);
    const editor::TFoundText next = search.Find(after, to);
    if (next.Found()) SelectFound(next.Start, next.End());
}

void TFrmSearchAndReplaceText::bReplaceAllClick()
{
    ASearchAll = true;
    FLastFound = false;
    if (!SearchReplaceText(true)) return;
    const editor::TTextSearch search(FMemo, OptionsOf(this));
    if (!search.ErrorText().isEmpty()) return ShowState(search.ErrorText(), true);
    int from, to;
    ScopeRange(from, to);
    const int n = search.ReplaceAll(from, to, cbReplaceText->currentText());
    FLastFound = n > 0;
    FScopeStart = FScopeEnd = -1;
    ShowState(QStringLiteral("%1 item(s)\nreplaced").arg(n), false);
}

void TFrmSearchAndReplaceText::UpdTransparency()
{
    const int level = std::clamp(TrackBarTransparency->value(), 0, 5);
    AlphaBlend = level > 0 && (!cbLoose->isChecked() || !isActiveWindow());
    if (AlphaBlend) AlphaBlendValue = kAlpha[level];
    setWindowOpacity(AlphaBlend ? AlphaBlendValue / 255.0 : 1.0);
}

void TFrmSearchAndReplaceText::SBExtendClick()
{
    PanelTr->setVisible(SBExtend->isChecked());
    SBExtend->setArrowType(SBExtend->isChecked() ? Qt::UpArrow : Qt::DownArrow);
    resize(width(), SBExtend->isChecked() ? kExtendedHeight : kHeight);
}

QString TFrmSearchAndReplaceText::GetReplaceText() const { return cbReplaceText->currentText(); }

void TFrmSearchAndReplaceText::SetReplaceText(const QString& Value) { cbReplaceText->setCurrentText(Value); }

QString TFrmSearchAndReplaceText::GetReplaceTextHistory() const
{
    return Items(cbReplaceText).mid(0, 10).join(QStringLiteral("\r\n"));
}

void TFrmSearchAndReplaceText::SetReplaceTextHistory(const QString& Value)
{
    QStringList items = Value.split(QStringLiteral("\r\n"));
    if (Value.isEmpty()) items.clear();
    SetItems(cbReplaceText, items);
}

void TFrmSearchAndReplaceText::changeEvent(QEvent* e)
{
    TBaseForm::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) UpdTransparency();
}

void TFrmSearchAndReplaceText::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Paste) && !cbSearchText->hasFocus() && !cbReplaceText->hasFocus()) {
        QString text = QGuiApplication::clipboard()->text();
        if (!text.isEmpty()) {
            // Only the first line; the clipboard keeps what it holds.
            const qsizetype brk = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
            if (brk >= 0) text.truncate(brk);
            cbSearchText->setFocus();
            cbSearchText->setCurrentText(text);
            e->accept();
            return;
        }
    }
    TBaseForm::keyPressEvent(e);
}

void TFrmSearchAndReplaceText::reject()
{
    // Closing (Close, Escape, the title bar) unbinds the editor; texts and histories stay.
    DeactivateSearchControls();
    PropStorSRDialog.Save(this);
    TBaseForm::reject();
}

// ---------------------------------------------------------------------------------------------
// Opening

namespace UFrmSearchAndReplaceText {

void CreateSearchWindow(QWidget* Form, editor::TSyntaxMemo* Editor)
{
    TFrmSearchAndReplaceText* f = FrmSearchAndReplaceText;
    if (!f) {
        f = new TFrmSearchAndReplaceText(UMainWindow::Form());
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        FrmSearchAndReplaceText = f;
        if (Form) {
            const QPoint centre = Form->mapToGlobal(QPoint(Form->width() / 2, Form->height() / 2));
            f->move(centre - QPoint(f->width() / 2, f->height() / 2));
        }
    }
    editor::TSyntaxMemo* memo = Editor;
    if (!memo && UMainWindow::Get()) memo = UMainWindow::Get()->ActiveSynMemo();
    if (memo) {
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        memo->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        const int lines = memo->hasSelectedText() ? lineTo - lineFrom : 0;
        if (lines > 1) f->rbScopeSelection->setChecked(true);
        else if (lines == 0) f->rbScopeGlobal->setChecked(true);
    }
    f->DeactivateSearchControls();
    f->show();
    f->raise();
    f->activateWindow();
    f->FSyntMemoForFind = Editor;
    f->cbSearchText->setFocus();
}

void ReCreateSearchWindow(QWidget* Form, editor::TSyntaxMemo* Editor)
{
    delete FrmSearchAndReplaceText.data();
    CreateSearchWindow(Form, Editor);
}

void FindNextF3(QWidget* Form, editor::TSyntaxMemo* Editor)
{
    TFrmSearchAndReplaceText* f = FrmSearchAndReplaceText;
    if (!f) return CreateSearchWindow(Form, Editor);
    f->DeactivateSearchControls();
    f->FSyntMemoForFind = Editor;
    if (f->cbSearchText->currentText().isEmpty()) {
        f->show();
        return;
    }
    f->bSearchNext->click();
}

bool IsSearchKey(const QKeyEvent* Key)
{
    const auto mods = Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if ((Key->key() == Qt::Key_F || Key->key() == Qt::Key_R) && mods == Qt::ControlModifier) return true;
    if (Key->key() == Qt::Key_F3 && mods == Qt::NoModifier) return true;
    return Key->key() == Qt::Key_Escape && mods == Qt::NoModifier && FrmSearchAndReplaceText
           && FrmSearchAndReplaceText->isVisible();
}

bool SearchKeyDown(QWidget* Form, editor::TSyntaxMemo* Editor, const QKeyEvent* Key)
{
    if (!IsSearchKey(Key)) return false;
    vcl::RunHandled(Form, [&] {
        if (Key->key() == Qt::Key_Escape) FrmSearchAndReplaceText->close();
        else if (Key->key() == Qt::Key_F3) FindNextF3(Form, Editor);
        else CreateSearchWindow(Form, Editor);
    });
    return true;
}

} // namespace UFrmSearchAndReplaceText
