#pragma once

namespace qs::test {

// Permission bits stop nothing for root, so a test of unreadable or read-only files proves
// nothing when the tests run as root (as in CI). Such a test calls this first: as root it
// runs the same test again in a child process as the user nobody, takes over that child's
// result, and returns false, so the test ends there; otherwise it returns true and the
// test goes on in this process.
bool continueUnprivileged();

} // namespace qs::test
