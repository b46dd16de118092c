/*
 * Creates a new wave document from a stored name and audio format, adds it to the document manager
 * and makes it active. The name and format start from defaults and can be taken from an existing
 * document, from given values or from a property list. Lists are read in two forms, with a nested
 * format or with separate rate, channel and bit depth keys, but written only with the nested one.
 */
#include "Batch/Actions/NewFileBatchAction.h"

#include "Asset/WaveAsset.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"

namespace app {

const zvcore::UTF16String NewFileBatchAction::kID = u"NewFileType";

namespace {

const BatchActionManager::Registration kRegistration(NewFileBatchAction::kID, &NewFileBatchAction::Create);

// The bounds the file readers accept: a format outside them would make a document with no usable
// rate, or a layout of billions of channels.
constexpr uint32_t kMaxRate = 1536000;
constexpr uint32_t kMaxChannels = 256;

} // namespace

NewFileBatchAction::NewFileBatchAction()
    : BatchAction(kID), audioFormat_(hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100))
{
    // Set separately because the default format is made from a channel count and a rate alone.
    audioFormat_.SetSampleType(pliox::kAudioSampleType_16Bit);
    SetDisplayString(GetLocString("$$$/app/batch/NewFileBatchAction=Create New File"));
}

NewFileBatchAction::~NewFileBatchAction() = default;

boost::intrusive_ptr<BatchAction> NewFileBatchAction::Create() { return new NewFileBatchAction(); }

// Rounds up to the next type: 12 bits give 16, 20 give 24, and anything above 24 gives 32-bit
// float.
pliox::AudioSampleType NewFileBatchAction::SampleTypeForBitDepth(uint32_t bits)
{
    if (bits <= 8)
        return pliox::kAudioSampleType_8Bit;
    if (bits <= 16)
        return pliox::kAudioSampleType_16Bit;
    if (bits <= 24)
        return pliox::kAudioSampleType_24Bit;
    return pliox::kAudioSampleType_32BitFloat;
}

// A type outside these four gives 0.
uint32_t NewFileBatchAction::BitDepthForSampleType(pliox::AudioSampleType type)
{
    switch (type) {
    case pliox::kAudioSampleType_8Bit: return 8;
    case pliox::kAudioSampleType_16Bit: return 16;
    case pliox::kAudioSampleType_24Bit: return 24;
    case pliox::kAudioSampleType_32BitFloat: return 32;
    default: return 0;
    }
}

boost::intrusive_ptr<WaveDocument> NewFileBatchAction::Execute()
{
    DocumentManager& documents = DocumentManager::Get();
    // newFileName_ itself stays unchanged, so each run starts from the same name and gets its own
    // unique one.
    const zvcore::UTF16String name = documents.GetUniqueDocName(newFileName_);
    const boost::intrusive_ptr<WaveDocument> document =
        boost::dynamic_pointer_cast<WaveDocument>(WaveDocument::CreateNew(name, audioFormat_, true));
    // Null also when the created document is not a WaveDocument; nothing has been added to the
    // manager at this point.
    if (!document)
        return nullptr;
    documents.AddDocuments({document});
    documents.SetActiveDocument(document);
    return document;
}

// The given document is ignored. MultiBatchAction calls Execute directly instead, because it needs
// the new document for its later steps.
bool NewFileBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument>) { return Execute() != nullptr; }

void NewFileBatchAction::InitializeFromExistingDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return;
    document->GetAudioFormat(audioFormat_);
    // Without a wave asset the format is still taken over, but the earlier name stays.
    if (const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset())
        newFileName_ = asset->GetDisplayName(false);
}

void NewFileBatchAction::InitializeFromExistingSettings(const zvcore::UTF16String& name, const hbe::AudioFormat& format)
{
    newFileName_ = name;
    audioFormat_ = format;
}

bool NewFileBatchAction::LoadSettingsFromPropList(const zvcore::proplist::PropList& list)
{
    if (!list.GetValue("NewFileName", newFileName_))
        return false;
    // A nested format takes precedence: the older keys are then not looked at, even if reading it
    // fails.
    if (const zvcore::proplist::PropList* format = list.GetSubList("AudioFormat"))
        return audioFormat_.SerializeIn(*format);
    // The older form: rate, channels and bit depth, starting from the current format.
    uint32_t rate = uint32_t(audioFormat_.GetSampleRate());
    uint32_t channels = uint32_t(audioFormat_.GetChannelCount());
    uint32_t bits = BitDepthForSampleType(audioFormat_.GetSampleType());
    if (!list.GetValue("SampleRate", rate) || !list.GetValue("NumChannels", channels) || !list.GetValue("BitDepth", bits))
        return false;
    // Checked before the casts to int, and before audioFormat_ is replaced, so a refused list
    // keeps the earlier format. The bit depth needs no check, since every value maps to some
    // sample type.
    if (rate < 1 || rate > kMaxRate || channels < 1 || channels > kMaxChannels)
        return false;
    audioFormat_ = hbe::AudioFormat::CreateDefaultAudioFormat(int(channels), int(rate));
    audioFormat_.SetSampleType(SampleTypeForBitDepth(bits));
    return true;
}

void NewFileBatchAction::SaveSettingsAsPropList(zvcore::proplist::PropList& list) const
{
    list.Clear();
    list.SetValue("NewFileName", newFileName_);
    if (zvcore::proplist::PropList* format = list.NewSubList("AudioFormat"))
        audioFormat_.SerializeOut(*format);
}

} // namespace app
