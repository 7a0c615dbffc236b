// Calls of stored PL/SQL functions in SQL: "[owner.][package.]name(args)" becomes
// "KS_PLCALL(site, args)", the session's PL/SQL engine running the call (TNameResolver::Function
// says which names are such functions and gives their call sites).

#include "platform/dac/standin/StandinSql.h"

namespace dac::standin {

void RewriteStoredCalls(TToks& toks, const TNameResolver& resolver)
{
    if (!resolver.Function) return;
    const auto size = [&] { return static_cast<int>(toks.size()); };
    for (int i = 0; i < size(); ++i) {
        if (!toks[i].IsName() || IsSym(toks, i - 1, ".")) continue;
        QStringList name{toks[i].Name()};
        int k = i + 1;
        while (name.size() < 3 && IsSym(toks, k, ".") && k + 1 < size() && toks[k + 1].IsName()) {
            name << toks[k + 1].Name();
            k += 2;
        }
        if (!IsSym(toks, k, "(")) continue;
        const int close = MatchParen(toks, k);
        if (close < 0) continue;
        int argc = close > k + 1 ? 1 : 0;
        for (int d = 0, m = k + 1; m < close; ++m) {
            if (IsSym(toks, m, "(")) ++d;
            else if (IsSym(toks, m, ")")) --d;
            else if (d == 0 && IsSym(toks, m, ",")) ++argc;
        }
        const int site = resolver.Function(name, argc);
        if (site < 0) continue;
        TToks repl = {WordTok(QStringLiteral("KS_PLCALL")), SymTok(QStringLiteral("(")), NumTok(QString::number(site))};
        if (argc > 0) repl.push_back(SymTok(QStringLiteral(",")));
        toks.erase(toks.begin() + i, toks.begin() + k + 1);
        toks.insert(toks.begin() + i, repl.begin(), repl.end());
        i += static_cast<int>(repl.size()) - 1;
    }
}

} // namespace dac::standin
