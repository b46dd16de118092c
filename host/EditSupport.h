#pragma once
// What the host's edit verbs share: the words of an edit line and numbers read off them, the line
// being run, with its failure message and the check that an edit posted a history entry, and the
// run of a line by the family of verbs it belongs to.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/utility/FileTimeBound.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

using Words = std::vector<std::string>;

/// The words of a verb line (--edit, --session, --cd, --batch, --favorite, --mixdown), split as a
/// POSIX shell splits words: at blanks (space, tab, newline) outside quotes; '...' keeps every
/// character as it is; "..." keeps them too, but a backslash there escapes \, ", $, ` and a
/// newline; outside quotes a backslash escapes the next character (a backslash and newline
/// vanish). A quoted empty text is an empty word. Nothing is expanded. False, with `why`, for a
/// quote left open.
bool SplitLine(const std::string& line, Words& words, std::string& why);

/// SplitLine's words, the first being the verb; a quote left open runs to the end of the line.
Words SplitWords(const std::string& line);

/// A whole decimal number, all of `text` and nothing else.
bool ParseInteger(const std::string& text, int64_t& value);

/// A finite number, all of `text` and nothing else.
bool ParseNumber(const std::string& text, double& value);

/// A number with its unit right after it, as a person types a level or a time: "-6dB", "12ms",
/// "1.5s", "50%", "8kHz". `unit` gets the letters after the number ("" for a bare number). False
/// for anything else (no number, an exponent, a unit that is not letters or "%").
bool ParseNumberWithUnit(const std::string& text, double& value, std::string& unit);

/// `value` in `unit` brought to `wanted`, both compared without regard to case: the same unit, or
/// s and ms, Hz and kHz of each other. False when the units are not of one kind.
bool ConvertUnit(double& value, const std::string& unit, const std::string& wanted);

/// The largest count of samples a time on a line may come to (2^53, some 5,900 years at 48 kHz):
/// it leaves headroom for every sum of times an edit makes, and a double holds it exactly.
constexpr int64_t kLargestTime = zvcore::utility::kFarthestFileTime;

/// A time as a person types it: a whole number of samples, or seconds as "1.5s", "250ms", "mm:ss"
/// or "hh:mm:ss" (the seconds may have a fraction: "01:02:03.250"), converted at `rate` samples a
/// second and rounded to the nearest sample. A leading sign is kept, for offsets; the caller says
/// whether a negative time is allowed. False for anything else, for a rate that is not above 0,
/// and for a time beyond kLargestTime either way.
bool ParseTime(const std::string& text, double rate, int64_t& samples);

/// `samples` at `rate` as a clock, "hh:mm:ss.fff" (milliseconds rounded; "-" before a negative).
std::string Clock(int64_t samples, double rate);

/// The name of a channel layout: "mono", "stereo", "5.1", else "N channels".
std::string LayoutName(const zvmediatypes::AudioChannelLayout& layout);

/// The word of a back-end operation's status: "not started", "running", "completed", "cancelled",
/// "failed" (else "unknown").
const char* OperationStatusName(int status);

/// "8-bit", "16-bit", "24-bit", "32-bit float" or "unknown".
const char* SampleTypeName(pliox::AudioSampleType type);

/// Whether the host writes a file of that name: a WAV file, NAME.wav in any case ("-" and names of
/// other formats are not).
bool IsWaveFileName(const std::string& path);
/// Why a file of that name is not written.
std::string NotAWaveFileName(const std::string& path);

/// An edit line that is wrong as written (a usage error, not a failed edit): the host ends the run
/// with exit status 2. The text says which line and why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One edit line being run on a document, its messages going to `out`.
class EditLine {
public:
    EditLine(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

    /// Says on the error output why the line failed; false.
    bool Fail(const std::string& why);
    /// Fails with the form the line should have had.
    bool Usage(const std::string& form);
    /// A time word at the document's rate (see ParseTime); false for anything else.
    bool Time(const std::string& word, int64_t& samples) const;

    /// Runs `start`, settles, and tells whether a history entry was posted.
    bool Posted(const std::string& what, const std::function<void()>& start);
    /// Fails a line that posted no history entry: with the reason of the operation that failed
    /// (the document's error alert, dismissed here as a person dismisses it), else with `what`
    /// followed by "changed nothing".
    bool FailNothingPosted(const std::string& what);

protected:
    app::WaveDocument& document_;
    const std::string& line_;
    zvcore::UTF16OutputStream& out_;
};

/// What the verbs of a family need of the document before any of them runs.
enum class AudioNeed {
    None,
    Sequence, // a wave asset with its main sequence
    Frames,   // that, holding at least one frame
};

/// Whether the document has what `need` asks for.
bool HasAudio(app::WaveDocument& document, AudioNeed need);

/// One verb of a family and how its edit class runs the line's words.
template <typename Edit>
struct EditVerb {
    const char* name;
    bool (*run)(Edit& edit, const Words& words);
};

/// Runs the line when its verb is one of `verbs`: an `Edit` (an EditLine) made over the line runs
/// the verb, or fails with "the document has no audio" when the document lacks what `need` asks
/// for; then `out` is flushed. Empty when the line has no verb or another one.
template <typename Edit, size_t N>
std::optional<bool> RunVerbOf(const EditVerb<Edit> (&verbs)[N], AudioNeed need, app::WaveDocument& document,
                              const std::string& line, zvcore::UTF16OutputStream& out)
{
    const Words words = SplitWords(line);
    if (words.empty())
        return std::nullopt;
    for (const EditVerb<Edit>& verb : verbs) {
        if (words[0] != verb.name)
            continue;
        Edit edit(document, line, out);
        const bool ok = HasAudio(document, need) ? verb.run(edit, words) : edit.Fail("the document has no audio");
        out.Flush();
        return ok;
    }
    return std::nullopt;
}

} // namespace hvhost
