// The field runner's self-play: random possible moves and some bad swaps, by clicks and drags,
// at random gaps (during effects too), with checks of the field at rest.
#pragma once

#include <cstdint>
#include <string>

namespace brim::field_sim {

class CSimulation;
class CTranscript;

// Plays the moves on the autoplay level. After every tenth move the field must come to rest
// within 3,750 frames with no ready match (unless only chains broke since its last match
// check); at the end, at rest, the timers must be as many as before the first move. False,
// with the failed check, otherwise.
bool RunAutoplay(CSimulation& _simulation, CTranscript& _transcript, int _moves, uint32_t _seed,
                 std::string& _error);

}  // namespace brim::field_sim
