/*
 * Tests TConnection against fake printer and cash register links that log every call into one
 * shared journal, prefixed P. or R., so the order of calls across both links can be compared as a
 * single list. Each OpenPort first closes both links, giving the closeAll prefix. It then opens
 * the printer or the cash register, chosen by its second argument, or sets up TCP when the config
 * selects it. The remaining tests check how SaveSettings and ApplyConfig move values between the
 * live printer and TConfig, and that CheckConnection closes both links.
 */
#include "gui_env.h"

#include "config/config.h"
#include "document/connection.h"
#include "fake_links.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace velmor;

using namespace velmor::fakes;

namespace {

// Members are built in declaration order, so journal and config already exist when the fakes and
// the connection take references to them.
struct ConnectionTest : ::testing::Test
{
    TJournal journal;
    TConfig config;
    TRecordingPrinter printer{journal};
    TRecordingCashRegister cash{journal};
    TConnection connection{config, printer, cash};

    // Every OpenPort begins with these calls, whatever port name it is given.
    const QStringList closeAll{"P.Close", "P.SetUseTCPConnection(0)", "R.CloseComPort", "R.Disconnect"};
    QString serial = QString::number(ICashRegisterConnection::dtSerialPort);
    QString hub = QString::number(ICashRegisterConnection::dtConnectionHub);
    QString tcp = QString::number(ICashRegisterConnection::dtTcpConnection);
};

} // namespace

TEST_F(ConnectionTest, BlankOrBrakPortOpensNothing)
{
    // Empty names, blank names and "Brak", with or without surrounding spaces, all mean no port:
    // both links are closed and nothing is opened.
    for (const char *name : {"", "   ", "Brak", " Brak "}) {
        journal.calls.clear();
        EXPECT_FALSE(connection.OpenPort(name, true)) << name;
        EXPECT_EQ(journal.calls, closeAll) << name;
    }
}

TEST_F(ConnectionTest, SerialPrinterPortOpensPrinterAndSetsUpCashRegisterPort)
{
    // The printer's current baud is the speed that SetComPort later passes to the cash register.
    printer.baud = 57600;
    // The surrounding spaces are trimmed before the name reaches the printer or the register.
    EXPECT_TRUE(connection.OpenPort(" /dev/ttyS0 ", true));
    EXPECT_EQ(journal.calls, (closeAll + QStringList{"P.SetPortName(/dev/ttyS0)", "P.Open(/dev/ttyS0,0)",
                                                     "P.SetReadTimeouts(6000,6000)", "R.SetDeviceType(" + serial + ")",
                                                     "R.SetComPort(/dev/ttyS0,57600)"}));
}

// With false as the second argument the register is opened instead of the printer. The printer is
// closed again just before, and OpenPort returns the register's open result, which is false here.
TEST_F(ConnectionTest, CashRegisterPortClosesPrinterAgainAndReturnsRegisterResult)
{
    printer.openResult = true;
    cash.openResult = false;
    EXPECT_FALSE(connection.OpenPort("COM3", false));
    EXPECT_EQ(journal.calls.mid(journal.calls.size() - 2), (QStringList{"P.Close", "R.Open(COM3)"}));
}

TEST_F(ConnectionTest, HubModeCopiesChannelToCashRegister)
{
    // In hub mode the register receives the printer's channel name and id, and no COM port is set
    // on it.
    printer.hub = true;
    printer.channelName = QStringLiteral("VXTCOMMHUB FARSO");
    printer.channelID = 2;
    connection.OpenPort("VXTCommHub", true);
    EXPECT_TRUE(journal.calls.contains("R.SetChannel(VXTCOMMHUB FARSO,2)"));
    EXPECT_TRUE(journal.calls.contains("R.SetDeviceType(" + hub + ")"));
    EXPECT_FALSE(journal.calls.join(' ').contains("R.SetComPort"));
}

TEST_F(ConnectionTest, TcpModeOpensNoPortAndReturnsFalse)
{
    // PortTypeID 1 selects TCP. Host and port go to the printer when the flag is true and to the
    // register when it is false. OpenPort returns false in both cases because no port is opened.
    config.PortTypeID = 1;
    config.TCPHost = QStringLiteral("192.168.1.20");
    config.TCPPort = 5001;
    EXPECT_FALSE(connection.OpenPort("COM1", true));
    EXPECT_EQ(journal.calls, (closeAll + QStringList{"P.SetIP(192.168.1.20)", "P.SetTCPPort(5001)",
                                                     "P.SetUseTCPConnection(1)"}));

    journal.calls.clear();
    EXPECT_FALSE(connection.OpenPort("COM1", false));
    EXPECT_EQ(journal.calls, (closeAll + QStringList{"R.SetIp(192.168.1.20)", "R.SetRemotePort(5001)",
                                                     "R.SetDeviceType(" + tcp + ")"}));
}

TEST_F(ConnectionTest, SaveSettingsCopiesLiveValuesAndKeepsUnknownSpeed)
{
    printer.portName = "/dev/ttyUSB0";
    printer.channelName = QStringLiteral("VXTCOMMHUB FARSO");
    printer.channelID = 2;
    config.PortSpeed = 19200;
    // Each listed rate is stored unchanged. 4800 is not among them, so PortSpeed keeps 115200, the
    // value from the last loop step.
    for (int rate : {9600, 14400, 19200, 38400, 56000, 57600, 115200}) {
        printer.baud = rate;
        connection.SaveSettings(QStringLiteral("/arch/CDData"));
        EXPECT_EQ(config.PortSpeed, rate);
    }
    printer.baud = 4800;
    connection.SaveSettings(QStringLiteral("/arch/CDData"));
    EXPECT_EQ(config.PortSpeed, 115200);
    EXPECT_EQ(config.PortName, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(config.ChannelName, QStringLiteral("VXTCOMMHUB FARSO"));
    EXPECT_EQ(config.ChannelID, 2);
    EXPECT_EQ(config.LastDir, QStringLiteral("/arch/CDData"));
}

TEST_F(ConnectionTest, ApplyConfigSetsKnownSpeedsOnly)
{
    config.PortName = QStringLiteral("COM2");
    // 12345 is not a known speed, so only the port name reaches the printer. A known speed such as
    // 38400 is then set on the printer.
    config.PortSpeed = 12345;
    connection.ApplyConfig();
    EXPECT_EQ(journal.calls, QStringList{"P.SetPortName(COM2)"});
    config.PortSpeed = 38400;
    connection.ApplyConfig();
    EXPECT_EQ(printer.baud, 38400);
}

TEST_F(ConnectionTest, CheckConnectionClosesBothLinks)
{
    // CheckConnection closes both links and returns true even though no port was ever opened.
    EXPECT_TRUE(connection.CheckConnection());
    EXPECT_EQ(journal.calls, (QStringList{"P.Close", "R.CloseComPort"}));
}
