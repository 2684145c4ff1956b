// Every test of this program keeps its settings, configuration and archive in one temporary
// folder: the home folder, the XDG configuration folder (window placement) and the shared
// documents folder are pointed there before the application object exists.
#include "gui_env.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {

struct TGuiTestEnvironment
{
    QTemporaryDir dir;
    TGuiTestEnvironment()
    {
        const QByteArray root = QFile::encodeName(dir.path());
        QDir().mkpath(dir.path() + QStringLiteral("/config"));
        QDir().mkpath(dir.path() + QStringLiteral("/shared"));
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("VELMOR_SHARED_DOCS", root + "/shared");
    }
};

TGuiTestEnvironment &Environment()
{
    static TGuiTestEnvironment env;
    return env;
}

// Set up during static initialisation, before main creates the application.
const bool kEnvironmentReady = (Environment(), true);

} // namespace

QString GuiTestRoot()
{
    return Environment().dir.path();
}
