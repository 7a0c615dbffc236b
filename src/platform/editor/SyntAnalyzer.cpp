#include "platform/editor/SyntAnalyzer.h"

namespace editor {

TSyntAnalyzer::TSyntAnalyzer(const QString& lexerName, QObject* owner) : QObject(owner), LexerName(lexerName) {}

TSyntAnalyzer::~TSyntAnalyzer()
{
    qDeleteAll(BlockRules);
}

TSyntBlockRule* TSyntAnalyzer::AddBlockRule(const QString& name)
{
    auto* rule = new TSyntBlockRule;
    rule->Name = name;
    BlockRules << rule;
    return rule;
}

TSyntBlockRule* TSyntAnalyzer::BlockRuleByName(const QString& name) const
{
    for (TSyntBlockRule* r : BlockRules)
        if (r->Name.compare(name, Qt::CaseInsensitive) == 0) return r;
    return nullptr;
}

void TSyntAnalyzer::Changed()
{
    emit Change();
}

} // namespace editor
