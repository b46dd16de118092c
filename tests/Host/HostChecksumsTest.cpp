// hvhost's --checksums: the listing of an opened session names every clip with the MD5 of its
// source's samples, the same as the samples of the file the clip plays.

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Diagnostics/Md5.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

std::string Md5Of(const std::vector<float>& samples)
{
    app::Md5 md5;
    md5.Update(samples.data(), samples.size() * sizeof(float));
    uint8_t digest[app::Md5::kDigestSize];
    md5.Final(digest);
    std::string hex;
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
        IsolatedFolders::SetUp();
        const std::filesystem::path folder = AppDir() / "Plug-Ins" / "Session";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses");
    }
};

TEST_F(HostChecksums, EveryClipOfAnOpenedSessionIsListedWithItsSourcesSampleMd5)
{
    hvtest::TempDir files;
    const std::string a = (files.Path() / "a.wav").string();
    const std::string b = (files.Path() / "b.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(a, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 6000,
                                          [](int64_t i, int c) { return std::sin(0.01f * i + c) * 0.5f; }));
    ASSERT_TRUE(mediatest::WriteSoundFile(b, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 3000,
                                          [](int64_t i, int) { return (i % 100) / 200.0f; }));
    const std::string session = (files.Path() / "s.hvsx").string();
    const std::string prefs = "--prefs '" + (files.Path() / "prefs").string() + "'";
    int status = 0;
    std::string errors;
    hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo' --session 'add-clip " + a +
                          " track=1 at=0' --session 'add-clip " + b + " track=2 at=100' --session 'add-clip " + a +
                          " track=3 at=50' --session save",
                      status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;

    const std::string printed = hosttest::RunHost(prefs + " --checksums --open '" + session + "'", status, errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    const std::string md5a = Md5Of(mediatest::ReadSoundFile(a).samples);
    const std::string md5b = Md5Of(mediatest::ReadSoundFile(b).samples);
    ASSERT_NE(md5a, md5b);
    for (const auto& [clip, md5] : {std::pair<std::string, std::string>{"  1:1 ", md5a}, {"  2:1 ", md5b}, {"  3:1 ", md5a}}) {
        const size_t at = printed.find("\n" + clip);
        ASSERT_NE(at, std::string::npos) << clip << printed;
        const std::string line = printed.substr(at + 1, printed.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(" md5 " + md5), std::string::npos) << line;
    }

    // Without the option the listing is the single line it always was.
    const std::string plain = hosttest::RunHost(prefs + " --open '" + session + "'", status, errors);
    EXPECT_EQ(plain.find(" md5 "), std::string::npos) << plain;
    EXPECT_NE(hosttest::RunHost("--help", status, errors).find("--checksums"), std::string::npos);
}

} // namespace
