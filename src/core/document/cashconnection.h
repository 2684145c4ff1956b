#pragma once
// The cash register driver behind the main window's link sequence, and the links it opens:
// serial ports and pseudo-terminals, TCP/IP and hub channels.

#include "cashregister/r5device.h"
#include "document/connection.h"

#include <QMutex>
#include <memory>

namespace velmor {

// Opens real links for the cash register driver: a serial device on the register's line with
// the operator's framing and the request's speed, a TCP socket, or a hub channel.
TR5LinkFactory MakeCashRegisterLinkFactory(std::function<TSerialOptions()> options = {});

class TCashRegisterConnection : public ICashRegisterConnection
{
public:
    // Installs the real link factory on the driver.
    explicit TCashRegisterConnection(TR5Device &device);

    void CloseComPort() override { m_device.CloseComPort(); }
    void Disconnect() override { m_device.Disconnect(); }
    void SetIp(const QString &host) override { m_device.SetIp(host); }
    void SetRemotePort(int port) override { m_device.SetRemotePort(port); }
    void SetDeviceType(TLinkType type) override;
    void SetChannel(const QString &name, int id) override { m_device.SetChannel(name, id); }
    void SetComPort(const QByteArray &name, int baudRate) override
    {
        m_device.SetComPort(QString::fromLatin1(name), baudRate);
    }
    void SetSerialOptions(const TSerialOptions &options) override;
    bool Open(const QByteArray &name) override { return m_device.Open(QString::fromLatin1(name)); }

    TR5Device &device() { return m_device; }

private:
    TR5Device &m_device;
    // Read by the link factory, which may run on a worker thread.
    struct SharedOptions
    {
        mutable QMutex mutex;
        TSerialOptions options;
    };
    std::shared_ptr<SharedOptions> m_options;
};

} // namespace velmor
