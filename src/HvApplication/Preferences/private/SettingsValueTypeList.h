#pragma once
// The complete value types of SettingsValueTypes.h and the list the typed reads and writes are
// instantiated for, kept in one place so that the store and its front end cannot drift apart.

#include "Preferences/SettingsValueTypes.h"
#include "zvcore/geom/Point.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvmediatypes/utility/TimecodeFormat.h"
#include "zvui/paint/ColorRGBA.h"

/// Calls X(T) for each of the fifteen value types.
#define HV_FOR_EACH_SETTINGS_VALUE_TYPE(X)                                                         \
    X(short)                                                                                       \
    X(unsigned short)                                                                              \
    X(int)                                                                                         \
    X(unsigned int)                                                                                \
    X(long long)                                                                                   \
    X(float)                                                                                       \
    X(double)                                                                                      \
    X(bool)                                                                                        \
    X(zvcore::UTF16String)                                                                         \
    X(app::SettingsUTF8String)                                                                     \
    X(zvcore::geom::PointT<int>)                                                                   \
    X(zvui::paint::ColorRGBA)                                                                      \
    X(zvmediatypes::utility::BeatInfo)                                                             \
    X(zvmediatypes::utility::TimecodeFormat)                                                       \
    X(app::SettingsChannelLayout)
