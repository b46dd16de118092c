// Exporting a session for the video editor: the master in chosen layouts, nothing asked for, a
// folder that cannot be made, the peak-file preference put back however the export ends, the
// session duration at another rate, and the editor started on the launch path only after success.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "AsyncTestOperations.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Export/ExportToCinevoHelper.h"
#include "MediaTestFiles.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/CinevoEditOriginal.h"

namespace {

constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;

class ExportToCinevoTest : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        session_ = sessiontest::NewSession(0, u"Film.hvsx");
        const auto track = sessiontest::AddTrack(session_);
        const auto tone = hbe::AudioSourceSequence::CreateEmpty(u"tone", wavedoctest::Stereo48k());
        wavedoctest::AppendAudio(*tone, 12000, 0.5f);
        sessiontest::AddClip(session_, track, 0, 12000, tone);
        // The stand-in editor writes its arguments, one a line, beside it.
        editor_ = (dir_ / "editor.sh").string();
        std::ofstream(editor_) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";
        std::filesystem::permissions(editor_, std::filesystem::perms::owner_all);
        ::unsetenv(hbe::CinevoEditOriginal::kExecutableVariable);
    }
    void TearDown() override
    {
        ::unsetenv(hbe::CinevoEditOriginal::kExecutableVariable);
        app::ApplicationSettings::Get().RemoveKey(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, nullptr,
                                                  kFile);
        if (session_)
            session_->SetDocumentReadyForClose();
        session_.reset();
        assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
        WaveDocumentTest::TearDown();
    }
    static bool PeakFiles()
    {
        bool value = true;
        app::ApplicationSettings::Get().GetValue(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, value, kFile);
        return value;
    }
    /// The arguments the editor got, once it has ended; empty when it was not started.
    std::string LaunchedWith() const
    {
        int status = 0;
        if (::waitpid(-1, &status, 0) <= 0)
            return {};
        std::ifstream in(editor_ + ".args");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    hvtest::TempDir dir_;
    sessiontest::SessionPtr session_;
    std::string editor_;
};

TEST_F(ExportToCinevoTest, TheMasterInTwoLayoutsThenTheEditorOnTheLaunchPath)
{
    ::setenv(hbe::CinevoEditOriginal::kExecutableVariable, editor_.c_str(), 1);
    app::ApplicationSettings::Get().SetValue(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, true, nullptr,
                                             kFile);
    boost::intrusive_ptr<app::ExportToCinevoHelper> helper(new app::ExportToCinevoHelper(session_));
    helper->SetExportSettings(app::ExportToCinevoHelper::kExportType_Master);
    helper->SetMasterExportSettings(true, false, true);
    EXPECT_EQ(helper->GetLayouts(), (std::vector<int32_t>{1, 6}));
    helper->SetSampleRate(44100);
    helper->SetOpenInCinevo(true);
    helper->SetMultitrackExportOperation(new asynctest::TestOperation("session"));
    boost::intrusive_ptr<app::session::SessionInfo> record(new app::session::SessionInfo);
    helper->BeginExport(record, zvcore::UTF8to16(Path("out")), u"/films/cut.cvproj");
    EXPECT_FALSE(PeakFiles()) << "off while exporting";
    helper.reset(); // the running export keeps it
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_TRUE(PeakFiles());
    EXPECT_EQ(record->name, u"out");
    EXPECT_EQ(record->sampleRate, 44100u);
    EXPECT_EQ(record->duration, 11025);
    ASSERT_EQ(record->files.size(), 2u);
    EXPECT_EQ(record->files[0]->path, zvcore::UTF8to16(Path("out/Film_Mono.wav")));
    EXPECT_EQ(record->files[1]->path, zvcore::UTF8to16(Path("out/Film_51.wav")));
    EXPECT_EQ(mediatest::ReadSoundFile(Path("out/Film_51.wav")).channels, 6);
    EXPECT_EQ(LaunchedWith(), "/L\n/films/cut.cvproj\n");
}

TEST_F(ExportToCinevoTest, ThePreferenceIsPutBackAndTheEditorStartedOnlyAfterSuccess)
{
    ::setenv(hbe::CinevoEditOriginal::kExecutableVariable, editor_.c_str(), 1);
    hvtest::WriteFile(dir_ / "a-file", "not a folder");
    const struct {
        const char* what;
        std::string folder;
        bool withSessionExport;
        bool cancel;
        bool launches;
    } rows[] = {
        {"no layout: done at once", Path("none"), true, false, true},
        {"a folder that cannot be made", Path("a-file/out"), true, false, false},
        {"no session export", Path("n"), false, false, false},
        {"a cancelled export", Path("c"), true, true, false},
    };
    for (const bool before : {false, true}) {
        for (const auto& r : rows) {
            app::ApplicationSettings::Get().SetValue(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, before,
                                                     nullptr, kFile);
            boost::intrusive_ptr<app::ExportToCinevoHelper> helper(new app::ExportToCinevoHelper(session_));
            helper->SetExportSettings(r.cancel ? app::ExportToCinevoHelper::kExportType_ClipTracks
                                               : app::ExportToCinevoHelper::kExportType_Master);
            helper->SetOpenInCinevo(true);
            boost::intrusive_ptr<asynctest::TestOperation> sessionExport(new asynctest::TestOperation(
                "session", nullptr, [](asynctest::TestOperation& op) { op.Cancel(); }));
            if (r.withSessionExport)
                helper->SetMultitrackExportOperation(r.cancel ? sessionExport
                                                              : new asynctest::TestOperation("session"));
            helper->BeginExport(new app::session::SessionInfo, zvcore::UTF8to16(r.folder), u"/p");
            ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); })) << r.what;
            EXPECT_EQ(PeakFiles(), before) << r.what;
            EXPECT_EQ(LaunchedWith(), r.launches ? "/L\n/p\n" : "") << r.what;
            EXPECT_TRUE(helper->GetLaunchError().empty()) << r.what;
        }
    }
}

TEST(CinevoLauncher, TheThreeFailures)
{
    ::unsetenv(hbe::CinevoEditOriginal::kExecutableVariable);
    EXPECT_THROW(hbe::CinevoEditOriginal(u"/L", 0).LaunchApplication(u"/p"),
                 hbe::CreatorAtom::invalid_creator_atom_exception);
    EXPECT_THROW(hbe::CinevoEditOriginal(u"/L", hbe::CinevoEditOriginal::kCreatorCode).LaunchApplication(u"/p"),
                 hbe::CreatorAtom::app_not_installed_exception);
    ::setenv(hbe::CinevoEditOriginal::kExecutableVariable, "relative/editor", 1);
    EXPECT_THROW(hbe::CinevoEditOriginal(u"/L", hbe::CinevoEditOriginal::kCreatorCode).LaunchApplication(u"/p"),
                 hbe::CreatorAtom::app_not_installed_exception);
    ::unsetenv(hbe::CinevoEditOriginal::kExecutableVariable);
}

TEST_F(ExportToCinevoTest, AMissingEditorIsNotAFailureOfTheExportButIsKept)
{
    boost::intrusive_ptr<app::ExportToCinevoHelper> helper(new app::ExportToCinevoHelper(session_));
    helper->SetExportSettings(app::ExportToCinevoHelper::kExportType_Master);
    helper->SetOpenInCinevo(true);
    helper->SetMultitrackExportOperation(new asynctest::TestOperation("session"));
    helper->BeginExport(new app::session::SessionInfo, zvcore::UTF8to16(Path("m")), u"/p");
    EXPECT_TRUE(PeakFiles());
    EXPECT_NE(helper->GetLaunchError().find("not installed"), std::string::npos) << helper->GetLaunchError();
}

} // namespace
