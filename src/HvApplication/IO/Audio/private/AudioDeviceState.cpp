/*
 * Restores the audio device at start-up by feeding saved settings text and channel maps to the
 * device library, and writes the same values back at shut-down. The public class forwards to Impl,
 * which holds the state: the initialized flag, the alert signal and a pending alert. A restore
 * that does not end cleanly turns its result code into a localized message, which is held back
 * until the event loop runs and then emitted asynchronously. Initialize and Terminate must
 * alternate, because the flag set by the first is cleared by the second. The two channel map
 * converters mirror each other, so a change to the text format has to be made in both.
 */
#include "IO/Audio/AudioDeviceState.h"

#include <cmath>
#include <csignal>
#include <limits>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Diagnostics/StringTokenizer.h"
#include "IO/Audio/AudioDeviceStateSignals.h"
#include "Localization/LocString.h"
#include "Preferences/ApplicationSettings.h"
#include "hvcore/utility/EventLoop.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/config/Localizer.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/threads/AsyncEventLoopAdaptor.h"
#include "zvcore/threads/QueueOnlyOnce.h"
#include "zvcore/utility/NumberConversion.h"
#include "zvmediatypes/ChannelMap.h"

namespace app {

namespace {

// Every read and write here passes this same file, so values saved by SaveIOSettings are found by
// the next Initialize.
constexpr auto kMachineFile = ApplicationSettings::MachineSpecificSettingsFile;
// Stands in twice: when no driver class has been saved, and when Terminate finds no current
// device.
constexpr uint32_t kDefaultDriverClass = 0x6D6D6520;
constexpr uint32_t kAlertRetryMs = 200;

const char kSettingsChanged[] =
    "$$$/HvApplication/AudioDeviceState/AlertMessageStringSettingsChanged=Your system's audio hardware settings have "
    "changed. Would you like to review Halvern's audio hardware preferences?";
const char kDefaultOutputFailed[] =
    "$$$/HvApplication/AudioDeviceState/AlertMessageStringLoadDefaultOutputDeviceFailed=Loading the default output "
    "device failed. Would you like to review Halvern's audio hardware preferences?";
// The @0 is the slot for the error's display text, which Alert supplies; the two messages above
// have no slot and are used as they are.
const char kDefaultDevicesFailed[] =
    "$$$/HvApplication/AudioDeviceState/AlertMessageStringLoadDefaultDevicesFailed=Loading the default input and "
    "output devices failed: @0 Would you like to review Halvern's audio hardware preferences?";

// Does not return: after the dialog call and a possible SIGTRAP it throws a fatal error.
// Initialize relies on this, since it has no return of its own after the call.
[[noreturn]] void InputContractViolation(const char* condition, const char* function)
{
    // Static, so whatever the dialog call stores through the pointer still holds at the next
    // violation.
    static bool silence = false;
    if (zvcore::debug::BreakAfterContractDialog(&silence, condition, "", __FILE__, __LINE__, function))
        std::raise(SIGTRAP);
    zvcore::config::ThrowError(zvcore::config::kErrorLevel_Fatal,
                               GetLocString("$$$/zvcore/utility/Error/Contract/InputContractViolation=An input "
                                            "contract violation has occurred!"));
}

/// A whole number in `text` within [low, high], truncated toward zero; false when it does not read.
bool ReadWhole(const zvcore::UTF16String& text, double low, double high, int64_t& value)
{
    double number = 0.0;
    // The finite test is needed because NaN compares false with both bounds and would pass the
    // range check below.
    if (!zvcore::utility::StringToNumber(text, number) || !std::isfinite(number))
        return false;
    // Truncation comes before the range check, so -0.5 becomes zero and passes a lower bound of 0,
    // while 3.9 is read as 3.
    number = std::trunc(number);
    if (number < low || number > high)
        return false;
    // The bounds have to lie within int64_t, because converting an out-of-range double to an
    // integer is undefined behaviour. On the false paths above, value keeps what the caller put in
    // it.
    value = static_cast<int64_t>(number);
    return true;
}

zvcore::UTF16String Decimal(int64_t value) { return zvcore::UTF8to16(std::to_string(value)); }

} // namespace

struct AudioDeviceState::Impl {
    bool mIsInitialized = false;
    AudioDeviceAlertMessageSignal alertMessageSignal;
    // Keeps the retry object alive after PostAlertMessage returns. There is one slot, so at most
    // one alert is held here.
    boost::shared_ptr<zvcore::threads::QueueOnlyOnce> pendingAlert;

    void Initialize();
    void Terminate();
    void SaveIOSettings(uint32_t identifier);
    uint32_t GetDefaultDeviceDriverIdentifier() const;
    void PostAlertMessage(const zvcore::UTF16String& message, bool flag);
    void Alert(int32_t code);

    static zvcore::UTF16String ChannelMapToString(const zvmediatypes::ChannelMap& map);
    static zvmediatypes::ChannelMap StringToChannelMap(const zvcore::UTF16String& text);
};

// Tries the saved settings first and falls back to the default device. With no saved text it goes
// straight to the default; a clean result on either route returns without an alert.
void AudioDeviceState::Impl::Initialize()
{
    if (mIsInitialized)
        InputContractViolation("!mIsInitialized", "app::AudioDeviceState::Impl::Initialize");
    // Set before any device work, so an exception further down still leaves the object marked as
    // initialized until Terminate runs.
    mIsInitialized = true;

    ApplicationSettings& settings = ApplicationSettings::Get();
    zvcore::UTF16String ioSettings;
    settings.GetValue<zvcore::UTF16String>(kSection_RootPrefsAudioDevice, kAudioDeviceSettings, ioSettings, kMachineFile);
    const uint32_t identifier = GetDefaultDeviceDriverIdentifier();

    int32_t code = zvaudiodevice::kError_None;
    bool loadDefault = ioSettings.empty();
    if (!ioSettings.empty()) {
        code = zvaudiodevice::SetIOSettings(identifier, ioSettings);
        // Changed hardware still counts as restored far enough to apply the saved maps; any other
        // error leaves them unapplied.
        if (code == zvaudiodevice::kError_None || code == zvaudiodevice::kError_HardwareSettingsChanged) {
            // Both maps or none: one alone would pair with a map the settings did not save.
            zvcore::UTF16String input, output;
            if (settings.GetValue<zvcore::UTF16String>(kSection_RootPrefsAudioDevice, kAudioDeviceInputChannelMap,
                                                       input, kMachineFile) &&
                settings.GetValue<zvcore::UTF16String>(kSection_RootPrefsAudioDevice, kAudioDeviceOutputChannelMap,
                                                       output, kMachineFile))
                zvaudiodevice::SetDeviceChannelMaps(StringToChannelMap(input), StringToChannelMap(output));
        }
        if (code == zvaudiodevice::kError_None)
            return;
        // These two codes go directly to the alert without loading the default device. For
        // example, kError_HardwareSettingsChanged applies the maps, skips the block below and asks
        // the user to review the preferences.
        loadDefault = code != zvaudiodevice::kError_DefaultOutputDevice &&
                      code != zvaudiodevice::kError_HardwareSettingsChanged;
    }
    if (loadDefault) {
        code = zvaudiodevice::LoadDefaultDevice();
        // A load that reports success may still have recorded an error during the group change, so
        // that is checked before deciding to stay silent. From here code describes the default
        // load, and an alert reports that result.
        if (code == zvaudiodevice::kError_None)
            code = zvaudiodevice::GetErrorOccuredDuringLastGroupChange();
        if (code == zvaudiodevice::kError_None)
            return;
    }
    Alert(code);
}

// Two codes have their own wording; every other code shares the last message, with its display
// string filled in.
void AudioDeviceState::Impl::Alert(int32_t code)
{
    const zvcore::config::Localizer* localizer = zvcore::config::Localizer::Get();
    zvcore::UTF16String message;
    if (code == zvaudiodevice::kError_HardwareSettingsChanged)
        message = localizer->GetLocalizedString(kSettingsChanged);
    else if (code == zvaudiodevice::kError_DefaultOutputDevice)
        message = localizer->GetLocalizedString(kDefaultOutputFailed);
    else
        message = zvcore::utility::ReplaceInString(localizer->GetLocalizedString(kDefaultDevicesFailed),
                                                   zvaudiodevice::GetDisplayStringFromErrorCode(code));
    PostAlertMessage(message, true);
}

// Calls itself again through the retry object until the event loop runs, then hands the emission
// to the main thread. The message is captured by value because the caller's string is gone by the
// time either callback runs.
void AudioDeviceState::Impl::PostAlertMessage(const zvcore::UTF16String& message, bool flag)
{
    if (!hvcore::utility::IsEventLoopRunning()) {
        // Nobody could show it yet: try again until the loop runs. A newer alert replaces this one.
        pendingAlert = zvcore::threads::QueueOnlyOnce::Create([this, message, flag] { PostAlertMessage(message, flag); },
                                                              zvcore::threads::GetRegisteredMainThread(), kAlertRetryMs);
        pendingAlert->Schedule();
        return;
    }
    // Queued even when already on the main thread, so slots do not run inside the caller's stack.
    zvcore::threads::GetRegisteredMainThread()->CallAsync(
        [this, message, flag] { alertMessageSignal(message, flag); }, 0);
}

// Saves the driver class of the device in use, since the next Initialize passes that class to
// SetIOSettings together with the text. The flag is cleared last, so it stays set if saving
// throws.
void AudioDeviceState::Impl::Terminate()
{
    uint32_t identifier = kDefaultDriverClass;
    if (const std::shared_ptr<const zvaudiodevice::AudioDevice> device = zvaudiodevice::GetCurrentDevice())
        identifier = device->GetDriverClassID();
    SaveIOSettings(identifier);
    mIsInitialized = false;
}

// Takes all three values from the device library before writing any. The four keys are the ones
// Initialize reads back, so the two must change together. It leaves the initialized flag alone and
// can be called between Initialize and Terminate.
void AudioDeviceState::Impl::SaveIOSettings(uint32_t identifier)
{
    const zvcore::UTF16String ioSettings = zvaudiodevice::GetIOSettings();
    const zvmediatypes::ChannelMap input = zvaudiodevice::GetDeviceChannelMap(true);
    const zvmediatypes::ChannelMap output = zvaudiodevice::GetDeviceChannelMap(false);
    ApplicationSettings& settings = ApplicationSettings::Get();
    settings.SetValue<zvcore::UTF16String>(kSection_RootPrefsAudioDevice, kAudioDeviceInputChannelMap,
                                           ChannelMapToString(input), this, kMachineFile);
    settings.SetValue<zvcore::UTF16String>(kSection_RootPrefsAudioDevice, kAudioDeviceOutputChannelMap,
                                           ChannelMapToString(output), this, kMachineFile);
    settings.SetValue<zvcore::UTF16String>(kSection_RootPrefsAudioDevice, kAudioDeviceSettings, ioSettings, this,
                                           kMachineFile);
    settings.SetValue<unsigned int>(kSection_RootPrefsAudioDevice, kAudioDeviceSettings_CurrentDeviceDriverClassID,
                                    identifier, this, kMachineFile);
}

uint32_t AudioDeviceState::Impl::GetDefaultDeviceDriverIdentifier() const
{
    // The result of GetValue is ignored; this starting value is what gives the fallback when
    // nothing is saved.
    unsigned int identifier = kDefaultDriverClass;
    ApplicationSettings::Get().GetValue<unsigned int>(kSection_RootPrefsAudioDevice,
                                                      kAudioDeviceSettings_CurrentDeviceDriverClassID, identifier,
                                                      kMachineFile);
    return identifier;
}

// "0:1|1:2": each position's channel, a colon, its layout's descriptions separated by commas.
zvcore::UTF16String AudioDeviceState::Impl::ChannelMapToString(const zvmediatypes::ChannelMap& map)
{
    // A map with no channels gives an empty text, and a position whose layout is empty is written
    // as its channel and a bare colon.
    zvcore::UTF16String text;
    for (int32_t i = 0; i < map.GetNumberOfChannels(); ++i) {
        if (i > 0)
            text += u'|';
        text += Decimal(map[i]) + u':';
        const zvmediatypes::AudioChannelLayout& layout = map.GetChannelLayout(i);
        for (size_t d = 0; d < layout.size(); ++d) {
            if (d > 0)
                text += u',';
            text += Decimal(layout[d]);
        }
    }
    return text;
}

// The text comes from a settings file: a position without a layout, or with a number that does
// not read, is skipped, and positions past the counted ones are dropped.
zvmediatypes::ChannelMap AudioDeviceState::Impl::StringToChannelMap(const zvcore::UTF16String& text)
{
    const StringTokenizer counter(text, u"|");
    // index is an int32_t, so the count is capped at that type's maximum. Tokens are counted first
    // because the map is built at its full size before any is parsed.
    const uint64_t count = std::min<uint64_t>(counter.CountTokens(), uint64_t(std::numeric_limits<int32_t>::max()));
    zvmediatypes::ChannelMap map(std::vector<int32_t>(static_cast<size_t>(count), 0));
    StringTokenizer positions(text, u"|");
    int32_t index = 0;
    while (!positions.IsExhausted() && index < map.GetNumberOfChannels()) {
        const zvcore::UTF16String token = positions.NextToken();
        const size_t colon = token.find(u':');
        // The npos test must come first: npos + 1 wraps to 0, which the second test would let
        // through for a non-empty token. The second test rejects a token such as "5:".
        if (colon == zvcore::UTF16String::npos || colon + 1 >= token.size())
            continue;
        int64_t channel = 0;
        if (!ReadWhole(token.substr(0, colon), std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max(), channel))
            continue;
        const zvcore::UTF16String descriptions = token.substr(colon + 1);
        StringTokenizer pieces(descriptions, u",");
        zvmediatypes::AudioChannelLayout layout;
        bool readable = true;
        while (readable && !pieces.IsExhausted()) {
            int64_t description = 0;
            // Stops at the first piece that does not read. The 0 pushed for it is harmless,
            // because the whole position is then skipped.
            readable = ReadWhole(pieces.NextToken(), 0, std::numeric_limits<uint32_t>::max(), description);
            layout.push_back(zvmediatypes::AudioChannelDescription(description));
        }
        if (!readable || layout.empty())
            continue;
        map.SetChannel(index, static_cast<int32_t>(channel));
        map.SetChannelLayout(index, layout);
        // Advances only for an accepted token. With "0:1|x:5|1:2" the map starts from three zeros,
        // "x:5" is skipped, "1:2" lands at index 1, and index 2 keeps its initial channel 0.
        ++index;
    }
    return map;
}

AudioDeviceState::AudioDeviceState() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
AudioDeviceState::~AudioDeviceState() = default;

AudioDeviceState& AudioDeviceState::Get()
{
    // Built on the first call; the language guarantees a single construction even if threads race
    // to it.
    static AudioDeviceState instance;
    return instance;
}

void AudioDeviceState::Initialize() { impl_->Initialize(); }
void AudioDeviceState::Terminate() { impl_->Terminate(); }
void AudioDeviceState::SaveIOSettings(uint32_t driverIdentifier) { impl_->SaveIOSettings(driverIdentifier); }
uint32_t AudioDeviceState::GetDefaultDeviceDriverIdentifier() const { return impl_->GetDefaultDeviceDriverIdentifier(); }
// Signals2 does not replay past emissions, so a slot has to be connected before the alert fires to
// receive it.
AudioDeviceAlertMessageSignal& AudioDeviceState::GetAlertMessageSignal() { return impl_->alertMessageSignal; }

} // namespace app
