#pragma once

#include <QString>

namespace qs::test {

// Permission bits stop nothing for root, so a test of unreadable or read-only files proves
// nothing when the tests run as root (as in CI). Such a test calls this first: as root it
// runs the same test again in a child process as the user nobody, takes over that child's
// result, and returns false, so the test ends there; otherwise it returns true and the
// test goes on in this process.
// The part run as nobody is a copy of the test program beside an application folder of
// copies and links of the built programs, so that it can run them wherever the checkout lies.
bool continueUnprivileged();

// The built application folder: the build's own, or in the part run as nobody its copy.
QString builtAppFolder();

} // namespace qs::test
