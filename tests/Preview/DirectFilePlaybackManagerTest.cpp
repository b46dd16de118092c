/*
 * Checks the two questions DirectFilePlaybackManager answers without opening a file: whether an
 * audio format can be played, and whether a path's extension is black-listed. Both go through the
 * shared const instance from Get(), and the last test asks them from several threads at once.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Preview/DirectFilePlaybackManager.h"
#include "hbe/AudioFormat.h"

using app::DirectFilePlaybackManager;

TEST(DirectFilePlaybackManager, PlayableFormatsHaveChannelsAndARateFrom6000To192000)
{
    struct Case {
        int channels;
        int rate;
        bool playable;
    } cases[] = {
        {2, 6000, true},   {2, 192000, true}, {1, 48000, true}, {6, 44100, true},
        {2, 5999, false},  {2, 192001, false}, {0, 48000, false}, {2, 0, false}, {2, -48000, false},
    };
    const DirectFilePlaybackManager& manager = DirectFilePlaybackManager::Get();
    for (const Case& c : cases) {
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(c.channels, 48000);
        // The format is created with a valid rate and then changed, so that within a row only the
        // channel count and this rate decide the answer.
        format.SetSampleRate(c.rate);
        EXPECT_EQ(manager.IsFormatPlayable(format), c.playable) << c.channels << " channels at " << c.rate;
    }
    // A default-constructed format, with nothing set, is refused as well.
    EXPECT_FALSE(manager.IsFormatPlayable(hbe::AudioFormat()));
}

TEST(DirectFilePlaybackManager, BlackListComparesTheExtensionExactly)
{
    // The entry .pkx begins like the listed .pk and .pkf, and .p is the start of both, so a prefix
    // match in either direction would fail.
    struct Case {
        const char16_t* path;
        bool listed;
    } cases[] = {
        {u"/m/a.ses", true},  {u"/m/a.hvsx", true}, {u"/m/a.xml", true},  {u"/m/a.omf", true},
        {u"/m/a.pk", true},   {u"/m/a.pkf", true},  {u"/m/a.zip", true},  {u"/m/a.txt", true},
        {u"relative.txt", true},
        {u"/m/a.SES", false},                         // case counts
        {u"/m/a.wav", false}, {u"/m/a.pkx", false}, {u"/m/a.p", false},
        {u"/m/a.txt.wav", false},                     // only the last extension
        {u"/m/ses", false},   {u"/m/.txt", false},  // no extension: a leading dot starts none
        {u"/m.txt/a", false},                         // a dot in a folder name
    };
    const DirectFilePlaybackManager& manager = DirectFilePlaybackManager::Get();
    for (const Case& c : cases)
        EXPECT_EQ(manager.IsFileOnBlackList(c.path), c.listed) << zvcore::UTF16to8(c.path);
}

// The browser asks from its workers: the first look-ups may come from several threads at once.
TEST(DirectFilePlaybackManager, QueriesAreSafeFromWorkers)
{
    // Workers count wrong answers, and the main thread checks the sum once after the joins: 4
    // threads with 500 rounds each.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&wrong] {
            // Fetched inside the worker, so when this test runs alone the manager's first use
            // happens on these threads too.
            const DirectFilePlaybackManager& manager = DirectFilePlaybackManager::Get();
            const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100);
            for (int i = 0; i < 500; ++i)
                if (!manager.IsFileOnBlackList(u"/m/a.zip") || manager.IsFileOnBlackList(u"/m/a.flac") ||
                    !manager.IsFormatPlayable(format))
                    ++wrong;
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
}
