#pragma once
// What the host's edit verbs share: reading numbers off an edit line, and the line being run, with
// its failure message and the check that an edit posted a history entry.

#include <cstdint>
#include <functional>
#include <string>

#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// A whole decimal number, all of `text` and nothing else.
bool ParseInteger(const std::string& text, int64_t& value);

/// A finite number, all of `text` and nothing else.
bool ParseNumber(const std::string& text, double& value);

/// One edit line being run on a document, its messages going to `out`.
class EditLine {
public:
    EditLine(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

    /// Says on `out` why the line failed; false.
    bool Fail(const std::string& why);
    /// Fails with the form the line should have had.
    bool Usage(const std::string& form);

    /// Runs `start`, settles, and tells whether a history entry was posted.
    bool Posted(const std::string& what, const std::function<void()>& start);

protected:
    app::WaveDocument& document_;
    const std::string& line_;
    zvcore::UTF16OutputStream& out_;
};

} // namespace hvhost
