#include "printqueue.h"

#include "printservice.h"

#include "common/errors.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace velmor::print {

namespace {

QString withReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + reason;
}

QString missingQueue(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Nie ustawiono drukarki domyślnej.")
                          : QStringLiteral("Nie ma drukarki %1.").arg(name);
}

// Why the queue cannot take a job now; empty when it can.
QString queueProblem(const QString &name, const TQueueStatus &status)
{
    switch (status.State) {
    case TQueueState::qsReady:
        break;
    case TQueueState::qsMissing:
        return missingQueue(name);
    case TQueueState::qsRefusing:
        return withReason(QStringLiteral("Drukarka %1 nie przyjmuje zadań").arg(name), status.Reason);
    case TQueueState::qsUnreachable:
        return withReason(QStringLiteral("Usługa druku nie odpowiada"), status.Reason);
    }
    return QString();
}

// A job for a queue of the print service, not a file the print dialog was told to write.
bool sendsToQueue(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty()
           && !printer.printerName().isEmpty();
}

} // namespace

QList<TPrintQueue> PrintQueues()
{
    QList<TPrintQueue> queues;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
        queues.append({info.printerName(), info.description(), info.isDefault()});
    // Qt lists no queue also when the service is out of reach.
    if (queues.isEmpty()) {
        const TQueueStatus status = QueueStatus(QString());
        if (status.State == TQueueState::qsUnreachable)
            throw Exception(queueProblem(QString(), status));
    }
    return queues;
}

void SetReportPage(QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

void PrintOnPrinter(QPrinter &printer, const TReportJob &job)
{
    const bool queue = sendsToQueue(printer);
    const QString name = printer.printerName();
    if (queue) {
        const QString problem = queueProblem(name, QueueStatus(name));
        if (!problem.isEmpty())
            throw Exception(problem);
    }
    printer.setDocName(job.Title.simplified());
    if (!PaintReport(printer, job)) {
        throw Exception(queue ? QStringLiteral("Nie można wydrukować na drukarce %1.").arg(name)
                              : QStringLiteral("Nie można zapisać pliku %1.").arg(printer.outputFileName()));
    }
    // Qt sends the job as the painter ends and keeps the answer to itself.
    if (queue) {
        const QString refusal = LastRequestRefusal();
        if (!refusal.isEmpty())
            throw Exception(QStringLiteral("Drukarka %1 odrzuciła zadanie: %2").arg(name, refusal));
    }
}

void PrintOnQueue(const QString &name, const TReportJob &job, int copies)
{
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) {
        // Not among the queues Qt lists: the service tells whether it is out of reach.
        const TQueueStatus status = QueueStatus(name);
        throw Exception(status.State == TQueueState::qsUnreachable ? queueProblem(name, status) : missingQueue(name));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    // Qt keeps the printer it had for a queue it cannot use, which would print elsewhere.
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName() != info.printerName())
        throw Exception(QStringLiteral("Nie można użyć drukarki %1.").arg(info.printerName()));
    SetReportPage(printer);
    printer.setCopyCount(copies);
    PrintOnPrinter(printer, job);
}

} // namespace velmor::print
