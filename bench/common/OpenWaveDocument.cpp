/*
 * Turns WAV files into open waveform documents in stages: the media host opens the file, a wave
 * asset wraps it, a document is made over the asset, and its audio sequence is kept beside it in a
 * DocumentSide. WriteAndOpenSides drives this for several sides and stops at the first failure.
 * Waiting is done by pumping the main-thread queue, so work queued for that thread still runs
 * meanwhile.
 */
#include "common/OpenWaveDocument.h"

#include <cstdio>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "MediaTestFiles.h"
#include "Metadata/Metadata.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hvbench {

boost::intrusive_ptr<app::WaveDocument> OpenWaveDocument(const std::string& path)
{
    const zvcore::UTF16String path16 = zvcore::UTF8to16(path);
    const auto wave = hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave);
    hbe::PlioxFileWrapper wrapper;
    hbe::PlioxReaderOpenOptions options;
    if (!hbe::PlioxHost::Instance().OpenFileWithOptions(path16, wave, wrapper, options))
        return nullptr;
    auto asset = app::WaveAsset::Create(new app::AssetSpecifier(path16, hbe::PlioxHandlerID(wave), u""), wrapper, nullptr);
    auto document = app::WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>(dynamic_cast<app::WaveAsset*>(asset.get())));
    // The cast gives null when the object is of another type, which OpenSide checks for.
    return boost::intrusive_ptr<app::WaveDocument>(dynamic_cast<app::WaveDocument*>(document.get()));
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil(done, limit);
}

bool OpenSide(DocumentSide& side, bool scanPeaks, std::chrono::seconds limit)
{
    side.document = OpenWaveDocument(side.path);
    if (!side.document || !side.document->GetWaveAsset())
        return false;
    side.sequence = side.document->GetWaveAsset()->GetAudioSourceSequence(false);
    // Guards against measuring the wrong audio: a side with 48000 frames is refused if its
    // sequence lasts 47999.
    if (!side.sequence || side.sequence->GetDuration() != side.frames)
        return false;
    if (!scanPeaks)
        return true;
    if (!side.sequence->TryRescanPeak(false))
        return false;
    // The scan goes on after TryRescanPeak returns, so its end is polled here; running out of time
    // counts as failure.
    return PumpUntil([&] { return !side.sequence->IsGeneratingPeaks(); }, limit);
}

bool WriteAndOpenSides(std::initializer_list<DocumentSide*> sides, int format, int channels, int rate, bool scanPeaks,
                       std::chrono::seconds limit)
{
    // All files are written before the first is opened. After a later failure, sides opened so far
    // keep their documents, and the caller still has to close them.
    for (const DocumentSide* side : sides) {
        if (!mediatest::WriteSoundFile(side->path, format, channels, rate, side->frames)) {
            std::fprintf(stderr, "cannot write %s\n", side->path.c_str());
            return false;
        }
    }
    for (DocumentSide* side : sides) {
        if (!OpenSide(*side, scanPeaks, limit)) {
            std::fprintf(stderr, "cannot open the files as waveform documents\n");
            return false;
        }
    }
    return true;
}

} // namespace hvbench
