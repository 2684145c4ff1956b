#pragma once
// Timeouts and last-error state of a transport whose calls block on a LinkIo, so each link
// reports waits that end early the same way.

#include "transport/linkio.h"
#include "transport/transport.h"

#include <QDeadlineTimer>
#include <QString>

namespace velmor {

class TLinkTransport : public ITransport
{
public:
    void setTimeouts(int readMs, int writeMs, int readByteMs = 0, int writeByteMs = 0) override;
    TQLXCommErrorType lastErrorType() const override { return m_lastErrorType; }
    int lastError() const override { return m_lastError; }
    QString lastErrorText() const override { return m_lastErrorText; }

protected:
    void setError(TQLXCommErrorType type, int code, const QString &text);
    // What a wait that ended in WaitResult::Failed reports.
    virtual LinkIo::Failure linkFailure() const = 0;
    // True when the wait named `what` ("Read", "Write", ...) is done; otherwise sets the error.
    bool finish(LinkIo::WaitResult result, const char *what);
    // Whole-call deadlines: the fixed part plus a per-byte part.
    QDeadlineTimer readDeadline(int len) const;
    QDeadlineTimer writeDeadline(qsizetype size) const;

private:
    int m_readTimeout = 5000;
    int m_writeTimeout = 5000;
    int m_readByteTimeout = 0;
    int m_writeByteTimeout = 0;
    TQLXCommErrorType m_lastErrorType = TQLXCommErrorType::cetNone;
    int m_lastError = 0;
    QString m_lastErrorText;
};

} // namespace velmor
