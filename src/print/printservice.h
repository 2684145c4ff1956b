#pragma once
// What the system's print service says of a queue and of the job last sent to it. Qt's print
// support lists the queues and sends the jobs, but keeps the service's answers to itself: a
// queue that takes no jobs, or a job the service rejected, looks like success there.

#include <QString>

namespace velmor::print {

enum class TQueueState {
    qsReady,
    qsMissing,     // the service knows no such queue
    qsRefusing,    // the queue takes no jobs now (or the service forbids asking)
    qsUnreachable, // no answer from the service
};

struct TQueueStatus
{
    TQueueState State = TQueueState::qsUnreachable;
    QString Reason; // the service's words, when it gave any
};

// Asks the service about the queue.
TQueueStatus QueueStatus(const QString &name);

// The service's refusal of the last request this thread sent it, empty when it was accepted.
// Qt sends a job on the painting thread as the painter ends, so right after that this is the
// answer to the job.
QString LastRequestRefusal();

} // namespace velmor::print
