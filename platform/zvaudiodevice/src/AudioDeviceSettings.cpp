/*
 * Turns settings text into changes of the device and the clock, and keeps the text, its driver
 * class, the last group-change code and the user-data list in one state behind one mutex.
 * SetIOSettings parses the whole text first, then sets the rate, which can be refused, then the
 * block size, and stores the text last. LoadDefaultDevice goes the other way: it installs a device
 * and writes the text that describes it. Both call the device code with this mutex held, so the
 * lock order is this state first, the device second; code holding the device's mutex must not call
 * in here.
 */
#include "zvaudiodevice/AudioDeviceSettings.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/proplist/PropList.h"

namespace zvaudiodevice {

const char* const kUserData_UseDocumentSamplerate = "UseDocumentSamplerate";

namespace {

constexpr int32_t kDefaultBlockSize = 512;
constexpr int32_t kMaxBlockSize = 16384;

struct DeviceState {
    std::mutex mutex;
    uint32_t driverClassID = kDriverClass_Default;
    zvcore::UTF16String settings;
    int32_t lastGroupChangeError = kError_None;
    SimulatedErrors simulated;
    std::shared_ptr<zvcore::proplist::PropList> userData = std::make_shared<zvcore::proplist::PropList>();
};

DeviceState& State()
{
    static DeviceState state;
    return state;
}

// An unset field means the text did not name that key, and the current value then stays. Device
// and driver names are checked for form but not carried here, so they select nothing.
struct ParsedSettings {
    std::optional<float> rate;
    std::optional<int32_t> blockSize;
};

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

/// A value with its escapes undone; false for a "%" not followed by two hexadecimal digits.
bool Unescape(const zvcore::UTF16String& text, zvcore::UTF16String& value)
{
    value.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            value += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "%3" the second one is missing, so the value is
        // refused.
        if (i + 2 >= text.size() || HexDigit(text[i + 1]) < 0 || HexDigit(text[i + 2]) < 0)
            return false;
        // For "%3B" this gives 3 * 16 + 11 = 59, the code of ";".
        value += char16_t(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
        // Leaves i on the second digit, and the loop's own step moves on. Decoded characters are
        // not read again, so "%253B" gives "%3B" and not ";".
        i += 2;
    }
    return true;
}

// The percent sign must be escaped as well, or a name that really contains "%3B" would read back
// as ";". "a;b%" becomes "a%3Bb%25".
zvcore::UTF16String Escape(const zvcore::UTF16String& value)
{
    zvcore::UTF16String text;
    for (char16_t c : value) {
        if (c == u'%')
            text += u"%25";
        else if (c == u';')
            text += u"%3B";
        else
            text += c;
    }
    return text;
}

/// Decimal digits only, no sign, at most nine of them.
bool ParseCount(const zvcore::UTF16String& text, int64_t& value)
{
    // Nine digits give at most 999999999, which fits even the int32_t the block size is cast to,
    // so the sum below cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

/// Reads the text strictly: every entry is a known key, once, with a well-formed value.
bool Parse(const zvcore::UTF16String& text, ParsedSettings& parsed)
{
    if (text.empty())
        return true;
    std::map<zvcore::UTF16String, zvcore::UTF16String> entries;
    size_t start = 0;
    for (;;) {
        // Without a further ";" find gives npos, and min turns that into the text's end, so the
        // last entry is cut like the others. A trailing ";" leaves an empty last entry, which
        // fails the "=" check.
        const size_t end = std::min(text.find(u';', start), text.size());
        const zvcore::UTF16String entry = text.substr(start, end - start);
        // The first "=" splits the entry, so a value may contain more of them: "device=a=b" has
        // the value "a=b".
        const size_t equals = entry.find(u'=');
        if (equals == zvcore::UTF16String::npos || equals == 0)
            return false;
        const zvcore::UTF16String key = entry.substr(0, equals);
        zvcore::UTF16String value;
        if (!Unescape(entry.substr(equals + 1), value))
            return false;
        if (key != u"device" && key != u"driver" && key != u"rate" && key != u"blocksize")
            return false;
        // emplace does not insert a key that is already there, which is how a repeated key is
        // noticed.
        if (!entries.emplace(key, value).second)
            return false;
        if (end == text.size())
            break;
        start = end + 1;
    }
    if (const auto rate = entries.find(u"rate"); rate != entries.end()) {
        int64_t hz = 0;
        // An empty value, a fraction or a sign fails in ParseCount, so "rate=44100.0" is refused;
        // zero is refused here.
        if (!ParseCount(rate->second, hz) || hz == 0)
            return false;
        parsed.rate = float(hz);
    }
    if (const auto block = entries.find(u"blocksize"); block != entries.end()) {
        int64_t frames = 0;
        if (!ParseCount(block->second, frames) || frames < 1 || frames > kMaxBlockSize)
            return false;
        parsed.blockSize = int32_t(frames);
    }
    return true;
}

} // namespace

int32_t SetIOSettings(uint32_t driverClassID, const zvcore::UTF16String& settings)
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    const int32_t forced = state.simulated.setIOSettings;
    // kError_HardwareSettingsChanged passes this test, so the settings are still adopted and the
    // code is returned at the end.
    if (forced != kError_None && forced != kError_HardwareSettingsChanged)
        return forced;
    ParsedSettings parsed;
    if (!Parse(settings, parsed))
        return kError_UnreadableSettings;
    // The rate is the one part the device may refuse: nothing is adopted then.
    if (parsed.rate) {
        if (const int32_t code = SetSampleRate(*parsed.rate); code != kError_None)
            return code;
    }
    if (parsed.blockSize)
        SetFramesPerCallback(*parsed.blockSize);
    // Reached only when nothing was refused. The text is kept as given, not rebuilt, so an empty
    // one clears the stored text while the driver class is still taken.
    state.driverClassID = driverClassID;
    state.settings = settings;
    return forced;
}

zvcore::UTF16String GetIOSettings()
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    return state.settings;
}

uint32_t GetIOSettingsDriverClassID()
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    return state.driverClassID;
}

int32_t LoadDefaultDevice()
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    // Set before the load can fail, so each call replaces the code of the one before, even when it
    // loads nothing.
    state.lastGroupChangeError = state.simulated.lastGroupChange;
    if (state.simulated.loadDefaultDevice != kError_None)
        return state.simulated.loadDefaultDevice;
    const DeviceDescription description = DefaultDeviceDescription();
    InstallDevice(&description);
    SetFramesPerCallback(kDefaultBlockSize);
    state.driverClassID = kDriverClass_Default;
    // Gives "device=Default Output;rate=44100;blocksize=512", which Parse accepts. The rate goes
    // through int64_t because to_string on a float would add decimals, and ParseCount takes digits
    // only.
    state.settings = u"device=" + Escape(description.name) + u";rate=" +
                     zvcore::UTF8to16(std::to_string(int64_t(description.sampleRate))) + u";blocksize=" +
                     zvcore::UTF8to16(std::to_string(kDefaultBlockSize));
    return kError_None;
}

int32_t GetErrorOccuredDuringLastGroupChange()
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    return state.lastGroupChangeError;
}

zvcore::UTF16String GetDisplayStringFromErrorCode(int32_t code)
{
    switch (code) {
    case kError_None:
        return u"No error.";
    case kError_NoDevice:
        return u"No audio device is available.";
    case kError_UnsupportedFormat:
        return u"The audio device does not support the sample rate or format.";
    case kError_UnreadableSettings:
        return u"The saved audio hardware settings could not be read.";
    case kError_DefaultOutputDevice:
        return u"The default output device could not be loaded.";
    case kError_HardwareSettingsChanged:
        return u"The audio hardware settings have changed.";
    default:
        return u"The audio device reported error " + zvcore::UTF8to16(std::to_string(code)) + u".";
    }
}

std::shared_ptr<zvcore::proplist::PropList> GetUserData()
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    // The lock covers copying the pointer, not later use of the list.
    return state.userData;
}

void SimulateErrors(const SimulatedErrors& errors)
{
    DeviceState& state = State();
    std::lock_guard guard(state.mutex);
    // The codes stay in force until the next call here replaces them. lastGroupChange shows only
    // after another LoadDefaultDevice, which copies it.
    state.simulated = errors;
}

} // namespace zvaudiodevice
