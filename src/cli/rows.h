#pragma once
// One printout row as a line of output, the same in every command that lists rows.

#include "document/printoutstable.h"

#include <QString>

namespace velmor::cli {

// "NNNN  dd-MM-yyyy  file" (blank date when unknown), or one compact JSON object with `json`.
QString RowLine(const TPrintoutRow &row, bool json);

} // namespace velmor::cli
