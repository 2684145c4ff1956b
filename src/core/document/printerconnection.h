#pragma once
// The printer driver behind the main window's link sequence (OpenPort, SaveSettings,
// CheckConnection), and the links the driver opens: serial ports and pseudo-terminals,
// TCP/IP and hub channels.

#include "document/connection.h"
#include "printer/fprinter.h"

#include <QMutex>
#include <QString>

namespace velmor {

// Opens real links: a serial device on the printer's line with the operator's settings (a
// pseudo-terminal path works as a serial port), a TCP socket, or a hub channel at the hub's
// address. Without options the line is the printer's own at 9600 bit/s.
TPrinterLinkFactory MakePrinterLinkFactory(std::function<TSerialOptions()> options);

class TPrinterConnection : public IPrinterConnection
{
public:
    // Installs its own link factory on the driver, so the serial settings set here reach the
    // serial port opened next.
    explicit TPrinterConnection(TFPrinter &printer);

    void Close() override;
    void SetUseTCPConnection(bool on) override;
    void SetIP(const QString &host) override;
    void SetTCPPort(int port) override;
    QByteArray PortName() const override;
    void SetPortName(const QByteArray &name) override;
    bool Open(const QByteArray &name, bool pc2) override;
    void SetReadTimeouts(int readMs, int interByteMs) override;
    bool IsHubMode() const override;
    QString GetChannelName() const override;
    int GetChannelID() const override;
    QByteArray SerialPortName() const override;
    int BaudRate() const override;
    void SetBaudRate(int rate) override;
    void ApplyDriverSettings(const TConfigSettings &config) override;
    TSerialOptions SerialOptions() const override;
    void SetSerialOptions(const TSerialOptions &options) override;
    THubSettings HubSettings() const override { return m_hub; }
    void ApplyHubSettings(const THubSettings &settings) override;

    // The hub channel written back to the configuration until the driver opens one.
    void SetChannel(const QString &name, int id);

    TFPrinter &printer() { return m_printer; }

private:
    TFPrinter &m_printer;
    // Read by the link factory, which may run on a worker thread.
    struct SharedOptions
    {
        mutable QMutex mutex;
        TSerialOptions options;
    };
    std::shared_ptr<SharedOptions> m_options;
    THubSettings m_hub;
    QString m_channelName;
    int m_channelID = 0;
};

} // namespace velmor
