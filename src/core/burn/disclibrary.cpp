#include "disclibrary.h"

#include "burnerrors.h"

#include "libraryapi.h"

#include <mutex>

namespace velmor::burn {

using namespace ::burn;

namespace {

// The libraries keep their own global state; this is the one place that starts and
// stops them.
std::mutex &libraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Once started, the libraries stay up until the process ends: a burn that was stopped may
// leave their threads winding down, and stopping and starting them again then fails.
std::shared_ptr<TDiscLibrary> &liveLibrary()
{
    static std::shared_ptr<TDiscLibrary> live;
    return live;
}

char kQueueAll[] = "ALL";
char kPrintNever[] = "NEVER";
char kPrefix[] = "velmor : ";
char kMinimum[] = "SORRY";

} // namespace

TDiscLibraryHandle TDiscLibrary::Acquire()
{
    std::lock_guard lock(libraryMutex());
    if (TDiscLibraryHandle live = liveLibrary())
        return live;
    // Bit 0: file names are not decoded through the locale; Qt hands them over as UTF-8.
    if (iso_init_with_flag(1) < 0)
        throw EDiscServiceError(QStringLiteral("Nie można uruchomić biblioteki obrazów ISO."));
    char utf8[] = "UTF-8";
    iso_set_local_charset(utf8, 0);
    iso_set_msgs_severities(kPrintNever, kPrintNever, kPrefix);
    if (!burn_initialize()) {
        iso_finish();
        throw EDiscMasterInitializeFailed();
    }
    burn_msgs_set_severities(kQueueAll, kPrintNever, kPrefix);
    // Drives busy elsewhere are skipped rather than waited for.
    burn_preset_device_open(1, 0, 0);
    TDiscLibraryHandle created(new TDiscLibrary);
    liveLibrary() = created;
    return created;
}

TDiscLibrary::~TDiscLibrary()
{
    burn_finish();
    iso_finish();
}

void TDiscLibrary::ClearMessages()
{
    TakeMessage();
}

QString TDiscLibrary::TakeMessage(int *systemError)
{
    QString best;
    int bestSeverity = -1;
    int errnoSeverity = -1;
    if (systemError)
        *systemError = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    int code = 0, osErrno = 0;
    while (burn_msgs_obtain(kMinimum, &code, text, &osErrno, severity) > 0) {
        int number = 0;
        burn_text_to_sev(severity, &number, 0);
        if (number >= bestSeverity) {
            bestSeverity = number;
            best = QString::fromLocal8Bit(text).trimmed();
        }
        if (systemError && osErrno != 0 && number >= errnoSeverity) {
            errnoSeverity = number;
            *systemError = osErrno;
        }
    }
    int imageId = 0;
    int imageSeverity = 0;
    char imageText[4096];
    char imageSevText[80];
    QString imageBest;
    while (iso_obtain_msgs(kMinimum, &code, &imageId, imageText, imageSevText) > 0) {
        int number = 0;
        iso_text_to_sev(imageSevText, &number);
        if (number >= imageSeverity) {
            imageSeverity = number;
            imageBest = QString::fromLocal8Bit(imageText).trimmed();
        }
    }
    return best.isEmpty() ? imageBest : best;
}

} // namespace velmor::burn
