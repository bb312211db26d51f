// How the process's allocator treats large blocks.
#pragma once

namespace platform {

// From now on every large block (a window-sized texture of a software rasteriser, a picture's
// copy) is mapped on its own and goes back to the system when freed. The allocator would
// otherwise raise its threshold at the first such free and carve later ones from its heap,
// which then keeps the largest mix of sizes it ever held: a window resized again and again
// grew the process by a fifth and more, and its peak by a third.
void ReturnLargeFreedBlocks();

}  // namespace platform
