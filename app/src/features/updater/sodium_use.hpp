// Shared use of libsodium inside the updater. Any thread.
#pragma once

namespace tavrin {

// Initialises libsodium once per process; every user calls it first.
void ensure_sodium();

}  // namespace tavrin
