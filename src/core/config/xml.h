#pragma once
// An attribute-only XML document: one root element whose attributes carry every value.
// Used for "config.xml" (root "Config") and the device record "device.xml" (root "Data").

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace velmor {

class TXML
{
public:
    explicit TXML(const QString &rootName);

    QString RootName() const { return m_rootName; }

    // Sets the attribute to the text form of the value (booleans as "true"/"false").
    void Put(const QString &name, const QVariant &value);
    // The attribute's text when the root element has it, else the default.
    QVariant Get(const QString &name, const QVariant &defaultValue = QVariant()) const;
    bool Has(const QString &name) const;

    // False when the file is missing, is not a regular file of at most MaxSettingsFileSize
    // (common/filereading.h) or does not parse; the document is then unchanged and *error,
    // when given, says why. A document with another root name is accepted (its attributes
    // are read as they are).
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // Creates missing parent folders and writes the whole file or nothing; false on any error.
    bool SaveToFile(const QString &fileName) const;

    // The document as it is saved (UTF-8).
    QByteArray toXml() const;
    bool loadXml(const QByteArray &data);

private:
    QString m_rootName;
    QList<QPair<QString, QString>> m_attributes; // in the order they were first set
};

} // namespace velmor
