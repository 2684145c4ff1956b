#pragma once
// velmor-sim commands; each lives in its own cmd_*.cpp and receives the arguments after its name.
// "--help" and "--version" of the program are answered by main.cpp; so is a command's "--help"
// unless the command lists its options itself.

#include <QStringList>

namespace velmor::sim {

int runMakeData(const QStringList &args);
int runPrinter(const QStringList &args);
int runHub(const QStringList &args);
int runTaxi(const QStringList &args);
// make-data --device taxi (the arguments without that option).
int runMakeTaxiData(const QStringList &args);
int runCash(const QStringList &args);

} // namespace velmor::sim
