#pragma once
// One link to a device: serial port, TCP socket, pseudo-terminal or hub channel. Every
// driver talks through this interface, so every driver runs over every link. Calls block
// the calling (worker) thread; they never pump a GUI event loop.

#include "common/cancel.h"

#include <QByteArray>
#include <QString>

namespace velmor {

enum class TQLXCommErrorType { cetNone, cetUserBreak, cetTimeout, cetSystem, cetDevice };

class ITransport
{
public:
    virtual ~ITransport() = default;

    virtual bool open() = 0;  // false with LastError set
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Whole-operation limits in ms; a byte timeout adds per byte wanted.
    virtual void setTimeouts(int readMs, int writeMs, int readByteMs = 0, int writeByteMs = 0) = 0;
    virtual bool write(const QByteArray &data) = 0;
    // Reads up to len bytes, or until the collected bytes contain eof when eof is not empty.
    // buffer receives the bytes actually read, also on failure.
    virtual bool read(QByteArray &buffer, int len, const QByteArray &eof = QByteArray()) = 0;
    virtual int inQueue() = 0;
    // Discards pending input and output.
    virtual void purge() = 0;

    virtual TQLXCommErrorType lastErrorType() const = 0;
    virtual int lastError() const = 0;
    virtual QString lastErrorText() const = 0;
    virtual QString describe() const = 0; // "COM1", "127.0.0.1:6001", ...

    // Polled between bytes; a set token ends the current read or write with cetUserBreak.
    void setCancelToken(const CancelToken *token) { m_cancel = token; }
    const CancelToken *cancelToken() const { return m_cancel; }

protected:
    bool cancelled() const { return m_cancel && m_cancel->isCancelled(); }

private:
    const CancelToken *m_cancel = nullptr;
};

} // namespace velmor
