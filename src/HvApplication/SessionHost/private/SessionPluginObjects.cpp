/*
 * Implements the objects a plug-in calls back into while it handles a command.
 * SessionGetPlugInInfo collects the plug-in's version, identity and formats, which
 * SessionPlugin::Load then checks, and SessionOpen gives out the path and private settings of one
 * file. Unusable formats are dropped without a report, and a string that cannot be made is
 * returned as null, so that a failure here does not reach the plug-in as an exception.
 */
#include "SessionHost/SessionPluginObjects.h"

#include <cstring>
#include <new>
#include <string_view>

#include "Asset/AssetSpecifier.h"
#include "SessionRecords/HsdkString.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace app {

namespace {

/// A new string for a plug-in (no reference taken), or null when it cannot be made.
hsdk::IString* NewString(const zvcore::UTF16String& text) noexcept
{
    try {
        return new hsdk::String(text);
    } catch (...) {
        return nullptr;
    }
}

void AddFormat(std::vector<SessionExtensions>& formats, const char16_t* title, const char16_t* const* extensions,
               uint32_t count) noexcept
{
    try {
        if (!title || !*title || !extensions)
            return;
        SessionExtensions format;
        format.title = title;
        // Null entries are skipped: {"a", null, "b"} with a count of 3 gives two extensions. If
        // none is left, the format is not added.
        for (uint32_t i = 0; i < count; ++i)
            if (extensions[i])
                format.extensions.emplace_back(extensions[i]);
        if (!format.extensions.empty())
            formats.push_back(std::move(format));
    } catch (...) {
        // Out of memory: the format is not taken.
    }
}

} // namespace

void SessionGetPlugInInfo::SetPlugInInterfaceVersion(uint32_t major, uint32_t minor)
{
    mVersionMajor = major;
    mVersionMinor = minor;
}

void SessionGetPlugInInfo::GetHostInterfaceVersion(uint32_t* major, uint32_t* minor)
{
    if (major)
        *major = kSessionHostInterfaceVersionMajor;
    if (minor)
        *minor = kSessionHostInterfaceVersionMinor;
}

void SessionGetPlugInInfo::SetPlugInIdentity(const char* id, const char16_t* description)
{
    try {
        zvcore::utility::Guid parsed;
        // Never read past the 36 characters of the text form, nor past a terminator.
        constexpr size_t kGuidTextLength = 36;
        // A shorter text, such as one of 35 characters, is not parsed; of a longer one only the
        // first 36 characters are.
        if (id && ::strnlen(id, kGuidTextLength) == kGuidTextLength)
            zvcore::utility::Guid::StringToGUID(std::string_view(id, kGuidTextLength), parsed);
        mRecord->id = parsed;
        mRecord->description = description ? description : u"";
    } catch (...) {
        // The identifier may already be stored when copying the description throws; resetting it
        // makes Load refuse the plug-in instead of keeping a half-filled record.
        mRecord->id = zvcore::utility::Guid();
    }
}

void SessionGetPlugInInfo::AddInputFormat(const char16_t* title, const char16_t* const* extensions, uint32_t count)
{
    AddFormat(mRecord->inputs, title, extensions, count);
}

void SessionGetPlugInInfo::AddOutputFormat(const char16_t* title, const char16_t* const* extensions, uint32_t count)
{
    AddFormat(mRecord->outputs, title, extensions, count);
}

hsdk::IString* SessionGetPlugInInfo::GetPreferencesFolder()
{
    // NewString has its own guard, but its argument is built before the call, so a throw while
    // making the path needs this one.
    try {
        return NewString(zvcore::filesupport::Dir::PrefDir().FullPath());
    } catch (...) {
        return nullptr;
    }
}

hsdk::IString* SessionGetPlugInInfo::GetLogFilePath()
{
    try {
        return NewString(GetConsoleLogFilePath());
    } catch (...) {
        return nullptr;
    }
}

SessionOpen::SessionOpen(const AssetSpecifier& file) : mPath(file.GetPath()), mPrivateSettings(file.GetPrivateSettings()) {}

hsdk::IString* SessionOpen::GetFilePath() { return NewString(mPath); }

hsdk::IString* SessionOpen::GetPrivateSettings() { return NewString(mPrivateSettings); }

zvcore::UTF16String GetConsoleLogFilePath()
{
    return zvcore::filesupport::File(zvcore::filesupport::Dir::PrefDir(), u"Console.log").FullPath();
}

} // namespace app
