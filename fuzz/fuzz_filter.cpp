// Dataset filter texts: parsed or refused with a clear error; a parsed filter
// evaluates against any values.
#include "FuzzSupport.h"
#include "platform/data/DataSetFilter.h"

// libFuzzer calls this once before the first input, so the application object exists for every
// parse.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::shared_ptr<db::TFilterExpression> e;
    try {
        e = db::TFilterExpression::Parse(fuzz::Text(data, size));
    } catch (const db::EDatabaseError&) {
        // Only EDatabaseError counts as a refusal; any other exception escapes and ends the run as
        // a finding.
        return 0;
    }
    e->FieldNames();
    int n = 0;
    // The answer depends on the call count, not the name, so one field can change kind between
    // lookups. n runs on across both evaluations: after three lookups in the first, the second
    // starts with the null.
    auto resolve = [&n](const QString& name, db::TValueKind& kind) -> QVariant {
        switch (n++ % 4) {
        case 0: kind = db::TValueKind::Text; return name;
        case 1: kind = db::TValueKind::Integer; return int(name.size());
        case 2: kind = db::TValueKind::Decimal; return QStringLiteral("12.5");
        default: kind = db::TValueKind::Text; return QVariant();
        }
    };
    e->Evaluate(resolve, false, true);
    e->Evaluate(resolve, true, false);
    return 0;
}
