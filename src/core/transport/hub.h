#pragma once
// Client side of the communication hub: a separate process that owns a device connection and
// lends numbered, named channels to programs (velmor-sim hub is one). The program finds it
// through the environment variable VELMOR_HUB ("host:port"); without it there is no hub.

#include "common/errors.h"
#include "transport/hubprotocol.h"
#include "transport/linkio.h"
#include "transport/linktransport.h"

#include <QString>

#include <atomic>
#include <memory>

class QTcpSocket;

namespace velmor {

// The port-list entry that stands for the hub.
inline const QString kHubPortEntry = QStringLiteral("VXTCommHub");

// "host:port" from VELMOR_HUB, or empty.
QString HubAddress();
// True only when VELMOR_HUB holds a usable host:port.
bool IsHubAvailable();

// The hub could not be reached, or refused the channel.
class EHubError : public Exception
{
public:
    using Exception::Exception;
};

// One channel lent by the hub. Incoming bytes are queued by the link's I/O thread.
class THubLink
{
public:
    ~THubLink();
    THubLink(const THubLink &) = delete;
    THubLink &operator=(const THubLink &) = delete;

    // Sends the bytes to the device; false when the channel is gone or the hub does not take them.
    bool WriteString(const QByteArray &bytes);
    // One waiting byte into b; false when none is waiting (never blocks).
    bool ReadByte(char &b);
    // Discards what is pending on the channel, here and at the hub.
    void Reset();
    // The configuration call (the cash register driver passes 100 right after Connect).
    bool Configure(int value);
    bool IsConnected() const;

    int ChannelID() const { return m_hello.channelId; }
    QString ChannelName() const { return m_hello.channelName; }
    QString LinkName() const { return m_hello.linkName; }
    bool Flag() const { return m_hello.flag; }

    // For the transport adapter: the queue behind ReadByte, and a send with its own limits.
    LinkIo &io() { return m_io; }
    LinkIo::WaitResult send(char type, const QByteArray &payload, QDeadlineTimer deadline,
                            const std::function<bool()> &cancel);

private:
    friend class THubClient;
    explicit THubLink(hub::Hello hello) : m_hello(std::move(hello)) {}
    // Throws EHubError.
    void connectTo(const QString &host, quint16 port, int timeoutMs, const std::function<bool()> &cancel);
    void disconnect();

    hub::Hello m_hello;
    LinkIo m_io;
    QTcpSocket *m_socket = nullptr; // lives on the I/O thread
    hub::FrameReader m_reader;      // I/O thread only
    std::atomic<bool> m_accepted{false};
};

// The hub object: Connect lends a channel, Disconnect gives it back.
class THubClient
{
public:
    explicit THubClient(const QString &address = HubAddress()) : m_address(address) {}

    QString address() const { return m_address; }
    void setConnectTimeout(int ms) { m_connectTimeout = ms; }

    // Throws EHubError when the hub cannot be reached or refuses the channel.
    std::shared_ptr<THubLink> Connect(int channelId, const QString &channelName, bool flag, const QString &linkName,
                                      const CancelToken *cancel = nullptr);
    // Errors are ignored, as every caller would.
    void Disconnect(const std::shared_ptr<THubLink> &link) noexcept;

private:
    QString m_address;
    int m_connectTimeout = 3000;
};

// A hub channel as an ITransport, so every driver runs over the hub too.
class THubTransport : public TLinkTransport
{
public:
    THubTransport(const QString &address, int channelId, const QString &channelName, bool flag,
                  const QString &linkName);
    ~THubTransport() override;

    std::shared_ptr<THubLink> link() const { return m_link; }

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_link && m_link->IsConnected(); }
    bool write(const QByteArray &data) override;
    bool read(QByteArray &buffer, int len, const QByteArray &eof = QByteArray()) override;
    int inQueue() override { return m_link ? m_link->io().available() : 0; }
    void purge() override;
    QString describe() const override;

private:
    LinkIo::Failure linkFailure() const override;

    THubClient m_client;
    hub::Hello m_hello;
    std::shared_ptr<THubLink> m_link;
};

} // namespace velmor
