// The writer's audio tracks formatted on workers: the same bytes as on the calling thread, for
// any number of workers, and a stop asked by the host or a failing sink ending the write as on the
// calling thread, with no worker left running.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeSessionFixture.h"
#include "SessionFile.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hsdk/InterfacePtr.h"

namespace {

using hvtest::NativeSessionTest;
using Info = boost::intrusive_ptr<app::session::SessionInfo>;

/// What a write handed to its sink, piece by piece, and the progress it reported.
struct Written {
    bool complete = false;
    std::string bytes;
    size_t piecesAfterFailure = 0;
    std::vector<int> progress;
};

/// Writes `info` with `workers` track workers. The host stops the write when the progress
/// reaches `stopAt`; the sink fails once it holds `failAt` bytes.
Written WriteWith(const Info& info, int workers, int stopAt = -1, size_t failAt = std::string::npos)
{
    Written w;
    bool failed = false;
    const hsdk::InterfacePtr<hses::IQuerySession> session =
        app::CreateQuerySession(info, [&](int current, int, const char16_t*) {
            w.progress.push_back(current);
            return current != stopAt;
        });
    w.complete = hvsx::WriteSession(*session, [&](const char* data, size_t size) {
        if (failed) {
            ++w.piecesAfterFailure;
            return false;
        }
        w.bytes.append(data, size);
        failed = w.bytes.size() >= failAt;
        return !failed;
    }, workers);
    return w;
}

/// The audio tracks whose element begins in the first `size` bytes of the file `whole`.
size_t TracksBegun(const std::string& whole, size_t size)
{
    size_t count = 0;
    for (size_t at = whole.find("\n  <audioTrack "); at != std::string::npos && at < size;
         at = whole.find("\n  <audioTrack ", at + 1))
        ++count;
    return count;
}

TEST_F(NativeSessionTest, TrackWorkersWriteTheBytesOfTheCallingThread)
{
    // A full record (escapes in a track's name, video tracks, a metronome track, properties),
    // grids large enough for the module to choose workers itself, with and without mixer stages,
    // and one whose tracks are the root's first children.
    const Info bare = hvtest::MakeGridSession(6, 80, 3, false);
    bare->files.clear();
    const struct {
        const char* name;
        Info record;
    } cases[] = {
        {"full", hvtest::MakeFullSession()},
        {"mixed grid", hvtest::MakeGridSession(12, 40, 5, true)},
        {"plain grid", hvtest::MakeGridSession(30, 20, 2, false)},
        {"one track", hvtest::MakeGridSession(1, 3, 1, true)},
        {"tracks first", bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written serial = WriteWith(c.record, 0);
        ASSERT_TRUE(serial.complete);
        for (const int workers : {1, 3, 8, 64, -1}) {
            SCOPED_TRACE(workers);
            const Written parallel = WriteWith(c.record, workers);
            EXPECT_TRUE(parallel.complete);
            EXPECT_EQ(parallel.progress, serial.progress);
            EXPECT_TRUE(parallel.bytes == serial.bytes);
        }
        // And the module's own choice, through the host's save.
        const std::filesystem::path path = TempFolder() / "session.hvsx";
        ASSERT_TRUE(Write(c.record, path));
        EXPECT_TRUE(hvtest::ReadFile(path) == serial.bytes);
    }
}

TEST_F(NativeSessionTest, TrackWorkersStopWhereTheCallingThreadStops)
{
    const Info record = hvtest::MakeGridSession(16, 30, 7, true);
    const std::string whole = WriteWith(record, 0).bytes;
    // The host stops the write at the first, a middle and the last track; the sink fails early,
    // in the middle of the tracks and at their end.
    const struct {
        int stopAt;
        size_t failAt;
    } cases[] = {
        {0, std::string::npos}, {7, std::string::npos}, {15, std::string::npos},
        {-1, 1},                {-1, whole.size() / 2}, {-1, whole.size() * 9 / 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stop at " << c.stopAt << ", fail at " << c.failAt);
        const Written serial = WriteWith(record, 0, c.stopAt, c.failAt);
        for (const int workers : {0, 2, 8}) {
            SCOPED_TRACE(workers);
            const Written w = WriteWith(record, workers, c.stopAt, c.failAt);
            EXPECT_FALSE(w.complete);
            // Nothing goes to the sink after it failed, and what went is the file's start.
            EXPECT_EQ(w.piecesAfterFailure, 0u);
            EXPECT_EQ(whole.compare(0, w.bytes.size(), w.bytes), 0);
            if (c.stopAt >= 0) {
                // Stopped by the host: no track after the stopped one is asked about.
                EXPECT_EQ(w.progress, serial.progress);
                EXPECT_EQ(w.progress.back(), c.stopAt);
            } else {
                // A failed sink: no track begun after the failure is reported.
                EXPECT_GE(w.bytes.size(), c.failAt);
                EXPECT_LE(w.progress.size(), TracksBegun(whole, w.bytes.size()) + 1);
            }
        }
    }
}

} // namespace
