#pragma once
// Exceptions carry a Polish (or device) message that is shown to the operator as it stands.

#include <QByteArray>
#include <QString>
#include <exception>

namespace velmor {

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that does not convert to the wanted value (number, date, hex, version).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// An operation the operator stopped.
class EAbort : public Exception
{
public:
    using Exception::Exception;
};

} // namespace velmor
