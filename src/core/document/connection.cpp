#include "document/connection.h"

#include "config/config.h"

#include <array>

namespace velmor {

namespace {
constexpr std::array<int, 7> kPortSpeeds{9600, 14400, 19200, 38400, 56000, 57600, 115200};
}

bool IsSupportedPortSpeed(int rate)
{
    for (int r : kPortSpeeds)
        if (r == rate)
            return true;
    return false;
}

TConnection::TConnection(TConfig &config, IPrinterConnection &printer, ICashRegisterConnection &cashRegister)
    : m_config(config), m_printer(printer), m_cashRegister(cashRegister)
{
}

void TConnection::ApplyConfig()
{
    m_printer.SetPortName(m_config.PortName.toLatin1());
    if (IsSupportedPortSpeed(m_config.PortSpeed))
        m_printer.SetBaudRate(m_config.PortSpeed);
}

bool TConnection::OpenPort(const QByteArray &portName, bool printer)
{
    m_printer.Close();
    m_printer.SetUseTCPConnection(false);
    m_cashRegister.CloseComPort();
    m_cashRegister.Disconnect();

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
    bool result = m_printer.Open(name, false);
    m_printer.SetReadTimeouts(kSerialReadTimeoutMs, kSerialReadTimeoutMs);

    if (m_printer.IsHubMode()) {
        m_cashRegister.SetChannel(m_printer.GetChannelName(), m_printer.GetChannelID());
        m_cashRegister.SetDeviceType(ICashRegisterConnection::dtConnectionHub);
    } else {
        m_cashRegister.SetDeviceType(ICashRegisterConnection::dtSerialPort);
        m_cashRegister.SetComPort(m_printer.SerialPortName(), m_printer.BaudRate());
    }

    if (!printer) {
        m_printer.Close();
        result = m_cashRegister.Open(name);
    }
    return result;
}

void TConnection::SaveSettings(const QString &lastDirOpen)
{
    m_config.PortName = QString::fromLatin1(m_printer.PortName());
    const int rate = m_printer.BaudRate();
    if (IsSupportedPortSpeed(rate))
        m_config.PortSpeed = rate;
    m_config.ChannelID = m_printer.GetChannelID();
    m_config.ChannelName = m_printer.GetChannelName();
    m_config.LastDir = lastDirOpen;
}

bool TConnection::CheckConnection()
{
    m_printer.Close();
    m_cashRegister.CloseComPort();
    return true;
}

} // namespace velmor
