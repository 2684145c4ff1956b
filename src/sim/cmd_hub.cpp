// velmor-sim hub --device <serial port path | host:port> --listen 127.0.0.1:PORT [--seconds N] [--baud N]
#include "commands.h"
#include "hub/hubserver.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

namespace velmor::sim {

// Reads options in pairs by hand. An unknown argument, or an option missing its value, clears
// device so the usage check below fails with exit 2. A --seconds or --baud that is not a number
// reads as 0 and fails the same way.
int runHub(const QStringList &args)
{
    QString device;
    QString listen;
    int seconds = 600;
    int baud = 9600;
    QTextStream err(stderr);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--device") && hasValue)
            device = args.at(++i);
        else if (a == QLatin1String("--listen") && hasValue)
            listen = args.at(++i);
        else if (a == QLatin1String("--seconds") && hasValue)
            seconds = args.at(++i).toInt();
        else if (a == QLatin1String("--baud") && hasValue)
            baud = args.at(++i).toInt();
        else {
            err << "hub: unknown argument " << a << "\n";
            device.clear();
            break;
        }
    }
    QString host;
    quint16 port = 0;
    const bool portZero = listen.endsWith(QLatin1String(":0"));
    if (portZero)
        host = listen.left(listen.size() - 2);
    if (device.isEmpty() || (!portZero && !hub::parseHostPort(listen, host, port)) || seconds <= 0 || baud <= 0) {
        err << "usage: velmor-sim hub --device <serial port path | host:port> --listen 127.0.0.1:PORT"
               " [--seconds N] [--baud N]\n";
        return 2;
    }
    // Only a literal loopback address passes; a name such as localhost gives a null QHostAddress
    // and is refused.
    const QHostAddress address(host);
    if (address.isNull() || !address.isLoopback()) {
        err << "hub: --listen must be a loopback address\n";
        return 2;
    }
    HubServer server;
    server.log = [](const QString &line) { QTextStream(stderr) << "hub: " << line << Qt::endl; };
    if (!server.start(device, address, port, baud)) {
        err << "hub: " << server.errorString() << "\n";
        return 1;
    }
    // The printed port comes from the server rather than the argument, so a :0 listen still shows
    // a number.
    QTextStream(stdout) << "hub: listening on " << address.toString() << ":" << server.serverPort() << Qt::endl;
    // Never left running after its test or demo.
    QTimer::singleShot(qint64(seconds) * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

} // namespace velmor::sim
