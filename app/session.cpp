#include "app/session.h"

#include "platform/keptexiftool.h"

namespace qs {

Session::Session() : app_(*this) {
    main_.show();
    // Showing lays the entries out, which may announce their values once more; the list opens
    // with no pending per-file edit.
    state_.isdirty = false;
}

Session::~Session() {
    // However the event loop ended (the Quit command, the last window closed), no thread of the
    // session runs on into what goes below.
    busy_.requestStop();
    stopthreads();
    keptexiftool::endAll();
}

void Session::open() {
    app_.Event_Opening();
}

void Session::stopthreads() {
    engine_.stopAndWait();
    list_.stopReadAhead();
}

} // namespace qs
