#pragma once
// One window program per user. The first start listens on a local socket in the user's
// runtime folder; a later start hands its files to it and ends. A socket left behind by a
// program that crashed answers nobody and is taken over.
//
// The hand-over: "velmor-open 1 N\n", then N bytes holding the absolute paths, each ended
// by a NUL byte; the running program answers "ok\n" once it has them all.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace velmor {

class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class TRole {
        Primary,    // this start is the running program; hand-overs arrive as filesReceived
        HandedOver, // a running program took the files; this start ends
        Alone,      // neither was possible (the reason in error); the start runs unguarded
    };

    explicit TSingleInstance(const QString &serverName = DefaultServerName(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    TRole Start(const QStringList &files, QString *error = nullptr);

    // "velmor.socket" in the user's runtime folder ($XDG_RUNTIME_DIR, private to the user).
    static QString DefaultServerName();

    // The longest wait for the running program's answer.
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // The largest hand-over accepted; anything longer is dropped unread.
    static constexpr qsizetype kMaxMessageBytes = 1024 * 1024;

    // The bytes of a hand-over; and the paths of one that has fully arrived (false while more
    // bytes are needed or, with `bad` set, when the bytes are no hand-over).
    static QByteArray Message(const QStringList &files);
    static bool ParseMessage(const QByteArray &bytes, QStringList &files, bool &bad);

Q_SIGNALS:
    // Absolute paths, possibly none: the window is only to come to the front.
    void filesReceived(const QStringList &files);

private:
    enum class THandOver { Taken, NoServer, Failed };
    THandOver handOver(const QStringList &files, QString &error);
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
    int m_timeoutMs = 20000;
};

} // namespace velmor
