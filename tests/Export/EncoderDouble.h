#pragma once
// A stand-in for the encoder application behind hmc::qencsupport::Server: each request answers
// as its script says (at once, negatively, from another thread, or never, keeping the reply for
// the test to give later), and every call is journalled with the thread it came on. It describes
// an encoder (its name, whether it is installed, its formats and their presets, each preset with
// its channel configuration and settings summary), which the listing requests answer from. A
// manual clock replaces the operation's half-second waits: each slice counts, runs the test's
// hook and returns at once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Export/AddFileToQencQueueOperation.h"
#include "hmc/qencsupport/Server.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace qenctest {

enum class Answer {
    Yes,           ///< true, at once, on the calling thread
    No,            ///< false, at once
    YesFromThread, ///< true, from a thread of the double's own
    Never,         ///< kept: Pending() gives it to the test (a listing request's: GiveHeld)
};

struct PresetInfo {
    zvcore::UTF16String name;
    zvmediatypes::AudioChannelConfiguration configuration;
    zvcore::UTF16String summary;
};

struct FormatInfo {
    zvcore::UTF16String name;
    zvcore::UTF16String extension;
    std::vector<PresetInfo> user;
    std::vector<PresetInfo> matchSource;
    std::vector<PresetInfo> system;
};

class EncoderDouble {
public:
    struct State {
        std::mutex mutex;
        std::vector<std::string> calls;
        std::vector<uint64_t> threads;
        std::vector<float> progressAtCall;
        hmc::qencsupport::ReplyFunction pending;
        zvcore::filesupport::File queuedFile;
        zvcore::filesupport::File destination;
        hmc::qencsupport::Preset::Ptr preset;
        std::vector<std::thread> repliers;
        Answer connect = Answer::Yes;
        Answer queue = Answer::Yes;
        std::function<float()> progress;
        /// Runs when a file is queued, on the thread that queues it.
        std::function<void()> onQueue;

        // The encoder described, and how its listing requests answer.
        zvcore::UTF16String name = u"Qenc Double";
        bool installed = true;
        std::vector<FormatInfo> formats;
        Answer disconnect = Answer::Yes;
        Answer listing = Answer::Yes;       ///< formats and presets
        Answer configuration = Answer::Yes; ///< a preset's channel configuration
        Answer summary = Answer::Yes;       ///< a preset's settings summary
        /// Runs on the thread each answer of a preset's channel configuration is given on, first.
        std::function<void()> onConfigurationAnswer;
        /// Answers kept by Never, in the order asked.
        std::vector<std::function<void()>> held;

        void Note(const std::string& call)
        {
            calls.push_back(call);
            threads.push_back(zvcore::threads::GetCurrentThreadID());
            progressAtCall.push_back(progress ? progress() : -1.0f);
        }
        /// Called without the lock held: an answer at once may call back into the double.
        void Reply(Answer answer, const hmc::qencsupport::ReplyFunction& reply)
        {
            switch (answer) {
            case Answer::Yes:
                reply(true);
                break;
            case Answer::No:
                reply(false);
                break;
            case Answer::YesFromThread: {
                std::lock_guard lock(mutex);
                repliers.emplace_back([reply] { reply(true); });
                break;
            }
            case Answer::Never: {
                std::lock_guard lock(mutex);
                pending = reply;
                break;
            }
            }
        }
    };

    EncoderDouble(Answer connect, Answer queue)
        : state_(std::make_shared<State>()),
          scope_([state = state_] { return std::make_unique<Connection>(state); },
                 [state = state_] {
                     std::lock_guard lock(state->mutex);
                     return state->installed;
                 })
    {
        state_->connect = connect;
        state_->queue = queue;
    }
    ~EncoderDouble()
    {
        JoinRepliers();
        // What it keeps may hold presets and formats, which hold its connections, which hold it.
        std::vector<std::function<void()>> held;
        hmc::qencsupport::Preset::Ptr preset;
        hmc::qencsupport::ReplyFunction pending;
        {
            std::lock_guard lock(state_->mutex);
            held.swap(state_->held);
            preset.swap(state_->preset);
            pending.swap(state_->pending);
        }
    }

    State& GetState() { return *state_; }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    hmc::qencsupport::ReplyFunction Pending()
    {
        std::lock_guard lock(state_->mutex);
        return state_->pending;
    }
    /// A preset of the described encoder, listed through a connection of the double's own.
    hmc::qencsupport::Preset::Ptr MakePreset(const zvcore::UTF16String& name)
    {
        const std::shared_ptr<Connection> connection = std::make_shared<Connection>(state_);
        const PresetInfo info = connection->Find(name);
        return new hmc::qencsupport::Preset(name, zvmediatypes::GetChannelCount(info.configuration), connection);
    }
    /// Gives the answers kept so far, in order, here or each from a thread of its own.
    void GiveHeld(bool fromThreads)
    {
        std::vector<std::function<void()>> held;
        {
            std::lock_guard lock(state_->mutex);
            held.swap(state_->held);
            if (fromThreads) {
                for (std::function<void()>& answer : held)
                    state_->repliers.emplace_back(std::move(answer));
                return;
            }
        }
        for (const std::function<void()>& answer : held)
            answer();
    }
    size_t HeldCount()
    {
        std::lock_guard lock(state_->mutex);
        return state_->held.size();
    }
    /// Waits for every answer given from a thread of the double's.
    void JoinRepliers()
    {
        std::vector<std::thread> repliers;
        {
            std::lock_guard lock(state_->mutex);
            repliers.swap(state_->repliers);
        }
        for (std::thread& replier : repliers)
            replier.join();
    }

private:
    class Connection : public hmc::qencsupport::ServerConnection {
    public:
        explicit Connection(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void Connect(const hmc::qencsupport::ReplyFunction& reply) override
        {
            Answer answer;
            {
                std::lock_guard lock(state_->mutex);
                state_->Note("connect");
                answer = state_->connect;
            }
            state_->Reply(answer, reply);
        }
        void AddFileToQueue(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir&,
                            const zvcore::filesupport::File& destination, const hmc::qencsupport::Preset::Ptr& preset,
                            const hmc::qencsupport::ReplyFunction& reply) override
        {
            Answer answer;
            {
                std::lock_guard lock(state_->mutex);
                state_->Note("queue");
                state_->queuedFile = source;
                state_->destination = destination;
                state_->preset = preset;
                if (state_->onQueue)
                    state_->onQueue();
                answer = state_->queue;
            }
            state_->Reply(answer, reply);
        }
        void RunBatch() override
        {
            std::lock_guard lock(state_->mutex);
            state_->Note("run");
        }
        void Disconnect(const hmc::qencsupport::ReplyFunction& reply) override
        {
            Give("disconnect", &State::disconnect, [reply](bool) { reply(false); });
        }
        zvcore::UTF16String GetName() const override
        {
            std::lock_guard lock(state_->mutex);
            return state_->name;
        }
        void GetFormats(const hmc::qencsupport::FormatsReply& reply) override
        {
            hmc::qencsupport::FormatList formats;
            {
                std::lock_guard lock(state_->mutex);
                for (const FormatInfo& format : state_->formats)
                    formats.emplace_back(new hmc::qencsupport::Format(format.name, format.extension, shared_from_this()));
            }
            Give("formats", &State::listing, [reply, formats](bool success) { reply(success, formats); });
        }
        void GetPresets(const hmc::qencsupport::Format& format, const hmc::qencsupport::PresetsReply& reply) override
        {
            hmc::qencsupport::PresetList user, matchSource, system;
            {
                std::lock_guard lock(state_->mutex);
                for (const FormatInfo& info : state_->formats)
                    if (info.name == format.GetName()) {
                        user = MakePresets(info.user);
                        matchSource = MakePresets(info.matchSource);
                        system = MakePresets(info.system);
                        break;
                    }
            }
            Give("presets", &State::listing,
                 [reply, user, matchSource, system](bool success) { reply(success, user, matchSource, system); });
        }
        void GetAudioChannelConfiguration(const hmc::qencsupport::Preset& preset,
                                          const hmc::qencsupport::ChannelConfigurationReply& reply) override
        {
            const PresetInfo info = Find(preset);
            std::function<void()> first;
            {
                std::lock_guard lock(state_->mutex);
                first = state_->onConfigurationAnswer;
            }
            Give("configuration", &State::configuration, [reply, info, first](bool success) {
                if (first)
                    first();
                reply(success, info.configuration);
            });
        }
        void GetExporterSettingsSummary(const hmc::qencsupport::Preset& preset,
                                        const hmc::qencsupport::SettingsSummaryReply& reply) override
        {
            const PresetInfo info = Find(preset);
            Give("summary", &State::summary, [reply, info](bool success) { reply(success, info.summary); });
        }

    private:
        /// Answers `give` as `State::*mode` says: true or false here, true from a thread, or kept.
        void Give(const std::string& call, Answer State::*mode, std::function<void(bool)> give)
        {
            Answer answer;
            {
                std::lock_guard lock(state_->mutex);
                state_->Note(call);
                answer = (*state_).*mode;
                if (answer == Answer::YesFromThread) {
                    state_->repliers.emplace_back([give] { give(true); });
                    return;
                }
                if (answer == Answer::Never) {
                    state_->held.emplace_back([give] { give(true); });
                    return;
                }
            }
            give(answer == Answer::Yes);
        }
        hmc::qencsupport::PresetList MakePresets(const std::vector<PresetInfo>& infos)
        {
            hmc::qencsupport::PresetList presets;
            for (const PresetInfo& info : infos)
                presets.emplace_back(new hmc::qencsupport::Preset(
                    info.name, zvmediatypes::GetChannelCount(info.configuration), shared_from_this()));
            return presets;
        }
        PresetInfo Find(const hmc::qencsupport::Preset& preset) { return Find(preset.GetName()); }

    public:
        PresetInfo Find(const zvcore::UTF16String& name)
        {
            std::lock_guard lock(state_->mutex);
            for (const FormatInfo& format : state_->formats)
                for (const auto* list : {&format.user, &format.matchSource, &format.system})
                    for (const PresetInfo& info : *list)
                        if (info.name == name)
                            return info;
            return PresetInfo{name, {}, {}};
        }

    private:

        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_;
    hmc::qencsupport::ScopedServerFactory scope_;
};

/// The waits of the hand-off on a manual clock: a slice is counted, `onSlice` (may be empty) runs
/// with its number from 1, and the gate is looked at without waiting.
class ManualClock {
public:
    explicit ManualClock(std::function<void(int)> onSlice = {})
        : onSlice_(std::move(onSlice)), scope_([this](zvcore::threads::Gate& gate, int) {
              const int slice = ++slices_;
              if (onSlice_)
                  onSlice_(slice);
              return gate.PassThrough(0);
          })
    {
    }
    int Slices() const { return slices_; }

private:
    std::function<void(int)> onSlice_;
    std::atomic<int> slices_{0};
    app::AddFileToQencQueueOperation::ScopedSliceWait scope_;
};

} // namespace qenctest
