#pragma once
// The device side of one line: a TCP listening socket (one client at a time, the newest
// connection wins) or a pseudo-terminal with a symlink the program under test opens as its
// serial port. With a baud rate set, bytes cost what they cost on a real 8N1 line of that
// speed in both directions. Blocking calls can be woken from any thread with interrupt().

#include "pty.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

namespace velmor::sim {

class DeviceEndpoint
{
public:
    enum class ReadResult {
        Data,        // bytes arrived
        Timeout,     // nothing within the time
        NewPeer,     // a client connected (or replaced the previous one); no bytes yet
        PeerGone,    // the client closed its side
        Interrupted, // interrupt() was called
        Error,
    };

    ~DeviceEndpoint();
    DeviceEndpoint(const DeviceEndpoint &) = delete;
    DeviceEndpoint &operator=(const DeviceEndpoint &) = delete;

    // host is a numeric IPv4 address; port 0 picks a free one (see tcpPort()).
    static std::unique_ptr<DeviceEndpoint> listenTcp(const QString &host, quint16 port, QString *error);
    // An empty link gives a bare pseudo-terminal (see portPath()).
    static std::unique_ptr<DeviceEndpoint> openPty(const QString &link, QString *error);

    bool isTcp() const { return m_listenFd >= 0; }
    quint16 tcpPort() const { return m_port; }
    // The path to open for a pseudo-terminal (the link when one was given).
    QString portPath() const;
    QString describe() const;

    // 0 = as fast as the transport goes.
    void setBaud(int baud);
    int baud() const { return m_baud; }

    // Waits up to timeoutMs for bytes; appends them to out.
    ReadResult read(QByteArray &out, int timeoutMs);
    // Writes every byte (paced); false when the peer is gone or the endpoint was interrupted.
    bool write(const QByteArray &data);
    // Hangs up on the program: closes the TCP client, or replaces the pseudo-terminal by a
    // fresh one under the same link, so the open descriptor of the program goes dead.
    void dropConnection();

    // Thread-safe: ends every current and later blocking call with Interrupted / false.
    void interrupt();
    bool interrupted() const { return m_interrupted.load(); }

    // Bytes that crossed the line, both directions, since creation.
    quint64 bytesIn() const { return m_bytesIn.load(); }
    quint64 bytesOut() const { return m_bytesOut.load(); }

private:
    using Clock = std::chrono::steady_clock;
    DeviceEndpoint();
    bool makeWakePipe(QString *error);
    int dataFd() const;
    // Sleeps until t unless interrupted; false when interrupted.
    bool sleepUntil(Clock::time_point t);
    bool writeRaw(const char *data, qsizetype len);
    void closeClient();
    Clock::duration byteTime(qsizetype n) const;

    int m_listenFd = -1;
    int m_clientFd = -1;
    quint16 m_port = 0;
    QString m_host;
    std::unique_ptr<PtyPair> m_pty;
    QString m_link;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_interrupted{false};
    int m_baud = 0;
    Clock::time_point m_txFree{};
    Clock::time_point m_rxFree{};
    std::atomic<quint64> m_bytesIn{0};
    std::atomic<quint64> m_bytesOut{0};
};

} // namespace velmor::sim
