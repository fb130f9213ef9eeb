#pragma once

#include <string>

#include "base/DataDirectory.h"

namespace quotes {

using base::DataDirectory;

// Where WSDL mode reads the service description by default: the location
// fixed at build time when one was given, else mnPrices.wsdl in the data
// directory.
std::string DefaultServiceDescription();

} // namespace quotes
