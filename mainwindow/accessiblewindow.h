#pragma once

namespace qs {

// Makes the pop-up menus that the main window opens (the type filter of Load Folders, the
// list's context menu, the start date menu) reachable by a screen reader: while one is open,
// it is the last accessible child of the window. Qt leaves a menu out of its parent's
// children and every pop-up out of the application's windows, so an open menu is otherwise
// in no part of the tree. Installed once, before the first main window is made.
void installaccessiblemenus();

} // namespace qs
