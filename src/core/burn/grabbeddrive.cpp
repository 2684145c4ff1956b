/*
 * Holds one drive grabbed through the burning library for the length of an operation: the
 * constructor scans and grabs the drive at an address or throws EDiscServiceError, and release, or
 * else the destructor, lets it go once and frees the info array.
 */
#include "grabbeddrive.h"

#include "burnerrors.h"
#include "disclibrary.h"

#include <QFile>
#include "libraryapi.h"

namespace velmor::burn {

using namespace ::burn;

TGrabbedDrive::TGrabbedDrive(const QString &address, bool load, const QString &notFoundMessage)
{
    TDiscLibrary::ClearMessages();
    QByteArray adr = QFile::encodeName(address);
    const int r = burn_drive_scan_and_grab(&m_info, adr.data(), load ? 1 : 0);
    if (r <= 0) {
        if (m_info)
            burn_drive_info_free(m_info);
        m_info = nullptr;
        const QString text = TDiscLibrary::TakeMessage();
        // A zero result means no drive at the address; a negative one uses the library's own text
        // when there is any.
        throw EDiscServiceError(r == 0 || text.isEmpty() ? notFoundMessage : text);
    }
}

TGrabbedDrive::~TGrabbedDrive()
{
    release(false);
}

burn_drive *TGrabbedDrive::drive() const
{
    return m_info[0].drive;
}

void TGrabbedDrive::release(bool eject)
{
    if (m_released || !m_info)
        return;
    m_released = true;
    burn_drive_release(m_info[0].drive, eject ? 1 : 0);
    burn_drive_info_free(m_info);
    m_info = nullptr;
}

} // namespace velmor::burn
