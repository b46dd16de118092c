#pragma once
// The editing commands of a waveform document as batch steps, so that a favorite or a batch run
// can replay them on any file: heal, copy, crop, cut, delete, fade, insert silence, invert, mix
// paste, normalize, paste, reverse, silence and amplify. Each runs its document command on the
// document's current selection and channels; the command records its own history entry. Nine carry
// no settings; fade, insert silence, mix paste, normalize and amplify keep theirs in property lists
// (favorites, copies), and the last three of those in the preferences too.

#include "Batch/Actions/BatchAction.h"
#include "hbe/FadeParams.h"

namespace app {

// --- the steps without settings: each returns true whatever its command did

class AutoHealAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "AutoHeal"
    AutoHealAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

class CopyBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Copy"
    CopyBatchAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

class CropAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Crop"
    CropAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

class CutBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Cut"
    CutBatchAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

class DeleteBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Delete"
    DeleteBatchAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

class InvertAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Invert"
    InvertAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

class PasteBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Paste"
    PasteBatchAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

class ReverseAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Reverse"
    ReverseAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

class SilenceAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Silence"
    SilenceAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
};

// --- the steps with settings

/// Fades the selection with the stored curve; the stored times are never used for the fade
/// itself. No selection: true, nothing done.
class FadeAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Fade"
    FadeAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;

    void GetSettings(hbe::FadeParams& fade) const { fade = fade_; }
    void SetSettings(const hbe::FadeParams& fade) { fade_ = fade; }

    /// All six keys or nothing: false, with the settings as they were, when one is missing.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;

private:
    // saved
    hbe::FadeParams fade_;
};

/// Inserts silence of the stored length at the play position. A length no sample count holds
/// (NaN, infinite, past the 64-bit range at the document's rate) is refused: false, nothing done.
class InsertSilenceAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "InsertSilence"
    InsertSilenceAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;

    void GetSettings(double& seconds) const { seconds = seconds_; }
    void SetSettings(double seconds) { seconds_ = seconds; }

    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    /// 10 seconds when the preferences hold none; always true.
    bool LoadSettingsFromPrefs() override;
    void SaveSettingsToPrefs() const override;

private:
    // saved
    double seconds_ = 10.0;
};

/// Mixes copied audio into the selection; true when the mix started.
class MixPasteAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "MixPaste"
    MixPasteAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;

    void GetSettings(double& copiedVolume, double& existingVolume, bool& invert, int32_t& pasteType, bool& crossfade,
                     double& crossfadeAmount, zvcore::UTF16String& source, bool& loopPaste, int32_t& loopTimes) const;
    void SetSettings(double copiedVolume, double existingVolume, bool invert, int32_t pasteType, bool crossfade,
                     double crossfadeAmount, const zvcore::UTF16String& source, bool loopPaste, int32_t loopTimes);

    /// Reads the keys in order up to the first missing one (false); those read before it stay read.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    bool LoadSettingsFromPrefs() override;
    void SaveSettingsToPrefs() const override;

private:
    // saved
    double copiedVolume_ = 1.0;
    double existingVolume_ = 1.0;
    bool invert_ = false;
    int32_t pasteType_ = 0;
    bool crossfade_ = true;
    double crossfadeAmount_ = 50.0;
    zvcore::UTF16String source_;
    bool loopPaste_ = false;
    int32_t loopTimes_ = 3;
};

/// Normalizes the selection. Its preference is the effect preset "NormalizePresetID" (version
/// 1.0, type 0, seven floats), which also carries two values the command does not take.
class NormalizeAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "Normalize"
    NormalizeAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;

    void GetSettings(bool& doNormalize, double& normalizeValue, bool& doDCAdjust, double& dcAdjustValue,
                     bool& linkChannels, double& sixthValue, bool& seventhFlag) const;
    void SetSettings(bool doNormalize, double normalizeValue, bool doDCAdjust, double dcAdjustValue, bool linkChannels,
                     double sixthValue, bool seventhFlag);

    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    /// False, nothing changed, for a missing or empty preset, another version or type, or not
    /// exactly seven parameters.
    bool LoadSettingsFromPrefs() override;
    void SaveSettingsToPrefs() const override;

private:
    // saved
    bool doNormalize_ = true;
    double normalizeValue_ = 100.0;
    bool doDCAdjust_ = false;
    double dcAdjustValue_ = 0.0;
    bool linkChannels_ = true;
    double sixthValue_ = 0.0;
    bool seventhFlag_ = true;
};

/// Amplifies the selection by the stored gain; a gain of exactly 0 leaves the document alone.
class SimpleAmplifyAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "SimpleAmplify"
    SimpleAmplifyAction();
    static boost::intrusive_ptr<BatchAction> Create();
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;

    void GetSettings(double& gain) const { gain = gain_; }
    void SetSettings(double gain) { gain_ = gain; }

    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;

private:
    // saved
    double gain_ = 0.0;
};

} // namespace app
