#include "document/cashconnection.h"

#include "transport/hub.h"
#include "transport/qlxcommdevice.h"
#include "transport/tcptransport.h"

namespace velmor {

TR5LinkFactory MakeCashRegisterLinkFactory()
{
    return [](const TR5LinkRequest &r) -> std::unique_ptr<ITransport> {
        switch (r.type) {
        case dtTcpConnection: {
            auto tcp = std::make_unique<TTcpTransport>(r.host, quint16(r.port));
            tcp->setConnectTimeout(4000);
            return tcp;
        }
        case dtConnectionHub:
            return std::make_unique<THubTransport>(HubAddress(), r.channelID, r.channelName, true, r.channelName);
        case dtSerialPort: {
            auto device = std::make_unique<TQLXCommDevice>();
            device->SetPortName(r.portName);
            for (int b = cbr110; b <= cbr256000; ++b)
                if (TQLXCommDevice::BaudRateValue(TQLXCommBaudRate(b)) == r.baudRate)
                    device->SetBaudRate(TQLXCommBaudRate(b));
            return device;
        }
        default:
            return nullptr; // the UDP transport is never chosen
        }
    };
}

TCashRegisterConnection::TCashRegisterConnection(TR5Device &device) : m_device(device)
{
    m_device.SetLinkFactory(MakeCashRegisterLinkFactory());
}

void TCashRegisterConnection::SetDeviceType(TLinkType type)
{
    switch (type) {
    case dtConnectionHub: m_device.SetDeviceType(velmor::dtConnectionHub); break;
    case dtTcpConnection: m_device.SetDeviceType(velmor::dtTcpConnection); break;
    default: m_device.SetDeviceType(velmor::dtSerialPort); break;
    }
}

} // namespace velmor
