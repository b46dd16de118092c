// A session plug-in for the interchange export's tests, built with nothing but the plug-in SDK: it
// writes "omf" files and reads none. Its file is a text dump of what it queried, one record a line:
//
//     session rate=R bits=B embed=0|1 duration=D smpte=S master=CHANNELS
//     file ID duration=D PATH
//     track ID index=I type=T channels=C output=O pan=P NAME
//     clip ID file=F in=IN start=S duration=D looped=0|1 stretch=RATIO map=N NAME
//
// pan is the first parameter of the track's output component ("-" without one), RATIO 1 without a
// stretch, N the size of the clip's channel map.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "hsdk/InterfacePtr.h"
#include "hses/ISessionGetPlugInInfo.h"
#include "hses/ISessionOpen.h"
#include "hses/QueryInterfaces.h"
#include "hses/SessionInterface.h"

namespace {

// Path of the dump. The open command stores it and the export command reads it, so the host has to
// send them in that order.
std::string gTarget;

// Turns UTF-16 into UTF-8 one code unit at a time, with one, two or three bytes for each. U+00E9
// becomes C3 A9: 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F). A null pointer gives an empty
// string.
std::string Narrow(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        const char32_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The characters are copied while held still keeps the object, so the result does not depend on
// the object's lifetime. A null pointer, such as an absent name, gives an empty string.
std::string Take(hsdk::IString* text)
{
    hsdk::InterfacePtr<hsdk::IString> held(text);
    return held ? Narrow(held->GetString()) : std::string();
}

// Answers the host's first question by filling in the object it passed. Just an output format is
// registered, which is what makes this plug-in write-only.
int32_t Handshake(hses::ISessionGetPlugInInfo* info)
{
    info->SetPlugInInterfaceVersion(1, 0);
    info->SetPlugInIdentity("0b7f1a52-3c1e-4d5e-9f00-5e55105e00c1", u"Test OMF");
    const char16_t* output[] = {u"omf"};
    // The last argument is the number of extensions in the array and has to agree with it.
    info->AddOutputFormat(u"OMF Interchange", output, 1);
    return 0;
}

// Writes one clip line. The name goes last, since it may contain spaces and would otherwise shift
// the fields after it.
void DumpClip(std::ostream& out, hses::IQueryAudioClip& clip)
{
    double ratio = 1.0;
    if (hsdk::InterfacePtr<hses::IQueryStretch> stretch(clip.GetStretch()); stretch)
        ratio = stretch->GetRatio();
    out << "clip " << clip.GetID() << " file=" << clip.GetFileID() << " in=" << clip.GetContentInPoint()
        << " start=" << clip.GetStartTime() << " duration=" << clip.GetDuration() << " looped=" << clip.IsLooped()
        << " stretch=" << ratio << " map=" << clip.GetChannelMapCount() << " " << Take(clip.GetName()) << "\n";
}

// Queries the session top down: the session, its files, then each track followed by its own clips.
// A clip line carries no track number, so its place in the dump is what ties it to its track.
int32_t Export(hses::IQuerySession* session)
{
    std::ostringstream out;
    // Starts at 0, so that the line has a defined value even if the call leaves the variable
    // alone.
    int64_t smpte = 0;
    session->GetSMPTEStart(&smpte);
    uint32_t master = 0;
    if (hsdk::InterfacePtr<hses::IQueryAudioChannelLayoutInfo> layout(session->GetChannelLayout()); layout)
        master = layout->GetChannelCount();
    out << "session rate=" << session->GetSampleRate() << " bits=" << session->GetBitDepth()
        << " embed=" << session->GetEmbedFlag() << " duration=" << session->GetDuration() << " smpte=" << smpte
        << " master=" << master << "\n";
    for (uint32_t i = 0; i < session->GetFileCount(); ++i) {
        // A null file or track is skipped without a line, so the dump may have fewer lines than
        // the count suggests.
        hsdk::InterfacePtr<hses::IQueryFileInfo> file(session->GetFile(i));
        if (file)
            out << "file " << file->GetFileID() << " duration=" << file->GetDuration() << " " << Take(file->GetPath())
                << "\n";
    }
    for (uint32_t i = 0; i < session->GetAudioTrackCount(); ++i) {
        hsdk::InterfacePtr<hses::IQueryAudioTrack> track(session->GetAudioTrack(i));
        if (!track)
            continue;
        // Stays "-" unless there is a component, it has a parameter and reading the value
        // succeeds. The value is cut to a whole number towards zero, so -99.5 is written as -99.
        std::string pan = "-";
        if (hsdk::InterfacePtr<hses::IQueryAudioComponent> panner(track->GetOutputComponent()); panner) {
            float value = 0.0f;
            if (panner->GetParameterCount() > 0 && panner->GetParameterValue(0, &value))
                pan = std::to_string(int(value));
        }
        out << "track " << track->GetID() << " index=" << track->GetIndex() << " type=" << track->GetTrackType()
            << " channels=" << track->GetChannelCount() << " output=" << track->GetOutputTrackID() << " pan=" << pan
            << " " << Take(track->GetName()) << "\n";
        for (uint32_t c = 0; c < track->GetClipCount(); ++c)
            if (hsdk::InterfacePtr<hses::IQueryAudioClip> clip(track->GetClip(c)); clip)
                DumpClip(out, *clip);
    }
    // The text is complete before the file is opened, and trunc replaces an earlier dump rather
    // than adding to it.
    std::ofstream file(gTarget, std::ios::trunc);
    file << out.str();
    // Flushed before the stream is tested, because a failed write may show up no sooner than when
    // the buffer is written out.
    file.flush();
    return file ? 0 : hses::kSessionInterfaceReturnCode_GeneralError;
}

// The command decides what data points to. It arrives as void*, so each cast has to match the
// interface the host passes with that command.
int32_t Run(int32_t command, void* data)
{
    switch (command) {
    case hses::kSessionInterfaceCommand_GetPlugInInfo:
        return Handshake(static_cast<hses::ISessionGetPlugInInfo*>(data));
    case hses::kSessionInterfaceCommand_Initialize:
    // Nothing to set up or release: the one piece of state is the path, and that is set on
    // opening.
    case hses::kSessionInterfaceCommand_Terminate:
        return 0;
    case hses::kSessionInterfaceCommand_OpenFile:
        gTarget = Take(static_cast<hses::ISessionOpen*>(data)->GetFilePath());
        return 0;
    case hses::kSessionInterfaceCommand_Export:
        return Export(static_cast<hses::IQuerySession*>(data));
    // A distinct code, so the host can tell a command not handled here from an export that failed.
    default:
        return hses::kSessionInterfaceReturnCode_UnknownCommand;
    }
}

} // namespace

// C linkage keeps the name unmangled and default visibility exports it even when the module is
// built with hidden symbols, so the host can look it up by name.
extern "C" __attribute__((visibility("default"))) int32_t SessionInterface(int32_t command, void* data)
{
    return Run(command, data);
}
