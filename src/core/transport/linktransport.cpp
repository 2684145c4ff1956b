/*
 * Keeps the timeouts and the last error of a transport built on LinkIo. finish turns a wait's
 * result into true or into a stored error, and takes a failed wait's details from the subclass's
 * linkFailure.
 */
#include "transport/linktransport.h"

namespace velmor {

void TLinkTransport::setError(TQLXCommErrorType type, int code, const QString &text)
{
    m_lastErrorType = type;
    m_lastError = code;
    m_lastErrorText = text;
}

void TLinkTransport::setTimeouts(int readMs, int writeMs, int readByteMs, int writeByteMs)
{
    m_readTimeout = readMs;
    m_writeTimeout = writeMs;
    m_readByteTimeout = readByteMs;
    m_writeByteTimeout = writeByteMs;
}

bool TLinkTransport::finish(LinkIo::WaitResult result, const char *what)
{
    switch (result) {
    case LinkIo::WaitResult::Done:
        return true;
    case LinkIo::WaitResult::Timeout:
        // A timeout or a cancel has no device code, so -1 is stored along with the text.
        setError(TQLXCommErrorType::cetTimeout, -1, QStringLiteral("%1 timeout").arg(QLatin1String(what)));
        return false;
    case LinkIo::WaitResult::Cancelled:
        setError(TQLXCommErrorType::cetUserBreak, -1, QStringLiteral("%1 cancelled").arg(QLatin1String(what)));
        return false;
    case LinkIo::WaitResult::Failed: {
        const LinkIo::Failure f = linkFailure();
        setError(f.type, f.code, f.text);
        return false;
    }
    }
    return false;
}

QDeadlineTimer TLinkTransport::readDeadline(int len) const
{
    // The fixed part plus len times the per-byte part: 5000 + 100 × 2 = 5200 ms. A negative len
    // counts as 0, and the total never goes below 0.
    return QDeadlineTimer(qMax<qint64>(0, m_readTimeout + qint64(qMax(len, 0)) * m_readByteTimeout));
}

QDeadlineTimer TLinkTransport::writeDeadline(qsizetype size) const
{
    return QDeadlineTimer(qMax<qint64>(0, m_writeTimeout + qint64(size) * m_writeByteTimeout));
}

} // namespace velmor
