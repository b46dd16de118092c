#pragma once
// The texts that name a channel label: a full description ("Left Surround") and an abbreviation
// ("Ls"). Fixed English texts, the same in every language, so names built from them (documents
// split into mono files, channel titles) are stable.

#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace zvmediatypes {

/// The label's description, or with `abbreviated` its abbreviation. Discrete channels are
/// numbered from 1 ("Discrete 3", "D3"); the unknown label (0) and codes this library does not
/// know are "Unknown", "U".
zvcore::UTF16String AudioChannelLabelDescription(AudioChannelLabel label, bool abbreviated);

/// The label's abbreviation: AudioChannelLabelDescription(label, true).
zvcore::UTF16String AudioChannelLabelAbbreviations(AudioChannelLabel label);

/// The text of a configuration: each group's abbreviations joined by ",", the groups by ";"
/// ("L,R;C"); empty for an empty configuration.
zvcore::UTF16String AudioChannelConfigurationDescription(const AudioChannelConfiguration& configuration);

} // namespace zvmediatypes
