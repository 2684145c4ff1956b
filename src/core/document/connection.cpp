/*
 * Turns configuration keys into serial options and back, and drives the two device drivers through
 * their interfaces to open a serial, hub or TCP/IP link. TConnection keeps references to the
 * configuration and both drivers. OpenPort releases both drivers before choosing a link, and
 * SaveSettings copies the printer driver's live settings into the configuration.
 */
#include "document/connection.h"

#include "config/config.h"

namespace velmor {

bool IsSupportedPortSpeed(int rate)
{
    return PortSpeeds().contains(rate);
}

TSerialOptions SerialOptionsOf(const TConfigSettings &c)
{
    TSerialOptions o;
    o.BaudRate = c.PortSpeed;
    o.DataBits = c.PortDataBits;
    o.Parity = TQLXCommParity(c.PortParity);
    o.StopBits = TQLXCommStopBits(c.PortStopBits);
    o.FlowControl = TFlowControl(c.PortFlowControl);
    return NormalizedSerialOptions(o);
}

void StoreSerialOptions(TConfigSettings &c, const TSerialOptions &options)
{
    // The speed is checked on the caller's value, while framing and flow control are stored in
    // their normalized form.
    const TSerialOptions o = NormalizedSerialOptions(options);
    // A speed outside the list (given on the command line) is not written.
    if (IsSupportedPortSpeed(options.BaudRate))
        c.PortSpeed = options.BaudRate;
    c.PortDataBits = o.DataBits;
    c.PortParity = o.Parity;
    c.PortStopBits = o.StopBits;
    c.PortFlowControl = o.FlowControl;
}

TConnection::TConnection(TConfig &config, IPrinterConnection &printer, ICashRegisterConnection &cashRegister)
    : m_config(config), m_printer(printer), m_cashRegister(cashRegister)
{
}

void TConnection::ApplyConfig()
{
    m_printer.SetPortName(m_config.PortName.toLatin1());
    TSerialOptions options = SerialOptionsOf(m_config);
    // A speed outside the list leaves the driver's own.
    if (!IsSupportedPortSpeed(m_config.PortSpeed))
        options.BaudRate = m_printer.BaudRate();
    if (options != m_printer.SerialOptions())
        m_printer.SetSerialOptions(options);
}

bool TConnection::OpenPort(const QByteArray &portName, bool printer)
{
    // Both drivers are released first, so only the link set up below is left configured.
    m_printer.Close();
    m_printer.SetUseTCPConnection(false);
    m_cashRegister.CloseComPort();
    m_cashRegister.Disconnect();

    // Type 1 takes the TCP/IP branch: only the host and port are handed to the chosen driver.
    if (m_config.PortTypeID == 1) {
        // No link is opened here: the first exchange connects.
        if (printer) {
            m_printer.SetIP(m_config.TCPHost);
            m_printer.SetTCPPort(m_config.TCPPort);
            m_printer.SetUseTCPConnection(true);
        } else {
            m_cashRegister.SetIp(m_config.TCPHost);
            m_cashRegister.SetRemotePort(m_config.TCPPort);
            m_cashRegister.SetDeviceType(ICashRegisterConnection::dtTcpConnection);
        }
        return false;
    }

    const QByteArray name = portName.trimmed();
    if (name.isEmpty() || name == "Brak")
        return false;

    m_printer.SetPortName(name);
    // The printer driver opens the port even for a cash register run, because the register takes
    // its port name, speed and options, or the hub channel, from the printer driver below.
    bool result = m_printer.Open(name, false);
    m_printer.SetReadTimeouts(kSerialReadTimeoutMs, kSerialReadTimeoutMs);

    if (m_printer.IsHubMode()) {
        m_cashRegister.SetChannel(m_printer.GetChannelName(), m_printer.GetChannelID());
        m_cashRegister.SetDeviceType(ICashRegisterConnection::dtConnectionHub);
    } else {
        m_cashRegister.SetDeviceType(ICashRegisterConnection::dtSerialPort);
        m_cashRegister.SetComPort(m_printer.SerialPortName(), m_printer.BaudRate());
        m_cashRegister.SetSerialOptions(m_printer.SerialOptions());
    }

    if (!printer) {
        // The printer's port is released before the register opens the same name, and the result
        // becomes the register's.
        m_printer.Close();
        result = m_cashRegister.Open(name);
    }
    return result;
}

void TConnection::SaveSettings(const QString &lastDirOpen)
{
    m_config.PortName = QString::fromLatin1(m_printer.PortName());
    StoreSerialOptions(m_config, m_printer.SerialOptions());
    m_config.ChannelID = m_printer.GetChannelID();
    m_config.ChannelName = m_printer.GetChannelName();
    m_config.LastDir = lastDirOpen;
}

bool TConnection::CheckConnection()
{
    // Closes both links and returns true whatever happened.
    m_printer.Close();
    m_cashRegister.CloseComPort();
    return true;
}

} // namespace velmor
