#pragma once

namespace qs {

// What the application is busy with. Long commands run on the main thread and let events
// through in their pauses (nested event loops); a second command arriving meanwhile would run
// inside the first one's pause, on the same list or the same files, so one command at a time
// holds the application.
enum class Busy {
    Idle,
    Loading,   // a loader fills the main window's list
    Running,   // a date-change run, from its start to its completion
    Reverting, // "Revert Changes", from the list's reset to the end of the revert thread
    Rescuing,  // a command of the Date Rescue window: a loader or the one-date fix
};

// The one busy state of the application, which both windows and the run engine ask before a
// command that must not overlap another. A command claims it before its first pause (a modal
// dialog counts as one) and gives it back after its last step. Main thread only.
class BusyState {
public:
    Busy current() const { return current_; }
    bool isIdle() const { return current_ == Busy::Idle; }
    bool is(Busy kind) const { return current_ == kind; }

    // Takes the state for a command of kind. False, with nothing changed, while another
    // command holds it or once the application is quitting.
    bool claim(Busy kind);
    // Gives the state back; nothing happens unless kind holds it.
    void release(Busy kind);

    // The quit was confirmed: the command that holds the state ends at its next step between
    // two files without any closing message, and no command starts any more.
    void requestStop() { stopping_ = true; }
    bool stopRequested() const { return stopping_; }

private:
    Busy current_ = Busy::Idle;
    bool stopping_ = false;
};

// Holds the busy state for one command: claims it when made and gives it back when it is
// destroyed, also when the command ends by an error. It can be handed on: the run start hands
// its claim to the run engine, which keeps it until the run's completion.
class BusyClaim {
public:
    BusyClaim() = default;
    BusyClaim(BusyState& state, Busy kind);
    ~BusyClaim() { release(); }
    BusyClaim(BusyClaim&& other) noexcept;
    BusyClaim& operator=(BusyClaim&& other) noexcept;
    BusyClaim(const BusyClaim&) = delete;
    BusyClaim& operator=(const BusyClaim&) = delete;

    // The claim was granted and is still held.
    explicit operator bool() const { return kind_ != Busy::Idle; }
    Busy kind() const { return kind_; }
    void release();

private:
    BusyState* state_ = nullptr;
    Busy kind_ = Busy::Idle;
};

} // namespace qs
