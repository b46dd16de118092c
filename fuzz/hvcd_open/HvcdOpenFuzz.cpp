// The input opened as "/tmp/hv-fuzz-hvcd-open-*/x.hvcd" by the layout factory, beside two short
// sound files the seeds' tracks play: "a.wav" (44.1 kHz stereo 16-bit, one second) and "b.wav"
// (48 kHz mono, half a second, converted as a disc needs). A layout that opens has tracks that
// have no negative start, length or pause and sum to the disc's length, and is closed again with
// its files.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/CDAsset.h"
#include "Asset/PlioxAssetFactory.h"
#include "CD/CDDocument.h"
#include "CD/CDDocumentFactory.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Preferences/XMLLoader.h"
#include "RecoveryServices.h"
#include "hbe/CDSequence.h"
#include "hbe/CDTrack.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void WriteWave(const std::filesystem::path& path, uint32_t rate, uint16_t channels, uint32_t frames)
{
    std::ofstream wave(path, std::ios::binary);
    const uint32_t bytes = frames * channels * 2;
    auto u32 = [&](uint32_t v) { wave.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wave.write(reinterpret_cast<const char*>(&v), 2); };
    wave.write("RIFF", 4), u32(36 + bytes), wave.write("WAVEfmt ", 8), u32(16), u16(1), u16(channels), u32(rate),
        u32(rate * channels * 2), u16(uint16_t(channels * 2)), u16(16), wave.write("data", 4), u32(bytes);
    for (uint32_t i = 0; i < frames * channels; ++i)
        u16(uint16_t(i * 37));
}

struct LayoutOpenServices {
    LayoutOpenServices() : services("hvcd-open", true)
    {
        Check(app::XMLLoader::Load());
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
        WriteWave(services.folder / "a.wav", 44100, 2, 44100);
        WriteWave(services.folder / "b.wav", 48000, 1, 24000);
    }
    ~LayoutOpenServices() { app::XMLLoader::Unload(); }

    hvfuzz::RecoveryServices services;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LayoutOpenServices host;
    const std::filesystem::path input = host.services.folder / "x.hvcd";
    std::string text(reinterpret_cast<const char*>(data), size);
    // The seeds name the sound files by this word, so that they hold wherever the folder is made.
    for (size_t at = text.find("@FOLDER@"); at != std::string::npos; at = text.find("@FOLDER@", at))
        text.replace(at, 8, host.services.folder.string());
    std::ofstream(input, std::ios::binary | std::ios::trunc) << text;
    hbe::ExtendedErrorInfo error;
    app::CDDocumentFactory factory;
    const boost::intrusive_ptr<app::CDDocument> layout =
        factory.DoCreateDocument(new app::AssetSpecifier(zvcore::UTF8to16(input.string())), error, nullptr);
    if (layout) {
        const auto asset = layout->GetCDAsset();
        const auto sequence = asset ? asset->GetCDSequence() : nullptr;
        Check(sequence != nullptr);
        int64_t sum = 0;
        for (auto it = sequence->CDTrackBegin(); it != sequence->CDTrackEnd(); ++it) {
            Check((*it)->GetStart() >= 0 && (*it)->GetLength() >= 0 && (*it)->GetPause() >= 0);
            sum += (*it)->GetLength() + (*it)->GetPause();
        }
        Check(sum == sequence->GetDuration());
        layout->SetDocumentReadyForClose();
    } else {
        Check(!error.GetErrorText().empty());
    }
    // The sound files the layout opened are closed with it.
    app::DocumentManager& manager = app::DocumentManager::Get();
    while (manager.DocumentBegin() != manager.DocumentEnd()) {
        const app::DocumentManager::DocumentPtr document = *manager.DocumentBegin();
        document->SetDocumentReadyForClose();
        manager.RemoveDocument(document);
    }
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    return 0;
}
