/*
 * Stores TConfig's settings as attributes of a Config root through one table that pairs each
 * attribute name with a member pointer and the value used when the file lacks it. readSetting and
 * writeSetting visit that member pointer to convert text to and from the field's type. Loading
 * walks readingOrder and stops at the first attribute that does not convert; saving writes every
 * row in table order. The path helpers place the file, archive and log folders, falling back to
 * defaults for Windows-style folders when not on Windows.
 */
#include "config.h"

#include "common/formatsettings.h"
#include "common/logger.h"
#include "xml.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <cmath>
#include <optional>
#include <variant>

namespace velmor {

namespace {

const QString kRootName = QStringLiteral("Config");
const QString kFileName = QStringLiteral("config.xml");
const QString kFolderName = QStringLiteral("Talvero/");
const QString kLogFolderName = QStringLiteral("velmor/log/");

using Field = std::variant<QString TConfigSettings::*, qint32 TConfigSettings::*, bool TConfigSettings::*,
                           double TConfigSettings::*>;
using Value = std::variant<QString, qint32, bool, double>;

// The missing value must hold the field's own type, because readSetting takes it with std::get<T>.
// Some missing values differ from the TConfigSettings construction values (Timeout 10000 against
// 11000, TCPPort 5001 against 0), so a file lacking an attribute does not yield the construction
// value.
struct Setting
{
    const char *attribute;
    Field field;
    Value missing; // the value when the file lacks the attribute
};

// File order; the reading order differs only in ChannelName (see readingOrder).
const Setting kSettings[] = {
    {"PortName", &TConfigSettings::PortName, QString()},
    {"PortSpeed", &TConfigSettings::PortSpeed, 9600},
    {"ChannelID", &TConfigSettings::ChannelID, 1},
    {"ChannelName", &TConfigSettings::ChannelName, QStringLiteral("QorSBrowser")},
    {"ImportType", &TConfigSettings::ImportType, 2},
    {"ImportRangeType", &TConfigSettings::ImportRangeType, 4},
    {"LastDir", &TConfigSettings::LastDir, QString()},
    {"AutoDownload", &TConfigSettings::AutoDownload, false},
    {"AutoDownloadInteval", &TConfigSettings::AutoDownloadInteval, 1},
    {"DownloadAfterEnabled", &TConfigSettings::DownloadAfterEnabled, false},
    {"DownloadAfterTime", &TConfigSettings::DownloadAfterTime, 0.0},
    {"BigPackets", &TConfigSettings::BigPackets, true},
    {"CloseAfterDownload", &TConfigSettings::CloseAfterDownload, false},
    {"DeviceType", &TConfigSettings::DeviceType, 0},
    {"Directory", &TConfigSettings::Directory, QString()},
    {"SaveDirectory", &TConfigSettings::SaveDirectory, QString()},
    {"PortTypeID", &TConfigSettings::PortTypeID, 0},
    {"TCPHost", &TConfigSettings::TCPHost, QString()},
    {"TCPPort", &TConfigSettings::TCPPort, 5001},
    {"LogEnabled", &TConfigSettings::LogEnabled, false},
    {"LogFolder", &TConfigSettings::LogFolder, QStringLiteral("C:\\")},
    {"Timeout", &TConfigSettings::Timeout, 10000},
    {"CloseIfNoData", &TConfigSettings::CloseIfNoData, false},
    {"K17", &TConfigSettings::K17Mode, false},
    // Added later: files without them read the line the program always used.
    {"PortDataBits", &TConfigSettings::PortDataBits, 8},
    {"PortParity", &TConfigSettings::PortParity, 0},
    {"PortStopBits", &TConfigSettings::PortStopBits, 0},
    {"PortFlowControl", &TConfigSettings::PortFlowControl, 1},
};

// ChannelName is read after ImportRangeType; otherwise the file order.
QList<const Setting *> readingOrder()
{
    QList<const Setting *> order;
    const Setting *channelName = nullptr;
    for (const Setting &s : kSettings) {
        if (qstrcmp(s.attribute, "ChannelName") == 0) {
            channelName = &s;
            continue;
        }
        order.append(&s);
        // This relies on ChannelName coming before ImportRangeType in kSettings, so channelName is
        // already set. The result runs PortName, PortSpeed, ChannelID, ImportType,
        // ImportRangeType, ChannelName, LastDir and onward. Because a failed conversion ends the
        // load, a bad ImportType leaves ChannelName unread.
        if (qstrcmp(s.attribute, "ImportRangeType") == 0)
            order.append(channelName);
    }
    return order;
}

std::optional<qint32> parseInt(const QString &text)
{
    bool ok = false;
    // The text is trimmed and read in base 10 only, so " 42 " gives 42. "0x10" and an empty text
    // give nullopt.
    const qint32 v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<qint32>(v) : std::nullopt;
}

// The system's decimal separator; a point is accepted as well so that a file written under
// another locale still reads.
std::optional<double> parseDouble(const QString &text)
{
    QString t = text.trimmed();
    // Under a comma separator, "0,5" becomes "0.5" and "0.5" is left unchanged; the C locale then
    // reads the point form. Infinite and NaN results are rejected.
    t.replace(TFormatSettings::system().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<bool> parseBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Any number is accepted: "1" gives true and "0" gives false. Other words give nullopt.
    if (const auto n = parseDouble(t))
        return *n != 0.0;
    return std::nullopt;
}

QString formatDouble(double v)
{
    // The value is written with fifteen significant digits, and its point is swapped for the
    // system separator so that parseDouble reads it back: 0.25 is written as "0,25" under a comma
    // separator.
    QString s = QString::number(v, 'g', 15);
    s.replace(QLatin1Char('.'), TFormatSettings::system().DecimalSeparator);
    return s;
}

QString withSeparator(QString path)
{
    // An empty path becomes "/", so the folder getters below test for empty before calling this.
    if (!path.endsWith(QLatin1Char('/'))
#ifdef Q_OS_WIN
        && !path.endsWith(QLatin1Char('\\'))
#endif
    )
        path += QLatin1Char('/');
    return path;
}

// A drive letter or a backslash: a folder the program stored while running on Windows.
[[maybe_unused]] bool isWindowsPath(const QString &path)
{
    // Only an ASCII letter before ':' counts as a drive. "C:\" and "\\server\share" match, but
    // "/home/x" does not.
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()
                       && path.at(0).unicode() < 0x80;
    return drive || path.contains(QLatin1Char('\\'));
}

// Applies one attribute; false when its text does not convert to the field's type.
bool readSetting(TConfigSettings &cfg, const Setting &s, const TXML &xml)
{
    const QString name = QString::fromLatin1(s.attribute);
    const bool present = xml.Has(name);
    const QString text = xml.Get(name).toString();
    return std::visit(
        [&](auto member) -> bool {
            using T = std::remove_cvref_t<decltype(cfg.*member)>;
            // An attribute that is present but empty is still converted and fails for a number,
            // whereas a missing one takes the table value.
            if (!present) {
                cfg.*member = std::get<T>(s.missing);
                return true;
            }
            std::optional<T> v;
            if constexpr (std::is_same_v<T, QString>)
                v = text;
            else if constexpr (std::is_same_v<T, qint32>)
                v = parseInt(text);
            else if constexpr (std::is_same_v<T, bool>)
                v = parseBool(text);
            else
                v = parseDouble(text);
            if (!v)
                return false;
            cfg.*member = *v;
            return true;
        },
        s.field);
}

void writeSetting(const TConfigSettings &cfg, const Setting &s, TXML &xml)
{
    const QString name = QString::fromLatin1(s.attribute);
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(cfg.*member)>;
            // Bools are written as "true"/"false" and doubles go through formatDouble, the forms
            // the parsers read back.
            if constexpr (std::is_same_v<T, QString>)
                xml.Put(name, cfg.*member);
            else if constexpr (std::is_same_v<T, qint32>)
                xml.Put(name, QString::number(cfg.*member));
            else if constexpr (std::is_same_v<T, bool>)
                xml.Put(name, (cfg.*member) ? QStringLiteral("true") : QStringLiteral("false"));
            else
                xml.Put(name, formatDouble(cfg.*member));
        },
        s.field);
}

} // namespace

// m_saveOnDestroy stays false here, so this object never writes the file.
TConfig::TConfig() : m_applicationPath(withSeparator(QCoreApplication::applicationDirPath())) {}

TConfig::TConfig(const QString &applicationPath, TLogger *log)
    : m_applicationPath(withSeparator(applicationPath.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                : applicationPath)),
      m_log(log), m_saveOnDestroy(true)
{
    // The result is ignored: a missing or unreadable file leaves the construction values in place.
    LoadFromFile(ConfigFileName());
}

TConfig::~TConfig()
{
    // Only the loading constructor sets the flag. Save's result is ignored, so a failed write goes
    // unnoticed.
    if (m_saveOnDestroy)
        Save();
}

bool TConfig::LoadFromFile(const QString &fileName, QString *error)
{
    TXML xml(kRootName);
    if (!xml.LoadFromFile(fileName, error))
        return false;
    TConfigSettings &cfg = *this;
    for (const Setting *s : readingOrder()) {
        // Settings read before the failure keep their new values. The failing setting and all
        // later ones keep the values they had.
        if (!readSetting(cfg, *s, xml))
            break;
        // DeviceType is clamped as soon as it is read: 5 becomes 1 and -3 becomes 0.
        if (s->field == Field(&TConfigSettings::DeviceType))
            DeviceType = qBound(0, DeviceType, 1);
    }
    return true;
}

bool TConfig::SaveToFile(const QString &fileName) const
{
    TXML xml(kRootName);
    for (const Setting &s : kSettings)
        writeSetting(*this, s, xml);
    return xml.SaveToFile(fileName);
}

bool TConfig::Save() const
{
    return SaveToFile(ConfigFileName());
}

QString TConfig::ConfigFileName() const
{
    // A config.xml beside the executable takes precedence for both loading and Save.
    const QString beside = GetApplicationPath() + kFileName;
    if (QFileInfo::exists(beside))
        return beside;
    return GetConfigPath() + kFileName;
}

QString TConfig::GetApplicationPath() const
{
    return m_applicationPath;
}

QString TConfig::SharedDocumentsFolder()
{
    const QString env = qEnvironmentVariable("VELMOR_SHARED_DOCS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString TConfig::DefaultLogFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : withSeparator(data) + kLogFolderName;
}

QString TConfig::LocalFolder(const QString &stored)
{
#ifdef Q_OS_WIN
    return stored;
#else
    // Off Windows, a stored "C:\" becomes empty so that the caller's default applies.
    return isWindowsPath(stored) ? QString() : stored;
#endif
}

QString TConfig::GetLogFolder() const
{
    const QString folder = LocalFolder(LogFolder);
    // The table's missing value "C:\" is a Windows path, so off Windows a file without LogFolder
    // logs under DefaultLogFolder.
    return folder.trimmed().isEmpty() ? DefaultLogFolder() : withSeparator(folder);
}

QString TConfig::GetConfigPath() const
{
    const QString shared = SharedDocumentsFolder();
    if (shared.isEmpty())
        return GetApplicationPath();
    return withSeparator(shared) + kFolderName;
}

QString TConfig::GetDataPath() const
{
    const QString saveDirectory = LocalFolder(SaveDirectory);
    // On Windows, "D:\Arch" gives "D:\Arch/Talvero/"; off Windows it is dropped and the
    // configuration folder is used.
    const QString result = saveDirectory.isEmpty() ? GetConfigPath() : withSeparator(saveDirectory) + kFolderName;
    if (m_log) {
        // This logs the stored value, not the LocalFolder result, next to the folder that was
        // actually chosen.
        m_log->Log(QStringLiteral("GetDataPath"), QStringLiteral("Config.SaveDirectory:") + SaveDirectory);
        m_log->Log(QStringLiteral("GetDataPath"), QStringLiteral("Result:") + result);
    }
    return result;
}

QString TConfig::GetHelpFileName() const
{
    return GetApplicationPath() + QStringLiteral("VelmorPomoc.chm");
}

void TConfig::ApplyLogSetting(TLogger &log) const
{
    if (LogEnabled)
        log.Start(GetLogFolder());
    else
        log.Stop();
}

} // namespace velmor
