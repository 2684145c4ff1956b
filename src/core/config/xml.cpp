/*
 * Keeps the root element's attributes as a flat list of name/text pairs and converts that list to
 * and from XML text. Put, Get and Has work only on the list in memory. loadXml replaces the root
 * name and the list from bytes, and toXml rebuilds a document from them. LoadFromFile and
 * SaveToFile wrap those two around whole-file reads and writes. Lookups are linear searches by
 * exact name.
 */
#include "xml.h"

#include "common/atomicfiles.h"
#include "common/errors.h"
#include "common/filereading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace velmor {

TXML::TXML(const QString &rootName) : m_rootName(rootName) {}

void TXML::Put(const QString &name, const QVariant &value)
{
    QString text;
    if (value.typeId() == QMetaType::Bool)
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else
        text = value.toString();
    // Overwriting in place keeps the attribute at its first position, so no name is stored twice
    // and a saved file keeps a stable order.
    for (auto &attr : m_attributes) {
        if (attr.first == name) {
            attr.second = text;
            return;
        }
    }
    m_attributes.append({name, text});
}

QVariant TXML::Get(const QString &name, const QVariant &defaultValue) const
{
    for (const auto &attr : m_attributes) {
        if (attr.first == name)
            return attr.second;
    }
    return defaultValue;
}

bool TXML::Has(const QString &name) const
{
    for (const auto &attr : m_attributes) {
        if (attr.first == name)
            return true;
    }
    return false;
}

bool TXML::loadXml(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    QString root;
    QList<QPair<QString, QString>> attributes;
    bool seenRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // Only the first start element is taken, and nested elements and their attributes are
        // skipped. The reader still parses to the end, so a syntax error anywhere later fails the
        // load.
        if (reader.isStartElement() && !seenRoot) {
            seenRoot = true;
            root = reader.name().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                attributes.append({a.qualifiedName().toString(), a.value().toString()});
        }
    }
    // Results are copied into the members only after a full clean parse, so a failed load leaves
    // the root name and attributes as they were.
    if (reader.hasError() || !seenRoot)
        return false;
    m_rootName = root;
    m_attributes = attributes;
    return true;
}

bool TXML::LoadFromFile(const QString &fileName, QString *error)
{
    // ReadWholeFile reports an unreadable, missing or oversized file by throwing. A readable file
    // that does not parse gets the message below instead.
    try {
        if (loadXml(ReadWholeFile(fileName, MaxSettingsFileSize)))
            return true;
        if (error)
            *error = QStringLiteral("Plik %1 nie jest poprawnym dokumentem XML").arg(QDir::toNativeSeparators(fileName));
    } catch (const Exception &e) {
        if (error)
            *error = e.message();
    }
    return false;
}

QByteArray TXML::toXml() const
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(m_rootName);
    for (const auto &attr : m_attributes)
        writer.writeAttribute(attr.first, attr.second);
    writer.writeEndElement();
    writer.writeEndDocument();
    return out;
}

bool TXML::SaveToFile(const QString &fileName) const
{
    // An empty name returns false before any write is tried.
    if (fileName.isEmpty())
        return false;
    try {
        WriteFileWhole(fileName, toXml(), TFolders::Create);
        return true;
    } catch (const EFileWriteError &) {
        return false;
    }
}

} // namespace velmor
