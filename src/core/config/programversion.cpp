/*
 * Returns the version text that the build supplies as VELMOR_PROGRAM_VERSION.
 */
#include "programversion.h"

namespace velmor {

QString ProgramVersion()
{
    return QStringLiteral(VELMOR_PROGRAM_VERSION);
}

} // namespace velmor
