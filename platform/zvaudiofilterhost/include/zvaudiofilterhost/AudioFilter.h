#pragma once
// An effect instance: its descriptor, the current value of each parameter, and the two ways its
// samples are processed.
//
// Real time: PrepareRealTime for a rate and a channel count, then ProcessRealTime on consecutive
// blocks, in place; what an effect keeps between samples (a delay line) carries over from block to
// block. Offline: CreateOfflineProcess over a range the process reads on demand through a source,
// rendering output of its own length in pieces; a time stretch or a generator changes the length.
// Both work on plain float channels, so a render can feed them blocks of a snapshot in chunks and
// stop between two of them.
//
// Threads: settings are made on the main thread. An instance is used by one thread at a time; a
// render takes its own copy (Clone) on the main thread and processes that on its worker.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvaudiofilterhost/AudioFilterDescriptor.h"
#include "zvaudiofilterhost/AudioFilterParameterInfo.h"
#include "zvaudiofilterhost/BusDescription.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/geom/Rect.h"
#include "zvmediatypes/ChannelMap.h"

namespace zvaudiofilterhost {

/// Reads `count` samples of every channel of the input range, from `position` on (0 is the
/// range's start), into channels[c]. Returns how many it read: `count`, fewer only where the range
/// ends, or -1 when reading failed.
using OfflineSource = std::function<int64_t(int64_t position, float* const* channels, int64_t count)>;

/// What an offline process runs over.
struct OfflineFormat {
    OfflineFormat(int rate = 0, int channels = 0, int64_t length = 0, std::function<bool()> isCancelled = {})
        : sampleRate(rate), channelCount(channels), inputLength(length), cancelled(std::move(isCancelled))
    {
    }

    int sampleRate = 0;
    int channelCount = 0;
    /// Samples per channel of the input range (0 for a generator inserting at a point).
    int64_t inputLength = 0;
    /// Asked during long work a process does before its first output (a pass over the whole
    /// input), and between the slices a render reads; when it answers true, Render gives what it
    /// has made in that call (0 at once) and the caller sees its own cancel.
    std::function<bool()> cancelled;
};

/// One offline rendering, made by AudioFilter::CreateOfflineProcess. It keeps what it needs of the
/// effect's settings, so the effect may change or go while it runs.
class OfflineProcess {
public:
    virtual ~OfflineProcess();
    /// Samples per channel the rendering gives in all.
    virtual int64_t GetOutputLength() const = 0;
    /// Writes the next samples, at most `capacity` of every channel, to channels[c]; returns how
    /// many (0 once all GetOutputLength are out), or -1 on a failure (reading the source failed).
    virtual int64_t Render(float* const* channels, int64_t capacity) = 0;
};

class AudioFilter : public zvcore::utility::RefCountedObject {
public:
    /// Every parameter at its default. The descriptor must outlive the instance (descriptors are
    /// held by the descriptor manager or by the library that registers the effect).
    explicit AudioFilter(const AudioFilterDescriptor& descriptor);
    ~AudioFilter() override;

    const AudioFilterDescriptor& GetDescriptor() const { return *descriptor_; }
    /// The effect's identifier and display name, as the descriptor gives them (the name this
    /// instance was given instead, once SetDisplayName gave one). Valid while the effect lives and
    /// until its next SetDisplayName.
    virtual const zvcore::UTF16String& GetID() const;
    virtual const zvcore::UTF16String& GetDisplayName() const;
    /// Names this instance (and its clones) apart from its kind; empty goes back to the kind's.
    void SetDisplayName(const zvcore::UTF16String& name) { displayName_ = name; }

    /// A new instance with the same settings (parameters, duration, position) and none of the
    /// processing state: unprepared, independent of this one.
    virtual boost::intrusive_ptr<AudioFilter> Clone() const;

    // ---- parameters --------------------------------------------------------------------------

    /// False for an unknown parameter; the value is clamped to the parameter's range.
    bool SetParameter(const std::string& name, double value);
    /// False, leaving `value` alone, for an unknown parameter.
    bool GetParameter(const std::string& name, double& value) const;
    /// The same by index, in the descriptor's order.
    int GetParameterCount() const;
    bool SetParameter(int index, float value);
    bool GetParameter(int index, float& value) const;
    /// The value by index; 0 for an index out of range.
    float GetParameter(int index) const;
    /// The range and value conversion of a parameter by index; null for an index out of range.
    virtual std::unique_ptr<AudioFilterParameterInfo> GetParameterInfo(int index) const;

    /// Appends the effect's factory presets to `list`, each under its localisation key, with every
    /// parameter as a "double". A name the list has already is left as it is.
    void GetFactoryDefaultPresets(PresetList& list) const;
    /// Writes the current value of every parameter into the preset ("double" values); other
    /// entries of the preset stay.
    virtual void SaveSettings(PresetData& preset) const;
    /// Takes every parameter the preset holds as a "double"; the others stay. False, changing
    /// nothing, for settings that are not this effect's: a non-empty list naming none of its
    /// parameters, or a parameter held as something other than a number.
    virtual bool LoadSettings(const PresetData& preset);

    /// The preset the effect shows and whether it was changed since; kept as given.
    void SetPresetNameAndDirtyState(const zvcore::UTF16String& name, bool dirty);
    const zvcore::UTF16String& GetPresetName() const { return presetName_; }
    bool GetDirtyState() const { return dirty_; }

    // ---- channel maps ------------------------------------------------------------------------

    /// Which channel of the audio feeds each channel the effect processes (input), and which
    /// processed channel each output channel takes (output). Empty maps pass channels straight.
    enum ChannelMapDirection { kChannelMap_Input = 0, kChannelMap_Output = 1 };
    void SetChannelMap(const zvmediatypes::ChannelMap& map, ChannelMapDirection direction);
    const zvmediatypes::ChannelMap& GetChannelMap(ChannelMapDirection direction) const;
    /// The channel layouts of the buses the host offers, inputs and outputs. The effect takes those
    /// it can process; here, every one as offered.
    virtual void RequestIOConfiguration(const std::vector<zvmediatypes::AudioChannelLayout>& inputs,
                                        const std::vector<zvmediatypes::AudioChannelLayout>& outputs);
    /// The layouts of the buses the effect processes, inputs and outputs: those taken at the last
    /// request (none before one).
    void GetBusConfiguration(std::vector<zvmediatypes::AudioChannelLayout>& inputs,
                             std::vector<zvmediatypes::AudioChannelLayout>& outputs) const;
    /// A map giving each bus channel, in order over the buses, the channel of `layout` with the
    /// same label (-1 where `layout` has none); its assignments are the channels found.
    static zvmediatypes::ChannelMap BuildBestFitChannelMap(const std::vector<zvmediatypes::AudioChannelLayout>& buses,
                                                           const zvmediatypes::AudioChannelLayout& layout);
    /// True while the direction's map was never set (or was set to an empty map).
    bool IsChannelMapDefault(ChannelMapDirection direction) const;
    /// The layout of the audio the maps were made for, and whether processing goes through them.
    void SetChannelMapTargetChannelLayout(const zvmediatypes::AudioChannelLayout& layout) { targetLayout_ = layout; }
    const zvmediatypes::AudioChannelLayout& GetChannelMapTargetChannelLayout() const { return targetLayout_; }
    void SetUseChannelMap(bool use) { useChannelMap_ = use; }
    bool GetUseChannelMap() const { return useChannelMap_; }
    /// The straight map of `channelCount` channels for the direction; that count also bounds what
    /// AssignChannelMapping takes.
    void SetDefaultChannelMap(ChannelMapDirection direction, int channelCount);
    /// The channel count the direction's default map was made for; 0 until one was set.
    int GetChannelMapChannelCount(ChannelMapDirection direction) const { return channelCounts_[direction]; }
    /// Lets processed channel `channel` take `source`; the map grows to hold it, channels it did
    /// not cover passing straight as outside a map. False, changing nothing, for a channel or source negative or
    /// not below the direction's channel count.
    bool AssignChannelMapping(ChannelMapDirection direction, int32_t channel, int32_t source);
    /// ProcessRealTime through the channel maps: the input map picks what each processed channel
    /// reads, the output map what each channel gets back. `scratch` is grown to hold a copy.
    bool ProcessRealTimeMapped(float* const* channels, int channelCount, int64_t count, std::vector<float>& scratch);

    // ---- editor window, kept as given --------------------------------------------------------

    void SetEditorVisible(bool visible) { editorVisible_ = visible; }
    bool IsEditorVisible() const { return editorVisible_; }
    void SetEditorRect(const zvcore::geom::RectT<int>& rect) { editorRect_ = rect; }
    const zvcore::geom::RectT<int>& GetEditorRect() const { return editorRect_; }

    // ---- what kind of effect -----------------------------------------------------------------

    /// A stand-in holding a removed effect's whole state (AudioFilterProxy). False here.
    virtual bool IsProxy() const;

    /// Rendered whole, through CreateOfflineProcess, rather than block by block. False here.
    virtual bool IsOfflineProcess() const;
    /// Makes audio of its own rather than changing what it is given. False here.
    virtual bool IsGenerator() const;
    /// Its output may be longer or shorter than its input. False here.
    virtual bool CanChangeDuration() const;

    /// Samples the output lags the input in the real-time form, as prepared. 0 here.
    virtual int GetInitialDelay() const;
    /// Samples the output would lag the input once prepared for `sampleRate` with the current
    /// settings (a look-ahead, a linear-phase filter's half length): what a host compensates
    /// for before it prepares the effect. Here what GetInitialDelay gives; never negative.
    virtual int GetLatency(int sampleRate) const;
    /// Where the processed audio starts relative to the range it was given, in samples. 0 here.
    virtual int64_t GetStartAdjust() const;

    // ---- range and positions, in samples -----------------------------------------------------

    /// The length the effect works over: a generator's output, the range an offline process runs
    /// over when there is no selection. 0 until set.
    virtual double GetCurrentDuration() const;
    virtual void SetCurrentDuration(double samples);
    /// Where a generator puts its audio when there is no selection. 0 until set.
    virtual double GetSelectionLeft() const;
    virtual void SetSelectionLeft(double samples);
    /// An offset into the processed range mapped to the output and back. Identity here.
    virtual double GetProcessedPosition(double originalOffset) const;
    virtual double GetOriginalPosition(double processedOffset) const;

    /// The rate and block size the host will process at; kept as given (0 until set).
    void SetSampleRate(float rate) { sampleRate_ = rate; }
    float GetSampleRate() const { return sampleRate_; }
    void SetBlockSize(int32_t size) { blockSize_ = size; }
    int32_t GetBlockSize() const { return blockSize_; }

    // ---- real-time form ----------------------------------------------------------------------

    /// Readies the effect for blocks of `channelCount` channels at `sampleRate`, clearing what it
    /// kept of earlier samples. False when it cannot process so; this effect processes nothing
    /// (its samples would only be faked), so false here.
    virtual bool PrepareRealTime(int sampleRate, int channelCount);
    /// Processes the next `count` samples of every channel in place (channels[c]). False when not
    /// prepared or for a negative count.
    virtual bool ProcessRealTime(float* const* channels, int64_t count);
    /// Forgets the samples kept so far; the next block starts as after PrepareRealTime.
    virtual void ResetRealTime();
    /// Takes the effect out of real-time use (it left its rack): what it kept of earlier samples
    /// is dropped once; a clone is not suspended.
    void Suspend();
    bool IsSuspended() const { return suspended_; }
    /// True when processing multiplies every sample of every channel by one gain (`gain`, exactly
    /// as ProcessRealTime does) and keeps nothing from one block to the next: a render may then
    /// apply it as the audio is read instead of processing the audio. False here.
    virtual bool GetConstantGain(float& gain) const;

    /// Whether the effect listens to a side chain: audio of another track that steers how it
    /// processes its own (a ducker's key). False here.
    virtual bool HasSideChain() const;
    /// The side chain of the next ProcessRealTime block: `count` samples of `channelCount`
    /// channels, valid for that call only; null channels when nothing feeds it. Ignored here.
    virtual void SetSideChainInput(const float* const* channels, int channelCount, int64_t count);
    /// The bus the side chain is shown as coming from (kept as given; empty at first).
    const BusDescription& GetSideChainTargetBus() const { return sideChainBus_; }
    void SetSideChainTargetBus(const BusDescription& bus) { sideChainBus_ = bus; }

    // ---- offline form ------------------------------------------------------------------------

    /// A rendering over the range `source` reads, with this effect's current settings. Here: a
    /// prepared clone processing the range block by block, output as long as the input. Null when
    /// the effect cannot process that format.
    virtual std::unique_ptr<OfflineProcess> CreateOfflineProcess(const OfflineFormat& format,
                                                                 OfflineSource source) const;

protected:
    AudioFilter(const AudioFilter& other);
    AudioFilter& operator=(const AudioFilter&) = delete;

    /// The value of a parameter by index, unchecked (index < GetParameterCount()).
    double Value(int index) const { return values_[size_t(index)]; }

private:
    const AudioFilterDescriptor* descriptor_;
    std::vector<double> values_; // in the descriptor's order
    double currentDuration_ = 0.0;
    double selectionLeft_ = 0.0;
    zvcore::UTF16String presetName_;
    zvcore::UTF16String displayName_;
    bool dirty_ = false;
    zvmediatypes::ChannelMap channelMaps_[2];
    int channelCounts_[2] = {0, 0};
    std::vector<zvmediatypes::AudioChannelLayout> inputBuses_, outputBuses_;
    zvmediatypes::AudioChannelLayout targetLayout_;
    bool useChannelMap_ = false;
    float sampleRate_ = 0.0f;
    int32_t blockSize_ = 0;
    BusDescription sideChainBus_;
    bool editorVisible_ = false;
    bool suspended_ = false;
    zvcore::geom::RectT<int> editorRect_;
};

namespace utility {
/// A new instance of the effect with the current or a former identifier `id`, made through the
/// filter factory; null when the host knows no such effect.
boost::intrusive_ptr<AudioFilter> CreateAudioFilter(const zvcore::UTF16String& id);
} // namespace utility

} // namespace zvaudiofilterhost
