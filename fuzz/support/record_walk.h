// What the recording targets share: a file opened through liborvo_recordings
// read back as a player and record-info read it, each number checked.
#pragma once

#include <string>

#include "orvo_recordings.h"

// Opens path with the default options and, when it opens, reads its info,
// every signal's scaling and its first, middle and last samples, its segments,
// annotations and beats. A refusal must carry a code and a message;
// anything accepted must hold finite rates, lengths and times.
void WalkRecordFile(const std::string& path, const ORVORecOpenOptions* options = nullptr);
