#pragma once
// The reports a statement monitor holds for its thread: other threads' reports wait in a queue
// that the monitor's thread takes when first woken and then every few milliseconds while they
// keep coming. A log that must be complete now (saving, closing, a count) takes them at once.

namespace dac {

class TOraSQLMonitor;

namespace OraSQLMonitorQueue {
// On the monitor's thread: hands the queued reports to OnSQL now, in their order.
void DeliverNow(TOraSQLMonitor& monitor);
// Whether reports of other threads wait for the monitor's thread.
bool Waiting(const TOraSQLMonitor& monitor);
} // namespace OraSQLMonitorQueue

} // namespace dac
