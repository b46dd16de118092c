#pragma once
// Documents of files the tests write, opened as the editor opens them, for the tests of inserting
// media into sessions: WAV files (with a broadcast-wave time reference when asked) through the
// media-import host, and videos through the fake plug-in of the asset tests; and a player that notes
// the restarts an insertion or a relink asks of it.

#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "PlioxFactoryTestSupport.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "TestAssets.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/PlioxHost.h"
#include "zvplayer/Player.h"

namespace inserttest {

using DocumentPtr = boost::intrusive_ptr<app::Document>;
using DocumentList = std::vector<DocumentPtr>;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;

/// A player whose restart commands go into a journal.
class JournalPlayer : public zvplayer::Player {
public:
    explicit JournalPlayer(std::vector<std::string>* journal) : journal_(journal) {}
    bool StopForRestart(bool flag) override
    {
        journal_->push_back("stop for restart");
        return Player::StopForRestart(flag);
    }
    void Restart() override
    {
        journal_->push_back("restart");
        Player::Restart();
    }

private:
    std::vector<std::string>* journal_;
};

class InsertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
    }
    void TearDown() override
    {
        // A session's history holds restorers of it: closing lets go of them.
        for (const sessiontest::SessionPtr& session : sessions_)
            session->SetDocumentReadyForClose();
        sessions_.clear();
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.SetActiveDocument(nullptr);
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            (*it)->SetDocumentReadyForClose();
        manager.RemoveDocuments(DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        for (const zvcore::utility::Guid& id : installed_)
            hbe::PlioxHost::Instance().RemoveTestHandler(id);
        hbe::PlioxHost::Instance().Terminate();
    }

    /// A float WAV of `frames` frames of a ramp; with `timeReference` at least 0, its broadcast
    /// chunk holds that time reference.
    std::string Wav(const std::string& name, int channels, int rate, int64_t frames, int64_t timeReference = -1) const
    {
        const std::string path = (folder_ / name).string();
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = rate;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_TRUE(file) << path;
        if (!file)
            return path;
        if (timeReference >= 0) {
            SF_BROADCAST_INFO bext{};
            std::strncpy(bext.description, "insert test", sizeof bext.description);
            bext.time_reference_low = uint32_t(uint64_t(timeReference) & 0xffffffffu);
            bext.time_reference_high = uint32_t(uint64_t(timeReference) >> 32);
            EXPECT_EQ(sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        }
        std::vector<float> frame(size_t(channels), 0.0f);
        for (int64_t i = 0; i < frames; ++i) {
            for (float& sample : frame)
                sample = float(i % 100) / 1000.0f;
            sf_writef_float(file, frame.data(), 1);
        }
        sf_close(file);
        return path;
    }

    /// Any file: the fake video plug-in opens what it declares whatever is in it.
    std::string Touch(const std::string& name) const { return hvtest::WriteFile(folder_ / name, "x").string(); }

    /// Opens files of the extension as a video with audio.
    void InstallVideoPlugIn(const zvcore::UTF16String& extension = u"fmov")
    {
        auto plugIn = std::make_shared<factorytest::FakePlugIn>();
        plugIn->extensions = {extension};
        plugIn->opens = true;
        boost::intrusive_ptr<factorytest::FakeVideoReader> reader(new factorytest::FakeVideoReader);
        reader->displayName = u"Movie.mov";
        plugIn->reader = reader;
        const zvcore::utility::Guid id = zvcore::utility::Guid::Create();
        hbe::PlioxHost::Instance().SetTestHandler(id, plugIn);
        installed_.push_back(id);
    }

    /// The documents one request of the files makes, not activated.
    static DocumentList Open(const std::vector<std::string>& paths)
    {
        std::vector<boost::intrusive_ptr<app::AssetSpecifier>> specifiers;
        for (const std::string& path : paths)
            specifiers.emplace_back(new app::AssetSpecifier(zvcore::UTF8to16(path)));
        app::DocumentManager::FileErrors errors;
        DocumentList opened;
        app::DocumentManager::Get().OpenFiles(specifiers, true, errors, app::AssetCreationParams(), &opened);
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        return opened;
    }
    static WavePtr OpenWave(const std::string& path)
    {
        const DocumentList opened = Open({path});
        return opened.empty() ? nullptr : WavePtr(dynamic_cast<app::WaveDocument*>(opened.back().get()));
    }

    /// A new stereo 48 kHz session without tracks, closed when the test ends.
    sessiontest::SessionPtr Session(int64_t duration = 0, const std::u16string& name = u"Mix.hvsx")
    {
        sessions_.push_back(sessiontest::NewSession(duration, name));
        return sessions_.back();
    }

    hvtest::TempDir folder_;

private:
    std::vector<sessiontest::SessionPtr> sessions_;
    std::vector<zvcore::utility::Guid> installed_;
};

} // namespace inserttest
