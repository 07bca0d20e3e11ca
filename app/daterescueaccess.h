#pragma once

namespace qs {

// What the menu commands and the quit do to the Date Rescue window. The window installs
// its own access when it exists in the build; until then nothing happens.
class DateRescueAccess {
public:
    virtual ~DateRescueAccess() = default;
    // Shows the window, made when none exists, without a parent window.
    virtual void show() {}
    // Closes the window when one exists; never makes one.
    virtual void closeIfOpen() {}
    // The window's list commands; each makes and shows the window first.
    virtual void clearlist() {}
    virtual void loadfiles() {}
    virtual void loadfolders() {}
};

} // namespace qs
