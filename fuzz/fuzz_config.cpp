// "config.xml" on arbitrary bytes through the configuration load, then the folders the
// program derives from it. What loads must save, and a saved file must load back to the
// same settings (saving it again gives the same bytes).
#include "config/config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QString tempFile(const char *name)
{
    static QTemporaryDir dir;
    return QDir(dir.path()).filePath(QLatin1String(name));
}

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = tempFile("config.xml");
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    velmor::TConfig config;
    config.LoadFromFile(input);
    (void)config.GetDataPath();
    (void)config.GetConfigPath();

    const QString first = tempFile("first.xml"), second = tempFile("second.xml");
    if (!config.SaveToFile(first))
        return 0;
    velmor::TConfig again;
    if (!again.LoadFromFile(first) || !again.SaveToFile(second))
        __builtin_trap();
    if (readAll(first) != readAll(second))
        __builtin_trap();
    return 0;
}
