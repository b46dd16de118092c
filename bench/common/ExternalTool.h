#pragma once
// Running a command-line tool (sox) as the reference of a benchmark, and measuring our own side
// the same way: wall time, CPU time and peak resident memory.
//
// Tools run from a small helper process forked before the benchmark makes its buffers: a process
// started from the benchmark itself would count the benchmark's memory in its own peak. Call
// StartToolRunner first thing in main, StopToolRunner at the end.

#include <functional>
#include <string>
#include <vector>

namespace hvbench {

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0; // on all threads
    double peakMB = 0;     // the tool's peak; for our side (`extra`) the peak above what was resident before
    double minorFaults = 0; // pages a tool's process took without reading a disk: fresh pages, file pages mapped
    bool extra = false;     // measured in this process (MeasureOwn): `peakMB` is what the work added
    bool ok = false;
};

/// False when the helper cannot be started.
bool StartToolRunner();
void StopToolRunner();

/// Runs `argv[0]` (looked up on the PATH; no shell) with the rest as its arguments and waits for
/// it. `ok` is false when it could not run or did not exit with 0.
Measured RunTool(const std::vector<std::string>& argv);

/// Runs `work` in this process and measures it (peak memory on Linux: since a reset of the peak).
Measured MeasureOwn(const std::function<void()>& work);

/// The median of one figure over the runs (0 without runs), e.g. MedianOf(runs, &Measured::seconds).
double MedianOf(const std::vector<Measured>& runs, double Measured::*figure);
/// The highest peak of the runs.
double PeakMBOf(const std::vector<Measured>& runs);
/// "extra peak <MB>" for runs measured in this process, "peak <MB>" for a tool's whole process,
/// with its median minor page faults.
std::string PeakText(const std::vector<Measured>& runs);

/// Resident memory of this process now and its peak, in MB.
double ResidentMB();
double PeakResidentMB();

} // namespace hvbench
