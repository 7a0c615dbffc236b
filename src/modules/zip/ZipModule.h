#pragma once
// The zip module (libkestrin_zip.so): zip archives are written with QuaZip, which with what it
// pulls in (Qt's Core5Compat, bzip2) is loaded when the first archive is written, not with the
// program. Callers reach the entry through rtl::ModuleFunction.

#include <QString>

class QIODevice;

namespace zipmodule {

// Writes zipName holding one deflated entry entryName with the rest of source, dated and
// permitted as the file sourceName (zip64 when the source reaches 4 GiB); false with error set
// (the archive may be left half written) when it cannot.
using TWriteFile = bool (*)(const QString& zipName, const QString& entryName, const QString& sourceName,
                            QIODevice& source, QString& error);
constexpr const char* kModule = "zip";
constexpr const char* kWriteFile = "KestrinZipWriteFile";

} // namespace zipmodule
