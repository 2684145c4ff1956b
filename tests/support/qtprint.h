#pragma once
// Readable failure output for Qt strings: GoogleTest finds PrintTo by argument-dependent
// lookup, so it sits in Qt's namespace.

#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
