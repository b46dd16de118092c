#pragma once
// What hvhost does around previews and the audio hardware: the alerts of the device state printed
// as they come, file previews given with -c played to the --play-to file, and waited for.

#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "zvcore/UTF16Streams.h"
#include "zvcore/UTF16String.h"

namespace hvhost {

/// Prints every alert of the audio device state while it lives, one line each
/// ("hvhost: audio hardware: MESSAGE") through `print` (the error output by default).
class DeviceAlertPrinter {
public:
    explicit DeviceAlertPrinter(boost::function<void(const std::string&)> print = {});
    ~DeviceAlertPrinter();
    DeviceAlertPrinter(const DeviceAlertPrinter&) = delete;
    DeviceAlertPrinter& operator=(const DeviceAlertPrinter&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Pumps the main-thread queue while a waiting call falls due within a quarter of a second (at
/// most a second in all): what start-up raised before the loop ran (the hardware's alerts, retried
/// until it runs) arrives before the first command.
void DeliverStartupAlerts();

/// Whether one of the console commands previews a file.
bool HasPreviewCommand(const std::vector<std::string>& commands);
/// Moves the device to the rate of the first file a command previews (the device plays samples
/// as they are), when no document is active to choose it.
void PrepareDeviceForPreviews(const std::vector<std::string>& commands);
/// Pumps until the file preview ended, then prints "played N frames" (what the sink received).
bool WaitPreviewEnded(zvcore::UTF16OutputStream& out);

} // namespace hvhost
