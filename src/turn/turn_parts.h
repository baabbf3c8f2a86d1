// What the turn command needs of the system it runs on, one file a system.
#pragma once

namespace qth::turn_parts {

// Whether the process's standard error is a terminal, where the progress
// of --wait is updated in place.
bool StandardErrorIsTerminal();

}  // namespace qth::turn_parts
