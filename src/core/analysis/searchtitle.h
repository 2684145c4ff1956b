#pragma once
// The title printed over search results, the same in the document window and on the
// command line: "Wyniki wyszukiwania (unique number)" and one line per criterion set.

#include "analysis/search.h"

#include <QList>
#include <QString>

namespace velmor {

// The document types of the search's type list, in its order ("Wszystkie" last).
QList<int> ListedDocumentTypes();

// The name the search's type list shows for a document type ("Paragon" ... "Wszystkie");
// empty for a type the list does not hold.
QString DocumentTypeName(int documentType);

// The lines joined with CR LF: the number bounds, text and tax symbol as typed, the
// document type, the date bounds (with their times when given) in the formats of fs, and
// each goods row upper-cased.
QString SearchReportTitle(const QString &fiscalNo, const TSearchCriteria &criteria, const TFormatSettings &fs);

} // namespace velmor
