#include "commands.h"

#include <QTextStream>

namespace velmor::sim {

int runHub(const QStringList &)
{
    QTextStream(stderr) << "not available yet\n";
    return 2;
}

} // namespace velmor::sim
