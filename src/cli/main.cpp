// velmor-cli: the headless front end. Each command lives in its own file.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmor-cli"));
    QTextStream err(stderr);
    err << "Użycie: velmor-cli <polecenie> [opcje]\n";
    return 2;
}
