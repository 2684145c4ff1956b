// The print service is CUPS, reached through the server Qt's print support uses (CUPS_SERVER,
// client.conf or the local scheduler).
#include "printservice.h"

#include <cups/cups.h>

#include <memory>

namespace velmor::print {

namespace {

// Frees the response on every return path of QueueStatus.
struct TIppDelete
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using TIpp = std::unique_ptr<ipp_t, TIppDelete>;

bool failed(ipp_status_t status)
{
    // IPP success and informational codes lie below the redirection range, so any code from there
    // upward counts as a failure.
    return status >= IPP_STATUS_REDIRECTION_OTHER_SITE;
}

QString lastErrorText()
{
    const char *text = cupsLastErrorString();
    // When CUPS keeps no message, this falls back to the standard text of the status code.
    return QString::fromUtf8(text && *text ? text : ippErrorString(cupsLastError()));
}

} // namespace

TQueueStatus QueueStatus(const QString &name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.toUtf8().constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    // cupsDoRequest takes and frees the request, so it is not deleted here; the response is null
    // when the server gives none.
    const TIpp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));

    const ipp_status_t status = cupsLastError();
    // A not-found status means a missing queue, and an unavailable service or no response at all
    // means unreachable. Any other failure, such as a forbidden request, counts as refusing.
    if (!response || failed(status)) {
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            return {TQueueState::qsMissing, lastErrorText()};
        if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || !response)
            return {TQueueState::qsUnreachable, lastErrorText()};
        return {TQueueState::qsRefusing, lastErrorText()};
    }
    ipp_attribute_t *accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // A response without the attribute counts as accepting.
    if (accepting && !ippGetBoolean(accepting, 0)) {
        ipp_attribute_t *message = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
        return {TQueueState::qsRefusing, message ? QString::fromUtf8(ippGetString(message, 0, nullptr)) : QString()};
    }
    return {TQueueState::qsReady, QString()};
}

QString LastRequestRefusal()
{
    // Reads the calling thread's last CUPS status, so any other request on this thread in between
    // replaces the answer.
    return failed(cupsLastError()) ? lastErrorText() : QString();
}

} // namespace velmor::print
