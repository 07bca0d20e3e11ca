#pragma once

namespace qs {

// A pause of the calling thread. On the main thread the event loop keeps turning
// meanwhile, so the window stays responsive; on any other thread it is a plain sleep.
void pauseSeconds(double seconds);

} // namespace qs
