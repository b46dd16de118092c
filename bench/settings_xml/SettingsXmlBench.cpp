// app::Serializer reading and writing a 5 MB settings file. The read is alternated with a plain
// Xerces SAX2 parse of the same file with handlers that only count elements (goal: at most 2x its
// time); the write with a plain safe save of the same bytes (fwrite into a temporary file, flushed
// to the disk and renamed; a figure: the write builds a document in memory and serialises it,
// which the plain save does not). Each run's peak resident memory is measured on its own (the
// kernel's peak counter is reset before it), and main prints the memory ratios.
// With --tiny the file is about 50 KB.
//
// Ends with one RESULT line per goal (hvbench::Finish): read_vs_plain_sax.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "Preferences/Serializer.h"
#include "Preferences/XMLLoader.h"
#include "common/BenchCommon.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"

namespace {

// 5 << 20 is 5,242,880 bytes for a full run and 50 << 10 is 51,200 for --tiny. MakeInput stops at
// the first size that is not below this, so the real file is somewhat larger.
size_t TargetSize() { return hvbench::Size(size_t(5) << 20, size_t(50) << 10); }
const hvbench::Goal kReadGoal = hvbench::AtMost(2.0);

// MakeInput fills this once, before a benchmark is registered; the benchmarks then read it through
// TheFiles(). size is the byte count of input.xml and is the basis of the throughput figures, for
// the write too.
struct Files {
    std::filesystem::path folder;
    std::filesystem::path input, output;
    uintmax_t size = 0;
};

Files& TheFiles() { static Files files; return files; }

// Takes the path's narrow bytes as UTF-8.
zvcore::UTF16String U16(const std::filesystem::path& p) { return zvcore::UTF8to16(p.string()); }

/// Builds a settings tree of about 5 MB on disk: sections of a few dozen typed entries, nested
/// three levels, the shape of real preferences only much wider.
bool MakeInput()
{
    Files& f = TheFiles();
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/hv-bench-settings-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    f.folder = pattern;
    f.input = f.folder / "input.xml";
    f.output = f.folder / "output.xml";
    app::Serializer settings(1);
    const char16_t* types[] = {u"int32", u"double", u"bool", u"string", u"ColorRGBA"};
    // Matched to types by index. The string holds &, < and >, so writing has to escape text and
    // reading has to turn it back.
    const char16_t* values[] = {u"48000", u"0.70710678118654757", u"true",
                                u"/home/user/Music/Project & Takes/take <1>.wav",
                                u"0.5;0.25;0.125;1.0"};
    // The tree is kept between blocks and the whole of it is written again after each one, because
    // the size on disk is known only then. A full block adds 200 items of 10 keys, 2,000 entries;
    // a tiny one adds 100. As size starts at 0, at least one block is made.
    for (int block = 0; f.size < TargetSize(); ++block) {
        for (int i = 0; i < hvbench::Size(200, 10); ++i) {
            const zvcore::UTF16String path = u"Root.Prefs.Group" + zvcore::AsciiToUTF16(std::to_string(block)) +
                                             u".Item" + zvcore::AsciiToUTF16(std::to_string(i));
            // With five kinds and ten keys each kind comes twice per item: Key0 and Key5 are both
            // the int32 48000.
            for (int k = 0; k < 10; ++k)
                settings.SetValue(path, u"Key" + zvcore::AsciiToUTF16(std::to_string(k)), values[k % 5],
                                  types[k % 5]);
        }
        if (!settings.WriteFile(U16(f.input)))
            return false;
        f.size = std::filesystem::file_size(f.input);
    }
    return true;
}

/// Hands freed memory back and resets the kernel's peak resident size of this process (Linux 4.0
/// and later), so each run's peak is its own.
void ResetPeak()
{
    ::malloc_trim(0);
    // The reset lowers the peak to what is resident now, so the trim has to come first or freed
    // pages would still count. The temporary stream closes at the end of this statement, which
    // sends the 5 to the kernel before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Finds the line that begins with field and converts its kB to MB: "VmRSS: 20480 kB" gives 20.0.
// Pass the colon too, since stod must find the number right after the prefix; it skips the blanks
// and stops at the unit.
double StatusMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    // No such line: callers get 0, not an error.
    return 0;
}

// The highest resident size since the last ResetPeak, so each benchmark calls that before its
// loop.
double PeakMB() { return StatusMB("VmHWM:"); }

void SerializerRead(benchmark::State& state)
{
    app::Serializer settings(1);
    ResetPeak();
    // Taken right after the reset, so peak_MB less base_MB is what the run itself added.
    state.counters["base_MB"] = StatusMB("VmRSS:");
    for (auto _ : state) {
        // Stands inside the timed loop, so clearing the previous tree is part of the measured
        // time.
        settings.RemoveAllSections();
        uint32_t version = 0;
        if (!settings.ReadFile(U16(TheFiles().input), version))
            state.SkipWithError("read failed");
    }
    state.counters["peak_MB"] = PeakMB();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheFiles().size));
}

// Loads the tree once, untimed, and then writes that same tree in each iteration.
void SerializerWrite(benchmark::State& state)
{
    app::Serializer settings(1);
    uint32_t version = 0;
    if (!settings.ReadFile(U16(TheFiles().input), version)) {
        state.SkipWithError("read failed");
        return;
    }
    // Comes after the read, so that the memory the read needed for a while does not set the peak.
    // The loaded tree itself is part of base_MB.
    ResetPeak();
    state.counters["base_MB"] = StatusMB("VmRSS:");
    for (auto _ : state)
        if (!settings.WriteFile(U16(TheFiles().output)))
            state.SkipWithError("write failed");
    state.counters["peak_MB"] = PeakMB();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheFiles().size));
}

// Serves as both content and error handler. What it does not override keeps DefaultHandler's
// behaviour: warnings and plain errors are ignored, a fatal error is thrown.
class CountingHandler : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh*, const XMLCh*, const XMLCh*, const xercesc::Attributes&) override
    {
        ++elements;
    }
    // The parser may hand over one text in several pieces, so the lengths are added up; they count
    // XMLCh units, not bytes.
    void characters(const XMLCh*, const XMLSize_t length) override { chars += length; }
    size_t elements = 0, chars = 0;
};

// Makes a new parser for each call, so its construction is part of the plain side's time. Xerces
// must already be initialised; nothing here does that.
size_t ParsePlainly(const zvcore::UTF16String& path)
{
    std::unique_ptr<xercesc::SAX2XMLReader> parser(xercesc::XMLReaderFactory::createXMLReader());
    parser->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
    parser->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
    // The parser keeps plain pointers to the handler and does not own it, so the handler has to
    // live until parse returns.
    CountingHandler handler;
    parser->setContentHandler(&handler);
    parser->setErrorHandler(&handler);
    xercesc::LocalFileInputSource source(path.c_str());
    parser->parse(source);
    return handler.elements;
}

// Its time and peak are what main divides the other runs by, looked up under the name it is
// registered with.
void PlainXercesSax(benchmark::State& state)
{
    ResetPeak();
    state.counters["base_MB"] = StatusMB("VmRSS:");
    const zvcore::UTF16String path = U16(TheFiles().input);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParsePlainly(path));
    state.counters["peak_MB"] = PeakMB();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheFiles().size));
}

// The same bytes saved plainly and safely: what any settings write costs at least.
bool SavePlainly(const std::string& bytes, const std::filesystem::path& path)
{
    namespace fs = zvcore::filesupport;
    try {
        // The bytes go to the save's temporary file; the target is left to Commit.
        fs::SafeSave save(fs::File(U16(path)));
        FILE* out = std::fopen(save.GetTempFile().NativePath().c_str(), "wb");
        const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        // The order matters: fclose runs even after a short write, so the handle is released, and
        // its result catches errors that show up only when the buffer is flushed.
        if (!out || std::fclose(out) != 0 || !written)
            return false;
        // Reached only with the file closed and all bytes handed over; the failure paths return
        // without committing.
        save.Commit();
        return true;
    } catch (const fs::file_exception&) {
        return false;
    }
}

// Runs ours first and the plain parse second, so the judged ratio is ours / plain: 80 ms against
// 50 ms gives 1.6, within the goal of 2.0.
void ReadVsPlainSax(benchmark::State& state)
{
    app::Serializer settings(1);
    const zvcore::UTF16String path = U16(TheFiles().input);
    bool ok = true;
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(
            [&] {
                settings.RemoveAllSections();
                uint32_t version = 0;
                // ReadFile stands before && so that it still runs after an earlier failure; the
                // other way round, later pairs would time an empty step.
                ok = settings.ReadFile(path, version) && ok;
            },
            [&] { benchmark::DoNotOptimize(ParsePlainly(path)); });
    if (!ok)
        state.SkipWithError("read failed");
    hvbench::Judge(state, pairs, "read_vs_plain_sax", kReadGoal);
}

void WriteVsPlainSafeSave(benchmark::State& state)
{
    app::Serializer settings(1);
    uint32_t version = 0;
    if (!settings.ReadFile(U16(TheFiles().input), version)) {
        state.SkipWithError("read failed");
        return;
    }
    // Read before the loop, so the plain side times the saving alone. These bytes were themselves
    // written by a Serializer in MakeInput.
    std::string bytes;
    {
        std::ifstream in(TheFiles().input, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const zvcore::UTF16String path = U16(TheFiles().output);
    // A file of its own, so the two sides do not replace each other's output.
    const std::filesystem::path plain = TheFiles().folder / "plain.xml";
    bool ok = true;
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { ok = settings.WriteFile(path) && ok; }, [&] { ok = SavePlainly(bytes, plain) && ok; });
    if (!ok)
        state.SkipWithError("write failed");
    // Shown without being judged: this comparison has no goal.
    hvbench::Show(state, pairs);
}

void RegisterBenchmarks()
{
    // The name and goal must stay the same as those ReadVsPlainSax passes to Judge.
    hvbench::Expect("read_vs_plain_sax", kReadGoal);
    // These names are also the keys main looks up in the reporter, so rename them in both places.
    for (auto* b : {benchmark::RegisterBenchmark("PlainXercesSax", PlainXercesSax),
                    benchmark::RegisterBenchmark("SerializerRead", SerializerRead),
                    benchmark::RegisterBenchmark("SerializerWrite", SerializerWrite)})
        b->Unit(benchmark::kMillisecond)->Iterations(hvbench::Pairs(5));
    benchmark::RegisterBenchmark("ReadVsPlainSax", ReadVsPlainSax)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(15));
    benchmark::RegisterBenchmark("WriteVsPlainSafeSave", WriteVsPlainSafeSave)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(hvbench::Pairs(15));
}

// Keeps seconds per iteration and the peak of each run so main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // A fixed iteration count is appended to the name: "SerializerRead/iterations:5"
                // is cut to "SerializerRead".
                const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
                // The accumulated time covers the whole run: 0.5 s over 5 iterations is stored as
                // 0.1. A repeated run overwrites the earlier value.
                seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
                auto it = run.counters.find("peak_MB");
                if (it != run.counters.end())
                    peak[name] = it->second.value;
                auto base = run.counters.find("base_MB");
                if (base != run.counters.end())
                    start[name] = base->second.value;
            }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    // main reads these with [], which gives 0 for a benchmark that did not run.
    std::map<std::string, double> seconds, peak, start;
};

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    // MakeInput needs the loader, so it runs only if Load succeeded.
    if (!app::XMLLoader::Load() || !MakeInput()) {
        std::fprintf(stderr, "could not make the settings file\n");
        return 1;
    }
    std::fflush(stdout);
    ResetPeak();
    // Measured after the trim, so memory that MakeInput has freed weighs less on it.
    const double baseline = StatusMB("VmRSS:");
    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double mb = static_cast<double>(TheFiles().size) / (1 << 20);
    const double sax = reporter.seconds["PlainXercesSax"];
    const double saxExtra = reporter.peak["PlainXercesSax"] - reporter.start["PlainXercesSax"];
    std::printf("\nsettings file: %.2f MB; resident before the runs: %.1f MB\n", mb, baseline);
    for (const char* name : {"PlainXercesSax", "SerializerRead", "SerializerWrite"}) {
        const double s = reporter.seconds[name];
        // Skips a benchmark left out by a filter, which also avoids dividing by zero in mb / s.
        if (s > 0)
            std::printf("%-16s %8.1f ms  %7.1f MB/s  peak %6.1f MB (+%6.1f MB over its start)"
                        "  time / plain SAX %5.2f\n",
                        name, s * 1000, mb / s, reporter.peak[name],
                        reporter.peak[name] - reporter.start[name], sax > 0 ? s / sax : 0.0);
    }
    // These ratios compare whole peaks, including what was resident before each run: 60 MB against
    // 40 MB prints 1.50, whatever the starts were.
    const double saxPeak = reporter.peak["PlainXercesSax"];
    if (saxPeak > 0)
        std::printf("peak memory / plain SAX: read %.2f, write %.2f (plain SAX needs %.1f MB over its "
                    "start)\n",
                    reporter.peak["SerializerRead"] / saxPeak, reporter.peak["SerializerWrite"] / saxPeak,
                    saxExtra);
    // With the error code, a failed removal does not throw and the result is still reported.
    std::error_code ec;
    std::filesystem::remove_all(TheFiles().folder, ec);
    // Each Serializer and parser was local to a function that has returned, so none outlives the
    // loader.
    app::XMLLoader::Unload();
    return hvbench::Finish();
}
