#pragma once
// Modules of the program: shared libraries built with it that hold a rarely used feature and
// the libraries only that feature needs, so that these are loaded (dlopen, local symbols) at the
// feature's first use instead of before main(). A module "name" is the file
// libkestrin_name.so beside the program, else in the build's program folder (where the tests,
// which run from elsewhere, find it).

//
// What loads before main() is kept to what the first window needs: libraries used by one rarely
// used feature are opened at its first use. OpenSSL's libcrypto at the first password cipher or
// hash (`rtl::TAes128`, `rtl::Pbkdf2Sha256`, platform/rtl/Aes128), SQLite at the stand-in's first
// database (`standin/StandinSqlite.h`: the stand-in units call the usual `sqlite3_*` names, which
// go through the table of the library loaded then); both with `dlopen` and local symbols, only
// their headers at build time. A feature whose library is C++ lives in a module of the program
// (`rtl::ModuleFunction`, platform/rtl/Modules): a MODULE library `libkestrin_NAME.so` built into
// the program's folder (build/src, beside `kestrin`; the tests find it there through the build
// folder compiled into `kestrin_rtl`), loaded at the first call with one C entry point. The zip
// module (src/modules/zip, `zipmodule::TWriteFile`) holds the QuaZip writer, so QuaZip, Qt's
// Core5Compat and bzip2 load at the first archive; the net module (src/modules/net) holds the
// HTTP requests, so Qt Network, Kerberos and libproxy load at the first request. A missing library, module or function is an
// error naming it, raised by the feature that needed it.

#include <QString>

namespace rtl {

// The entry point function of module name, loading the module on first use; raises
// rtl::Exception naming the module and why when it cannot be loaded or lacks the function.
void* ModuleFunction(const QString& name, const char* function);

// The file ModuleFunction loads for module name (empty when there is none).
QString ModuleFile(const QString& name);

} // namespace rtl
