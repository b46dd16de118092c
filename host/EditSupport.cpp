/*
 * Reads the words, numbers and times of an edit line and gives EditLine the means to run an edit
 * and judge its outcome. SplitLine walks the text once, and the parsers take single words from it,
 * answering bad text with false so that the caller can word the message. ParseTime builds on
 * ParseSeconds for the forms with a unit or a colon, and EditLine::Time supplies it with the
 * document's rate. EditLine::Posted compares history serial numbers around a command and leaves it
 * to FailNothingPosted to find the reason when they are equal. The rest turns statuses, types,
 * layouts and times into words for the output.
 */
#include "EditSupport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "LineRunner.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceSequence.h"

namespace hvhost {

// `quote` holds the open quote character, or 0 outside quotes. Closing a quote does not end the
// word, so a"b c"d comes out as the single word "ab cd".
bool SplitLine(const std::string& line, Words& words, std::string& why)
{
    words.clear();
    std::string word;
    bool inWord = false; // a word has begun, even an empty quoted one
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A backslash as the last character has nothing to escape; it falls through to the plain
        // branches and is kept as it is.
        const bool last = i + 1 == line.size();
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (quote == '"') {
            if (c == '"') {
                // Inside double quotes a backslash before some other character stays in the word:
                // "C:\dir" keeps its backslash, and "C:\\dir" comes out the same.
                quote = 0;
            } else if (c == '\\' && !last && std::string_view("\\\"$`\n").find(line[i + 1]) != std::string_view::npos) {
                // Stepping `i` forward here consumes the escaped character, so an escaped quote
                // cannot close the word.
                if (line[++i] != '\n')
                    word += line[i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // Testing `inWord` rather than the text makes a run of blanks yield no words, yet lets
            // a quoted empty text through as one.
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is cleared before the next word
            // is gathered.
            word.clear();
            inWord = false;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && !last) {
            // An escaped newline leaves `inWord` alone: between blanks it makes no word, and
            // inside a word it joins the two halves.
            if (line[++i] != '\n') {
                word += line[i];
                inWord = true;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    // The word in progress is stored before the quote is checked. SplitWords relies on this: with
    // the quote left open, say "a b still gives the words say and a b.
    if (inWord)
        words.push_back(std::move(word));
    if (quote) {
        why = std::string("the ") + (quote == '"' ? "double" : "single") + " quote is not closed";
        return false;
    }
    return true;
}

Words SplitWords(const std::string& line)
{
    Words words;
    std::string why;
    // The result and the reason are dropped on purpose; callers that must refuse an open quote use
    // SplitLine.
    SplitLine(line, words, why);
    return words;
}

bool ParseInteger(const std::string& text, int64_t& value)
{
    const char* end = text.data() + text.size();
    // from_chars takes a minus sign but no plus sign or leading blank, and reports a number too
    // large for 64 bits as an error. "12x" is refused because it stops early, though `value` then
    // already holds 12.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

bool ParseNumber(const std::string& text, double& value)
{
    // Without this test empty text would pass as 0: strtod converts nothing, and its stop is then
    // both the start and the end of the text.
    if (text.empty())
        return false;
    char* stop = nullptr;
    value = std::strtod(text.c_str(), &stop);
    // strtod reads "inf" and "nan" and turns an overflow such as "1e999" into infinity; the finite
    // check refuses them.
    return stop == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseNumberWithUnit(const std::string& text, double& value, std::string& unit)
{
    size_t end = 0;
    // A sign counts in the first place only. "-6dB" splits into "-6" and "dB"; "1e3" splits into
    // "1" and "e3", which fails below because a unit may not hold a digit.
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                 ((text[end] == '-' || text[end] == '+') && end == 0)))
        ++end;
    unit = text.substr(end);
    // An empty unit passes, as all_of is true for no characters. The cast is needed because
    // isalpha is undefined for a negative char.
    const bool letters = std::all_of(unit.begin(), unit.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    if (!(letters || unit == "%"))
        return false;
    const std::string number = text.substr(0, end);
    // The number must end in a digit, which refuses "-" and "5.dB". A second dot, as in "1.2.3",
    // gets this far and is refused by ParseNumber.
    return !number.empty() && std::isdigit(static_cast<unsigned char>(number.back())) && ParseNumber(number, value);
}

bool ConvertUnit(double& value, const std::string& unit, const std::string& wanted)
{
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string from = lower(unit), to = lower(wanted);
    // Equal units need no entry in the table, so a unit it does not know, such as dB, still
    // matches itself.
    if (from == to)
        return true;
    static const struct {
        const char* from;
        const char* to;
        double factor;
    } kConversions[] = {{"s", "ms", 1000.0}, {"ms", "s", 0.001}, {"khz", "hz", 1000.0}, {"hz", "khz", 0.001}};
    // Each direction has a row of its own: 1.5 s becomes 1500 ms by the first. `value` is left
    // untouched when no row fits.
    for (const auto& c : kConversions)
        if (from == c.from && to == c.to) {
            value *= c.factor;
            return true;
        }
    return false;
}

namespace {

/// Seconds from "[-|+]DIGITS[.DIGITS]" and the clock forms: false for anything else.
bool ParseSeconds(const std::string& text, double& seconds)
{
    // Reads one field between colons. It takes digits and, where `fraction` allows, one dot with
    // digits on both sides, so ".5", "5." and a sign inside a field are refused.
    const auto decimal = [](const std::string& part, bool fraction, double& value) {
        const size_t dot = part.find('.');
        if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos ||
            (dot != std::string::npos && (!fraction || part.find('.', dot + 1) != std::string::npos)) ||
            part.front() == '.' || part.back() == '.')
            return false;
        return ParseNumber(part, value);
    };
    // The sign is taken off first and applied to the whole sum: "-1:30" is -90 seconds, not -60
    // plus 30.
    const std::string unsignedText = !text.empty() && (text[0] == '-' || text[0] == '+') ? text.substr(1) : text;
    const double sign = !text.empty() && text[0] == '-' ? -1.0 : 1.0;
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t colon = unsignedText.find(':', start);
        // Two colons in a row, or one at either end, give an empty field, which `decimal` refuses.
        fields.push_back(unsignedText.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (fields.size() > 3)
        return false;
    double total = 0.0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool last = i + 1 == fields.size();
        double value = 0.0;
        // A fraction is allowed in the last field alone, so "1.5:00" fails.
        if (!decimal(fields[i], last, value))
            return false;
        // Minutes and seconds after a larger field stay below 60.
        if (i > 0 && value >= 60.0)
            return false;
        // Each step moves the sum up by one place of 60. "01:02:03.250" goes 1, then 62, then
        // 3723.25 seconds. The first field has no upper limit, so "90:00" is 5400 seconds.
        total = total * 60.0 + value;
    }
    seconds = sign * total;
    return true;
}

} // namespace

bool ParseTime(const std::string& text, double rate, int64_t& samples)
{
    const double kLargest = double(kLargestTime);
    // Written as a negated comparison so that a rate that is not a number is refused too.
    if (!(rate > 0.0) || !std::isfinite(rate) || text.empty())
        return false;
    const bool sign = text[0] == '-' || text[0] == '+';
    const std::string body = sign ? text.substr(1) : text;
    double value = 0.0;
    // The forms are tried from colon to bare number. `samples` is written on success only, so a
    // caller's value survives a bad word.
    if (text.find(':') != std::string::npos) {
        if (!ParseSeconds(text, value))
            return false;
        value *= rate;
    } else if (body.size() > 2 && body.compare(body.size() - 2, 2, "ms") == 0) {
        // The "ms" ending is tested before "s", since it ends in "s" as well. ParseSeconds merely
        // reads the signed number here: "250ms" at 48000 Hz is 250 * 48000 / 1000 = 12000 samples.
        if (!ParseSeconds(text.substr(0, text.size() - 2), value))
            return false;
        value = value * rate / 1000.0;
    } else if (body.size() > 1 && body.back() == 's') {
        if (!ParseSeconds(text.substr(0, text.size() - 1), value))
            return false;
        value *= rate;
    } else {
        // A bare number is samples, whole, taken as it is.
        int64_t whole = 0;
        // The body may hold digits only, so a second sign as in "+-5" is refused. The limit also
        // means that the negation below cannot overflow.
        if (body.empty() || body.find_first_not_of("0123456789") != std::string::npos || !ParseInteger(body, whole) ||
            whole > kLargestTime)
            return false;
        samples = text[0] == '-' ? -whole : whole;
        return true;
    }
    // The range is checked before rounding because llround gives no defined result for a value
    // that does not fit its type.
    if (!std::isfinite(value) || std::fabs(value) > kLargest)
        return false;
    // Halves round away from zero: at 1000 Hz "1.5ms" gives 2 and "-1.5ms" gives -2.
    samples = static_cast<int64_t>(std::llround(value));
    return true;
}

std::string Clock(int64_t samples, double rate)
{
    // The magnitude is rounded once to whole milliseconds and then split, so a rounding up carries
    // through: 3723250 ms prints as 01:02:03.250. A rate of 0 or less prints as zero time.
    const long long ms = rate > 0.0 ? std::llround(std::fabs(double(samples)) * 1000.0 / rate) : 0;
    char text[48];
    // The sign comes from `samples`, so a tiny negative time that rounds to 0 ms keeps its "-".
    // Hours do not wrap and may take more than two digits.
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld.%03lld", samples < 0 ? "-" : "", ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

const char* OperationStatusName(int status)
{
    switch (status) {
    case hbe::kAsyncOperationStatus_NotStarted:
        return "not started";
    case hbe::kAsyncOperationStatus_Running:
        return "running";
    case hbe::kAsyncOperationStatus_Completed:
        return "completed";
    case hbe::kAsyncOperationStatus_Cancelled:
        return "cancelled";
    case hbe::kAsyncOperationStatus_Failed:
        return "failed";
    default:
        return "unknown";
    }
}

const char* SampleTypeName(pliox::AudioSampleType type)
{
    switch (type) {
    case pliox::kAudioSampleType_8Bit:
        return "8-bit";
    case pliox::kAudioSampleType_16Bit:
        return "16-bit";
    case pliox::kAudioSampleType_24Bit:
        return "24-bit";
    case pliox::kAudioSampleType_32BitFloat:
        return "32-bit float";
    default:
        return "unknown";
    }
}

bool IsWaveFileName(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    // Only the last part of the path counts, and it needs at least one character before the
    // extension: ".wav" alone is refused. The test also keeps the substr below in range.
    if (name.size() <= 4)
        return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".wav";
}

std::string NotAWaveFileName(const std::string& path)
{
    return "cannot write \"" + path + "\": the host writes WAV files, named NAME.wav";
}

std::string LayoutName(const zvmediatypes::AudioChannelLayout& layout)
{
    if (layout == zvmediatypes::CreateMonoChannelLayout())
        return "mono";
    if (layout == zvmediatypes::CreateStereoChannelLayout())
        return "stereo";
    // Both 5.1 arrangements share a name. Layouts are compared as a whole, so six channels
    // arranged in another way come out as "6 channels".
    if (layout == zvmediatypes::CreateBroadcast51ChannelLayout() || layout == zvmediatypes::Create51ChannelLayout())
        return "5.1";
    return std::to_string(layout.size()) + " channels";
}

// The document, the line and the stream are kept by reference and must outlive the object; a
// temporary string must not be passed as the line of an object that is stored.
EditLine::EditLine(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
    : document_(document), line_(line), out_(out)
{
}

bool EditLine::Fail(const std::string& why)
{
    // Flushed first so that what the line has already written comes out ahead of the error
    // message.
    out_.Flush();
    return FailLine(ErrorOutput(), "Edit", line_, why);
}

bool EditLine::Usage(const std::string& form)
{
    out_.Flush();
    return FailLine(ErrorOutput(), "Edit", line_, "expected " + form, true);
}

bool EditLine::Time(const std::string& word, int64_t& samples) const
{
    // The rate is asked for at each call, so "1s" is 44100 samples in a 44100 Hz document.
    return ParseTime(word, double(document_.GetAudioSampleRate()), samples);
}

bool EditLine::Posted(const std::string& what, const std::function<void()>& start)
{
    // The serial number must be read before `start`, and again only after Settle, or an entry
    // posted late by a running operation would be missed.
    const boost::intrusive_ptr<app::MultiUndoer> undoer = document_.GetUndoer();
    const int serial = undoer ? undoer->GetCurSerialNumber() : 0;
    start();
    Settle();
    if (!undoer || undoer->GetCurSerialNumber() == serial)
        return FailNothingPosted(what);
    return true;
}

bool EditLine::FailNothingPosted(const std::string& what)
{
    // An edit whose operation failed did not run: its reason, not that it changed nothing.
    if (document_.GetAlertType() == app::Document::kAlertType_Error && !document_.GetAlertMessage().empty()) {
        // The text is copied out before the alert is cleared. Clearing it matters for later lines:
        // one that merely changed nothing would otherwise report this old reason.
        const std::string why = zvcore::UTF16to8(document_.GetAlertMessage());
        document_.ClearAlert(false);
        return Fail(why);
    }
    return Fail(what.empty() ? "changed nothing" : what + " changed nothing");
}

bool HasAudio(app::WaveDocument& document, AudioNeed need)
{
    if (need == AudioNeed::None)
        return true;
    if (!document.GetWaveAsset() || !document.GetWaveAsset()->GetAudioSourceSequence(false))
        return false;
    // By now the asset and its sequence are known to exist, so Frames adds just the test for a
    // length above zero.
    return need != AudioNeed::Frames || document.GetDuration() > 0;
}

} // namespace hvhost
