// Whatever the line, the parse and validation layer the host's verbs share never crashes: the
// words split as a shell splits them (only an open quote is refused; quoted again they split back
// the same), a time read at any rate lies within kLargestTime and reads back to the same count
// from its digits, a number is finite, options hold each key once, and a clip name without a
// session is refused with a message.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "EditSupport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionEditSupport.h"
#include "hbe/Clip.h"
#include "hbe/Track.h"
#include "zvcore/UTF16Streams.h"

namespace {

void CheckWord(const std::string& word)
{
    for (const double rate : {1.0, 8000.0, 44100.0, 48000.0, 192000.0, 2147483647.0}) {
        int64_t samples = 0;
        if (!hvhost::ParseTime(word, rate, samples))
            continue;
        if (samples > hvhost::kLargestTime || samples < -hvhost::kLargestTime)
            std::abort();
        int64_t again = 0;
        if (!hvhost::ParseTime(std::to_string(samples), rate, again) || again != samples)
            std::abort();
        if (hvhost::Clock(samples, rate).empty())
            std::abort();
    }
    double number = 0.0;
    if (hvhost::ParseNumber(word, number) && !std::isfinite(number))
        std::abort();
    std::string unit;
    if (hvhost::ParseNumberWithUnit(word, number, unit) && !std::isfinite(number))
        std::abort();
    int64_t whole = 0;
    if (hvhost::ParseInteger(word, whole) && std::to_string(whole) != word && word.front() != '+' && word.front() != '0' &&
        word.front() != '-')
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    hvhost::Words words;
    std::string why;
    if (!hvhost::SplitLine(line, words, why)) {
        // Only a quote left open is refused, and it says so.
        if (why.find("quote is not closed") == std::string::npos)
            std::abort();
        return 0;
    }
    // The words quoted again split back into the same words; an empty one comes only from quotes.
    std::string quoted;
    for (const std::string& word : words) {
        quoted += " '";
        for (char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        if (word.empty() && line.find_first_of("'\"") == std::string::npos)
            std::abort();
        CheckWord(word);
    }
    hvhost::Words again;
    if (!hvhost::SplitLine(quoted, again, why) || again != words)
        std::abort();
    if (words.empty())
        return 0;
    std::string printed, failed;
    zvcore::UTF16OutputStream out([&printed](const zvcore::UTF16String& text) { printed += zvcore::UTF16to8(text); });
    zvcore::UTF16OutputStream err([&failed](const zvcore::UTF16String& text) { failed += zvcore::UTF16to8(text); });
    hvhost::SessionEdit edit(nullptr, line, out, err);
    edit.SetForm(words[0] + " ...");
    std::map<std::string, std::string> options;
    if (edit.Options(words, 1, {"track", "at", "rows", "copy"}, options)) {
        if (options.size() + 1 != words.size())
            std::abort();
        for (const auto& [key, value] : options) {
            int64_t at = 0;
            edit.Time(value, at);
            (void)key;
        }
    } else if (failed.empty()) {
        std::abort();
    }
    // Without a session no clip or row is found, and each refusal says so.
    for (const std::string& word : words) {
        failed.clear();
        if (edit.ClipNamed(word) || failed.empty())
            std::abort();
        failed.clear();
        if (edit.TrackOfRow(word) || failed.empty())
            std::abort();
    }
    return 0;
}
