#pragma once
// The program's persistent settings, kept as attributes of the root element of "config.xml".
// One TConfig is created at start-up and passed by reference; it writes the file back when
// it is destroyed and whenever the settings dialog calls Save.

#include <QString>

namespace velmor {

class TLogger;

// The settings with their construction values (the values when no file is read): the 24 of
// the original file, then the serial line's framing and flow control, which older files lack.
struct TConfigSettings
{
    QString PortName;
    qint32 PortSpeed = 9600;
    qint32 ChannelID = 1;
    QString ChannelName = QStringLiteral("QorSBrowser");
    qint32 ImportType = 2;
    qint32 ImportRangeType = 4; // 1 dates, 2 report numbers, 3 new data, 4 everything
    QString LastDir;
    bool AutoDownload = false;
    qint32 AutoDownloadInteval = 0; // seconds
    bool DownloadAfterEnabled = false;
    double DownloadAfterTime = 0; // fraction of a day
    bool BigPackets = false;
    bool CloseAfterDownload = false;
    qint32 DeviceType = 0; // 0 fiscal printer, 1 cash register
    QString Directory;
    QString SaveDirectory; // empty: the shared documents folder
    qint32 PortTypeID = 0; // 0 serial (also hub), 1 TCP/IP
    QString TCPHost;
    qint32 TCPPort = 0;
    bool LogEnabled = false;
    QString LogFolder;
    qint32 Timeout = 11000; // ms
    bool CloseIfNoData = false;
    bool K17Mode = false; // attribute "K17"
    qint32 PortDataBits = 8;
    qint32 PortParity = 0;      // 0 none, 1 odd, 2 even, 3 mark, 4 space
    qint32 PortStopBits = 0;    // 0 one, 2 two
    qint32 PortFlowControl = 1; // 0 none, 1 XON/XOFF, 2 RTS/CTS
};

class TConfig : public TConfigSettings
{
public:
    // Construction values only; never reads or writes a file (tools and tests).
    TConfig();
    // Construction values, then the file chosen by the location rule; the file is written
    // back on destruction. An empty applicationPath means the executable's folder.
    explicit TConfig(const QString &applicationPath, TLogger *log = nullptr);
    ~TConfig();
    TConfig(const TConfig &) = delete;
    TConfig &operator=(const TConfig &) = delete;

    // Reads the attributes in order. A missing or malformed file changes nothing; an
    // attribute that does not convert ends the load there. Returns whether the file parsed;
    // when not, *error (when given) says why (TXML::LoadFromFile).
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // Writes all attributes to a fresh document; false on any error.
    bool SaveToFile(const QString &fileName) const;
    // Writes to the place chosen by the location rule; failures are silent.
    bool Save() const;

    // "config.xml" beside the executable when one is there, else in the configuration folder.
    QString ConfigFileName() const;

    // Folders, each ending in '/'.
    QString GetApplicationPath() const;
    // The shared documents folder followed by "Talvero/"; the program folder when there is none.
    QString GetConfigPath() const;
    // The archive root: SaveDirectory followed by "Talvero/", or GetConfigPath when it is empty.
    QString GetDataPath() const;
    // The help file beside the executable (a file name).
    QString GetHelpFileName() const;

    // The folder of the communication log: LogFolder, or DefaultLogFolder when it is empty
    // or a Windows path on this platform. Ends in '/'.
    QString GetLogFolder() const;

    // VELMOR_SHARED_DOCS when set, else the user's Documents folder; empty when neither exists.
    static QString SharedDocumentsFolder();
    // "velmor/log/" under the user's data folder of the platform (~/.local/share).
    static QString DefaultLogFolder();
    // A stored folder as this platform can use it: empty when it is a Windows path ("C:\",
    // "D:\Arch", "\\server\share") and the program does not run on Windows, so that
    // such a setting falls back to its default instead of becoming a folder named "C:\"
    // in the working folder. The stored setting itself is kept and written back unchanged.
    static QString LocalFolder(const QString &stored);

    void setLogger(TLogger *log) { m_log = log; }
    // Starts or stops the log as LogEnabled and GetLogFolder say.
    void ApplyLogSetting(TLogger &log) const;

private:
    QString m_applicationPath;
    TLogger *m_log = nullptr;
    bool m_saveOnDestroy = false;
};

} // namespace velmor
