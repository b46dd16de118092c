#pragma once
// What hvhost shows of auto-save: the status a finished background save leaves, printed as a
// result line while the host lives.

#include <memory>
#include <string>

#include <boost/function.hpp>

#include "zvcore/UTF16String.h"

namespace hvhost {

/// "status MESSAGE" in UTF-8, with the seconds (two decimals) in place of every "@0".
std::string FormatAutoSaveStatus(const zvcore::UTF16String& message, double seconds);

/// Installs the auto-save manager's display-status callback for its life: each status goes as
/// one FormatAutoSaveStatus line through `print` (by default standard output, nothing in a quiet
/// run). A failed backup or recovery copy goes as one line on standard error and fails the run
/// (Failed). Removes both after.
class AutoSaveStatusPrinter {
public:
    explicit AutoSaveStatusPrinter(boost::function<void(const std::string&)> print = {});
    ~AutoSaveStatusPrinter();
    AutoSaveStatusPrinter(const AutoSaveStatusPrinter&) = delete;
    AutoSaveStatusPrinter& operator=(const AutoSaveStatusPrinter&) = delete;
    /// True once a background save failed.
    bool Failed() const { return *failed_; }

private:
    std::shared_ptr<bool> failed_ = std::make_shared<bool>(false);
};

} // namespace hvhost
