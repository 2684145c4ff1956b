#pragma once
// Opening the device link with the configured settings, and copying the live link settings
// back into the configuration. The two drivers are reached through the small interfaces
// below so that this sequence does not depend on how each driver is built; the drivers'
// adapters implement them.

#include "transport/hubsettings.h"
#include "transport/serialline.h"

#include <QByteArray>
#include <QString>

namespace velmor {

class TConfig;
struct TConfigSettings;

// What the connection sequence needs of the fiscal printer driver.
class IPrinterConnection
{
public:
    virtual ~IPrinterConnection() = default;
    virtual void Close() = 0;
    virtual void SetUseTCPConnection(bool on) = 0;
    virtual void SetIP(const QString &host) = 0;
    virtual void SetTCPPort(int port) = 0;
    virtual QByteArray PortName() const = 0;
    virtual void SetPortName(const QByteArray &name) = 0;
    // Opens the main connection (pc2 false) or the second one; the driver shows its own
    // error box when the port cannot be opened.
    virtual bool Open(const QByteArray &name, bool pc2) = 0;
    // Read time-out and inter-byte read time-out of the serial port, in milliseconds.
    virtual void SetReadTimeouts(int readMs, int interByteMs) = 0;
    virtual bool IsHubMode() const = 0;
    virtual QString GetChannelName() const = 0;
    virtual int GetChannelID() const = 0;
    virtual QByteArray SerialPortName() const = 0;
    virtual int BaudRate() const = 0;
    virtual void SetBaudRate(int rate) = 0;
    // The driver's own settings (time-out, big packets, K17 mode, link type), taken again
    // when the settings dialog has changed them.
    virtual void ApplyDriverSettings(const TConfigSettings &) {}
    // The operator's settings of the serial line, taken by the port opened next; the speed
    // is BaudRate's.
    virtual TSerialOptions SerialOptions() const
    {
        TSerialOptions o;
        o.BaudRate = BaudRate();
        return o;
    }
    virtual void SetSerialOptions(const TSerialOptions &options) { SetBaudRate(options.BaudRate); }
    // The hub dialog's settings as last confirmed, and their effect: the port name becomes the
    // chosen channel's and the driver's hub time-outs become the two time-outs.
    virtual THubSettings HubSettings() const { return {}; }
    virtual void ApplyHubSettings(const THubSettings &) {}
};

// What the connection sequence needs of the cash register driver.
class ICashRegisterConnection
{
public:
    enum TLinkType { dtSerialPort, dtConnectionHub, dtTcpConnection };

    virtual ~ICashRegisterConnection() = default;
    virtual void CloseComPort() = 0;
    virtual void Disconnect() = 0;
    virtual void SetIp(const QString &host) = 0;
    virtual void SetRemotePort(int port) = 0;
    virtual void SetDeviceType(TLinkType type) = 0;
    virtual void SetChannel(const QString &name, int id) = 0;
    virtual void SetComPort(const QByteArray &name, int baudRate) = 0;
    // The operator's framing and flow control; the driver keeps its own line otherwise.
    virtual void SetSerialOptions(const TSerialOptions &) {}
    virtual bool Open(const QByteArray &name) = 0;
};

// Stand-ins until a driver is connected: they keep the settings handed to them and open
// nothing, so the program starts and writes its configuration back unchanged.
class TUnwiredPrinterConnection : public IPrinterConnection
{
public:
    void Close() override {}
    void SetUseTCPConnection(bool) override {}
    void SetIP(const QString &) override {}
    void SetTCPPort(int) override {}
    QByteArray PortName() const override { return m_portName; }
    void SetPortName(const QByteArray &name) override { m_portName = name; }
    bool Open(const QByteArray &, bool) override { return false; }
    void SetReadTimeouts(int, int) override {}
    bool IsHubMode() const override { return false; }
    QString GetChannelName() const override { return m_channelName; }
    int GetChannelID() const override { return m_channelID; }
    QByteArray SerialPortName() const override { return m_portName; }
    int BaudRate() const override { return m_options.BaudRate; }
    void SetBaudRate(int rate) override { m_options.BaudRate = rate; }
    TSerialOptions SerialOptions() const override { return m_options; }
    void SetSerialOptions(const TSerialOptions &options) override { m_options = options; }
    THubSettings HubSettings() const override { return m_hub; }
    void ApplyHubSettings(const THubSettings &settings) override
    {
        m_hub = settings;
        m_portName = HubChannelPortName(settings).toLatin1();
    }
    void SetChannel(const QString &name, int id) { m_channelName = name; m_channelID = id; }

private:
    QByteArray m_portName;
    TSerialOptions m_options;
    THubSettings m_hub;
    QString m_channelName = QStringLiteral("QorSBrowser");
    int m_channelID = 1;
};

class TUnwiredCashRegisterConnection : public ICashRegisterConnection
{
public:
    void CloseComPort() override {}
    void Disconnect() override {}
    void SetIp(const QString &) override {}
    void SetRemotePort(int) override {}
    void SetDeviceType(TLinkType) override {}
    void SetChannel(const QString &, int) override {}
    void SetComPort(const QByteArray &, int) override {}
    bool Open(const QByteArray &) override { return false; }
};

// The speeds the operator may choose (PortSpeeds); others leave the port's rate alone.
bool IsSupportedPortSpeed(int rate);
// The serial settings of a configuration (values out of range read as their defaults), and
// back (a speed outside the list leaves the stored one).
TSerialOptions SerialOptionsOf(const TConfigSettings &config);
void StoreSerialOptions(TConfigSettings &config, const TSerialOptions &options);

class TConnection
{
public:
    TConnection(TConfig &config, IPrinterConnection &printer, ICashRegisterConnection &cashRegister);

    // At start: the printer's port name from PortName and its serial settings from PortSpeed
    // and the other Port… keys.
    void ApplyConfig();

    // Opens the link for the printer (printer true) or the cash register; false when no link
    // was opened (TCP/IP connects on the first exchange, "Brak" or blank opens nothing).
    bool OpenPort(const QByteArray &portName, bool printer);

    // Live settings back into the configuration (memory only; the file is written at exit).
    void SaveSettings(const QString &lastDirOpen);

    bool CheckConnection();

    IPrinterConnection &printer() { return m_printer; }
    ICashRegisterConnection &cashRegister() { return m_cashRegister; }

    static constexpr int kSerialReadTimeoutMs = 6000;

private:
    TConfig &m_config;
    IPrinterConnection &m_printer;
    ICashRegisterConnection &m_cashRegister;
};

} // namespace velmor
