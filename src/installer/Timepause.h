#pragma once

namespace setup {

// Waits until the local clock's whole seconds have moved on by `seconds`, handling the pending
// window messages meanwhile: a pause of 2 lasts between one and two seconds.
void PauseSeconds(int seconds);

}  // namespace setup
