// The configuration store: construction values, missing-attribute defaults, reading order,
// the stop at the first bad attribute, the location rule and the path helpers.
#include "common/logger.h"
#include "config/config.h"
#include "config/xml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace velmor;

namespace {

// Creates the missing parent folders first, so the shared config file can be written before any
// TConfig exists.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a comparison with it fails instead of
    // aborting the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray configXml(const QByteArray &attributes)
{
    // A single self-closing Config root element holding the given attributes, with CRLF line ends.
    return "<?xml version=\"1.0\"?>\r\n<Config " + attributes + "/>\r\n";
}

// A program folder and a shared documents folder in a temporary place.
class ConfigTest : public ::testing::Test
{
protected:
    // Points the shared-documents environment variable at the temporary docs folder, so the shared
    // config path resolves inside the test's own directory. The old value is kept for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDocs = qgetenv("VELMOR_SHARED_DOCS");
        qputenv("VELMOR_SHARED_DOCS", docs().toUtf8());
        QDir().mkpath(app());
    }
    void TearDown() override
    {
        // An unset variable is told apart from an empty one by isNull, so the environment is put
        // back exactly as it was.
        if (m_oldDocs.isNull())
            qunsetenv("VELMOR_SHARED_DOCS");
        else
            qputenv("VELMOR_SHARED_DOCS", m_oldDocs);
    }
    QString app() const { return m_dir.filePath(QStringLiteral("app")); }
    QString docs() const { return m_dir.filePath(QStringLiteral("docs")); }
    QString sharedFile() const { return docs() + QStringLiteral("/Talvero/config.xml"); }
    QString besideFile() const { return app() + QStringLiteral("/config.xml"); }

    QTemporaryDir m_dir;
    QByteArray m_oldDocs;
};

// Checks against a default-constructed TConfigSettings. These values differ from the
// missing-attribute defaults of a loaded file, for example TCPPort 0 against 5001, Timeout 11000
// against 10000, and BigPackets false against true.
void expectConstructionValues(const TConfigSettings &c)
{
    const TConfigSettings fresh;
    EXPECT_EQ(c.PortName, fresh.PortName);
    EXPECT_EQ(c.PortSpeed, 9600);
    EXPECT_EQ(c.ChannelID, 1);
    EXPECT_EQ(c.ChannelName, QStringLiteral("QorSBrowser"));
    EXPECT_EQ(c.ImportType, 2);
    EXPECT_EQ(c.ImportRangeType, 4);
    EXPECT_EQ(c.AutoDownloadInteval, 0);
    EXPECT_FALSE(c.BigPackets);
    EXPECT_EQ(c.TCPPort, 0);
    EXPECT_EQ(c.LogFolder, QString());
    EXPECT_EQ(c.Timeout, 11000);
    EXPECT_FALSE(c.K17Mode);
}

} // namespace

TEST_F(ConfigTest, NoFileGivesConstructionValuesAndExitWritesThem)
{
    {
        TConfig config(app());
        expectConstructionValues(config);
        EXPECT_EQ(config.ConfigFileName(), sharedFile());
    }
    // Leaving the scope destroys the config, which writes its settings to the shared file. That
    // file must match the stored defaults file byte for byte.
    EXPECT_EQ(readFile(sharedFile()), readFile(QStringLiteral(VELMOR_TEST_DATA "/config_defaults.xml")));
    EXPECT_FALSE(QFile::exists(besideFile())); // never created beside the program

    // Reading back the written file yields the construction values, not the missing-attribute
    // defaults, so every attribute was written.
    TConfig again(app());
    expectConstructionValues(again);
}

TEST_F(ConfigTest, RootOnlyFileGivesMissingAttributeDefaults)
{
    // A root element with no attributes makes each setting take its missing-attribute default,
    // which differs from the construction value for several fields.
    writeFile(sharedFile(), configXml(""));
    TConfig config(app());
    EXPECT_EQ(config.TCPPort, 5001);
    EXPECT_EQ(config.LogFolder, QStringLiteral("C:\\"));
    EXPECT_TRUE(config.BigPackets);
    EXPECT_EQ(config.Timeout, 10000);
    EXPECT_EQ(config.AutoDownloadInteval, 1);
    EXPECT_EQ(config.ChannelName, QStringLiteral("QorSBrowser"));
    EXPECT_EQ(config.PortSpeed, 9600);
    // A file from before the serial line's settings: the line the program always used.
    EXPECT_EQ(config.PortDataBits, 8);
    EXPECT_EQ(config.PortParity, 0);
    EXPECT_EQ(config.PortStopBits, 0);
    EXPECT_EQ(config.PortFlowControl, 1);
}

TEST_F(ConfigTest, MissingOrMalformedFileChangesNothing)
{
    // Empty, non-XML, truncated, mismatched-tag and binary input all make LoadFromFile return
    // false and leave every field at its construction value.
    const QByteArray bad[] = {"", "not xml at all", "<?xml version=\"1.0\"?><Config PortName=\"COM3\"",
                              "<Config PortName=\"COM3\"></Other>", QByteArray("\x00\xff\xfe", 3)};
    for (const QByteArray &data : bad) {
        writeFile(sharedFile(), data);
        TConfig config;
        EXPECT_FALSE(config.LoadFromFile(sharedFile())) << data.constData();
        expectConstructionValues(config);
    }
    TConfig config;
    EXPECT_FALSE(config.LoadFromFile(m_dir.filePath(QStringLiteral("nowhere.xml"))));
    expectConstructionValues(config);
}

TEST_F(ConfigTest, DeviceTypeIsClamped)
{
    // DeviceType is clamped into 0..1: 7 becomes 1 and -3 becomes 0.
    const std::pair<QByteArray, int> cases[] = {{"7", 1}, {"-3", 0}, {"1", 1}, {"0", 0}};
    for (const auto &[text, expected] : cases) {
        writeFile(sharedFile(), configXml("DeviceType=\"" + text + "\""));
        TConfig config;
        ASSERT_TRUE(config.LoadFromFile(sharedFile()));
        EXPECT_EQ(config.DeviceType, expected) << text.constData();
    }
}

// Attributes are read in the code's fixed order, not the file's. Reading stops at the first value
// that does not convert, yet LoadFromFile still returns true. Fields read earlier keep their file
// or missing-attribute values, and fields after the stop keep their construction values, for
// example TCPPort 0 rather than 5001.
TEST_F(ConfigTest, BadAttributeStopsTheLoadThere)
{
    // ChannelName is read after ImportRangeType, so a bad PortSpeed keeps it at its construction value.
    writeFile(sharedFile(), configXml("PortName=\"COM7\" PortSpeed=\"fast\" ChannelID=\"5\" ChannelName=\"X\" "
                                      "TCPPort=\"77\""));
    TConfig config;
    ASSERT_TRUE(config.LoadFromFile(sharedFile()));
    EXPECT_EQ(config.PortName, QStringLiteral("COM7"));
    EXPECT_EQ(config.PortSpeed, 9600);
    EXPECT_EQ(config.ChannelID, 1);
    EXPECT_EQ(config.ChannelName, QStringLiteral("QorSBrowser"));
    EXPECT_EQ(config.TCPPort, 0);
    EXPECT_FALSE(config.BigPackets);

    // A bad ImportRangeType stops before ChannelName although it stands earlier in the file.
    writeFile(sharedFile(), configXml("ChannelName=\"X\" ImportType=\"3\" ImportRangeType=\"x\" LastDir=\"/d\""));
    TConfig second;
    second.LoadFromFile(sharedFile());
    EXPECT_EQ(second.ImportType, 3);
    EXPECT_EQ(second.ChannelName, QStringLiteral("QorSBrowser"));
    EXPECT_EQ(second.LastDir, QString());

    // Fields read before a bad one keep their file (or missing-attribute) values.
    writeFile(sharedFile(), configXml("AutoDownload=\"yes\""));
    TConfig third;
    third.LoadFromFile(sharedFile());
    EXPECT_EQ(third.ChannelName, QStringLiteral("QorSBrowser"));
    EXPECT_FALSE(third.AutoDownload);
    // AutoDownloadInteval is 0, the construction value, not the missing-attribute 1, which shows
    // it is read after AutoDownload.
    EXPECT_EQ(third.AutoDownloadInteval, 0);
    EXPECT_EQ(third.TCPPort, 0);

    // The serial line's settings come last: a bad one spoils none of the older settings.
    writeFile(sharedFile(), configXml("Timeout=\"9000\" K17=\"true\" PortDataBits=\"siedem\" PortParity=\"2\""));
    TConfig fourth;
    fourth.LoadFromFile(sharedFile());
    EXPECT_EQ(fourth.Timeout, 9000);
    EXPECT_TRUE(fourth.K17Mode);
    // PortDataBits keeps 8, and PortParity is never read, so it stays 0 although the file says 2.
    EXPECT_EQ(fourth.PortDataBits, 8);
    EXPECT_EQ(fourth.PortParity, 0);
}

TEST_F(ConfigTest, ValueConversions)
{
    struct Case
    {
        QByteArray attributes;
        std::function<void(const TConfig &)> check;
    };
    // Booleans are case-insensitive words or numbers, where any nonzero number is true.
    // DownloadAfterTime accepts a comma or a dot. "nan" and an out-of-range Timeout count as bad
    // values and stop the load. XML entities such as &amp; are decoded.
    const Case cases[] = {
        {"AutoDownload=\"TRUE\" BigPackets=\"False\"",
         [](const TConfig &c) {
             EXPECT_TRUE(c.AutoDownload);
             EXPECT_FALSE(c.BigPackets);
         }},
        {"AutoDownload=\"2\" BigPackets=\"0\"",
         [](const TConfig &c) {
             EXPECT_TRUE(c.AutoDownload);
             EXPECT_FALSE(c.BigPackets);
         }},
        {"DownloadAfterTime=\"0,5\"", [](const TConfig &c) { EXPECT_DOUBLE_EQ(c.DownloadAfterTime, 0.5); }},
        {"DownloadAfterTime=\"0.75\"", [](const TConfig &c) { EXPECT_DOUBLE_EQ(c.DownloadAfterTime, 0.75); }},
        {"DownloadAfterTime=\"nan\" BigPackets=\"false\"",
         [](const TConfig &c) {
             EXPECT_EQ(c.DownloadAfterTime, 0.0);
             EXPECT_FALSE(c.BigPackets); // stopped before it
         }},
        {"Timeout=\"99999999999\"", [](const TConfig &c) { EXPECT_EQ(c.Timeout, 11000); }},
        {"LogFolder=\"D:\\Logi &amp; inne\" K17=\"true\"",
         [](const TConfig &c) {
             EXPECT_EQ(c.LogFolder, QStringLiteral("D:\\Logi & inne"));
             EXPECT_TRUE(c.K17Mode);
         }},
    };
    for (const Case &c : cases) {
        writeFile(sharedFile(), configXml(c.attributes));
        TConfig config;
        ASSERT_TRUE(config.LoadFromFile(sharedFile())) << c.attributes.constData();
        SCOPED_TRACE(c.attributes.constData());
        c.check(config);
    }
}

TEST_F(ConfigTest, EverySettingRoundTrips)
{
    TConfig out;
    out.PortName = QStringLiteral("/dev/ttyUSB0");
    out.PortSpeed = 115200;
    out.ChannelID = 3;
    out.ChannelName = QStringLiteral("Kanał \"A\" <1>");
    out.ImportType = 1;
    out.ImportRangeType = 2;
    out.LastDir = QStringLiteral("/dane/CDData");
    out.AutoDownload = true;
    out.AutoDownloadInteval = 600;
    out.DownloadAfterEnabled = true;
    out.DownloadAfterTime = 0.8125;
    out.BigPackets = true;
    out.CloseAfterDownload = true;
    out.DeviceType = 1;
    out.Directory = QStringLiteral("/auto");
    out.SaveDirectory = QStringLiteral("/archiwum");
    out.PortTypeID = 1;
    out.TCPHost = QStringLiteral("192.168.1.20");
    out.TCPPort = 6001;
    out.LogEnabled = true;
    out.LogFolder = QStringLiteral("/logi");
    out.Timeout = 20000;
    out.CloseIfNoData = true;
    out.K17Mode = true;
    out.PortDataBits = 7;
    out.PortParity = 2;
    out.PortStopBits = 2;
    out.PortFlowControl = 0;
    // The nested a/b folders do not exist, so SaveToFile must create them.
    const QString file = m_dir.filePath(QStringLiteral("a/b/config.xml"));
    ASSERT_TRUE(out.SaveToFile(file));
    // DownloadAfterTime is written with a comma as its decimal separator.
    EXPECT_TRUE(readFile(file).contains("DownloadAfterTime=\"0,8125\""));

    TConfig in;
    ASSERT_TRUE(in.LoadFromFile(file));
    const TConfigSettings &a = out, &b = in;
    EXPECT_EQ(a.PortName, b.PortName);
    EXPECT_EQ(a.PortSpeed, b.PortSpeed);
    EXPECT_EQ(a.ChannelID, b.ChannelID);
    EXPECT_EQ(a.ChannelName, b.ChannelName);
    EXPECT_EQ(a.ImportType, b.ImportType);
    EXPECT_EQ(a.ImportRangeType, b.ImportRangeType);
    EXPECT_EQ(a.LastDir, b.LastDir);
    EXPECT_EQ(a.AutoDownload, b.AutoDownload);
    EXPECT_EQ(a.AutoDownloadInteval, b.AutoDownloadInteval);
    EXPECT_EQ(a.DownloadAfterEnabled, b.DownloadAfterEnabled);
    EXPECT_EQ(a.DownloadAfterTime, b.DownloadAfterTime);
    EXPECT_EQ(a.BigPackets, b.BigPackets);
    EXPECT_EQ(a.CloseAfterDownload, b.CloseAfterDownload);
    EXPECT_EQ(a.DeviceType, b.DeviceType);
    EXPECT_EQ(a.Directory, b.Directory);
    EXPECT_EQ(a.SaveDirectory, b.SaveDirectory);
    EXPECT_EQ(a.PortTypeID, b.PortTypeID);
    EXPECT_EQ(a.TCPHost, b.TCPHost);
    EXPECT_EQ(a.TCPPort, b.TCPPort);
    EXPECT_EQ(a.LogEnabled, b.LogEnabled);
    EXPECT_EQ(a.LogFolder, b.LogFolder);
    EXPECT_EQ(a.Timeout, b.Timeout);
    EXPECT_EQ(a.CloseIfNoData, b.CloseIfNoData);
    EXPECT_EQ(a.K17Mode, b.K17Mode);
    EXPECT_EQ(b.PortDataBits, 7);
    EXPECT_EQ(b.PortParity, 2);
    EXPECT_EQ(b.PortStopBits, 2);
    EXPECT_EQ(b.PortFlowControl, 0);
    // The four serial line settings are written last, in this order, right before the element
    // closes.
    EXPECT_TRUE(readFile(file).contains("K17=\"true\" PortDataBits=\"7\" PortParity=\"2\" PortStopBits=\"2\" "
                                        "PortFlowControl=\"0\"/>"));
}

// When a config file exists beside the program it is read and saved there, and the shared file is
// left untouched.
TEST_F(ConfigTest, FileBesideProgramTakesPrecedence)
{
    writeFile(sharedFile(), configXml("PortName=\"shared\""));
    writeFile(besideFile(), configXml("PortName=\"beside\""));
    {
        TConfig config(app());
        EXPECT_EQ(config.PortName, QStringLiteral("beside"));
        EXPECT_EQ(config.ConfigFileName(), besideFile());
        config.PortName = QStringLiteral("changed");
        EXPECT_TRUE(config.Save());
    }
    EXPECT_TRUE(readFile(besideFile()).contains("PortName=\"changed\""));
    EXPECT_TRUE(readFile(sharedFile()).contains("PortName=\"shared\""));
}

TEST_F(ConfigTest, UnwritableLocationIsSilent)
{
    // A plain file takes the config folder's name, so writing fails. Save returns false without
    // throwing, and the settings stay unchanged.
    writeFile(docs() + QStringLiteral("/Talvero"), "a file where the folder should be");
    TConfig config(app());
    EXPECT_FALSE(config.Save());
    expectConstructionValues(config);
}

TEST_F(ConfigTest, PathHelpers)
{
    TConfig config(app());
    // The application and config paths end in a slash. With no SaveDirectory the data path is the
    // config path.
    EXPECT_EQ(config.GetApplicationPath(), app() + QLatin1Char('/'));
    EXPECT_EQ(config.GetConfigPath(), docs() + QStringLiteral("/Talvero/"));
    EXPECT_EQ(config.GetHelpFileName(), app() + QStringLiteral("/VelmorPomoc.chm"));
    EXPECT_EQ(config.GetDataPath(), config.GetConfigPath());
    // SaveDirectory gets the same subfolder appended with a single slash, whether or not it
    // already ends in one.
    for (const QString &dir : {QStringLiteral("/srv/Arch"), QStringLiteral("/srv/Arch/")}) {
        config.SaveDirectory = dir;
        EXPECT_EQ(config.GetDataPath(), QStringLiteral("/srv/Arch/Talvero/"));
    }

    // GetDataPath notes the setting and the result in the communication log.
    QTemporaryDir logDir;
    TLogger log(true, logDir.path());
    ASSERT_TRUE(log.IsActive());
    config.setLogger(&log);
    config.SaveDirectory = QStringLiteral("/srv/Arch");
    config.GetDataPath();
    const QByteArray text = readFile(log.LogName());
    EXPECT_TRUE(text.contains("] GetDataPath  Config.SaveDirectory:/srv/Arch\r\n"));
    EXPECT_TRUE(text.contains("] GetDataPath  Result:/srv/Arch/Talvero/\r\n"));
}

TEST_F(ConfigTest, ApplyLogSettingStartsAndStops)
{
    TConfig config;
    config.LogEnabled = true;
    config.LogFolder = m_dir.filePath(QStringLiteral("log"));
    TLogger log;
    config.ApplyLogSetting(log);
    EXPECT_TRUE(log.IsActive());
    config.LogEnabled = false;
    config.ApplyLogSetting(log);
    EXPECT_FALSE(log.IsActive());
}

namespace {

// Windows paths meet the platform folders: the data folder and the working folder of the
// run are temporary, so that a folder created literally as "C:\" would be seen.
class ConfigWindowsPathTest : public ConfigTest
{
protected:
    // Redirects the platform data folder, so the default log folder falls inside the temporary
    // directory. Sets the working folder to an empty temporary one, so anything created from a
    // relative Windows path shows up there.
    void SetUp() override
    {
        ConfigTest::SetUp();
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data().toUtf8());
        m_oldCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir().mkpath(work()));
        ASSERT_TRUE(QDir::setCurrent(work()));
    }
    void TearDown() override
    {
        // Restores in reverse order of SetUp, with the base fixture's environment last.
        QDir::setCurrent(m_oldCurrent);
        if (m_oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldData);
        ConfigTest::TearDown();
    }
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    QString work() const { return m_dir.filePath(QStringLiteral("work")); }
    QString defaultLog() const { return data() + QStringLiteral("/velmor/log/"); }

    QByteArray m_oldData;
    QString m_oldCurrent;
};

} // namespace

// LocalFolder returns an empty string for drive-letter, UNC and backslash-relative paths, and
// returns any other text unchanged. A colon alone, as in "logi/kasa:1", does not make a path
// Windows-style. GetLogFolder falls back to the default log folder for Windows, empty or blank
// paths, and otherwise adds a trailing slash. A Windows SaveDirectory makes the data path fall
// back to the config path.
TEST_F(ConfigWindowsPathTest, WindowsFoldersFallBackToThePlatformFolders)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows paths are native there";
#endif
    EXPECT_EQ(TConfig::DefaultLogFolder(), defaultLog());
    // Stored folder, whether it names nothing here, and the log folder it gives.
    const struct
    {
        QString stored;
        bool windows;
        QString logFolder;
    } cases[] = {
        {QStringLiteral("C:\\"), true, defaultLog()},
        {QStringLiteral("D:\\Logi\\Velmor"), true, defaultLog()},
        {QStringLiteral("c:/logi"), true, defaultLog()},
        {QStringLiteral("C:"), true, defaultLog()},
        {QStringLiteral("\\\\serwer\\logi"), true, defaultLog()},
        {QStringLiteral("logi\\kasa"), true, defaultLog()},
        {QString(), false, defaultLog()},
        {QStringLiteral("  "), false, defaultLog()},
        {QStringLiteral("/var/log/velmor"), false, QStringLiteral("/var/log/velmor/")},
        {QStringLiteral("/var/log/velmor/"), false, QStringLiteral("/var/log/velmor/")},
        {QStringLiteral("logi/kasa:1"), false, QStringLiteral("logi/kasa:1/")},
    };
    TConfig config(app());
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.stored));
        EXPECT_EQ(TConfig::LocalFolder(c.stored), c.windows ? QString() : c.stored);
        config.LogFolder = c.stored;
        EXPECT_EQ(config.GetLogFolder(), c.logFolder);
        config.SaveDirectory = c.stored;
        if (c.windows) {
            EXPECT_EQ(config.GetDataPath(), config.GetConfigPath());
        }
    }
}

TEST_F(ConfigWindowsPathTest, FileWrittenOnWindowsIsUsedAndKept)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows paths are native there";
#endif
    // Every attribute here holds a Windows path, and LogFolder is the bare drive root.
    const QByteArray attributes = "LastDir=\"C:\\Users\\kasa\\CDData\" Directory=\"E:\\Auto\" "
                                  "SaveDirectory=\"D:\\Archiwum\" LogEnabled=\"true\" LogFolder=\"C:\\\"";
    writeFile(sharedFile(), configXml(attributes));
    {
        TConfig config(app());
        EXPECT_EQ(config.LogFolder, QStringLiteral("C:\\"));
        // The Windows SaveDirectory is ignored, so data goes to the config folder under docs.
        EXPECT_EQ(config.GetDataPath(), docs() + QStringLiteral("/Talvero/"));
        TLogger log;
        config.ApplyLogSetting(log);
        ASSERT_TRUE(log.IsActive());
        // The log opens in the default log folder instead of the stored drive root.
        EXPECT_EQ(QFileInfo(log.LogName()).absolutePath() + QLatin1Char('/'), defaultLog());
        log.Log(QStringLiteral("test"), "entry");
        EXPECT_TRUE(readFile(log.LogName()).contains("test  entry"));
    }
    // Nothing was created under the Windows names, and the file keeps them for Windows.
    EXPECT_TRUE(QDir(work()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    const QByteArray saved = readFile(sharedFile());
    for (const QByteArray &attribute : attributes.split(' '))
        EXPECT_TRUE(saved.contains(attribute)) << attribute.constData();
}
