// hvhost's --checksums: the listing of an opened session names every clip with the MD5 of its
// source's samples, the same as the samples of the file the clip plays.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Diagnostics/Md5.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Hashes the bytes of the floats as they lie in memory, so two sample lists give the same text
// only when they agree bit for bit, short of a hash collision. Update takes a length in bytes,
// hence the multiplication by the size of a float.
std::string Md5Of(const std::vector<float>& samples)
{
    app::Md5 md5;
    md5.Update(samples.data(), samples.size() * sizeof(float));
    uint8_t digest[app::Md5::kDigestSize];
    md5.Final(digest);
    std::string hex;
    // Two hex digits and the terminating zero. The padding in the format matters: the byte 10 has
    // to give "0a", because a bare "a" would shift everything after it.
    char byte[3];
    for (uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        hex += byte;
    }
    return hex;
}

class HostChecksums : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The base class goes first, since AppDir() below relies on the folders it sets up.
        IsolatedFolders::SetUp();
        const std::filesystem::path folder = AppDir() / "Plug-Ins" / "Session";
        // copy_file does not create missing parent folders, so the session module's folder has to
        // exist before the copy.
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses");
    }
};

TEST_F(HostChecksums, EveryClipOfAnOpenedSessionIsListedWithItsSourcesSampleMd5)
{
    hvtest::TempDir files;
    const std::string a = (files.Path() / "a.wav").string();
    const std::string b = (files.Path() / "b.wav").string();
    // The channel number is added to the phase, so left and right differ and mixing up the
    // channels would change the MD5.
    ASSERT_TRUE(mediatest::WriteSoundFile(a, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 6000,
                                          [](int64_t i, int c) { return std::sin(0.01f * i + c) * 0.5f; }));
    // A mono ramp that starts again every 100 frames: frame 150 gives 50 / 200 = 0.25. With the
    // stereo file before it, both channel counts are hashed.
    ASSERT_TRUE(mediatest::WriteSoundFile(b, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 3000,
                                          [](int64_t i, int) { return (i % 100) / 200.0f; }));
    const std::string session = (files.Path() / "s.hvsx").string();
    const std::string prefs = "--prefs '" + (files.Path() / "prefs").string() + "'";
    int status = 0;
    std::string errors;
    // File a is used twice, on tracks 1 and 3, with b between them, so a listing that gave MD5s by
    // position or reused the last one would fail. The save comes last because the next run knows
    // the session only from its file.
    hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo' --session 'add-clip " + a +
                          " track=1 at=0' --session 'add-clip " + b + " track=2 at=100' --session 'add-clip " + a +
                          " track=3 at=50' --session save",
                      status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;

    const std::string printed = hosttest::RunHost(prefs + " --checksums --open '" + session + "'", status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    const std::string md5a = Md5Of(mediatest::ReadSoundFile(a).samples);
    const std::string md5b = Md5Of(mediatest::ReadSoundFile(b).samples);
    // With equal sums the loop below could not tell a clip listed with the wrong file's MD5.
    ASSERT_NE(md5a, md5b);
    for (const auto& [clip, md5] : {std::pair<std::string, std::string>{"  1:1 ", md5a}, {"  2:1 ", md5b}, {"  3:1 ", md5a}}) {
        const size_t at = printed.find("\n" + clip);
        ASSERT_NE(at, std::string::npos) << clip << printed;
        // Here at is the newline before the clip's line. With newlines at 10 and 50 this takes 39
        // characters from 11, which is up to 49. If no newline follows, the length becomes huge
        // and substr stops at the end of the text.
        const std::string line = printed.substr(at + 1, printed.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(" md5 " + md5), std::string::npos) << line;
    }

    // Without the option the listing is the single line it always was.
    const std::string plain = hosttest::RunHost(prefs + " --open '" + session + "'", status, errors);
    EXPECT_EQ(plain.find(" md5 "), std::string::npos) << plain;
    EXPECT_NE(hosttest::RunHost("--help", status, errors).find("--checksums"), std::string::npos);
}

// Three runs share one prefs folder: the first saves the session, the second moves a clip and is
// killed without a save line, the third recovers. The saved file still has the clip at 0, so a
// start of 96000 has to come from the copy.
TEST_F(HostChecksums, AKilledHostsSessionComesBackFromItsCopyWithTheMovedClipAndEveryClipsAudio)
{
    hvtest::TempDir files;
    std::vector<std::string> wavs;
    for (int n = 0; n < 3; ++n) {
        wavs.push_back((files.Path() / ("w" + std::to_string(n) + ".wav")).string());
        // Length and step depend on n, so each file has an MD5 of its own. Frame 40 gives 120 % 97
        // = 23, or 0.115, for n = 0, and 160 % 97 = 63, or 0.315, for n = 1. The first file's 4000
        // frames put the moved clip's end at 96000 + 4000 = 100000.
        ASSERT_TRUE(mediatest::WriteSoundFile(wavs.back(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 4000 + 1000 * n,
                                              [n](int64_t i, int) { return ((i * (n + 3)) % 97) / 200.0f; }));
    }
    const std::string session = (files.Path() / "S.hvsx").string();
    const std::filesystem::path prefsDir = files.Path() / "prefs";
    const std::string prefs = "--prefs '" + prefsDir.string() + "'";
    int status = 0;
    std::string errors;
    std::string make = prefs + " --session 'new " + session + " 48000 stereo'";
    for (int n = 0; n < 3; ++n)
        make += " --session 'add-clip " + wavs[n] + " track=" + std::to_string(n + 1) + " at=0'";
    hosttest::RunHost(make + " --session save", status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    // Written between the runs: the first has ended, and the second finds the autosave interval
    // when it starts.
    hvtest::WriteFile(prefsDir / "ApplicationSettings.xml",
                      "<Section label=\"Root\" version=\"32\"><Section label=\"Prefs\"><Section label=\"Multitrack\">"
                      "<KeyVal Key=\"MultitrackAutoSaveInterval\" Type=\"double\">0.02</KeyVal>"
                      "<KeyVal Key=\"MultitrackBackupEnabled\" Type=\"bool\">false</KeyVal>"
                      "</Section></Section></Section>");

    // The copy written after the drag is announced by the status line that follows it.
    bool dragged = false;
    // The callback sees the output line by line and returns true once the run may be killed. A
    // status line before the drag does not count, because dragged is still false then. The idle
    // time of 30 seconds leaves room for the copy to be written.
    const std::string first = hosttest::RunHostUntilKilled(
        prefs + " --open '" + session + "' --session 'drag 1:1 96000' --idle 30", [&](const std::string& line) {
            if (line.rfind("drag 1:1 96000", 0) == 0)
                dragged = true;
            return dragged && line.rfind("status ", 0) == 0 && line.find(" completed in ") != std::string::npos;
        });
    ASSERT_TRUE(dragged) << first;
    ASSERT_NE(first.find("\nstatus "), std::string::npos) << first;

    // No --open here: the session can come only from what the killed run left under the same prefs
    // folder.
    const std::string recovered = hosttest::RunHost(prefs + " --recover --checksums --session clips", status, errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors << recovered;
    EXPECT_NE(recovered.find("Recovered \"S.hvsx\": multitrack document"), std::string::npos) << recovered;
    for (int n = 0; n < 3; ++n) {
        const std::string clip = "\n  " + std::to_string(n + 1) + ":1 ";
        const size_t at = recovered.find(clip);
        ASSERT_NE(at, std::string::npos) << clip << recovered;
        const std::string line = recovered.substr(at + 1, recovered.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(" md5 " + Md5Of(mediatest::ReadSoundFile(wavs[n]).samples)), std::string::npos) << line;
    }
    // The copy holds the moved clip.
    EXPECT_NE(recovered.find("clips\n  1:1 \"w0\" start 96000 end 100000"), std::string::npos) << recovered;
}

} // namespace
