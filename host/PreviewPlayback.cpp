/*
 * Connects the command line to the audio device state and to the file preview player. Alerts are
 * printed through a signal connection, while start-up delivery and the wait for a preview both
 * pump the main-thread queue. Preparing the device scans the same command prefix that detects a
 * preview, so it has to come before the command that plays.
 */
#include "PreviewPlayback.h"

#include <chrono>
#include <cstdio>

#include <boost/signals2/connection.hpp>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "IO/Audio/AudioDeviceState.h"
#include "IO/Audio/AudioDeviceStateSignals.h"
#include "Preview/DirectFilePlaybackManager.h"
#include "Transport/Transport.h"
#include "hbe/AudioFormat.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"

namespace hvhost {

namespace {

// The closing space is part of the match: what follows it is taken whole as the path, spaces
// included.
const std::string kPreviewCommand = "Player.PlayFileOnDisk ";

} // namespace

struct DeviceAlertPrinter::Impl {
    // Disconnects by itself when the printer is destroyed, so no alert reaches a printer that is
    // gone.
    boost::signals2::scoped_connection connection;
};

DeviceAlertPrinter::DeviceAlertPrinter(boost::function<void(const std::string&)> print) : impl_(std::make_unique<Impl>())
{
    if (!print)
        print = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    // The lambda holds its own copy of the print function, so the caller's may go away.
    impl_->connection = app::AudioDeviceState::Get().GetAlertMessageSignal().connect(
        [print](const zvcore::UTF16String& message, bool) {
            print("hvhost: audio hardware: " + zvcore::UTF16to8(message));
        });
}

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
DeviceAlertPrinter::~DeviceAlertPrinter() = default;

void DeliverStartupAlerts()
{
    using namespace std::chrono;
    zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
    const auto end = steady_clock::now() + seconds(1);
    zvcore::threads::Clock::time_point due;
    // Each turn runs up to the next due call and 1 ms beyond, so a call due in 100 ms gets 101 ms.
    // A call already overdue would give a negative wait, which is raised to 0. The loop ends at
    // once when nothing is queued or the next call is over 250 ms away.
    while (steady_clock::now() < end && queue.NextDueTime(due) && due - queue.Now() <= milliseconds(250))
        queue.RunFor(duration_cast<milliseconds>(std::max(due - queue.Now(), zvcore::threads::Clock::duration(0))) +
                     milliseconds(1));
}

bool HasPreviewCommand(const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
        if (command.compare(0, kPreviewCommand.size(), kPreviewCommand) == 0)
            return true;
    return false;
}

void PrepareDeviceForPreviews(const std::vector<std::string>& commands)
{
    if (app::DocumentManager::Get().GetActiveDocument())
        return;
    for (const std::string& command : commands) {
        if (command.compare(0, kPreviewCommand.size(), kPreviewCommand) != 0)
            continue;
        app::AssetCreationParams params;
        params.SetParametersForBrowsing();
        boost::intrusive_ptr<app::AssetSpecifier> specifier(new app::AssetSpecifier());
        specifier->SetPath(zvcore::UTF8to16(command.substr(kPreviewCommand.size())));
        hbe::ExtendedErrorInfo warnings;
        // The file is opened only to learn its rate. One that cannot be read leaves the device as
        // it is, and the warnings are dropped.
        if (const boost::intrusive_ptr<hbe::MediaReader> reader =
                app::PlioxAssetFactory::CreateReader(specifier, params, warnings))
            app::Transport::Get().UpdateAudioHardwareSampleRate(reader->GetAudioFormat().GetSampleRate());
        // Leaves after the first preview command, whether or not its file could be opened; later
        // ones do not change the rate.
        return;
    }
}

bool WaitPreviewEnded(zvcore::UTF16OutputStream& out)
{
    app::DirectFilePlaybackManager& previews = app::DirectFilePlaybackManager::Get();
    auto ended = [&previews] {
        // Asked anew at every check, since the active player may change or vanish; no player
        // counts as ended.
        const boost::intrusive_ptr<zvplayer::Player> player = previews.GetActivePlayer();
        return !player || player->IsStopped();
    };
    // The day is only an upper bound. When it runs out the result is false, yet the frame count is
    // still printed.
    const bool stopped = zvcore::threads::MainThreadQueue::Get().RunUntil(ended, std::chrono::hours(24));
    out << u"played " << static_cast<long long>(zvaudiodevice::GetOutputSinkFrameCount()) << u" frames"
        << zvcore::endl;
    out.Flush();
    return stopped;
}

} // namespace hvhost
