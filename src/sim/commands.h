#pragma once
// velmor-sim commands; each lives in its own cmd_*.cpp and receives the arguments after its name.

#include <QStringList>

namespace velmor::sim {

int runMakeData(const QStringList &args);
int runPrinter(const QStringList &args);
int runHub(const QStringList &args);

} // namespace velmor::sim
