#pragma once
// The disc-burning exceptions, each with its fixed Polish message.

#include "common/errors.h"

namespace velmor::burn {

#define VELMOR_BURN_ERROR(Name)                                                                                        \
    class Name : public Exception                                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        using Exception::Exception;                                                                                    \
        Name();                                                                                                        \
    };

VELMOR_BURN_ERROR(EDiscMasterInitializeFailed)
VELMOR_BURN_ERROR(ENoSupportedEnvironment)
VELMOR_BURN_ERROR(EDiscMasterNotInitialized)
VELMOR_BURN_ERROR(EDiscRecorderInitializeFailed)
VELMOR_BURN_ERROR(EDiscRecorderNotInitialized)
VELMOR_BURN_ERROR(EDiscFormatDataInitializeFailed)
VELMOR_BURN_ERROR(EDiscFormatDataNotInitialized)
// The medium cannot take the image (none, not blank, too small).
VELMOR_BURN_ERROR(EDiscMediumError)

#undef VELMOR_BURN_ERROR

// An index past the end of a list; the message names the count.
class EInvalidDeviceIndex : public Exception
{
public:
    explicit EInvalidDeviceIndex(int count);
};

// A volume path index past the end, or (the same class) a media type index past the end.
class EInvalidPathNameIndex : public Exception
{
public:
    using Exception::Exception;
    static EInvalidPathNameIndex VolumePath(int count);
    static EInvalidPathNameIndex MediaType(int count);
};

// A failure reported by the burning library or the file system, with its own text and,
// where the library had one, the system's error number behind it.
class EDiscServiceError : public Exception
{
public:
    explicit EDiscServiceError(QString message, int systemError = 0)
        : Exception(std::move(message)), m_systemError(systemError)
    {
    }
    int SystemError() const { return m_systemError; }

private:
    int m_systemError = 0;
};

} // namespace velmor::burn
