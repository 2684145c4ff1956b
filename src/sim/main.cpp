// velmor-sim: the device side of the protocols, for tests, benchmarks and the demo.
#include "commands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <functional>
#include <map>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmor-sim"));
    const std::map<QString, std::function<int(const QStringList &)>> commands = {
        {QStringLiteral("make-data"), velmor::sim::runMakeData},
        {QStringLiteral("printer"), velmor::sim::runPrinter},
        {QStringLiteral("hub"), velmor::sim::runHub},
    };
    QStringList args = app.arguments().mid(1);
    const auto it = args.isEmpty() ? commands.end() : commands.find(args.first());
    if (it == commands.end()) {
        QTextStream(stderr) << "usage: velmor-sim <make-data|printer|hub> [options]\n";
        return 2;
    }
    args.removeFirst();
    return it->second(args);
}
