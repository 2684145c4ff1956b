#pragma once
// A pseudo-terminal pair for device simulators and tests: the program under test opens the
// slave path (or the LINK symlink to it) as if it were a serial port, the simulated device
// reads and writes the master side.

#include <QByteArray>
#include <QString>

namespace velmor::sim {

class PtyPair
{
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    // Opens the pair with both sides in raw mode. When link is given, a symlink of that name
    // points to the slave (an older symlink there is replaced; any other file is refused).
    bool open(const QString &link = QString());
    void close();
    bool isOpen() const { return m_master >= 0; }

    // Non-blocking, close-on-exec; suitable for a QSocketNotifier.
    int masterFd() const { return m_master; }
    // Kept open so the master never sees a hang-up while no client has the slave open.
    int slaveFd() const { return m_slave; }
    QString slavePath() const { return m_slavePath; }
    // The symlink when one was asked for, else the slave path.
    QString portPath() const { return m_link.isEmpty() ? m_slavePath : m_link; }
    QString errorString() const { return m_error; }

    // Master-side helpers for simple device loops and tests.
    // Writes every byte, waiting while the terminal's queue is full; false on error or time-out.
    bool writeAll(const QByteArray &data, int timeoutMs = 5000);
    // Returns what arrived within timeoutMs, as soon as anything arrived (at most maxLen bytes).
    QByteArray readSome(int maxLen, int timeoutMs);
    // Collects until exactly len bytes or the time-out.
    QByteArray readExactly(int len, int timeoutMs);
    // Bytes written by the program and not yet read by the device side.
    int pendingFromSlave() const;

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_link;
    QString m_error;
};

} // namespace velmor::sim
