#pragma once
// Hook of nuvoviewer-cli's bookmark command: the length of a recording decides which bookmark
// positions lie on its timeline. Until a probe is set the length is unknown and every stored
// position is shown and accepted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nv {

// The duration of the recording file in milliseconds, or nothing when it cannot be read.
using RecordingDurationProbe = std::function<std::optional<std::int64_t>(const std::string& file)>;

void SetRecordingDurationProbe(RecordingDurationProbe probe);

}  // namespace nv
