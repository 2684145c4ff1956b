#pragma once
// The burning and image libraries are process-wide: they are started when the first
// wrapper needs them and shut down when the last handle goes. Their messages are queued,
// never printed, so that a failure can be told to the operator in our own words or with
// the library's text.

#include <QString>
#include <memory>

namespace velmor::burn {

class TDiscLibrary
{
public:
    // Starts the libraries the first time; they stay up until the process ends. Raises
    // EDiscServiceError when they refuse.
    static std::shared_ptr<TDiscLibrary> Acquire();
    ~TDiscLibrary();
    TDiscLibrary(const TDiscLibrary &) = delete;
    TDiscLibrary &operator=(const TDiscLibrary &) = delete;

    // Drops queued messages (before an operation whose failure is to be explained).
    static void ClearMessages();
    // The most severe queued message of the burning library, else of the image library;
    // empty when none. Empties the queues. systemError, when given, gets the system's error
    // number of the most severe message of the burning library that carried one (else 0).
    static QString TakeMessage(int *systemError = nullptr);

private:
    TDiscLibrary() = default;
};

using TDiscLibraryHandle = std::shared_ptr<TDiscLibrary>;

} // namespace velmor::burn
