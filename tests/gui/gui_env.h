#pragma once
#include <QString>
#include <ostream>

// The temporary folder standing in for the home folder during these tests.
QString GuiTestRoot();

// Readable failure output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
