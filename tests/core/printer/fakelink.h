#pragma once
// An in-memory link for driver tests: a device function answers each write by queuing
// bytes; reads take what is queued and fail with a time-out (after a short sleep) when
// not enough is there.

#include "transport/transport.h"

#include <QList>
#include <QThread>
#include <functional>

namespace velmor::test {

class FakeLink : public ITransport
{
public:
    std::function<void(const QByteArray &written, FakeLink &link)> device;
    QByteArray input;
    QList<QByteArray> writes;
    bool opened = true;
    int readByteMs = 0; // the per-byte read time-out last set

    bool open() override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    void setTimeouts(int readMs, int, int readByte, int) override
    {
        m_readMs = readMs;
        readByteMs = readByte;
    }
    bool write(const QByteArray &data) override
    {
        m_error = TQLXCommErrorType::cetNone;
        writes.append(data);
        if (device)
            device(data, *this);
        return true;
    }
    bool read(QByteArray &buffer, int len, const QByteArray &eof) override
    {
        buffer.clear();
        if (cancelled()) {
            m_error = TQLXCommErrorType::cetUserBreak;
            return false;
        }
        int n = qMin(len, int(input.size()));
        if (!eof.isEmpty()) {
            const int at = input.indexOf(eof);
            if (at >= 0 && at + eof.size() <= n)
                n = at + int(eof.size());
        }
        buffer = input.left(n);
        input.remove(0, n);
        if (n == len || (!eof.isEmpty() && buffer.endsWith(eof))) {
            m_error = TQLXCommErrorType::cetNone;
            return true;
        }
        QThread::msleep(qMin(m_readMs, 5));
        m_error = TQLXCommErrorType::cetTimeout;
        return false;
    }
    int inQueue() override { return int(input.size()); }
    void purge() override { input.clear(); }
    TQLXCommErrorType lastErrorType() const override { return m_error; }
    int lastError() const override { return 0; }
    QString lastErrorText() const override { return QString(); }
    QString describe() const override { return QStringLiteral("fake"); }

private:
    int m_readMs = 0;
    TQLXCommErrorType m_error = TQLXCommErrorType::cetNone;
};

} // namespace velmor::test
