// The input opened as "/tmp/hv-fuzz-session-open-*/x.hvsx" by the session opener, beside a short
// sound file "a.wav" the seeds' clips play: a document that opens has a rate and is closed again.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "Document/DocumentFactory.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "RecoveryServices.h"
#include "Session/SessionOpener.h"
#include "SessionHost/SessionHost.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct SessionOpenServices {
    SessionOpenServices() : services("session-open", true)
    {
        const std::filesystem::path plugins = services.folder / "app" / "Plug-Ins" / "Session";
        std::filesystem::create_directories(plugins);
        std::filesystem::copy_file(HV_NATIVE_SESSION_MODULE, plugins / "NativeSession.hses");
        setenv("HV_APP_DIR", (services.folder / "app").c_str(), 1);
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
        app::SessionHost::Instance().Initialize(nullptr, {});
        // 0.1 s of a stereo 16-bit sound at 48 kHz, which the seeds' clips play.
        std::ofstream wave(services.folder / "a.wav", std::ios::binary);
        const uint32_t frames = 4800, bytes = frames * 4;
        auto u32 = [&](uint32_t v) { wave.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { wave.write(reinterpret_cast<const char*>(&v), 2); };
        wave.write("RIFF", 4), u32(36 + bytes), wave.write("WAVEfmt ", 8), u32(16), u16(1), u16(2), u32(48000),
            u32(48000 * 4), u16(4), u16(16), wave.write("data", 4), u32(bytes);
        for (uint32_t i = 0; i < frames * 2; ++i)
            u16(uint16_t(i * 37));
    }
    ~SessionOpenServices() { app::SessionHost::Instance().Terminate(); }

    hvfuzz::RecoveryServices services;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SessionOpenServices host;
    const std::filesystem::path input = host.services.folder / "x.hvsx";
    std::string text(reinterpret_cast<const char*>(data), size);
    // The seeds name the sound file by this word, so that they hold wherever the folder is made.
    for (size_t at = text.find("@FOLDER@"); at != std::string::npos; at = text.find("@FOLDER@", at))
        text.replace(at, 8, host.services.folder.string());
    std::ofstream(input, std::ios::binary | std::ios::trunc) << text;
    hbe::ExtendedErrorInfo error;
    app::session::SessionOpener opener;
    const boost::intrusive_ptr<app::MultitrackDocument> document =
        opener.DoCreateDocument(new app::AssetSpecifier(zvcore::UTF8to16(input.string())), error, nullptr);
    if (document) {
        Check(document->GetAudioSampleRate() > 0);
        document->SetDocumentReadyForClose();
    }
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    return 0;
}
