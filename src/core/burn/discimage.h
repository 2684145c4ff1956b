#pragma once
// The ISO 9660 image of a folder tree (Rock Ridge and Joliet, so that Polish names stay as
// they are). The image holds references to the files only; its data is produced while it
// is being written, a buffer at a time.

#include "disclibrary.h"

#include <QString>

namespace burn {
extern "C" {
struct burn_source;
}
} // namespace burn
struct Iso_Dir;

namespace velmor::burn {

class TDiscImageStream;

class TDiscImage
{
public:
    explicit TDiscImage(const QString &volumeName);
    ~TDiscImage();
    TDiscImage(const TDiscImage &) = delete;
    TDiscImage &operator=(const TDiscImage &) = delete;

    // The folder itself becomes a top directory of the disc, named as on disk.
    void AddFolder(const QString &folder);
    // The folder's contents become the top level of the disc.
    void AddFolderContents(const QString &folder);

    // The data stream of the finished image; the image may be dropped afterwards.
    TDiscImageStream CreateStream();

private:
    void addTree(Iso_Dir *parent, const QString &folder);

    struct TImpl;
    TDiscLibraryHandle m_library;
    TImpl *m_impl;
};

// The image's bytes as the recorder reads them.
class TDiscImageStream
{
public:
    TDiscImageStream(TDiscImageStream &&other) noexcept;
    TDiscImageStream &operator=(TDiscImageStream &&) = delete;
    ~TDiscImageStream();

    qint64 Size() const { return m_size; }
    ::burn::burn_source *Source() const { return m_source; }
    // Stops the producer (after a cancelled or failed write).
    void Cancel();

private:
    friend class TDiscImage;
    TDiscImageStream(TDiscLibraryHandle library, ::burn::burn_source *source);

    TDiscLibraryHandle m_library;
    ::burn::burn_source *m_source;
    qint64 m_size = 0;
};

} // namespace velmor::burn
