#pragma once
#include <QString>

namespace velmor::test {

// The temporary folder that stands in for the user's home during one test program: the home,
// configuration, data, cache and Documents folders all lie under it, set before any test
// runs, so no test (nor a program a test starts) touches the real ones.
QString TestHomeRoot();

} // namespace velmor::test
