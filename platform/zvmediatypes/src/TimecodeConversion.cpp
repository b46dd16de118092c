/*
 * Turns a sample count into display text. ConvertSamplesToTimecode takes off the sign, scales the
 * magnitude to whole milliseconds or frames in integer arithmetic, and has small formatters split
 * that count into fields; the sign goes back on last. Bars and beats take a separate path through
 * BarsBeats, which works in floating point since tempo and offset can be fractional, and which
 * settles the sign itself.
 */
#include "zvmediatypes/utility/TimecodeConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "zvmediatypes/utility/BeatInfo.h"

namespace zvmediatypes::utility {

namespace {

using Wide = unsigned __int128;

// floor(n * numerator / denominator) without overflow for every 64-bit n.
Wide Scale(uint64_t n, uint64_t numerator, uint64_t denominator)
{
    // Widening comes before the multiplication, as the product of two 64-bit values fits 128 bits
    // but not 64.
    return static_cast<Wide>(n) * numerator / denominator;
}

std::string Digits(Wide value, int width = 1)
{
    std::string text;
    // The body runs at least once, so 0 gives "0" and not empty text.
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

int DigitCount(uint64_t value) { return static_cast<int>(Digits(value).size()); }

// "h:mm:ss.ddd" or, under an hour, "m:ss.ddd".
std::string Decimal(Wide ms)
{
    const Wide hours = ms / 3600000;
    const std::string tail = Digits(ms / 1000 % 60, 2) + "." + Digits(ms % 1000, 3);
    if (hours == 0)
        return Digits(ms / 60000) + ":" + tail;
    return Digits(hours) + ":" + Digits(ms / 60000 % 60, 2) + ":" + tail;
}

// "hh:mm:ss:ff" from a frame count and the frames in a labelled second.
std::string Smpte(Wide frames, uint64_t perSecond, char frameSeparator = ':')
{
    const Wide seconds = frames / perSecond;
    // The frame field widens with the rate: at 120 frames a second the highest number is 119, so
    // it takes three digits.
    return Digits(seconds / 3600, 2) + ":" + Digits(seconds / 60 % 60, 2) + ":" + Digits(seconds % 60, 2) +
           frameSeparator + Digits(frames % perSecond, std::max(2, DigitCount(perSecond - 1)));
}

// 29.97 drop-frame: labels 0 and 1 of every minute are skipped, except in every tenth minute.
std::string SmpteDrop(Wide frames)
{
    // Ten minutes hold 10 * 1800 - 9 * 2 = 17982 frames, so each full block adds 18 skipped
    // labels.
    const Wide tenMinutes = frames / 17982;
    const Wide rest = frames % 17982;
    Wide label = frames + 18 * tenMinutes;
    // The block's first minute has 1800 frames and the others 1798, hence the shift by 2. Frame
    // 1799 stays 00:00:59;29, while frame 1800 adds 2 and becomes 00:01:00;02. Without the test,
    // rest - 2 would wrap around for 0 and 1.
    if (rest > 1)
        label += 2 * ((rest - 2) / 1798);
    return Smpte(label, 30, ';');
}

bool BarsBeats(std::string& text, uint64_t magnitude, bool negative, int32_t sampleRate, const BeatInfo* beat,
               bool isDuration)
{
    // The negated comparison also turns away a NaN tempo.
    if (!beat || !(beat->tempo > 0.0) || !std::isfinite(beat->tempo) || beat->beatsPerBar < 1 ||
        beat->noteLength < 1 || beat->ticksPerQuarterNote < 1 || !std::isfinite(beat->offset))
        return false;
    // With 960 ticks to a quarter note, an eighth-note beat has 480. The minimum of 1 keeps the
    // divisions below from dividing by zero.
    const int64_t ticksPerBeat = std::max<int64_t>(1, int64_t{beat->ticksPerQuarterNote} * 4 / beat->noteLength);
    long double position = negative ? -static_cast<long double>(magnitude) : static_cast<long double>(magnitude);
    if (!isDuration)
        position -= static_cast<long double>(beat->offset) * sampleRate;
    // The offset can move a positive time before bar 1, so the sign is taken again here.
    negative = position < 0;
    // 96000 samples at 48000 Hz, tempo 120 and 960 ticks a beat make 3840 ticks, which is 4 beats;
    // with four to a bar and no offset that position reads "2:1.000".
    const long double ticks = std::floor(std::fabs(position) * beat->tempo * ticksPerBeat / (60.0L * sampleRate));
    // Keeps the cast within 64 bits, where a larger value would be undefined; NaN fails here too.
    if (!(ticks < 1.8e19L))
        return false;
    const uint64_t total = static_cast<uint64_t>(ticks);
    const uint64_t beats = total / ticksPerBeat;
    const uint64_t first = isDuration ? 0 : 1;
    text = std::string(negative && total > 0 ? "-" : "") + Digits(beats / beat->beatsPerBar + first) + ":" +
           Digits(beats % beat->beatsPerBar + first) + "." +
           Digits(total % ticksPerBeat, std::max(2, DigitCount(ticksPerBeat - 1)));
    return true;
}

} // namespace

bool ConvertSamplesToTimecode(zvcore::UTF16String& out, int64_t samples, int32_t sampleRate, TimecodeFormat format,
                              int32_t framesPerSecond, const BeatInfo* beatInfo, bool isDuration)
{
    out.clear();
    if (sampleRate < 1)
        return false;
    const bool negative = samples < 0;
    // Adding 1 before negating avoids overflow for the lowest 64-bit value, whose magnitude has no
    // signed form.
    const uint64_t n = negative ? static_cast<uint64_t>(-(samples + 1)) + 1 : static_cast<uint64_t>(samples);
    const uint64_t rate = static_cast<uint64_t>(sampleRate);
    const bool needsFrameRate = format == kTimecodeFormat_SMPTE || format == kTimecodeFormat_Frames;
    if (needsFrameRate && framesPerSecond < 1)
        return false;
    const uint64_t fps = needsFrameRate ? static_cast<uint64_t>(framesPerSecond) : 0;

    std::string text;
    switch (format) {
    case kTimecodeFormat_Decimal: text = Decimal(Scale(n, 1000, rate)); break;
    case kTimecodeFormat_Samples: text = Digits(n); break;
    case kTimecodeFormat_Seconds: {
        const Wide ms = Scale(n, 1000, rate);
        text = Digits(ms / 1000) + "." + Digits(ms % 1000, 3);
        break;
    }
    case kTimecodeFormat_CompactDisc: {
        const Wide frames = Scale(n, 75, rate);
        text = Digits(frames / 4500) + ":" + Digits(frames / 75 % 60, 2) + ":" + Digits(frames % 75, 2);
        break;
    }
    case kTimecodeFormat_SMPTE: text = Smpte(Scale(n, fps, rate), fps); break;
    case kTimecodeFormat_SMPTE24: text = Smpte(Scale(n, 24, rate), 24); break;
    case kTimecodeFormat_SMPTE25: text = Smpte(Scale(n, 25, rate), 25); break;
    // The rate is the exact ratio 30000/1001, so long times gather no rounding drift.
    case kTimecodeFormat_SMPTE2997: text = Smpte(Scale(n, 30000, rate * 1001), 30); break;
    case kTimecodeFormat_SMPTE2997Drop: text = SmpteDrop(Scale(n, 30000, rate * 1001)); break;
    case kTimecodeFormat_SMPTE30: text = Smpte(Scale(n, 30, rate), 30); break;
    case kTimecodeFormat_Frames: text = Digits(Scale(n, fps, rate)); break;
    case kTimecodeFormat_BarsBeats: {
        // Returns on its own because position zero reads "1:1.00", which the zero test below would
        // not recognise.
        if (!BarsBeats(text, n, negative, sampleRate, beatInfo, isDuration))
            return false;
        out = zvcore::UTF8to16(text);
        return true;
    }
    default: return false;
    }
    // A time that shows as zero gets no sign.
    if (negative && text.find_first_not_of("0:.;") != std::string::npos)
        text.insert(text.begin(), '-');
    out = zvcore::UTF8to16(text);
    return true;
}

} // namespace zvmediatypes::utility
