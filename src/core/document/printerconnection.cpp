/*
 * Adapts the printer driver to IPrinterConnection, mostly by forwarding each call, and builds the
 * link factory the driver uses to open serial, TCP or hub transports. Serial options live in a
 * mutex-guarded block shared by this object and the factory's lambda, so a setting changed here is
 * read when the driver next opens a serial port. The hub channel name and ID fall back to the
 * values given by SetChannel until the driver reports a channel of its own.
 */
#include "document/printerconnection.h"

#include "transport/hub.h"
#include "transport/qlxcommdevice.h"
#include "transport/tcptransport.h"

namespace velmor {

TPrinterLinkFactory MakePrinterLinkFactory(std::function<TSerialOptions()> options)
{
    // The options callback is moved into the lambda, and each call builds a new transport from the
    // request's kind.
    return [options = std::move(options)](const TPrinterLinkRequest &r) -> std::unique_ptr<ITransport> {
        switch (r.kind) {
        case TPrinterLinkKind::lkTcp:
            return std::make_unique<TTcpTransport>(r.host, quint16(r.port));
        case TPrinterLinkKind::lkHub:
            return std::make_unique<THubTransport>(HubAddress(), r.channelID, r.channelName, r.channelFlag,
                                                   r.linkName);
        case TPrinterLinkKind::lkSerial:
        // Any kind other than TCP or hub opens a serial device; without a callback it uses
        // default-constructed options.
        default: {
            auto device = std::make_unique<TQLXCommDevice>();
            device->SetPortName(r.portName);
            device->SetLine(PrinterSerialLine(options ? options() : TSerialOptions()));
            return device;
        }
        }
    };
}

TPrinterConnection::TPrinterConnection(TFPrinter &printer)
    : m_printer(printer), m_options(std::make_shared<SharedOptions>())
{
    // The lambda captures its own copy of the shared pointer, so the options block lives as long
    // as the driver keeps the factory, even after this object is gone.
    std::shared_ptr<SharedOptions> shared = m_options;
    m_printer.SetLinkFactory(MakePrinterLinkFactory([shared] {
        QMutexLocker lock(&shared->mutex);
        return shared->options;
    }));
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
    // The value goes through SerialOptions so that it is read under the lock.
    return SerialOptions().BaudRate;
}

void TPrinterConnection::SetBaudRate(int rate)
{
    // This locks the same mutex the factory's lambda takes, so a port being opened meanwhile reads
    // either the old rate or the new one, never a half-written block.
    QMutexLocker lock(&m_options->mutex);
    m_options->options.BaudRate = rate;
}

TSerialOptions TPrinterConnection::SerialOptions() const
{
    QMutexLocker lock(&m_options->mutex);
    return m_options->options;
}

void TPrinterConnection::SetSerialOptions(const TSerialOptions &options)
{
    QMutexLocker lock(&m_options->mutex);
    m_options->options = options;
}

void TPrinterConnection::ApplyHubSettings(const THubSettings &settings)
{
    m_hub = settings;
    // The hub channel reaches the driver as a port name built from the settings, and its timeouts
    // are set along with it.
    m_printer.SetPortName(HubChannelPortName(settings), false);
    m_printer.SetHubTimeouts(settings.StandardTimeout, settings.TestTimeout);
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
