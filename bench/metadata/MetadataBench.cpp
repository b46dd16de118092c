// Caching a file-backed metadata resource beside a plain copy of its bytes:
// - ours: CreateCachedResourceList of one 100 MiB hbe::MetadataResourceFile, which copies it into
//   a new file-backed resource in 1 MiB pieces;
// - the reference: read() and write() through one 1 MiB buffer from a file holding the same bytes
//   into a new unlinked file of the same folder.
// Each turn makes its copy and drops it. Heap use is counted by the global allocation functions
// below; the peak of ours above what was live before it should be the one chunk buffer.
// Markers: the metadata of a WAV file with 200,000 cue points (2,000 with --tiny) as opening it
// makes it: its resources cached, read, made ready and written in its crash-recovery form (to a
// property list and that list to a file); the peak of the heap above what was live before, per
// marker, while the metadata and its list live.
// Arguments: --tiny (3 MiB, a smoke run), then Google Benchmark's own.
//
// Ends with one RESULT line per goal (hvbench::Finish): metadata_cache_file_resource_plain_vs_ours,
// metadata_cache_peak_heap_in_chunks, metadata_marker_heap.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "Metadata/Metadata.h"
#include "common/BenchCommon.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MediaChunks.h"
#include "hbe/MetadataResourceBuffer.h"
#include "hbe/MetadataResourceFile.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/threads/Threads.h"

namespace {

std::atomic<int64_t> gLiveHeap{0};
std::atomic<int64_t> gPeakHeap{0};

void Counted(void* p)
{
    const int64_t live = gLiveHeap.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = gPeakHeap.load();
    while (live > peak && !gPeakHeap.compare_exchange_weak(peak, live)) {
    }
}

} // namespace

// The replacements pair malloc with free themselves; the compiler cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    Counted(p);
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    gLiveHeap.fetch_sub(int64_t(malloc_usable_size(p)));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int64_t kChunk = app::Metadata::kResourceCopyChunkSize;

std::filesystem::path gFolder;
std::filesystem::path gPlainSource;
hbe::MetadataResourceList gSource;
int64_t gSize = 0;

unsigned char ByteAt(int64_t offset) { return static_cast<unsigned char>((offset * 2654435761u) >> 13); }

bool MakeSources()
{
    std::vector<unsigned char> chunk(static_cast<size_t>(kChunk));
    boost::intrusive_ptr<hbe::MetadataResourceFile> resource =
        new hbe::MetadataResourceFile(zvcore::utility::Guid::FromString("5a0b9b3e-5c4e-4c1e-8d0e-2f6b1c7d9e01"));
    const int fd = ::open(gPlainSource.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    for (int64_t offset = 0; ok && offset < gSize; offset += kChunk) {
        const int64_t count = std::min(kChunk, gSize - offset);
        for (int64_t i = 0; i < count; ++i)
            chunk[size_t(i)] = ByteAt(offset + i);
        ok = resource->WriteBytes(offset, count, chunk.data()) && ::write(fd, chunk.data(), size_t(count)) == count;
    }
    ok = ::close(fd) == 0 && ok;
    gSource = {resource};
    return ok;
}

int64_t Ours()
{
    hbe::MetadataResourceList copies;
    bool tooLarge = false;
    if (!app::Metadata::CreateCachedResourceList(gSource, copies, tooLarge) || tooLarge || copies.size() != 1)
        return -1;
    return copies[0]->GetSize();
}

int64_t Plain()
{
    std::vector<unsigned char> buffer(static_cast<size_t>(kChunk));
    const int in = ::open(gPlainSource.c_str(), O_RDONLY | O_CLOEXEC);
    std::string pattern = (gFolder / "plain-XXXXXX").string();
    const int out = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (in < 0 || out < 0)
        return -1;
    ::unlink(pattern.c_str());
    int64_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        if (::write(out, buffer.data(), size_t(n)) != n)
            return -1;
        copied += n;
    }
    ::close(in);
    ::close(out);
    return copied;
}

void CacheVsPlainCopy(benchmark::State& state)
{
    hvbench::Alternation pairs;
    int64_t plain = 0, ours = 0;
    for (auto _ : state)
        pairs.Run([&] { plain = Plain(); }, [&] { ours = Ours(); });
    if (plain != gSize || ours != gSize) {
        state.SkipWithError("a copy came out short");
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * gSize);
    hvbench::Judge(state, pairs, "metadata_cache_file_resource_plain_vs_ours", hvbench::AtLeast(0.8));
}

void PeakHeapOfOurs(benchmark::State& state)
{
    double chunks = 0;
    for (auto _ : state) {
        const int64_t before = gLiveHeap.load();
        gPeakHeap.store(before);
        if (Ours() != gSize) {
            state.SkipWithError("the copy came out short");
            return;
        }
        chunks = double(gPeakHeap.load() - before) / double(kChunk);
    }
    state.counters["peak_heap_chunks"] = chunks;
    hvbench::Record("metadata_cache_peak_heap_in_chunks", chunks, hvbench::AtMost(1.05));
}

int gCues = 0;

// A "cue " chunk of that many points, one a sample apart.
hbe::MetadataResourceList CueResources(int count)
{
    std::string bytes;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((v >> (8 * i)) & 0xFF));
    };
    put(uint32_t(count));
    for (int i = 0; i < count; ++i) {
        put(uint32_t(i + 1)); // id
        put(uint32_t(i));     // play order position
        bytes += "data";
        put(0);
        put(0);
        put(uint32_t(i)); // sample offset
    }
    return {new hbe::MetadataResourceBuffer(hbe::GetChunkResourceTypeID(hbe::ChunkFamily::Riff, "cue "), bytes.data(),
                                            int32_t(bytes.size()))};
}

void PeakHeapPerMarker(benchmark::State& state)
{
    const hbe::MetadataResourceList file = CueResources(gCues);
    const zvcore::filesupport::File record(zvcore::UTF8to16((gFolder / "record.plist").string()));
    double perMarker = 0;
    size_t markers = 0;
    for (auto _ : state) {
        const int64_t before = gLiveHeap.load();
        gPeakHeap.store(before);
        {
            hbe::MetadataResourceList cached;
            bool tooLarge = false;
            boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
            if (!app::Metadata::CreateCachedResourceList(file, cached, tooLarge) || !metadata->Initialize(cached, false)) {
                state.SkipWithError("the resources were not read");
                return;
            }
            metadata->SetReadyForUse(48000);
            zvcore::proplist::PropList list;
            metadata->SerializeOut(list, 48000);
            zvcore::proplist::utils::SavePropList(record, list);
            markers = metadata->GetMarkerContainer()->GetAllMarkers().size();
        }
        perMarker = double(gPeakHeap.load() - before) / double(gCues);
    }
    if (markers != size_t(gCues)) {
        state.SkipWithError("markers were lost");
        return;
    }
    state.counters["peak_heap_per_marker"] = perMarker;
    hvbench::Record("metadata_marker_heap", perMarker, hvbench::AtMost(400));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    gSize = hvbench::Size<int64_t>(104857600, 3 * kChunk + 12345);
    gCues = hvbench::Size<int>(200000, 2000);
    zvcore::threads::RegisterMainThread(); // the metadata is used on the main thread only

    // The resources' backing files go to the temporary root; keep this run's in a folder of its own.
    std::string folder = (std::filesystem::temp_directory_path() / "hvbench-metadata-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 1;
    gFolder = folder;
    if (!std::getenv("HV_TEMP_DIR"))
        ::setenv("HV_TEMP_DIR", folder.c_str(), 1);
    gPlainSource = gFolder / "source.bin";
    if (!MakeSources()) {
        std::fprintf(stderr, "cannot write the %lld-byte sources in %s\n", (long long)gSize, folder.c_str());
        return 1;
    }
    std::printf("a %.1f MiB file-backed resource, copied in %lld-byte pieces\n", double(gSize) / (1 << 20),
                (long long)kChunk);

    hvbench::Expect("metadata_cache_file_resource_plain_vs_ours", hvbench::AtLeast(0.8));
    hvbench::Expect("metadata_cache_peak_heap_in_chunks", hvbench::AtMost(1.05));
    hvbench::Expect("metadata_marker_heap", hvbench::AtMost(400));
    hvbench::RegisterPairs("CacheVsPlainCopy", CacheVsPlainCopy, 9, benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PeakHeapOfOurs", PeakHeapOfOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PeakHeapPerMarker", PeakHeapPerMarker)->Iterations(1)->Unit(benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of the run: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    gSource.clear();
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
    return hvbench::Finish();
}
