#pragma once
// What a port needs of the operating system beyond the serial port object: line settings it
// has no call for, the line's error counts, and the plain descriptor of a printer port. One
// implementation per platform (serialport_posix.cpp).

#include "transport/serialline.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmor::platform {

// Flow control exactly as asked (each direction on its own; no other byte resumes output),
// the flow characters and parity checking, on an open serial port. False when refused.
bool ApplyLineDetails(qintptr handle, const TPortSettings &settings);
// The line's error counts, or nothing when the port keeps none (a pseudo-terminal).
std::optional<TLineCounters> ReadLineCounters(qintptr handle);

// A printer port opened for writing without blocking; -1 with error and text on failure.
qintptr OpenPrinterPort(const QString &path, int &error, QString &text);
void ClosePrinterPort(qintptr handle);
// Bytes written (0 when the port is busy), or -1 with error and text.
qint64 WritePrinterPort(qintptr handle, const char *data, qint64 size, int &error, QString &text);
// Waits at most ms until the port takes bytes again.
void WaitPrinterPortWritable(qintptr handle, int ms);

} // namespace velmor::platform
