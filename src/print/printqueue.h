#pragma once
// Printing reports on the queues of the system's print service through QPrinter: the queues
// the print dialog offers, chosen by name or as the default one.

#include "reportprint.h"

#include <QList>
#include <QString>

class QPrinter;

namespace velmor::print {

struct TPrintQueue
{
    QString Name;
    QString Description;
    bool IsDefault = false;
};

// The queues as the print dialog lists them. Raises velmor::Exception when the print service
// does not answer.
QList<TPrintQueue> PrintQueues();

// The paper the report layouts are measured on: A4 portrait from the paper's corner.
void SetReportPage(QPrinter &printer);

// Prints the job on the printer as it is set up (by the print dialog or by name). A job for a
// queue of the print service is sent only when the queue takes jobs, and the service's
// refusal of it is an error too. Raises velmor::Exception.
void PrintOnPrinter(QPrinter &printer, const TReportJob &job);

// Prints the job on the named queue, or on the default queue when name is empty, copies
// times. Raises velmor::Exception when there is no such queue or it does not take the job.
void PrintOnQueue(const QString &name, const TReportJob &job, int copies = 1);

} // namespace velmor::print
