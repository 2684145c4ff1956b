#pragma once
// One drive opened for an operation and let go at the end (internal to the burn module).

#include <QString>

namespace burn {
extern "C" {
struct burn_drive;
struct burn_drive_info;
}
} // namespace burn

namespace velmor::burn {

class TGrabbedDrive
{
public:
    // Opens the drive at the address; raises EDiscServiceError with the library's text, or
    // with notFoundMessage when the address names no drive.
    TGrabbedDrive(const QString &address, bool load, const QString &notFoundMessage);
    ~TGrabbedDrive();
    TGrabbedDrive(const TGrabbedDrive &) = delete;
    TGrabbedDrive &operator=(const TGrabbedDrive &) = delete;

    ::burn::burn_drive *drive() const;
    const ::burn::burn_drive_info &info() const { return *m_info; }
    // Lets the drive go now, ejecting the medium when asked.
    void release(bool eject);

private:
    ::burn::burn_drive_info *m_info = nullptr;
    bool m_released = false;
};

} // namespace velmor::burn
