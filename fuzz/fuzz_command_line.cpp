// A command-line parameter: the first one is kept as given (FirstParam) with only the
// password of a "connect=" turned into "*"s, and the process's own argument keeps every
// byte outside that password.
#include "FuzzSupport.h"
#include "shell/UCommandLine.h"

#include <cstring>
#include <vector>

namespace {

// Every character of the masked text is the parameter's own, but for one run of "*"s of the
// same length (UTF-16 units of the text, bytes of the argument).
template <class T>
void CheckMask(const T& given, const T& masked)
{
    FUZZ_CHECK(masked.size() == given.size());
    qsizetype from = 0;
    while (from < given.size() && masked[from] == given[from]) ++from;
    qsizetype to = given.size();
    while (to > from && masked[to - 1] == given[to - 1]) --to;
    for (qsizetype i = from; i < to; ++i) FUZZ_CHECK(masked[i] == u'*');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString param = fuzz::Text(data, size);
    const QString first = UCommandLine::HideConnectPassword(param);
    CheckMask(param, first);

    // The process's arguments are C strings: the input up to its first zero byte.
    QByteArray arg(reinterpret_cast<const char*>(data), qsizetype(size));
    arg.truncate(qsizetype(std::strlen(arg.constData())));
    const QByteArray given = arg;
    std::vector<char*> argv{const_cast<char*>("kestrin"), arg.data(), nullptr};
    UCommandLine::HideConnectPasswords(2, argv.data());
    CheckMask(given, arg);
    return 0;
}
