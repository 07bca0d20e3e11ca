#include "tests/mainwindow/testsession.h"

namespace qs::test {

TestSession::TestSession(WindowShell* shell)
    : window_(std::make_unique<MainModule>(MainParts{model, state, list, engine, progress, hosts,
                                                     shell != nullptr ? *shell : idle})) {
    window_->show();
    // As the session opens it: showing lays the entries out, and no per-file edit is pending.
    state.isdirty = false;
}

TestSession::~TestSession() {
    engine.stopAndWait();
    list.stopReadAhead();
    window_.reset();
}

} // namespace qs::test
