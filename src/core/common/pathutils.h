#pragma once
// Small path helpers shared by the folder listings.

#include <QString>
#include <QStringList>

namespace velmor {

// The folder with a trailing separator ("/" added unless it already ends in "/" or "\");
// empty stays empty.
QString WithSeparator(const QString &dir);

// The last folder name of a path; trailing separators ("/" or "\") are ignored.
QString LastFolderName(const QString &path);

// Files matching a name pattern ("????.txt", "????.fmr") in a folder and its sub-folders
// one level deep, hidden ones included, sorted by path ignoring case. The name match
// ignores case. Empty for an empty or missing folder.
QStringList FindFilesOneLevel(const QString &folder, const QString &pattern);

} // namespace velmor
