/*
 * Builds what a transport needs around it and puts shared state back afterwards. TransportFixture
 * owns the transport; players from TestPlayer::Create are bound to it, StateLog listens to it, and
 * TestDocumentAccess can answer for the active document once installed. Settings, active player,
 * document access, audio device and renderable rates outlive a single test, so SetUp and TearDown
 * reset them between tests. The transport is created with the fixture object and is the first
 * thing TearDown destroys.
 */
#pragma once
// Doubles and a fixture for the transport's tests: a stream of a given length and time base, a
// player over it that can record, and a transport of the test's own (its constructor is the
// singleton's), with its protected members reachable.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Transport/TransportDocumentAccess.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvplayer/AudioDeviceRenderer.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"

namespace transporttest {

class TestStream : public zvcore::utility::RefCountedObject, public zvplayer::AudioPlaybackStream {
public:
    TestStream(int64_t duration, double timeScale) : duration_(duration), timeScale_(timeScale) {}
    int64_t GetDuration() const override { return duration_; }
    double GetTimeScale() const override { return timeScale_; }
    void SetInputMonitoring(bool) override {}
    void SetDuration(int64_t duration) { duration_ = duration; }

private:
    int64_t duration_;
    double timeScale_;
};

// The constructor is private, so instances come from Create and have a master stream from the
// start.
class TestPlayer : public zvplayer::Player {
public:
    static boost::intrusive_ptr<TestPlayer> Create(int64_t duration = 48000, double rate = 48000.0,
                                                   bool recordCapable = true)
    {
        // A counted pointer owns the player before the stream is attached, so a reference taken
        // and dropped inside that call cannot bring the count to zero and delete it.
        boost::intrusive_ptr<TestPlayer> player(new TestPlayer(recordCapable));
        player->SetMasterPlaybackStream(new TestStream(duration, rate));
        return player;
    }
    bool IsRecordCapable() const override { return recordCapable_; }
    int deactivations = 0;
    // Counts, then runs the real deactivation, so a test can check both how often it happened and
    // its effect, such as the player being stopped.
    void Deactivate() override
    {
        ++deactivations;
        Player::Deactivate();
    }

private:
    explicit TestPlayer(bool recordCapable) : recordCapable_(recordCapable) {}
    bool recordCapable_;
};

/// The active document as the transport sees it.
class TestDocumentAccess : public app::TransportDocumentAccess {
public:
    bool hasDocument = true;
    int32_t rate = 48000;
    bool noChannelSelected = false;
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack = hbe::AudioHvCompRack::Create();
    boost::intrusive_ptr<hbe::AudioComponent> liveEffect;

    // Without a document, value stays as the caller passed it and the false result is the only
    // sign of that.
    bool GetActiveDocumentSampleRate(int32_t& value) const override
    {
        if (hasDocument)
            value = rate;
        return hasDocument;
    }
    bool IsActiveWaveDocumentWithoutChannelSelected() const override { return noChannelSelected; }
    boost::intrusive_ptr<hbe::AudioHvCompRack> GetActiveWaveDocumentEffectsRack() const override { return rack; }
    boost::intrusive_ptr<hbe::AudioComponent> GetActiveWaveDocumentLiveEffect() const override { return liveEffect; }
};

class TestComponent : public hbe::AudioComponent {};

/// A transport of the test's own.
class TestTransport : public app::Transport {
public:
    using Transport::EnsureOurPlayerIsActive;
    using Transport::SetPlayListForSkipSelection;
    using Transport::IsRecordEnabled;
    using Transport::ModifyState;
    using Transport::SetState;
    using Transport::ToggleState;
};

/// Every state change heard, as (new, old).
struct StateLog {
    // Members are destroyed in reverse order, so connection, declared after this, disconnects
    // before the vector goes. The slot captures this, so a StateLog must stay where it was built:
    // after a move the slot would still write to the old object.
    std::vector<std::pair<unsigned int, unsigned int>> changes;
    boost::signals2::scoped_connection connection;
    explicit StateLog(app::Transport& transport)
    {
        connection = transport.ConnectTransportStateChanged(
            [this](app::Transport::StateWord now, app::Transport::StateWord old) {
                changes.emplace_back(now.Get(), old.Get());
            });
    }
};

class TransportFixture : public ::testing::Test {
protected:
    static constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;

    // Every test starts from default settings: what an earlier test stored must not leak in.
    void SetUp() override
    {
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
        app::ApplicationSettings::Get().RemoveAllContentsOfSection(u"Root", nullptr, kFile);
    }
    void TearDown() override
    {
        // The transport goes first, so it can no longer react when the active player is cleared
        // and the device is replaced below.
        transport_.reset();
        app::TransportDocumentAccess::Install(nullptr);
        hbe::ActivePlayerManager::Get().SetActivePlayer(nullptr);
        // Tests install devices of their own or none at all; the default is put back so the next
        // test does not inherit them.
        const zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        zvaudiodevice::InstallDevice(&device);
        zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(
            zvplayer::AudioDeviceRenderer::kLowestSampleRate, zvplayer::AudioDeviceRenderer::kHighestSampleRate);
        // The next fixture's transport is made before its SetUp runs: leave defaults behind too.
        app::ApplicationSettings::Get().RemoveAllContentsOfSection(u"Root", nullptr, kFile);
        app::ApplicationSettings::Get().Terminate(kFile, false);
    }

    static void SetBool(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(section, key, value, nullptr, kFile);
    }
    // The result of GetValue is not looked at: value starts as fallback, and that is what comes
    // back if nothing is written to it.
    static bool GetBool(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool fallback)
    {
        bool value = fallback;
        app::ApplicationSettings::Get().GetValue<bool>(section, key, value, kFile);
        return value;
    }

    // Usable until TearDown resets transport_; after that there is nothing to dereference.
    TestTransport& T() { return *transport_; }

    std::unique_ptr<TestTransport> transport_ = std::make_unique<TestTransport>();
};

} // namespace transporttest
