#pragma once
// The sample-type conversion step of a batch: a new sample rate, channel count and bit depth for
// a waveform document. It also tells the batch front end what format a document would end up in,
// whether anything changes, and what its settings amount to in one line. Its settings are an effect
// preset (version 1.0, type 3, eighteen keys in the custom-data section), both in property lists
// and in the preferences ("ConvertSampleTypePresetID").

#include <set>
#include <vector>

#include "Batch/Actions/BatchAction.h"
#include "hbe/AudioFormat.h"
#include "hbe/ConvertSampleTypeParameters.h"

namespace zvaudiofilterhost {
class PresetData;
}

namespace app {

class ConvertSampleTypeBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "ConvertSampleType"
    /// The highest rate a conversion goes to: the highest the readers take.
    static constexpr uint32_t kMaxSampleRate = 1536000;

    ConvertSampleTypeBatchAction();
    static boost::intrusive_ptr<BatchAction> Create();

    void GetSampleRateSettings(bool& doResampling, uint32_t& newSampleRate, double& quality, bool& useFilter) const;
    void SetSampleRateSettings(bool doResampling, uint32_t newSampleRate, double quality, bool useFilter);
    void GetChannelSettings(bool& doChannelConversion, uint32_t& newChannelCount, double& leftMix,
                            double& rightMix) const;
    void SetChannelSettings(bool doChannelConversion, uint32_t newChannelCount, double leftMix, double rightMix);
    void GetBitDepthSettings(bool& doBitDepthConversion, uint32_t& newBitDepth, bool& useDithering,
                             bool& ditherAtSameBitDepth, dsp::DitherPDF& ditherType, dsp::DitherShaping& noiseShaping,
                             double& crossover, double& strength, dsp::DitherAdaptive& adaptiveMode,
                             hbe::DitherDynamicAmountType& dynamicAmount) const;
    void SetBitDepthSettings(bool doBitDepthConversion, uint32_t newBitDepth, bool useDithering,
                             bool ditherAtSameBitDepth, dsp::DitherPDF ditherType, dsp::DitherShaping noiseShaping,
                             double crossover, double strength, dsp::DitherAdaptive adaptiveMode,
                             hbe::DitherDynamicAmountType dynamicAmount);
    bool IsDoingResampling() const { return doResampling_; }
    bool IsDoingChannelConversion() const { return doChannelConversion_; }
    bool IsDoingBitDepthConversion() const { return doBitDepthConversion_; }

    /// The format a document of `format` ends up in.
    hbe::AudioFormat GetResultingFormat(const hbe::AudioFormat& format) const;
    bool IsConversionNeeded(const hbe::AudioFormat& format) const;
    /// The conversion for a source of `format`. The bit depth is that of the sample type the
    /// resulting format has (20 bits asked: 24), so what runs is what was predicted.
    hbe::ConvertSampleTypeParameters GetSettingsAsCSTParameters(const hbe::AudioFormat& format) const;
    /// "Same as Source", or the rate, channels and bit depth joined by ", ".
    zvcore::UTF16String GetDescription() const;

    /// Stops the document's playback and starts its conversion. False, nothing changed, for no
    /// document, a busy or still playing one, one without audio, a rate past kMaxSampleRate, or
    /// a resampling of a document that a session uses.
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;

    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    bool LoadSettingsFromPrefs() override;
    void SaveSettingsToPrefs() const override;
    /// All eighteen keys or nothing: false, with every field as it was, for an empty preset,
    /// another version or type, no custom data or a missing key.
    virtual bool LoadSettingsFromPreset(const zvaudiofilterhost::PresetData& preset);
    virtual void SaveSettingsAsPreset(zvaudiofilterhost::PresetData& preset) const;

private:
    // saved: sample rate
    bool doResampling_ = false;
    uint32_t newSampleRate_ = 44100;
    double resampleQuality_ = 50.0;
    bool useResampleFilter_ = true;
    // saved: channels
    bool doChannelConversion_ = false;
    uint32_t newNumChannels_ = 2;
    double leftMix_ = 100.0;
    double rightMix_ = 100.0;
    // saved: bit depth
    bool doBitDepthConversion_ = false;
    uint32_t newBitDepth_ = 16;
    bool useDithering_ = true;
    bool ditherAtSameBitDepth_ = false;
    dsp::DitherPDF ditherType_ = dsp::DitherPDF(1);
    dsp::DitherShaping ditherNoiseShaping_ = dsp::DitherShaping(0);
    double ditherCrossover_ = 16000.0;
    double ditherStrength_ = 24.0;
    dsp::DitherAdaptive ditherAdaptiveMode_ = dsp::DitherAdaptive(0);
    hbe::DitherDynamicAmountType ditherDynamicAmount_ = hbe::DitherDynamicAmountType(1);
};

class WaveDocument;

/// The format the document would end up in. With `checkReferrers`, a document that a session uses
/// keeps its rate: `referenced` is then set, and `rateKept` when the rate would have changed.
hbe::AudioFormat GetAudioFormatForDoc(boost::intrusive_ptr<WaveDocument> document,
                                      const ConvertSampleTypeBatchAction& action, bool checkReferrers,
                                      bool& referenced, bool& rateKept);
/// The distinct formats the documents would end up in.
std::set<hbe::AudioFormat, hbe::AudioFormatSimpleCompare>
GetAudioFormatsForDocs(const std::vector<boost::intrusive_ptr<WaveDocument>>& documents,
                       const ConvertSampleTypeBatchAction& action, bool checkReferrers, bool& anyRateKept);

} // namespace app
