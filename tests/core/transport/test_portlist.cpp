// Port names: the list built from a device tree of the test's own, and the device a stored
// name opens.
#include "transport/portlist.h"

#include "porttree.h"
#include "waiting.h"

#include <gtest/gtest.h>

using namespace velmor;

using velmor::test::PortTree;

TEST(PortList, SystemNamesWithDescriptionAndStableName)
{
    PortTree tree;
    tree.addPort(QStringLiteral("ttyS0"), QStringLiteral("platform/serial8250/tty"), {}, 0, QStringLiteral("4"));
    // ttyS1 is added with "0" as its last value where the other platform and pnp ports have "4",
    // and it is absent from the expected list below.
    tree.addPort(QStringLiteral("ttyS1"), QStringLiteral("platform/serial8250/tty1"), {}, 0, QStringLiteral("0"));
    tree.addPort(QStringLiteral("ttyS10"), QStringLiteral("pnp0/00:05"), {}, 0, QStringLiteral("4"));
    tree.addPort(QStringLiteral("ttyS2"), QStringLiteral("pnp0/00:06"), {}, 0, QStringLiteral("4"));
    // An FTDI adapter: port, interface, device (the product two levels up).
    tree.addPort(QStringLiteral("ttyUSB0"), QStringLiteral("usb1/1-2/1-2:1.0/ttyUSB0"),
                 QStringLiteral("FT232R USB UART"), 2);
    // A modem-class device: the interface is the port's device.
    tree.addPort(QStringLiteral("ttyACM0"), QStringLiteral("usb1/1-3/1-3:1.0"), QStringLiteral("Kasa USB"), 1);
    // Entries added as virtual appear nowhere in the expected list.
    tree.addVirtual(QStringLiteral("tty1"));
    tree.addVirtual(QStringLiteral("console"));
    // The stable name's entry is keyed by the text addStableName returns, and its description
    // names the target device after a comma.
    const QString byId =
        tree.addStableName(QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K-if00-port0"), QStringLiteral("ttyUSB0"));
    QStringList list;
    EnumPorts(QString(), list, tree.roots);
    // Every entry has the form "name - description (name)". ttyS2 comes before ttyS10, so the
    // number inside a name is compared by value, not character by character.
    EXPECT_EQ(list, (QStringList{
                        QStringLiteral("ttyACM0 - Kasa USB (ttyACM0)"),
                        QStringLiteral("ttyS0 - Port szeregowy (ttyS0)"),
                        QStringLiteral("ttyS2 - Port szeregowy (ttyS2)"),
                        QStringLiteral("ttyS10 - Port szeregowy (ttyS10)"),
                        QStringLiteral("ttyUSB0 - FT232R USB UART (ttyUSB0)"),
                        byId + QStringLiteral(" - FT232R USB UART, ttyUSB0 (") + byId + QLatin1Char(')'),
                    }));
    // Each entry starts with its own port name and " - ", so ExtractPortName gives back exactly
    // the text in front of that separator.
    for (const QString &entry : list)
        EXPECT_TRUE(entry.startsWith(ExtractPortName(entry) + QStringLiteral(" - ")));
    EXPECT_EQ(ExtractPortName(list.at(5)), byId);
    // PortNameOf takes a list entry down to the bare device name.
    EXPECT_EQ(PortNameOf(list.at(4)), QStringLiteral("ttyUSB0"));
    // Text that is not a list entry comes back trimmed, with its case kept.
    EXPECT_EQ(PortNameOf(QStringLiteral(" VXTCOMMHUB AUX 1 ")), QStringLiteral("VXTCOMMHUB AUX 1"));
    EXPECT_EQ(PortNameOf(QStringLiteral("VXTCommHub")), QStringLiteral("VXTCommHub"));

    list.clear();
    // The filter ignores case. "TTYU" keeps only the ttyUSB0 entry, and drops the stable-name
    // entry even though its description mentions ttyUSB0.
    EnumPorts(QStringLiteral("TTYU"), list, tree.roots);
    EXPECT_EQ(list, QStringList{QStringLiteral("ttyUSB0 - FT232R USB UART (ttyUSB0)")});

    // Nothing to list: no tree at all.
    TPortRoots none{tree.dir.filePath(QStringLiteral("no-dev")), tree.dir.filePath(QStringLiteral("no-sys"))};
    // Roots that point at missing directories give an empty list rather than an error.
    EXPECT_TRUE(ListSerialPorts(none).isEmpty());
}

TEST(PortList, StoredNamesOpenFixedDevicesOnly)
{
    // The first root is the device directory, and it prefixes every mapped path below.
    const TPortRoots roots{QStringLiteral("/d"), QStringLiteral("/s")};
    const struct
    {
        const char *name, *path;
    } cases[] = {
        {"ttyUSB0", "/d/ttyUSB0"},
        {"ttyACM12", "/d/ttyACM12"},
        {"rfcomm0", "/d/rfcomm0"},
        {"COM1", "/d/ttyS0"},
        {"COM3", "/d/ttyS2"},
        {"LPT2", "/d/lp1"},
        {"/dev/serial/by-id/usb-X-if00", "/dev/serial/by-id/usb-X-if00"},
        {"COM0", ""},
        {"COMX", ""},
        {"USB1", ""},
        {"tty", ""},
        {"ttyS", ""},
        {"../ttyS0", ""},
    };
    // COMn maps to ttyS(n-1) and LPTn to lp(n-1): COM3 gives /d/ttyS2 and LPT2 gives /d/lp1.
    // Native names are joined to the device root, and absolute paths are returned unchanged. COM0,
    // non-numeric suffixes, bare prefixes and paths climbing out with ".." give an empty path.
    for (const auto &c : cases)
        EXPECT_EQ(DevicePathFor(QString::fromLatin1(c.name), roots), QString::fromLatin1(c.path)) << c.name;

    // Whatever is plugged in, COM3 stays ttyS2.
    PortTree tree;
    tree.addPort(QStringLiteral("ttyUSB0"), QStringLiteral("usb1/1-2/1-2:1.0/ttyUSB0"));
    // The tree holds only a USB port, yet COM1 still maps by its number to ttyS0 under the tree's
    // own device root.
    EXPECT_EQ(DevicePathFor(QStringLiteral("COM1"), tree.roots), tree.roots.Dev + QStringLiteral("/ttyS0"));

    // Native names are reported by their full path. COM names show both the stored name and the
    // mapped path. Absolute paths appear as given, and names that map to nothing appear as stored.
    EXPECT_EQ(MissingPortText(QStringLiteral("ttyUSB3"), roots), QStringLiteral("Port /d/ttyUSB3 nie istnieje"));
    EXPECT_EQ(MissingPortText(QStringLiteral("COM3"), roots), QStringLiteral("Port COM3 (/d/ttyS2) nie istnieje"));
    EXPECT_EQ(MissingPortText(QStringLiteral("/dev/pts/77"), roots), QStringLiteral("Port /dev/pts/77 nie istnieje"));
    EXPECT_EQ(MissingPortText(QStringLiteral("USB1"), roots), QStringLiteral("Port USB1 nie istnieje"));
}

TEST(PortList, EntriesEndWithTheHubWhenOneIsThere)
{
    PortTree tree;
    tree.addPort(QStringLiteral("ttyUSB0"), QStringLiteral("usb1/1-2/1-2:1.0/ttyUSB0"), QStringLiteral("Drukarka"), 2);
    {
        velmor::test::ScopedEnv hub("VELMOR_HUB", "127.0.0.1:7000");
        // The hub entry follows the device entries only while VELMOR_HUB holds an address. With an
        // empty value, only the device entries are listed.
        EXPECT_EQ(PortListEntries(tree.roots),
                  (QStringList{QStringLiteral("ttyUSB0 - Drukarka (ttyUSB0)"), QStringLiteral("VXTCommHub")}));
    }
    velmor::test::ScopedEnv noHub("VELMOR_HUB", "");
    EXPECT_EQ(PortListEntries(tree.roots), QStringList{QStringLiteral("ttyUSB0 - Drukarka (ttyUSB0)")});
}
