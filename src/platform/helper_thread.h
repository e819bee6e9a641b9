// The helper thread of the platform (the early flush of a new file): started in one way, taking
// no signal, since signals are the main thread's to handle.
#pragma once

#include <functional>
#include <thread>

namespace platform {

// Starts `work` on `thread`. False when no thread can be had; the caller then does without.
bool StartHelperThread(std::thread& thread, std::function<void()> work);

}  // namespace platform
