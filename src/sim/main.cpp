// velmor-sim: the device side of the protocols, for tests, benchmarks and the demo.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    err << "usage: velmor-sim <make-data|printer|hub> [options]\n";
    return 2;
}
