#include "singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace velmor {

namespace {

const QByteArray kMagic("velmor-open 1 ");
const QByteArray kAnswer("ok\n");
constexpr qsizetype kMaxHeaderBytes = 64;

} // namespace

TSingleInstance::TSingleInstance(const QString &serverName, QObject *parent) : QObject(parent), m_name(serverName) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultServerName()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("velmor.socket"));
    // No private folder: a name in the temporary folder, still one per user.
    return QStringLiteral("velmor-%1.socket").arg(qEnvironmentVariable("USER", QStringLiteral("user")));
}

QByteArray TSingleInstance::Message(const QStringList &files)
{
    QByteArray body;
    for (const QString &file : files)
        body += file.toUtf8() + '\0';
    return kMagic + QByteArray::number(body.size()) + '\n' + body;
}

bool TSingleInstance::ParseMessage(const QByteArray &bytes, QStringList &files, bool &bad)
{
    bad = false;
    const qsizetype newline = bytes.indexOf('\n');
    if (newline < 0) {
        // The header line is still arriving: short, and beginning with the magic.
        bad = bytes.size() > kMaxHeaderBytes || !kMagic.startsWith(bytes.left(kMagic.size()));
        return false;
    }
    bool ok = false;
    const qlonglong size =
        bytes.startsWith(kMagic) ? bytes.mid(kMagic.size(), newline - kMagic.size()).toLongLong(&ok) : -1;
    const qsizetype have = bytes.size() - newline - 1;
    if (!ok || size < 0 || size > kMaxMessageBytes || have > size) {
        bad = true;
        return false;
    }
    if (have < size)
        return false;
    const QByteArray body = bytes.mid(newline + 1);
    if (!body.isEmpty() && !body.endsWith('\0')) {
        bad = true;
        return false;
    }
    QList<QByteArray> paths = body.split('\0');
    paths.removeLast(); // what follows the last NUL
    files.clear();
    for (const QByteArray &path : paths)
        files << QString::fromUtf8(path);
    return true;
}

TSingleInstance::TRole TSingleInstance::Start(const QStringList &files, QString *error)
{
    QString reason;
    const auto alone = [&]() {
        if (error)
            *error = reason;
        return TRole::Alone;
    };
    switch (handOver(files, reason)) {
    case THandOver::Taken:
        return TRole::HandedOver;
    case THandOver::Failed:
        return alone();
    case THandOver::NoServer:
        break;
    }
    // No access options: with them Qt renames its socket over any file of the name, which
    // would take the name from a program that is running. The runtime folder is the user's
    // alone anyway.
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    if (m_server->listen(m_name))
        return TRole::Primary;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
        reason = m_server->errorString();
        return alone();
    }
    // Someone may have started listening since the first try; if nobody answers now, the
    // socket is what a crashed program left.
    switch (handOver(files, reason)) {
    case THandOver::Taken:
        return TRole::HandedOver;
    case THandOver::Failed:
        return alone();
    case THandOver::NoServer:
        break;
    }
    QLocalServer::removeServer(m_name);
    if (m_server->listen(m_name))
        return TRole::Primary;
    reason = m_server->errorString();
    return alone();
}

TSingleInstance::THandOver TSingleInstance::handOver(const QStringList &files, QString &error)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(m_timeoutMs)) {
        const auto kind = socket.error();
        if (kind == QLocalSocket::ServerNotFoundError || kind == QLocalSocket::ConnectionRefusedError)
            return THandOver::NoServer;
        error = socket.errorString();
        return THandOver::Failed;
    }
    socket.write(Message(files));
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(m_timeoutMs)) {
    }
    QByteArray answer;
    for (;;) {
        answer += socket.readAll();
        if (answer.contains('\n') || answer.size() > kAnswer.size() || !socket.waitForReadyRead(m_timeoutMs))
            break;
    }
    if (answer == kAnswer)
        return THandOver::Taken;
    error = QStringLiteral("uruchomiony program nie przyjął plików");
    return THandOver::Failed;
}

void TSingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer]() {
            *buffer += socket->readAll();
            QStringList files;
            bool bad = false;
            if (ParseMessage(*buffer, files, bad)) {
                buffer->clear();
                socket->write(kAnswer);
                socket->flush();
                // Opening may ask the operator; the sender has its answer before that.
                QTimer::singleShot(0, this, [this, files]() { Q_EMIT filesReceived(files); });
            } else if (bad) {
                buffer->clear();
                socket->abort();
            }
        });
    }
}

} // namespace velmor
