/*
 * Holds the behaviour audio effects share: parameter values, channel maps, bus layouts, presets
 * and an offline form of real-time processing. A filter points at a descriptor that fixes names,
 * ranges and defaults, and keeps its current values in an array of the same order, so name access,
 * index access and presets rest on one table. A mapped real-time block goes through the input map,
 * ProcessRealTime and then the output map. Offline work runs on a prepared clone, which pulls
 * samples from a source slice by slice. The processing methods of the base class refuse, so a
 * derived effect has to supply the sound.
 */
#include "zvaudiofilterhost/AudioFilter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvaudiofilters/BoolParameterInfo.h"

namespace zvaudiofilterhost {

OfflineProcess::~OfflineProcess() = default;

AudioFilter::AudioFilter(const AudioFilterDescriptor& descriptor) : descriptor_(&descriptor)
{
    // values_[i] belongs to the descriptor's parameter i from here on, and the accessors and
    // SaveSettings rely on both lists having the same length and order. Defaults are copied
    // without clamping, so a descriptor has to give defaults that lie inside their own ranges.
    for (const AudioFilterParameter& p : descriptor.GetParameters())
        values_.push_back(p.defaultValue);
}

// Members are copied by hand, so a new one has to be added to this list or clones lose it without
// any error; suspended_ is not among those carried over. The descriptor is shared by pointer, so
// it must outlive the original and its clones.
AudioFilter::AudioFilter(const AudioFilter& other)
    : zvcore::utility::RefCountedObject(other), descriptor_(other.descriptor_), values_(other.values_),
      currentDuration_(other.currentDuration_), selectionLeft_(other.selectionLeft_), presetName_(other.presetName_),
      displayName_(other.displayName_), dirty_(other.dirty_), channelMaps_{other.channelMaps_[0], other.channelMaps_[1]},
      channelCounts_{other.channelCounts_[0], other.channelCounts_[1]}, inputBuses_(other.inputBuses_),
      outputBuses_(other.outputBuses_), targetLayout_(other.targetLayout_), useChannelMap_(other.useChannelMap_),
      sampleRate_(other.sampleRate_), blockSize_(other.blockSize_), sideChainBus_(other.sideChainBus_),
      editorVisible_(other.editorVisible_), editorRect_(other.editorRect_)
{
}

AudioFilter::~AudioFilter() = default;

const zvcore::UTF16String& AudioFilter::GetID() const { return descriptor_->GetUniqueID(); }
const zvcore::UTF16String& AudioFilter::GetDisplayName() const
{
    return displayName_.empty() ? descriptor_->GetName() : displayName_;
}

// Makes a plain AudioFilter. A derived effect needs its own override, since otherwise its extra
// state and processing are sliced off and CreateOfflineProcess gets a clone whose PrepareRealTime
// refuses.
boost::intrusive_ptr<AudioFilter> AudioFilter::Clone() const { return new AudioFilter(*this); }

bool AudioFilter::IsProxy() const { return false; }

void AudioFilter::SetPresetNameAndDirtyState(const zvcore::UTF16String& name, bool dirty)
{
    presetName_ = name;
    dirty_ = dirty;
}

void AudioFilter::RequestIOConfiguration(const std::vector<zvmediatypes::AudioChannelLayout>& inputs,
                                         const std::vector<zvmediatypes::AudioChannelLayout>& outputs)
{
    inputBuses_ = inputs;
    outputBuses_ = outputs;
}

void AudioFilter::GetBusConfiguration(std::vector<zvmediatypes::AudioChannelLayout>& inputs,
                                      std::vector<zvmediatypes::AudioChannelLayout>& outputs) const
{
    inputs = inputBuses_;
    outputs = outputBuses_;
}

// Lays the channels of the buses end to end and looks up each one's first position in the layout,
// with -1 where the layout lacks it. Buses {left, right} and {centre} against a layout {left,
// centre} give the sources 0, -1, 1.
zvmediatypes::ChannelMap AudioFilter::BuildBestFitChannelMap(const std::vector<zvmediatypes::AudioChannelLayout>& buses,
                                                             const zvmediatypes::AudioChannelLayout& layout)
{
    std::vector<int32_t> sources;
    for (const zvmediatypes::AudioChannelLayout& bus : buses)
        for (const auto& channel : bus) {
            int32_t source = -1;
            for (size_t i = 0; i < layout.size(); ++i)
                if (layout[i] == channel) {
                    source = int32_t(i);
                    break;
                }
            sources.push_back(source);
        }
    return zvmediatypes::ChannelMap(std::move(sources));
}

bool AudioFilter::IsChannelMapDefault(ChannelMapDirection direction) const
{
    // The direction doubles as the array index, so it is tested before channelMaps_ is touched; an
    // unknown direction counts as default. Default here means that the map lists no sources.
    return direction != kChannelMap_Input && direction != kChannelMap_Output ? true
                                                                              : channelMaps_[direction].GetSources().empty();
}

// Leaves channelCounts_ alone, so AssignChannelMapping goes on checking its bounds against the
// count last given to SetDefaultChannelMap.
void AudioFilter::SetChannelMap(const zvmediatypes::ChannelMap& map, ChannelMapDirection direction)
{
    if (direction == kChannelMap_Input || direction == kChannelMap_Output)
        channelMaps_[direction] = map;
}

const zvmediatypes::ChannelMap& AudioFilter::GetChannelMap(ChannelMapDirection direction) const
{
    // A reference has to be returned whatever is asked for, so a direction other than output falls
    // back to the input map.
    return channelMaps_[direction == kChannelMap_Output ? 1 : 0];
}

void AudioFilter::SetDefaultChannelMap(ChannelMapDirection direction, int channelCount)
{
    if (direction != kChannelMap_Input && direction != kChannelMap_Output)
        return;
    // Without this a negative count would turn into a huge size_t in the vector's constructor. It
    // becomes 0 instead, which gives an empty map.
    channelCount = std::max(channelCount, 0);
    std::vector<int32_t> straight(static_cast<size_t>(channelCount));
    for (int c = 0; c < channelCount; ++c)
        straight[size_t(c)] = c;
    channelMaps_[direction] = zvmediatypes::ChannelMap(std::move(straight));
    channelCounts_[direction] = channelCount;
}

bool AudioFilter::AssignChannelMapping(ChannelMapDirection direction, int32_t channel, int32_t source)
{
    if (direction != kChannelMap_Input && direction != kChannelMap_Output)
        return false;
    const int count = channelCounts_[direction];
    // Both numbers are held to the count recorded by SetDefaultChannelMap, not to the length of
    // the present map, which may be shorter.
    if (channel < 0 || channel >= count || source < 0 || source >= count)
        return false;
    std::vector<int32_t> sources = channelMaps_[direction].GetSources();
    // A short map is first extended with straight entries up to the wanted channel, so the
    // channels in between keep their own signal. With a count of 4 and an empty map, giving
    // channel 2 the source 0 builds 0, 1, 2 and then stores 0, 1, 0.
    for (int32_t c = int32_t(sources.size()); c <= channel; ++c)
        sources.push_back(c);
    sources[size_t(channel)] = source;
    channelMaps_[direction] = zvmediatypes::ChannelMap(std::move(sources));
    return true;
}

// Works in place on the caller's channels. The caller also owns scratch, so its memory can be
// reused from block to block; its contents mean nothing between calls.
bool AudioFilter::ProcessRealTimeMapped(float* const* channels, int channelCount, int64_t count,
                                        std::vector<float>& scratch)
{
    const zvmediatypes::ChannelMap& in = channelMaps_[0];
    const zvmediatypes::ChannelMap& out = channelMaps_[1];
    // With nothing to reroute, the block skips the copies and leaves scratch untouched.
    if (in.IsIdentity() && out.IsIdentity())
        return ProcessRealTime(channels, count);
    // The sizes below would be meaningless for such a block, so ProcessRealTime gets it unmapped
    // and decides the result itself.
    if (count < 0 || channelCount <= 0)
        return ProcessRealTime(channels, count);
    // A copy of what came in, so a map may take any channel, the same one twice, or none.
    const size_t n = size_t(count);
    scratch.resize(n * size_t(channelCount));
    const auto remap = [&](const zvmediatypes::ChannelMap& map) {
        // Every channel has to be saved before the first one is written. With the sources 1, 0,
        // writing channel 0 straight away would destroy the samples channel 1 still needs. Channel
        // c starts at c * n in scratch.
        for (int c = 0; c < channelCount; ++c)
            std::copy(channels[c], channels[c] + n, scratch.begin() + std::ptrdiff_t(size_t(c) * n));
        for (int c = 0; c < channelCount; ++c) {
            const int32_t source = map.GetSource(c);
            // A source of -1, or one beyond the channels of this block, gives silence rather than
            // a read outside scratch.
            if (source >= 0 && source < channelCount)
                std::copy(scratch.begin() + std::ptrdiff_t(size_t(source) * n),
                          scratch.begin() + std::ptrdiff_t(size_t(source + 1) * n), channels[c]);
            else
                std::fill(channels[c], channels[c] + n, 0.0f);
        }
    };
    if (!in.IsIdentity())
        remap(in);
    // On failure the output map is not applied, but the input map already has been, so the
    // channels no longer hold what the caller passed in.
    if (!ProcessRealTime(channels, count))
        return false;
    if (!out.IsIdentity())
        remap(out);
    return true;
}

// ---- parameters ------------------------------------------------------------------------------

namespace {

double Clamped(const AudioFilterParameter& p, double value)
{
    // NaN has to be caught first, because std::clamp would hand it back unchanged. Infinities end
    // at the nearer limit: for a range of -96 to 48, both 60 and +infinity become 48.
    return std::isnan(value) ? p.defaultValue : std::clamp(value, p.minimum, p.maximum);
}

} // namespace

// Out-of-range values are clamped and still count as success; false means that the descriptor has
// no parameter of that name, and then nothing changes.
bool AudioFilter::SetParameter(const std::string& name, double value)
{
    const auto& parameters = descriptor_->GetParameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) {
            values_[i] = Clamped(parameters[i], value);
            return true;
        }
    return false;
}

bool AudioFilter::GetParameter(const std::string& name, double& value) const
{
    const auto& parameters = descriptor_->GetParameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) {
            value = values_[i];
            return true;
        }
    return false;
}

int AudioFilter::GetParameterCount() const { return int(values_.size()); }

bool AudioFilter::SetParameter(int index, float value)
{
    if (index < 0 || index >= GetParameterCount())
        return false;
    values_[size_t(index)] = Clamped(descriptor_->GetParameters()[size_t(index)], double(value));
    return true;
}

bool AudioFilter::GetParameter(int index, float& value) const
{
    if (index < 0 || index >= GetParameterCount())
        return false;
    value = float(values_[size_t(index)]);
    return true;
}

// A bad index gives 0, which can't be told from a stored 0; the overload with a reference reports
// the difference.
float AudioFilter::GetParameter(int index) const
{
    float value = 0.0f;
    GetParameter(index, value);
    return value;
}

std::unique_ptr<AudioFilterParameterInfo> AudioFilter::GetParameterInfo(int index) const
{
    if (index < 0 || index >= GetParameterCount())
        return nullptr;
    const AudioFilterParameter& parameter = descriptor_->GetParameters()[size_t(index)];
    // Switches get their own info type; other kinds share the generic one. The caller owns the
    // result, which is null for a bad index.
    if (parameter.kind == kParameterKind_Switch)
        return std::make_unique<zvaudiofilters::BoolParameterInfo>(parameter);
    return std::make_unique<GenericParameterInfo>(parameter);
}

float NormalizeParameterValue(double minimum, double maximum, bool logarithmic, double plainValue)
{
    const double low = std::min(minimum, maximum), high = std::max(minimum, maximum);
    // Written as a negated comparison so that NaN limits are caught along with a range of no
    // width, which would divide by zero below.
    if (std::isnan(plainValue) || !(high > low))
        return 0.0f;
    const double v = std::clamp(plainValue, low, high);
    // The logarithmic scale needs a positive lower limit, otherwise the linear one is used. For 20
    // to 1000, the value 100 gives log(5) / log(50), about 0.41; the linear scale would give about
    // 0.08.
    const double n = logarithmic && low > 0.0 ? std::log(v / low) / std::log(high / low) : (v - low) / (high - low);
    return float(std::clamp(n, 0.0, 1.0));
}

double DenormalizeParameterValue(double minimum, double maximum, bool logarithmic, double normalizedValue)
{
    const double low = std::min(minimum, maximum), high = std::max(minimum, maximum);
    // Unlike NormalizeParameterValue, this accepts limits that are equal, and the result is then
    // that one value.
    if (!(high >= low))
        return 0.0;
    const double n = std::isnan(normalizedValue) ? 0.0 : std::clamp(normalizedValue, 0.0, 1.0);
    // Inverse of the normalizing formula. Position 0.5 in 20 to 1000 gives 20 * sqrt(50), about
    // 141, on the logarithmic scale and 510 on the linear one.
    const double v = logarithmic && low > 0.0 ? low * std::pow(high / low, n) : low + n * (high - low);
    // Rounding in pow or in the sum can land just outside the range, so the limits are applied
    // once more.
    return std::clamp(v, low, high);
}

AudioFilterParameterInfoUnit AudioFilterParameterInfo::GetUnit() const
{
    static const std::pair<const char*, AudioFilterParameterInfoUnit> kUnits[] = {
        {"Hz", kUnit_Hertz}, {"dB", kUnit_Decibel}, {"%", kUnit_Percent}, {"ms", kUnit_Milliseconds}};
    for (const auto& [text, unit] : kUnits)
        if (parameter_.unit == text)
            return unit;
    return kUnit_None;
}

float AudioFilterParameterInfo::ToNormalized(float plainValue) const
{
    return NormalizeParameterValue(parameter_.minimum, parameter_.maximum, parameter_.logarithmic, plainValue);
}

float AudioFilterParameterInfo::FromNormalized(float normalizedValue) const
{
    return float(DenormalizeParameterValue(parameter_.minimum, parameter_.maximum, parameter_.logarithmic,
                                           normalizedValue));
}

float AudioFilterParameterInfo::ToParameterValue(double plainValue) const
{
    // Parameter values and plain values share one scale, so converting either way comes down to
    // clamping, with the default standing in for NaN.
    return float(Clamped(parameter_, plainValue));
}

double AudioFilterParameterInfo::ToPlainValue(float parameterValue) const
{
    return Clamped(parameter_, double(parameterValue));
}

void AudioFilter::GetFactoryDefaultPresets(PresetList& list) const
{
    for (const FactoryPreset& factory : descriptor_->GetFactoryPresets()) {
        boost::intrusive_ptr<PresetData> preset = list.AppendPreset(zvcore::UTF8to16(factory.name));
        if (!preset)
            continue;
        // Starts from the descriptor's defaults rather than this filter's current values, so each
        // preset stores a full set of parameters, including those the factory entry leaves out.
        // The object lives on the stack and must not be given to an intrusive_ptr.
        AudioFilter configured(*descriptor_);
        for (const auto& [name, value] : factory.values)
            configured.SetParameter(name, value);
        configured.SaveSettings(*preset);
    }
}

void AudioFilter::SaveSettings(PresetData& preset) const
{
    // In the descriptor's order, so that saved presets list their values the same way every time.
    const auto& parameters = descriptor_->GetParameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        preset.GetData().SetValue(parameters[i].name, values_[i]);
}

bool AudioFilter::LoadSettings(const PresetData& preset)
{
    const zvcore::proplist::PropList& data = preset.GetData();
    // Values are gathered first and applied after the checks, so a return of false leaves the
    // filter as it was.
    std::vector<std::pair<std::string, double>> found;
    for (const AudioFilterParameter& p : descriptor_->GetParameters()) {
        // An absent parameter is no error and keeps its present value, not its default. Completely
        // empty data therefore loads successfully and changes nothing.
        if (data.GetPropertyType(p.name) == zvcore::proplist::kPropertyType_None)
            continue;
        double value = 0.0;
        if (!data.GetValue(p.name, value))
            return false; // damaged: a parameter that is no number
        found.emplace_back(p.name, value);
    }
    if (found.empty() && !data.IsEmpty())
        return false; // another effect's settings
    for (const auto& [name, value] : found)
        SetParameter(name, value);
    return true;
}

// ---- kind, range and positions ---------------------------------------------------------------

bool AudioFilter::IsOfflineProcess() const { return false; }
bool AudioFilter::IsGenerator() const { return false; }
bool AudioFilter::CanChangeDuration() const { return false; }
int AudioFilter::GetInitialDelay() const { return 0; }
int AudioFilter::GetLatency(int) const { return std::max(0, GetInitialDelay()); }
int64_t AudioFilter::GetStartAdjust() const { return 0; }

double AudioFilter::GetCurrentDuration() const { return currentDuration_; }

void AudioFilter::SetCurrentDuration(double samples)
{
    // NaN, infinities and negative lengths become 0, so the stored duration is finite and not
    // negative.
    currentDuration_ = std::isfinite(samples) ? std::max(0.0, samples) : 0.0;
}

double AudioFilter::GetSelectionLeft() const { return selectionLeft_; }

void AudioFilter::SetSelectionLeft(double samples)
{
    selectionLeft_ = std::isfinite(samples) ? std::max(0.0, samples) : 0.0;
}

double AudioFilter::GetProcessedPosition(double originalOffset) const { return originalOffset; }
double AudioFilter::GetOriginalPosition(double processedOffset) const { return processedOffset; }

// ---- processing ------------------------------------------------------------------------------

bool AudioFilter::PrepareRealTime(int, int) { return false; }
// Together with the refusing PrepareRealTime this makes CreateOfflineProcess return null for an
// effect that overrides neither.
bool AudioFilter::ProcessRealTime(float* const*, int64_t) { return false; }
bool AudioFilter::GetConstantGain(float&) const { return false; }
void AudioFilter::ResetRealTime() {}

void AudioFilter::Suspend()
{
    // A repeated call does nothing, so the effect's state is not reset again while the filter is
    // already suspended.
    if (suspended_)
        return;
    suspended_ = true;
    ResetRealTime();
}
bool AudioFilter::HasSideChain() const { return false; }
void AudioFilter::SetSideChainInput(const float* const*, int, int64_t) {}

namespace {

// The offline form of a real-time effect: the range read block by block into the output and
// processed there, in place. An effect that delays its output (a look-ahead) is run that much ahead:
// its first samples are processed and dropped, and silence follows the range, so the output lines
// up with the input.
class RealTimeOfflineProcess : public OfflineProcess {
public:
    // toDrop_ is computed through filter_, which works because filter_ is declared, and so
    // initialized, before it. The filter must already be prepared, since its delay is read once,
    // here.
    RealTimeOfflineProcess(boost::intrusive_ptr<AudioFilter> filter, const OfflineFormat& format, OfflineSource source)
        : filter_(std::move(filter)), channelCount_(size_t(format.channelCount)), length_(format.inputLength),
          source_(std::move(source)), cancelled_(format.cancelled),
          toDrop_(std::max<int64_t>(0, filter_->GetInitialDelay()))
    {
        // One slice is enough, as the dropped samples are overwritten on each pass. A delay of
        // 10000 with two channels allocates 2 * 8192 floats and is dropped in passes of 8192 and
        // 1808.
        if (toDrop_ > 0)
            scratch_.assign(channelCount_ * size_t(std::min(kSlice, toDrop_)), 0.0f);
    }

    int64_t GetOutputLength() const override { return length_; }

    // Returns the samples written per channel, 0 at the end of the range or when cancelled before
    // the first slice, and -1 on failure. A failure is final: later calls return -1 too, since the
    // filter's state no longer matches the position in the source.
    int64_t Render(float* const* channels, int64_t capacity) override
    {
        if (failed_ || !channels || capacity < 0)
            return -1;
        const int64_t n = std::min(capacity, length_ - done_);
        if (n <= 0)
            return 0;
        slice_.resize(channelCount_);
        // The delayed effect's first output is its history: processed and dropped.
        while (toDrop_ > 0) {
            if (cancelled_ && cancelled_())
                return 0;
            const int64_t m = std::min<int64_t>(toDrop_, int64_t(scratch_.size() / channelCount_));
            for (size_t c = 0; c < channelCount_; ++c)
                slice_[c] = scratch_.data() + c * size_t(m);
            if (!ReadAndProcess(m)) {
                failed_ = true;
                return -1;
            }
            // Counted down after each pass, so a cancel during the dropped part lets the next call
            // carry on where this one stopped.
            toDrop_ -= m;
        }
        // Read and processed a cache-sized slice at a time, so the processing finds the samples
        // the read has just put there instead of a second trip through memory.
        for (int64_t at = 0; at < n; at += kSlice) {
            // A cancel ends the call between slices (at once: 0); the caller sees its own cancel.
            if (cancelled_ && cancelled_())
                return at;
            const int64_t m = std::min(kSlice, n - at);
            // The slices point into the caller's buffers, so reading and processing happen there
            // without another copy.
            for (size_t c = 0; c < channelCount_; ++c)
                slice_[c] = channels[c] + at;
            if (!ReadAndProcess(m)) {
                failed_ = true;
                return -1;
            }
            // Advanced per slice rather than once at the end, so that a cancelled call leaves the
            // right position for the next one.
            done_ += m;
        }
        return n;
    }

private:
    static constexpr int64_t kSlice = 8192; // samples per channel: 32 KiB each

    /// The next m samples of the input (silence past its end) into slice_, processed.
    bool ReadAndProcess(int64_t m)
    {
        // Once the source is used up the rest of the slice is silence. With 20000 samples and a
        // delay of 500, a single full Render starts its last slice at read position 16884 with m =
        // 3616: 3116 samples come from the source and 500 are zeros.
        const int64_t fromSource = std::clamp<int64_t>(length_ - read_, 0, m);
        // A source that gives less than the range it was made for has lost audio: fail, never pad.
        if (fromSource > 0 && source_(read_, slice_.data(), fromSource) != fromSource)
            return false;
        for (size_t c = 0; c < channelCount_; ++c)
            std::fill(slice_[c] + fromSource, slice_[c] + m, 0.0f);
        read_ += m;
        return filter_->ProcessRealTime(slice_.data(), m);
    }

    boost::intrusive_ptr<AudioFilter> filter_;
    size_t channelCount_;
    std::vector<float*> slice_;
    int64_t length_;
    OfflineSource source_;
    std::function<bool()> cancelled_;
    int64_t toDrop_;
    std::vector<float> scratch_;
    // Counts what the filter has been fed, while done_ counts what has been delivered. After the
    // dropped part, read_ is ahead of done_ by the delay.
    int64_t read_ = 0;
    int64_t done_ = 0;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<OfflineProcess> AudioFilter::CreateOfflineProcess(const OfflineFormat& format,
                                                                  OfflineSource source) const
{
    if (!source || format.inputLength < 0)
        return nullptr;
    // The process gets a filter of its own, so rendering doesn't disturb this one's state, and
    // later parameter changes here don't reach a render already under way.
    boost::intrusive_ptr<AudioFilter> own = Clone();
    if (!own || !own->PrepareRealTime(format.sampleRate, format.channelCount))
        return nullptr;
    return std::make_unique<RealTimeOfflineProcess>(std::move(own), format, std::move(source));
}

namespace utility {

boost::intrusive_ptr<AudioFilter> CreateAudioFilter(const zvcore::UTF16String& id)
{
    return AudioFilterFactory::GetInstance().CreateAudioFilter(id);
}

} // namespace utility

} // namespace zvaudiofilterhost
