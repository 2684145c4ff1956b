#include "ecopytext.h"

namespace velmor {

QStringList DecodeECopyLines(const QByteArray &) { return {}; }
bool SplitLine(QStringView line, qsizetype, QString &attribute, QString &text)
{
    attribute.clear();
    text = line.toString();
    return false;
}
bool IsHiddenAttribute(QStringView a) { return a == HiddenAttribute1 || a == HiddenAttribute2; }
bool IsHiddenLine(QStringView line) { return IsHiddenAttribute(line.left(8)); }
bool ECopyHasAttributes(const QByteArray &, bool cacheFile) { return cacheFile; }
QStringList FilterECopyBytes(const QByteArray &, bool, bool, bool) { return {}; }
QStringList FilterECopyLines(QStringList lines, bool, bool, bool) { return lines; }
QString ClearMarkers(const QString &line) { return line; }
QString ParseFromCenter(const QString &, QChar, QChar) { return {}; }
QString CopyLine(const QString &, QChar, QChar) { return {}; }
bool IsTotalEmpty(const QString &text) { return text.contains(QLatin1Char('-')); }
QString UnicodeFix(const QByteArray &) { return {}; }
QString MakeString(QChar c, int count) { return QString(count, c); }
QString CenterLine(const QString &text, int) { return text; }
void AddKopiaTitle(QStringList &) {}
void SetTaxType(RFMRecord &, QChar, int) {}
void FormatPictures(QStringList &) {}
bool IsPictureInLine(const QString &line) { return line.contains(PictureLineMarker); }
TMonoPicture DecodePictureLine(const QString &) { return {}; }
void GetPictureFromLine(const QString &, QIODevice &) {}

} // namespace velmor
