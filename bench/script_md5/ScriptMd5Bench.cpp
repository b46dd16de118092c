// MD5.hash of a ten-minute mono 48 kHz document beside md5sum of the same samples as a raw float
// file (what a user would run on the samples sox decodes), alternated; the digests must agree.

#include <cstdio>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "Document/DocumentManager.h"
#include "Scripting/Application/MD5Object.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/ExternalTool.h"
#include "common/SourceAudio.h"
#include "zvscripting/ScriptValue.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

constexpr int kRate = 48000;
const hvbench::Goal kGoal = hvbench::AtMost(2.0);

// These globals carry the setup from main into the registered benchmark function, which receives
// nothing but its state. Main fills them all before RunBenchmarks.
hvbench::DocumentSide gSide;
std::string gRaw;
zvscripting::ScriptObjectPtr gMd5;
zvscripting::ScriptObjectPtr gProxy;
std::string gDigest;

// Invokes the "hash" item through the object's definition, so no script engine run is part of the
// timed work. The result is UTF-16 and is converted to compare with the bytes md5sum printed.
std::string Hash()
{
    zvscripting::Value result;
    const zvscripting::Arguments arguments{zvscripting::Value(zvscripting::Value::ObjectRef(gProxy.get()))};
    gMd5->GetDefinition()->FindItem("hash")->Invoke(&arguments, &result, gMd5.get());
    return zvcore::UTF16to8(result.GetString());
}

void HashBesideMd5sum(benchmark::State& state)
{
    hvbench::Alternation pairs;
    std::string ours;
    for (auto _ : state)
        pairs.Run([&] { ours = Hash(); },
                  [&] {
                      // The shell's start and md5sum's reading of the file count towards this
                      // side's time. The digest is discarded here because main has already taken
                      // the reference.
                      if (!hvbench::RunTool({"sh", "-c", "md5sum '" + gRaw + "' > /dev/null"}).ok)
                          state.SkipWithError("md5sum did not run");
                  });
    // Checked after the loop, so the comparison stays out of the timing and covers the digest of
    // the last turn.
    if (ours != gDigest)
        state.SkipWithError("the digests differ");
    state.counters["peak_MB"] = hvbench::PeakResidentMB();
    hvbench::Judge(state, pairs, "script_md5", kGoal);
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::PinToCpus(&argc, argv);
    hvbench::Init(&argc, argv);
    // Declared first, so that a run that cannot set up still ends with its RESULT line.
    hvbench::Expect("script_md5", kGoal);
    if (!hvbench::StartToolRunner())
        return hvbench::Finish();
    hvbench::DocumentBenchRun run;
    if (!run.Start("hv-script-md5", {}))
        return hvbench::Finish();
    // A full run has 600 * 48000 = 28,800,000 frames, which makes a raw file of 115,200,000 bytes
    // at four bytes per float; the small size is one second.
    const int64_t frames = hvbench::Size<int64_t>(int64_t(600) * kRate, kRate);
    const hvbench::ChannelBuffers tones = hvbench::MakeTones(1, frames, kRate, {0.3, 0.2, 0.01});
    gSide.path = run.File("in.wav");
    gSide.frames = frames;
    gRaw = run.File("in.f32");
    if (!hvbench::WriteFloatWav(gSide.path, tones, kRate, frames) || !hvbench::OpenSide(gSide, false, std::chrono::seconds(600)))
        return hvbench::Finish();
    {
        // The block closes the stream, flushing its buffer before md5sum opens the file. With one
        // channel there is nothing to interleave, so the buffer is written as it stands.
        std::ofstream raw(gRaw, std::ios::binary);
        raw.write(reinterpret_cast<const char*>(tones[0].data()), std::streamsize(frames * sizeof(float)));
    }
    app::DocumentManager::Get().AddDocuments({gSide.document});
    hsc::dom::InitializeScriptClasses();
    gMd5 = zvscripting::factory::CreateObject<hsc::dom::MD5Object>();
    gProxy = hsc::dom::utility::CreateDocumentProxy(gSide.document);
    // The reference digest, for the check of our side.
    std::FILE* pipe = ::popen(("md5sum '" + gRaw + "'").c_str(), "r");
    // 32 hex digits and a terminating zero. md5sum prints the digest ahead of the file name, so
    // the first 32 bytes are enough.
    char text[33] = {};
    // popen can succeed even when the shell finds no md5sum; the short read catches that.
    const bool read = pipe && std::fread(text, 1, 32, pipe) == 32;
    if (pipe)
        ::pclose(pipe);
    if (!read)
        return hvbench::Finish();
    gDigest = text;

    hvbench::RegisterPairs("HashBesideMd5sum", HashBesideMd5sum, 5, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    // Both script objects are released while their classes are still registered, and the proxy
    // goes before its document is closed.
    gProxy.reset();
    gMd5.reset();
    hsc::dom::TerminateScriptClasses();
    run.CloseDocuments({&gSide});
    run.Stop();
    hvbench::StopToolRunner();
    return hvbench::Finish();
}
