#include "core/UFrmMsg.h"

#include <QAction>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/UObjectsOperations.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace {

constexpr int kImgPanelWidth = 52;
constexpr int kButtonPanelHeight = 44;
constexpr int kScrollMargin = 5;
constexpr int kLabelLeft = 4;
constexpr int kMinWidth = 250, kMaxWidth = 800, kMinHeight = 150, kMaxHeight = 500;
constexpr int kWidthWithGoButton = 333;
constexpr int kWheelStep = 50;

// Any search engine with a "/search?q=" form will do.
const QString kSearchHost = QStringLiteral("www.google.com");

const QColor kPanelColor(0xF4, 0xF4, 0xF4);

// The platform's default sans-serif family at the given pixel height.
QFont SansFont(int pixelSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    return f;
}

// Leading and trailing blanks and control characters go.
QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] <= QChar(u' ')) ++b;
    while (e > b && s[e - 1] <= QChar(u' ')) --e;
    return s.mid(b, e - b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] <= QChar(u' ')) --e;
    return s.left(e);
}

const QRegularExpression& LineBreak()
{
    static const QRegularExpression re(QStringLiteral("\r\n|\r|\n"));
    return re;
}

// "ORA-04063: package body "APP.P" has errors": the two-word kinds come first so
// that they win over "package" and "type".
void ReadUnitWithErrors(const QString& line, UFrmMsg::TErrorLineTarget& target)
{
    static const QRegularExpression re(
        QStringLiteral("ORA-04063:\\s*(package body|type body|package|procedure|function|trigger|type)"
                       "\\s+\"([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch()) return;
    target.KindText = m.captured(1);
    const QString full = m.captured(2);
    const qsizetype dot = full.indexOf(u'.');
    target.Owner = dot < 0 ? QString() : full.left(dot);
    target.Name = dot < 0 ? full : full.mid(dot + 1);
}

} // namespace

namespace UFrmMsg {

TErrorLineTarget GetErrorLineTarget(const QString& text, const TResolveWord& resolve)
{
    TErrorLineTarget r;
    const QStringList lines = text.split(LineBreak());
    for (const QString& line : lines) {
        if (r.KindText.isEmpty() && line.contains(QLatin1String("ORA-04063"))) ReadUnitWithErrors(line, r);

        if (r.Line == 0 && line.contains(QLatin1String("ORA-06512"))) {
            const QString t = TrimRight(line);
            int n = 0;
            if (rtl::TryStrToInt(t.mid(t.lastIndexOf(u' ') + 1), n)) r.Line = n;
            if (r.KindText.isEmpty() && r.Name.isEmpty()) {
                const qsizetype first = line.indexOf(u'"');
                const qsizetype last = line.lastIndexOf(u'"');
                if (first >= 0 && last > first && resolve) {
                    const QString word = line.mid(first + 1, last - first - 1);
                    QString owner, name, dbLink;
                    const TObjectTypeIg kind = resolve(word, owner, name, dbLink);
                    // Nothing found is no kind at all: "UNKNOWN" would lead nowhere and
                    // would keep a later ORA-04063 line from being read.
                    if (kind != igUnknown) {
                        QString kindText = UObjectTypes::GetObjectTypeAsTextUpper(kind);
                        // A stack line points into the package's body.
                        if (kindText == QLatin1String("PACKAGE")) kindText = QStringLiteral("PACKAGE BODY");
                        r.KindText = kindText;
                        r.Owner = owner;
                        r.Name = name;
                        r.DBLink = dbLink;
                    }
                }
            }
        }

        if (r.Complete()) break;
    }
    return r;
}

TObjectTypeIg ResolveWordOnServer(const QString& word, QString& owner, QString& name, QString& dbLink)
{
    QString subObject;
    return UObjectsOperations::GetObjectTypeFromInputWord(word, word, 1, owner, name, subObject, dbLink,
                                                          false, nullptr);
}

QString SearchUrlForCode(const QString& code)
{
    return QStringLiteral("https://") + kSearchHost + QStringLiteral("/search?q=") + code;
}

} // namespace UFrmMsg

TFrmMsg::TFrmMsg(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmMsg"));
    // The scripted UI of the tests closes notices by itself and records their text.
    setProperty("kestrinNotice", true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);
    resize(317, 224);
    setFont(SansFont(13));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    PanelImg = new QFrame(this);
    PanelImg->setObjectName(QStringLiteral("PanelImg"));
    PanelImg->setFixedWidth(kImgPanelWidth);
    ImgMsg = new QLabel(PanelImg);
    ImgMsg->setObjectName(QStringLiteral("ImgMsg"));
    ImgMsg->setFixedWidth(32);
    ImgMsg->setAlignment(Qt::AlignCenter);
    ImgMsg->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(32, 32));
    auto* imgLayout = new QHBoxLayout(PanelImg);
    imgLayout->setContentsMargins(0, 0, 0, 0);
    imgLayout->addStretch();
    imgLayout->addWidget(ImgMsg);

    sbMain = new QScrollArea(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setFrameShape(QFrame::NoFrame);
    sbMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbMain->setWidgetResizable(false);
    sbMain->setFocusPolicy(Qt::StrongFocus);
    FLabelHost = new QWidget;
    FLabelHost->setObjectName(QStringLiteral("sbMainContent"));
    sbMain->setWidget(FLabelHost);

    LabelMsg = new QLabel(FLabelHost);
    LabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    LabelMsg->setTextFormat(Qt::RichText);
    LabelMsg->setWordWrap(true);
    LabelMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelMsg->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    LabelMsg->setOpenExternalLinks(false);
    LabelMsg->setFocusPolicy(Qt::NoFocus);
    LabelMsg->setFont(SansFont(13));
    QPalette lpal = LabelMsg->palette();
    lpal.setColor(QPalette::WindowText, Qt::black);
    lpal.setColor(QPalette::Link, Qt::black);
    LabelMsg->setPalette(lpal);
    LabelMsg->move(kLabelLeft, 0);
    LabelMsg->clear();
    connect(LabelMsg, &QLabel::linkActivated, this, &TFrmMsg::LabelMsgLinkClick);
    connect(LabelMsg, &QLabel::linkHovered, this, [this](const QString& link) {
        if (link == FHotLink) return;
        FHotLink = link;
        RenderLabelLater();
    });

    auto makeButton = [this](QWidget* parent, const char* name, const QString& caption, int width) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(width, 27);
        // Enter belongs to the window (it closes with Cancel), not to a default button.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    auto makePanel = [this](const char* name) {
        auto* p = new QFrame(this);
        p->setObjectName(QLatin1String(name));
        p->setFixedHeight(kButtonPanelHeight);
        QPalette pp = p->palette();
        pp.setColor(QPalette::Window, kPanelColor);
        p->setPalette(pp);
        p->setAutoFillBackground(true);
        return p;
    };

    PanelButtons = makePanel("PanelButtons");
    btnOk = makeButton(PanelButtons, "btnOk", QStringLiteral("OK"), 75);
    auto* okLayout = new QHBoxLayout(PanelButtons);
    okLayout->setContentsMargins(8, 8, 8, 9);
    okLayout->addStretch();
    okLayout->addWidget(btnOk, 0, Qt::AlignTop);

    PanelBtnGo = makePanel("PanelBtnGo");
    btnGoToErrLine = makeButton(PanelBtnGo, "btnGoToErrLine", QStringLiteral("Go to error line"), 102);
    btnOk2 = makeButton(PanelBtnGo, "btnOk2", QStringLiteral("OK"), 75);
    btnCancel2 = makeButton(PanelBtnGo, "btnCancel2", QStringLiteral("Cancel"), 75);
    auto* goLayout = new QHBoxLayout(PanelBtnGo);
    goLayout->setContentsMargins(8, 8, 8, 9);
    goLayout->addWidget(btnGoToErrLine, 0, Qt::AlignTop);
    goLayout->addStretch();
    goLayout->addWidget(btnOk2, 0, Qt::AlignTop);
    goLayout->addWidget(btnCancel2, 0, Qt::AlignTop);
    PanelBtnGo->hide();

    connect(btnOk, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(btnOk2, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(btnCancel2, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    connect(btnGoToErrLine, &QPushButton::clicked, this, &TFrmMsg::btnGoToErrLineClick);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(PanelImg);
    auto* sbBox = new QVBoxLayout;
    sbBox->setContentsMargins(kScrollMargin, kScrollMargin, kScrollMargin, kScrollMargin);
    sbBox->addWidget(sbMain);
    top->addLayout(sbBox, 1);
    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(top, 1);
    root->addWidget(PanelButtons);
    root->addWidget(PanelBtnGo);

    PM_Msg = new QMenu(this);
    PM_Msg->setObjectName(QStringLiteral("PM_Msg"));
    CopyAsText1 = PM_Msg->addAction(QStringLiteral("Copy as text"));
    CopyAsText1->setObjectName(QStringLiteral("CopyAsText1"));
    CopyAsImage1 = PM_Msg->addAction(QStringLiteral("Copy as image"));
    CopyAsImage1->setObjectName(QStringLiteral("CopyAsImage1"));
    PrintMsg1 = PM_Msg->addAction(QStringLiteral("Print"));
    PrintMsg1->setObjectName(QStringLiteral("PrintMsg1"));
    connect(CopyAsText1, &QAction::triggered, this, &TFrmMsg::CopyAsText1Click);
    connect(CopyAsImage1, &QAction::triggered, this, &TFrmMsg::CopyAsImage1Click);
    connect(PrintMsg1, &QAction::triggered, this, &TFrmMsg::PrintMsg1Click);
    // The panels, the picture and the scroll box pass their context menu up to the window.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(LabelMsg)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { ShowPopup(w, pos); });
    }

    // The window sees every key first (Enter, Escape, Ctrl+C), whichever control has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        if (w != PM_Msg && !PM_Msg->isAncestorOf(w)) w->installEventFilter(this);
}

TFrmMsg::~TFrmMsg() = default;

int TFrmMsg::ShowAsError(const QString& msg)
{
    FOriginalText = msg;
    setWindowTitle(QStringLiteral("Error"));
    SetErrorText(msg);
    CheckForShowGoToErrLineBtn();
    if (!btnGoToErrLine->isHidden() && !PanelBtnGo->isHidden() && width() < kWidthWithGoButton)
        resize(kWidthWithGoButton, height());
    if (QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = scr->geometry();
        move(g.x() + g.width() / 2 - width() / 2, g.y() + g.height() / 2 - height() / 2);
    }
    setProperty("messageText", FErrorText);
    return vcl::UI().ExecDialog(this);
}

QString TFrmMsg::FormatText(const QString& text)
{
    // Escaped completely first, so the message shows exactly as written.
    QString s = text;
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));

    // A message code is a link only at the very start of a line and directly
    // followed by a colon; the colon stays outside the link.
    static const QRegularExpression codes(
        QStringLiteral("(*ANYCRLF)^(ORA-|PLS-|OCI-|TNS-|IMP-|EXP-|PGA-|PGU-|SQL-|AMD-|AUD-|CLS-|DBV-|DGM-|"
                       "DRG-|IMG-|KUP-|LCD-|LFI-|LPX-|LRM-|LSX-|NCR-|NID-|NMP-|NNC-|NNF-|NNL-|NNO-|NPL-|"
                       "NZE-|O2F-|O2I-|O2U-|PCB-|PCC-|PLW-|PRO-|QSM-|RMA-|UDE-|UDI-|VID-)([0-9]+)(:)"),
        QRegularExpression::MultilineOption);
    s.replace(codes, QStringLiteral("<a href=\"\\1\\2\">\\1\\2</a>\\3"));

    s.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    s.replace(u'\r', QStringLiteral("<br>"));
    s.replace(u'\n', QStringLiteral("<br>"));
    return Trim(s);
}

void TFrmMsg::SetErrorText(const QString& value)
{
    const QString t = Trim(value);
    if (t != FErrorText) {
        FErrorText = t;
        FMarkup = FormatText(t);
        FHotLink.clear();
        FClickedLinks.clear();
        RenderLabel();
    }
    RefreshControlsSize();
}

void TFrmMsg::RenderLabel()
{
    // Links are black without underline, grey once clicked, blue under the mouse.
    static const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]*)\">"));
    QString html;
    qsizetype pos = 0;
    auto it = anchor.globalMatch(FMarkup);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString link = m.captured(1);
        const QString color = link == FHotLink ? QStringLiteral("#0000ff")
                              : FClickedLinks.contains(link) ? QStringLiteral("#808080")
                                                             : QStringLiteral("#000000");
        html += FMarkup.mid(pos, m.capturedStart() - pos);
        html += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">").arg(link, color);
        pos = m.capturedEnd();
    }
    html += FMarkup.mid(pos);
    // Blanks of the message keep their width, as in the text the user copies.
    LabelMsg->setText(FMarkup.isEmpty() ? QString()
                                        : QStringLiteral("<span style=\"white-space:pre-wrap\">") + html
                                              + QStringLiteral("</span>"));
    CenterLabel();
}

void TFrmMsg::RenderLabelLater()
{
    // The label's link signals come from inside its text handling, which new text
    // would delete under it: re-render once control is back in the event loop.
    if (FRenderPending) return;
    FRenderPending = true;
    QTimer::singleShot(0, this, [this] {
        FRenderPending = false;
        RenderLabel();
    });
}

void TFrmMsg::RefreshControlsSize()
{
    QStringList lines = FErrorText.split(LineBreak());
    if (FErrorText.isEmpty()) lines = QStringList{QStringLiteral(" ")};
    QString longest;
    for (const QString& line : lines)
        if (line.size() > longest.size()) longest = line;

    const int w = qBound(kMinWidth, QFontMetrics(font()).horizontalAdvance(longest) + kImgPanelWidth + 70,
                         kMaxWidth);
    const int labelWidth = w - kImgPanelWidth - 2 * kScrollMargin - kLabelLeft;
    int labelHeight = LabelMsg->heightForWidth(labelWidth);
    if (labelHeight < 0) labelHeight = LabelMsg->sizeHint().height();
    const int h = qBound(kMinHeight, labelHeight + kButtonPanelHeight + 2 * kScrollMargin + 10, kMaxHeight);
    resize(w, h);
    CenterLabel();
}

void TFrmMsg::CenterLabel()
{
    const QSize view = sbMain->viewport()->size();
    const int labelWidth = qMax(1, view.width() - kLabelLeft);
    int labelHeight = LabelMsg->heightForWidth(labelWidth);
    if (labelHeight < 0) labelHeight = LabelMsg->sizeHint().height();
    int top = 0;
    if (labelHeight < view.height())
        top = qMax(0, view.height() / 2 - labelHeight / 2 - kScrollMargin / 2);
    LabelMsg->setGeometry(kLabelLeft, top, labelWidth, labelHeight);
    FLabelHost->resize(view.width(), qMax(view.height(), top + labelHeight));
}

void TFrmMsg::CheckForShowGoToErrLineBtn()
{
    const bool stack = FErrorText.contains(QLatin1String("ORA-06512"));
    const bool go = WithCancelButton || stack;
    PanelBtnGo->setVisible(go);
    btnGoToErrLine->setVisible(stack);
    PanelButtons->setVisible(!go);
}

void TFrmMsg::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    CenterLabel();
    sbMain->horizontalScrollBar()->setValue(0);
    sbMain->verticalScrollBar()->setValue(0);
    sbMain->setFocus();
}

void TFrmMsg::resizeEvent(QResizeEvent* e)
{
    TBaseForm::resizeEvent(e);
    CenterLabel();
}

void TFrmMsg::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyDown(e)) TBaseForm::keyPressEvent(e);
}

bool TFrmMsg::FormKeyDown(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        done(vcl::mrCancel);
        return true;
    }
    if (key == Qt::Key_C && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        CopyAsText1Click();
        return true;
    }
    return false;
}

bool TFrmMsg::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        if (FormKeyDown(static_cast<QKeyEvent*>(e))) return true;
        break;
    case QEvent::Wheel:
        if (watched == sbMain->viewport()) {
            sbMainMouseWheel(static_cast<QWheelEvent*>(e));
            return true;
        }
        break;
    case QEvent::Resize:
        if (watched == sbMain->viewport()) CenterLabel();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == LabelMsg) sbMain->setFocus();   // LabelMsgClick
        break;
    default:
        break;
    }
    return TBaseForm::eventFilter(watched, e);
}

void TFrmMsg::reject()
{
    // Escape or the close box: Cancel, as for any closed modal window.
    done(vcl::mrCancel);
}

void TFrmMsg::sbMainMouseWheel(QWheelEvent* e)
{
    // One step per notch event, whatever the size of the delta.
    const int delta = e->angleDelta().y();
    if (delta != 0) {
        QScrollBar* bar = sbMain->verticalScrollBar();
        bar->setValue(bar->value() + (delta > 0 ? -kWheelStep : kWheelStep));
    }
    e->accept();
}

void TFrmMsg::ShowPopup(QWidget* source, const QPoint& pos)
{
    PM_Msg->popup(source->mapToGlobal(pos));
}

void TFrmMsg::LabelMsgLinkClick(const QString& link)
{
    if (!FClickedLinks.contains(link)) {
        FClickedLinks << link;
        RenderLabelLater();
    }
    vcl::UI().OpenUrl(QUrl(UFrmMsg::SearchUrlForCode(link)));
}

void TFrmMsg::btnGoToErrLineClick()
{
    // Whatever happens next, the caller sees Cancel; the window goes out of the
    // way before the program window opens (or an error about it shows).
    setResult(vcl::mrCancel);
    hide();
    const UFrmMsg::TErrorLineTarget t = UFrmMsg::GetErrorLineTarget(FOriginalText, UFrmMsg::ResolveWordOnServer);
    if (t.Complete())
        UObjectsOperations::OpenScriptEditor(UObjectTypes::GetObjectTypeFromText(t.KindText), t.Owner, t.Name,
                                             QString(), t.DBLink, false, false, t.Line, false);
    done(vcl::mrCancel);
}

void TFrmMsg::CopyAsText1Click()
{
    QGuiApplication::clipboard()->setText(FErrorText);
}

void TFrmMsg::CopyAsImage1Click()
{
    QGuiApplication::clipboard()->setImage(grab().toImage());
}

void TFrmMsg::PrintMsg1Click()
{
    vcl::UI().PrintImage(grab().toImage());
}
