#pragma once
// Shared bits of the analysis tests: readable QString output and the fixture folder.

#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

inline QString dataFile(const char *name)
{
    return QStringLiteral(VELMOR_TEST_DATA "/") + QString::fromLatin1(name);
}

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
