#include "core/UFrmFileChanged.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UFileNotificationSimple.h"
#include "core/UObjectsOperations.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {
constexpr int kMinWidth = 340;
}

TFrmFileChanged::TFrmFileChanged(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmFileChanged"));
    setWindowTitle(QStringLiteral("File was changed"));
    setStyleSheet(QStringLiteral("#FrmFileChanged { background: white; }"));
    setMinimumWidth(kMinWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    LabelMsg = new QLabel(this);
    LabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    outer->addWidget(LabelMsg);
    Label2 = new QLabel(QStringLiteral("Reload?"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    outer->addWidget(Label2);
    outer->addStretch(1);
    auto* row = new QHBoxLayout();
    outer->addLayout(row);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    btnYes = button("btnYes", QStringLiteral("Yes"));
    btnNo = button("btnNo", QStringLiteral("No"));
    row->addStretch(1);
    btnDiff = button("btnDiff", QStringLiteral("Differences..."));
    btnYes->setDefault(true);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(vcl::mrNo); });
    connect(btnDiff, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnDiffClick(); }); });
    resize(334, 124);
}

TFrmFileChanged::~TFrmFileChanged() = default;

void TFrmFileChanged::SetMessage(const QString& AFileName)
{
    LabelMsg->setText(QFileInfo(AFileName).fileName() + QStringLiteral(" timestamp has changed."));
    setProperty("messageText", LabelMsg->text());
    const int width = QFontMetrics(LabelMsg->font()).horizontalAdvance(LabelMsg->text()) + 70;
    resize(qMax(kMinWidth, width), height());
}

void TFrmFileChanged::btnDiffClick()
{
    const QString text = FileOwner ? FileOwner->WatchedEditorText(FormSynMemoIndex) : QString();
    UObjectsOperations::ShowMergeWindow2(QStringLiteral("Application edition"), QStringLiteral("File edition"), text,
                                         QString(), FileName);
}
