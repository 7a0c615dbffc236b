#pragma once
// The driver over the Oracle client library (libclntsh), loaded at the first logon.

#include "platform/dac/OraDriver.h"

namespace dac::oci {

// A driver for an Oracle home (empty: the default home). Nothing is loaded until the first
// Attach; then the client library FindOraClientLibrary finds for this home is loaded, and a
// missing or unusable one raises EOraClientLibraryError.
std::shared_ptr<IOraDriver> CreateOciDriver(const QString& homeName);

} // namespace dac::oci
