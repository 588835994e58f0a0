// Synthetic key presses for the SDL window, as if typed, for tests and benchmarks of that backend.
#pragma once

#include <SDL.h>

namespace zevez::testing {

// Queues a key-down event for `sym`/`scan` with the modifiers `mod` (KMOD_* bits) held, and sets
// SDL's modifier state to match, so the window reads the same keystroke a user would type.
// Returns whether SDL accepted the event into its queue (false when the queue is full or the
// event was filtered out).
inline bool push_key(SDL_Keycode sym, SDL_Scancode scan, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = mod;
  SDL_SetModState(static_cast<SDL_Keymod>(mod));
  return SDL_PushEvent(&e) == 1;
}

}  // namespace zevez::testing
