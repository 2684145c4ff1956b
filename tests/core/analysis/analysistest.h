#pragma once
// Shared bits of the analysis tests: readable QString output and the fixture folder.

#include "qtprint.h"
#include <QString>
#include <ostream>

inline QString dataFile(const char *name)
{
    return QStringLiteral(VELMOR_TEST_DATA "/") + QString::fromLatin1(name);
}

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
