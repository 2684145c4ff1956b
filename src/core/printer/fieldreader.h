#pragma once
// A bounds-safe cursor over reply text: each field is the text up to its end marker.
// A missing marker gives the rest of the text and leaves the cursor at the end, so a
// short reply yields empty fields instead of reading past its end.

#include "common/errors.h"

#include <QByteArray>

namespace velmor {

class TFieldReader
{
public:
    explicit TFieldReader(QByteArray text) : m_text(std::move(text)) {}

    QByteArray next(char terminator)
    {
        if (m_pos >= m_text.size())
            return QByteArray();
        const int end = m_text.indexOf(terminator, m_pos);
        QByteArray field;
        if (end < 0) {
            field = m_text.mid(m_pos);
            m_pos = m_text.size();
        } else {
            field = m_text.mid(m_pos, end - m_pos);
            m_pos = end + 1;
        }
        return field;
    }
    void skip(char terminator, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            next(terminator);
    }
    // Strict decimal integer (blanks around allowed); EConvertError otherwise.
    int nextInt(char terminator) { return toInt(next(terminator)); }
    QByteArray rest() const { return m_pos < m_text.size() ? m_text.mid(m_pos) : QByteArray(); }
    bool atEnd() const { return m_pos >= m_text.size(); }

    static int toInt(const QByteArray &field)
    {
        bool ok = false;
        const int v = field.trimmed().toInt(&ok, 10);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(QString::fromLatin1(field)));
        return v;
    }
    static int toIntDef(const QByteArray &field, int def)
    {
        bool ok = false;
        const int v = field.trimmed().toInt(&ok, 10);
        return ok ? v : def;
    }

private:
    QByteArray m_text;
    int m_pos = 0;
};

} // namespace velmor
