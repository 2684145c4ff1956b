/*
 * Adapts the cash register driver to the connection interface and gives the driver a factory that
 * builds the transport for each link request. The operator's serial options live in a
 * mutex-guarded block shared with that factory. A later SetSerialOptions therefore changes the
 * framing of the next serial link without installing the factory again.
 */
#include "document/cashconnection.h"

#include "transport/hub.h"
#include "transport/qlxcommdevice.h"
#include "transport/tcptransport.h"

namespace velmor {

TR5LinkFactory MakeCashRegisterLinkFactory(std::function<TSerialOptions()> options)
{
    // The options callback is moved into the lambda, which lives as long as the driver keeps the
    // factory.
    return [options = std::move(options)](const TR5LinkRequest &r) -> std::unique_ptr<ITransport> {
        switch (r.type) {
        case dtTcpConnection: {
            auto tcp = std::make_unique<TTcpTransport>(r.host, quint16(r.port));
            // Only the TCP link gets a connect timeout here, set in milliseconds.
            tcp->setConnectTimeout(4000);
            return tcp;
        }
        case dtConnectionHub:
            return std::make_unique<THubTransport>(HubAddress(), r.channelID, r.channelName, true, r.channelName);
        case dtSerialPort: {
            TSerialOptions o = options ? options() : TSerialOptions();
            // The request's baud rate overrides the speed in the stored options; the rest of their
            // framing stays.
            o.BaudRate = r.baudRate;
            auto device = std::make_unique<TQLXCommDevice>();
            device->SetPortName(r.portName);
            device->SetLine(R5SerialLine(o));
            return device;
        }
        default:
            return nullptr; // the UDP transport is never chosen
        }
    };
}

TCashRegisterConnection::TCashRegisterConnection(TR5Device &device)
    : m_device(device), m_options(std::make_shared<SharedOptions>())
{
    // The factory captures its own copy of the shared pointer rather than this, so the options
    // stay valid even if the factory outlives the connection object.
    std::shared_ptr<SharedOptions> shared = m_options;
    m_device.SetLinkFactory(MakeCashRegisterLinkFactory([shared] {
        QMutexLocker lock(&shared->mutex);
        return shared->options;
    }));
}

void TCashRegisterConnection::SetSerialOptions(const TSerialOptions &options)
{
    QMutexLocker lock(&m_options->mutex);
    m_options->options = options;
}

void TCashRegisterConnection::SetDeviceType(TLinkType type)
{
    switch (type) {
    case dtConnectionHub: m_device.SetDeviceType(velmor::dtConnectionHub); break;
    case dtTcpConnection: m_device.SetDeviceType(velmor::dtTcpConnection); break;
    // Every other link type, including UDP, is mapped to the serial port.
    default: m_device.SetDeviceType(velmor::dtSerialPort); break;
    }
}

} // namespace velmor
