#pragma once
// Reading a file for the text view. A view must stay responsive on any file the operator
// picks, so only a bounded part is read, a binary file is shown as a hex dump, and very
// long lines are broken for display. Runs on a worker thread; no widgets here.

#include <QString>
#include <atomic>

namespace velmor::gui {

struct TTextLoadLimits
{
    qint64 maxTextBytes = 4 * 1024 * 1024;   // text shown from the start of the file
    qint64 maxBinaryBytes = 256 * 1024;      // bytes of a binary file shown as a dump
    qint64 sniffBytes = 64 * 1024;           // bytes examined to tell binary from text
    int maxLineLength = 4096;                // longer lines are broken into pieces
};

struct TLoadedText
{
    QString text;
    QString error;          // set when the file could not be read
    qint64 fileSize = 0;
    qint64 shownBytes = 0;  // bytes of the file the text represents
    bool binary = false;
    bool truncated = false; // only the start of the file is shown
    bool linesBroken = false;
    bool cancelled = false;
};

// Files are Windows-1250; a UTF-8 byte order mark selects UTF-8.
TLoadedText LoadTextFile(const QString &fileName, const TTextLoadLimits &limits = {},
                         const std::atomic<bool> *cancel = nullptr);

// True when the bytes hold a NUL or mostly control characters.
bool LooksBinary(const QByteArray &sample);

// The note the view shows above the text, empty when the whole file is shown as it is.
QString LoadNote(const TLoadedText &loaded, const TTextLoadLimits &limits = {});

} // namespace velmor::gui
