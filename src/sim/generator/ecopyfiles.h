#pragma once
// The files of the generated memory card: daily files (header, printout data, signature and
// table of contents), "id.txt" and "idhist.txt", and the cache.

#include "printouts.h"

namespace velmor::sim::detail {

bool HasAttributes(const QByteArray &eCopyVersion);

// The printout data: each line with its attribute (when `attributes`), CR LF ended.
QByteArray DataBytes(const Page &page, bool attributes);

// A whole daily file; fills rep.controlCode. `printoutStarts` are line indexes of the page.
QByteArray MakeDailyFile(const GeneratorOptions &o, GeneratedReport &rep, const Page &page,
                         const QList<int> &printoutStarts);

QByteArray IdFile(const GeneratorOptions &o, const GeneratedCard &card, const QList<GeneratedReport> &reports);
QByteArray IdHistFile(const GeneratorOptions &o, const QList<GeneratedCard> &cards,
                      const QList<GeneratedReport> &reports);

} // namespace velmor::sim::detail
