/*
 * Checks the rules for link settings a user can enter: which serial port names are accepted, which
 * host names and addresses pass, and how CheckLinkSettings turns a full set of settings into
 * either an empty string or the message for the first problem it finds. Port names that name the
 * hub are accepted only while VELMOR_HUB is set, so the environment decides part of the result.
 */
#include "transport/linksettings.h"

#include "waiting.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace velmor;

TEST(LinkSettings, PortNamesTheDeviceCanOpen)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("ttyUSB0"));
    // An existing file path counts as a usable port, while the missing path in the same folder
    // does not.
    ASSERT_TRUE(QFile(present).open(QIODevice::WriteOnly));
    // Empty and Brak are accepted; COM needs an uppercase prefix and a number from 1 with no
    // space, and tty names need no existing file.
    const struct
    {
        QString name;
        bool usable;
    } cases[] = {
        {QString(), true},           {QStringLiteral("Brak"), true},     {QStringLiteral("COM1"), true},
        {QStringLiteral("COM12"), true}, {QStringLiteral("LPT1"), true},  {present, true},
        {QStringLiteral("ttyUSB0"), true}, {QStringLiteral("ttyACM1"), true},
        {QStringLiteral("COM0"), false}, {QStringLiteral("com3"), false}, {QStringLiteral("USB0"), false},
        {QStringLiteral("COM 3"), false}, {dir.filePath(QStringLiteral("missing")), false},
        {QStringLiteral("VXTCommHub"), false}, // no hub present
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsUsablePortName(c.name), c.usable) << qPrintable(c.name);

    // A hub channel name is refused until the hub variable is set.
    EXPECT_FALSE(IsUsablePortName(QStringLiteral("VXTCOMMHUB FARSO")));
    velmor::test::ScopedEnv hub("VELMOR_HUB", "127.0.0.1:7000");
    EXPECT_TRUE(IsUsablePortName(QStringLiteral("VXTCommHub")));
    EXPECT_TRUE(IsUsablePortName(QStringLiteral("VXTCOMMHUB FARSO"))); // a channel the hub dialog chose
}

TEST(LinkSettings, HostsAndAddresses)
{
    // IPv4, IPv6 and dotted host names with hyphens pass.
    for (const char *good : {"127.0.0.1", "192.168.1.20", "::1", "drukarka", "kasa-1.sklep.local"})
        EXPECT_TRUE(IsUsableHost(QString::fromLatin1(good))) << good;
    // Refused: blank text, an octet over 255, a space, a leading hyphen, an empty label, a scheme
    // and an underscore.
    for (const char *bad : {"", "  ", "300.1.1.1", "host name", "-host", "host..pl", "http://host", "a_b"})
        EXPECT_FALSE(IsUsableHost(QString::fromLatin1(bad))) << bad;
}

TEST(LinkSettings, CheckRefusesWithTheFirstProblemAndKeepsTheFallbacks)
{
    // The arguments follow the order the settings take: TCP flag, serial port, host, TCP port and
    // timeout.
    const auto check = [](bool tcp, const char *port, const char *host, const char *tcpPort, const char *timeout) {
        return CheckLinkSettings({tcp, QString::fromLatin1(port), QString::fromLatin1(host),
                                  QString::fromLatin1(tcpPort), QString::fromLatin1(timeout)});
    };
    // An empty string means the settings are accepted.
    EXPECT_EQ(check(true, "COM1", "10.0.0.5", "5001", "11000"), QString());
    // Non-numeric fields fall back to their defaults instead of being refused.
    EXPECT_EQ(check(true, "Brak", "localhost", "abc", "x"), QString());
    // The address and its port are not used with a serial link.
    EXPECT_EQ(check(false, "COM1", "", "0", ""), QString());

    EXPECT_EQ(check(false, "tty S0", "", "", ""), QStringLiteral("Nieprawidłowy port: tty S0"));
    // Each message quotes the value, so with an empty host the text ends after the colon.
    EXPECT_EQ(check(true, "COM1", "", "5001", ""), QStringLiteral("Nieprawidłowy adres TCP/IP: "));
    EXPECT_EQ(check(true, "COM1", "10.0.0.5", "70000", ""),
              QStringLiteral("Nieprawidłowy numer portu TCP/IP: 70000 (dozwolone od 1 do 65535)"));
    EXPECT_EQ(check(true, "COM1", "10.0.0.5", "0", ""),
              QStringLiteral("Nieprawidłowy numer portu TCP/IP: 0 (dozwolone od 1 do 65535)"));
    EXPECT_EQ(check(false, "COM1", "", "", "-5"), QStringLiteral("Nieprawidłowy timeout: -5"));
    // Surrounding spaces are trimmed, but trailing letters make the whole value fall back to the
    // default.
    EXPECT_EQ(NumberOrDefault(QStringLiteral(" 42 "), 7), 42);
    EXPECT_EQ(NumberOrDefault(QStringLiteral("4x"), 7), 7);
}
