#pragma once
// The version of the Velmor programs, as the build names it (the project version in CMake).

#include <QString>

namespace velmor {

QString ProgramVersion();

} // namespace velmor
