#pragma once

#include <QList>
#include <QString>

class QAction;
class QMainWindow;
class QToolBar;

namespace qs {

// One command of the main toolbar.
struct ToolbarItem {
    const char* identifier; // the action's objectName
    const char* label;
    const char* tooltip;
    const char* icon; // a freedesktop icon name
};

// The eight commands in their order: Load Files, Load Folders, Change All Now, Change
// Selected Only, Revert Changes, Clear List, Unselect All and, centred, Date Rescue.
const QList<ToolbarItem>& toolbaritems();

// The freedesktop icon names come from the desktop's theme, with Breeze where the desktop
// has none or lacks an icon.
void useicontheme();

// The toolbar "my_application_mainToolbar" with one action per item, icon above label,
// not movable and not customisable; Date Rescue sits in the middle of the free space.
// The actions are children of the toolbar and are found by their identifiers.
QToolBar* makemaintoolbar(QMainWindow* window);

} // namespace qs
