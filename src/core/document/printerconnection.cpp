#include "document/printerconnection.h"

#include "transport/hub.h"
#include "transport/qlxcommdevice.h"
#include "transport/tcptransport.h"

namespace velmor {

namespace {

TQLXCommBaudRate baudRateFor(int rate)
{
    for (int r = cbr110; r <= cbr256000; ++r)
        if (TQLXCommDevice::BaudRateValue(TQLXCommBaudRate(r)) == rate)
            return TQLXCommBaudRate(r);
    return cbr9600;
}

} // namespace

TPrinterLinkFactory MakePrinterLinkFactory(std::function<int()> baudRate)
{
    return [baudRate = std::move(baudRate)](const TPrinterLinkRequest &r) -> std::unique_ptr<ITransport> {
        switch (r.kind) {
        case TPrinterLinkKind::lkTcp:
            return std::make_unique<TTcpTransport>(r.host, quint16(r.port));
        case TPrinterLinkKind::lkHub:
            return std::make_unique<THubTransport>(HubAddress(), r.channelID, r.channelName, r.channelFlag,
                                                   r.linkName);
        case TPrinterLinkKind::lkSerial:
        default: {
            auto device = std::make_unique<TQLXCommDevice>();
            device->SetPortName(r.portName);
            if (baudRate)
                device->SetBaudRate(baudRateFor(baudRate()));
            return device;
        }
        }
    };
}

TPrinterConnection::TPrinterConnection(TFPrinter &printer)
    : m_printer(printer), m_baudRate(std::make_shared<std::atomic<int>>(9600))
{
    std::shared_ptr<std::atomic<int>> rate = m_baudRate;
    m_printer.SetLinkFactory(MakePrinterLinkFactory([rate] { return rate->load(); }));
}

void TPrinterConnection::Close()
{
    m_printer.Close(false);
}

void TPrinterConnection::SetUseTCPConnection(bool on)
{
    m_printer.SetUseTCPConnection(on);
}

void TPrinterConnection::SetIP(const QString &host)
{
    m_printer.SetIP(host);
}

void TPrinterConnection::SetTCPPort(int port)
{
    m_printer.SetTCPPort(port);
}

QByteArray TPrinterConnection::PortName() const
{
    return m_printer.PortName(false).toLatin1();
}

void TPrinterConnection::SetPortName(const QByteArray &name)
{
    m_printer.SetPortName(QString::fromLatin1(name), false);
}

bool TPrinterConnection::Open(const QByteArray &name, bool pc2)
{
    return m_printer.Open(QString::fromLatin1(name), pc2);
}

void TPrinterConnection::SetReadTimeouts(int readMs, int interByteMs)
{
    m_printer.SetReadTimeouts(readMs, interByteMs);
}

bool TPrinterConnection::IsHubMode() const
{
    return m_printer.HubMode(false);
}

void TPrinterConnection::SetChannel(const QString &name, int id)
{
    m_channelName = name;
    m_channelID = id;
}

// A driver that never opened a hub channel has none; the configured one is kept then.
QString TPrinterConnection::GetChannelName() const
{
    return m_printer.GetChannelID() > 0 ? m_printer.GetChannelName() : m_channelName;
}

int TPrinterConnection::GetChannelID() const
{
    return m_printer.GetChannelID() > 0 ? m_printer.GetChannelID() : m_channelID;
}

QByteArray TPrinterConnection::SerialPortName() const
{
    return m_printer.PortName(false).toLatin1();
}

int TPrinterConnection::BaudRate() const
{
    return m_baudRate->load();
}

void TPrinterConnection::SetBaudRate(int rate)
{
    m_baudRate->store(rate);
}

void TPrinterConnection::ApplyDriverSettings(const TConfigSettings &config)
{
    // Only what the operator edits; the transfer bounds stay as the driver was made.
    TFPrinterConfig c = TFPrinterConfig::from(config);
    c.ECopyMaxFileSize = m_printer.Config().ECopyMaxFileSize;
    c.ECopyMaxBlocks = m_printer.Config().ECopyMaxBlocks;
    m_printer.SetConfig(c);
}

} // namespace velmor
