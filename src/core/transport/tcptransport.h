#pragma once
// A TCP/IP link (IPv4 or a host name) as an ITransport. The socket lives on the link's own I/O
// thread; connect, read and write block the caller in short steps and see the cancel token.

#include "transport/linktransport.h"

#include <atomic>

class QTcpSocket;

namespace velmor {

class TTcpTransport : public TLinkTransport
{
public:
    TTcpTransport() = default;
    TTcpTransport(const QString &host, quint16 port) : m_host(host), m_port(port) {}
    ~TTcpTransport() override;
    TTcpTransport(const TTcpTransport &) = delete;
    TTcpTransport &operator=(const TTcpTransport &) = delete;

    QString host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    // 0 waits as long as the system does (until refused or unreachable).
    int connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(int ms) { m_connectTimeout = ms; }

    // Connects (closing an earlier connection first); false with LastError set.
    bool open() override;
    void close() override;
    // Connected, and the peer has not closed or failed.
    bool isOpen() const override;
    bool write(const QByteArray &data) override;
    // Bytes that arrived before the peer closed are still delivered.
    bool read(QByteArray &buffer, int len, const QByteArray &eof = QByteArray()) override;
    int inQueue() override { return m_io.available(); }
    // Discards what has arrived and not been read; bytes already sent cannot be called back.
    void purge() override { m_io.discardInput(); }
    QString describe() const override;

private:
    LinkIo::Failure linkFailure() const override { return m_io.failure(); }

    LinkIo m_io;
    QTcpSocket *m_socket = nullptr; // lives on the I/O thread
    std::atomic<bool> m_connected{false};
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 5001;
    int m_connectTimeout = 3000;
};

} // namespace velmor
