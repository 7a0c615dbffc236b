#include "core/UFrmSynMemoOnly.h"

#include <QVBoxLayout>

#include "core/UDM.h"
#include "platform/editor/SyntaxMemo.h"

TFrmSynMemoOnly::TFrmSynMemoOnly(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrmSynMemoOnly"));
    setWindowTitle(QStringLiteral("FrmSynMemoOnly"));
    resize(447, 202);
    SynMemo1 = new editor::TSyntaxMemo(this);
    SynMemo1->setObjectName(QStringLiteral("SynMemo1"));
    SynMemo1->setTabWidth(4);
    if (DM) SynMemo1->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SynMemo1);
}

TFrmSynMemoOnly::~TFrmSynMemoOnly() = default;
