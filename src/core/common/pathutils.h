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
// ignores case. Empty for an empty or missing folder. When notFiles is given it receives,
// sorted the same way, the matching entries that are not regular files (folders, pipes,
// devices, links to nothing); a matching folder at the top is searched as well.
QStringList FindFilesOneLevel(const QString &folder, const QString &pattern, QStringList *notFiles = nullptr);

} // namespace velmor
