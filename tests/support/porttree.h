#pragma once
// A device folder and a kernel device tree of the test's own, with the serial ports a machine
// might have, for the port lists.

#include "transport/portlist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velmor::test {

class PortTree
{
public:
    PortTree()
    {
        roots.Dev = dir.filePath(QStringLiteral("dev"));
        roots.Sys = dir.filePath(QStringLiteral("sys"));
        QDir().mkpath(roots.Dev + QStringLiteral("/serial/by-id"));
        QDir().mkpath(roots.Sys + QStringLiteral("/class/tty"));
    }

    // A port whose device lies at devicePath under sys/devices; product is written that many
    // levels above the port's device when given; type is the UART type of a built-in port.
    void addPort(const QString &name, const QString &devicePath, const QString &product = QString(),
                 int productLevel = 1, const QString &type = QString())
    {
        const QString device = roots.Sys + QStringLiteral("/devices/") + devicePath;
        const QString ttyDir = device + QStringLiteral("/tty/") + name;
        QDir().mkpath(ttyDir);
        QFile::link(device, ttyDir + QStringLiteral("/device"));
        if (!type.isEmpty())
            write(ttyDir + QStringLiteral("/type"), type);
        if (!product.isEmpty()) {
            QDir up(device);
            for (int i = 0; i < productLevel; ++i)
                up.cdUp();
            write(up.filePath(QStringLiteral("product")), product);
        }
        QFile::link(ttyDir, roots.Sys + QStringLiteral("/class/tty/") + name);
        write(roots.Dev + QLatin1Char('/') + name, QString());
    }
    // A terminal with no hardware behind it (a virtual console).
    void addVirtual(const QString &name)
    {
        const QString ttyDir = roots.Sys + QStringLiteral("/devices/virtual/tty/") + name;
        QDir().mkpath(ttyDir);
        QFile::link(ttyDir, roots.Sys + QStringLiteral("/class/tty/") + name);
    }
    // The stable name under serial/by-id; returns its path.
    QString addStableName(const QString &link, const QString &name)
    {
        const QString path = roots.Dev + QStringLiteral("/serial/by-id/") + link;
        QFile::link(QStringLiteral("../../") + name, path);
        return path;
    }

    QTemporaryDir dir;
    TPortRoots roots;

private:
    static void write(const QString &path, const QString &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(text.toUtf8() + '\n');
    }
};

} // namespace velmor::test
