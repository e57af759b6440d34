#pragma once

// The message channels the message centre asks for new messages: the section
// [Channels] of InfoCenter\setting.ini, one entry "key=base address" per
// channel, in file order. A key names the channel's answer file and its queue
// item, so it must be a plain name (letters, digits, "-" and "_"), and the
// address must be an http or https address; other entries are skipped.
//
// The list is kept in gvarNewsChannels in the query result layout: field 0
// the key, field 1 unused, field 2 the base address, one row per channel.

#include "core/selectresult.h"

#include <QString>

// Empty (never assigned) until LoadNewsChannels runs; no channel when the
// file or the section is missing.
extern SelectResult gvarNewsChannels;

// Reads the channels from the settings file into gvarNewsChannels.
void LoadNewsChannels();

// The number of channels; 0 for an empty list.
int NewsChannelCount();
// Channel i, from 1.
QString NewsChannelKey(int i);
QString NewsChannelAddress(int i);

// Whether the text may stand as a channel key.
bool IsPlainChannelKey(const QString& key);
