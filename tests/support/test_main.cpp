// Test entry point: pins Polish number and date formats, moves every per-user folder into a
// temporary one and gives the tests a Qt application object.
#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#ifdef VELMOR_GUI_TEST
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

#include <cstdio>

namespace {

QString &HomeRoot()
{
    static QString root;
    return root;
}

// Environment variables that name a per-user folder, and where each points under the root.
// Programs started by a test inherit them.
void RedirectUserFolders(const QString &root)
{
    const struct
    {
        const char *variable;
        const char *folder;
    } folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_DOCUMENTS_DIR", "/Documents"},
        {"VELMOR_SHARED_DOCS", "/Documents"},
        // The window program's socket: never the one of a program the developer runs.
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    for (const auto &f : folders) {
        const QString path = root + QLatin1String(f.folder);
        QDir().mkpath(path);
        qputenv(f.variable, QFile::encodeName(path));
    }
    // Qt accepts a runtime folder only when it is private.
    QFile::setPermissions(root + QLatin1String("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A hub named in the developer's shell would change which ports the programs offer.
    qunsetenv("VELMOR_HUB");
}

} // namespace

QString velmor::test::TestHomeRoot()
{
    return HomeRoot();
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary home folder: %s\n", qPrintable(home.errorString()));
        return 1;
    }
    HomeRoot() = home.path();
    RedirectUserFolders(home.path());
    qputenv("LC_ALL", "pl_PL.UTF-8");
    qputenv("LANG", "pl_PL.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
