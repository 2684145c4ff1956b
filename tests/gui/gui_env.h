#pragma once
#include "testenv.h"

#include <QString>
#include <ostream>

// The temporary folder standing in for the home folder during these tests.
inline QString GuiTestRoot()
{
    return velmor::test::TestHomeRoot();
}

// Readable failure output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
