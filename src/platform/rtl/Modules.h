#pragma once
// Modules of the program: shared libraries built with it that hold a rarely used feature and
// the libraries only that feature needs, so that these are loaded (dlopen, local symbols) at the
// feature's first use instead of before main(). A module "name" is the file
// libkestrin_name.so beside the program, else in the build's program folder (where the tests,
// which run from elsewhere, find it).

#include <QString>

namespace rtl {

// The entry point function of module name, loading the module on first use; raises
// rtl::Exception naming the module and why when it cannot be loaded or lacks the function.
void* ModuleFunction(const QString& name, const char* function);

// The file ModuleFunction loads for module name (empty when there is none).
QString ModuleFile(const QString& name);

} // namespace rtl
