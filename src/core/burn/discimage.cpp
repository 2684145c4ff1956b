/*
 * Builds an ISO 9660 tree from folders on disk and turns it into the byte stream the recorder
 * reads. TDiscImage owns the image through TImpl and keeps the libraries up through its handle. A
 * report callback leaves the archive's work files out of every tree it adds. CreateStream hands
 * the stream, together with its own library handle, to a TDiscImageStream, which frees the stream
 * and can cancel its producer.
 */
#include "discimage.h"

#include "burnerrors.h"

#include "archive/archivelayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "libraryapi.h"

#include <cstdlib>

namespace velmor::burn {

using namespace ::burn;

namespace {

// ISO 9660 allows 32 characters in the volume name.
constexpr int kVolumeIdLength = 32;

// The library's queued message is preferred; the error code's generic text is used only when the
// queue holds nothing.
[[noreturn]] void imageFailed(int code, const QString &path)
{
    QString text = TDiscLibrary::TakeMessage();
    if (text.isEmpty())
        text = QString::fromLocal8Bit(iso_error_to_msg(code));
    throw EDiscServiceError(QStringLiteral("Nie można dodać %1 do obrazu płyty: %2").arg(QDir::toNativeSeparators(path), text));
}

// The archive's own work beside its data (import locks, staging sets, files being fetched)
// goes on no disc.
int skipArchiveWork(IsoImage *, IsoFileSource *file)
{
    // The name is allocated by the library and must be freed here. A null name counts as a normal
    // entry.
    char *name = iso_file_source_get_name(file);
    const bool work = name && IsArchiveWorkName(QFile::decodeName(name));
    std::free(name);
    // Returning 0 tells the library to skip the entry, and 1 to add it.
    return work ? 0 : 1;
}

} // namespace

struct TDiscImage::TImpl
{
    IsoImage *image = nullptr;
};

// The volume name is cut to 32 characters before conversion to UTF-8, so the byte count can be
// higher.
TDiscImage::TDiscImage(const QString &volumeName) : m_library(TDiscLibrary::Acquire()), m_impl(new TImpl)
{
    const QByteArray name = volumeName.left(kVolumeIdLength).toUtf8();
    if (iso_image_new(name.constData(), &m_impl->image) < 0) {
        // The destructor does not run when the constructor throws, so TImpl must be freed here.
        delete m_impl;
        throw EDiscServiceError(QStringLiteral("Nie można utworzyć obrazu płyty."));
    }
    // Links are written as links: nothing outside the chosen tree gets onto the disc.
    iso_tree_set_follow_symlinks(m_impl->image, 0);
    // Hidden files are included.
    iso_tree_set_ignore_hidden(m_impl->image, 0);
    iso_tree_set_report_callback(m_impl->image, skipArchiveWork);
}

TDiscImage::~TDiscImage()
{
    iso_image_unref(m_impl->image);
    delete m_impl;
}

void TDiscImage::AddFolder(const QString &folder)
{
    // cleanPath drops a trailing separator, so "/data/Docs/" yields "Docs" rather than an empty
    // name.
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    IsoDir *dir = nullptr;
    const int r = iso_tree_add_new_dir(iso_image_get_root(m_impl->image), name.toUtf8().constData(), &dir);
    if (r < 0)
        imageFailed(r, folder);
    addTree(dir, folder);
}

void TDiscImage::AddFolderContents(const QString &folder)
{
    addTree(iso_image_get_root(m_impl->image), folder);
}

void TDiscImage::addTree(IsoDir *parent, const QString &folder)
{
    // Old messages are cleared so that imageFailed reports only what this recursive add produced.
    TDiscLibrary::ClearMessages();
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    const int r = iso_tree_add_dir_rec(m_impl->image, parent, path.constData());
    if (r < 0)
        imageFailed(r, folder);
}

TDiscImageStream TDiscImage::CreateStream()
{
    IsoWriteOpts *opts = nullptr;
    // Rock Ridge with file times and modes kept, ISO level 3 (big files), and Joliet.
    if (iso_write_opts_new(&opts, 1) < 0)
        throw EDiscServiceError(QStringLiteral("Nie można utworzyć obrazu płyty."));
    iso_write_opts_set_joliet(opts, 1);
    iso_write_opts_set_joliet_longer_paths(opts, 1);
    // The volume name as given ("Wszystkie"), not upper-cased.
    iso_write_opts_set_relaxed_vol_atts(opts, 1);
    ::burn_source *source = nullptr;
    TDiscLibrary::ClearMessages();
    const int r = iso_image_create_burn_source(m_impl->image, opts, &source);
    iso_write_opts_free(opts);
    // A failure here has no folder to name, so the path part of the error text stays empty.
    if (r < 0)
        imageFailed(r, QString());
    // The library declares the source type outside ::burn, hence the cast to the declaration this
    // code uses.
    return TDiscImageStream(m_library, reinterpret_cast<::burn::burn_source *>(source));
}

TDiscImageStream::TDiscImageStream(TDiscLibraryHandle library, ::burn::burn_source *source)
    : m_library(std::move(library)), m_source(source), m_size(source->get_size(source))
{
}

TDiscImageStream::TDiscImageStream(TDiscImageStream &&other) noexcept
    : m_library(std::move(other.m_library)), m_source(other.m_source), m_size(other.m_size)
{
    // Only one object may free the source, so the moved-from stream forgets it.
    other.m_source = nullptr;
}

TDiscImageStream::~TDiscImageStream()
{
    if (m_source)
        burn_source_free(m_source);
}

void TDiscImageStream::Cancel()
{
    // A source may have no cancel callback; Cancel then does nothing.
    if (m_source && m_source->cancel)
        m_source->cancel(m_source);
}

} // namespace velmor::burn
