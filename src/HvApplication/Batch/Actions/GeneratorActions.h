#pragma once
// The batch steps that replay a generator effect (noise, speech, tones). With a time selection
// the generator fills it; without one (an empty file made by an earlier step) it produces the
// stored length, converted to the document's rate. The length is kept in the favorite, not among
// the last-used settings.

#include <cstdint>

#include "Batch/Actions/AudioComponentAction.h"

namespace app {

class GeneratorAction : public AudioComponentAction {
public:
    explicit GeneratorAction(const zvcore::UTF16String& id);
    ~GeneratorAction() override;

    void GetLengthData(int64_t& length, int& sampleRate) const;
    void SetLengthData(int64_t length, int sampleRate);

    /// The base's keys, then "SelectionLength" and "SampleRate"; false, keeping the length pair,
    /// when either is missing.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    bool LoadSettingsFromPrefs() override;
    void SaveSettingsToPrefs() const override;

protected:
    /// Nothing here.
    bool LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                boost::intrusive_ptr<WaveDocument> document) override;
    /// Without a selection: the stored length at the document's rate becomes the effect's
    /// duration and `parameter` is set to 0. A stored length or rate that is not positive, or that
    /// converts beyond 64 bits, leaves the duration the base gave.
    bool GenerateStoredLength(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                              boost::intrusive_ptr<WaveDocument> document, int parameter) const;

private:
    // saved
    int64_t length_ = 441000;
    int sampleRate_ = 44100;
};

class GenerateNoiseAction : public GeneratorAction {
public:
    static const zvcore::UTF16String kID; // "GenerateNoise"
    GenerateNoiseAction();
    ~GenerateNoiseAction() override;
    static boost::intrusive_ptr<BatchAction> Create();

protected:
    bool LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                boost::intrusive_ptr<WaveDocument> document) override;
};

class GenerateSpeechAction : public GeneratorAction {
public:
    static const zvcore::UTF16String kID; // "GenerateSpeech"
    GenerateSpeechAction();
    ~GenerateSpeechAction() override;
    static boost::intrusive_ptr<BatchAction> Create();

protected:
    bool LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                boost::intrusive_ptr<WaveDocument> document) override;
};

class GenerateTonesAction : public GeneratorAction {
public:
    static const zvcore::UTF16String kID; // "GenerateTones"
    GenerateTonesAction();
    ~GenerateTonesAction() override;
    static boost::intrusive_ptr<BatchAction> Create();

protected:
    bool LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                boost::intrusive_ptr<WaveDocument> document) override;
};

} // namespace app
