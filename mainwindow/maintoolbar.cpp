/*
 * Builds the main window's toolbar from a fixed table of commands and decides where their icons
 * are searched for. makemaintoolbar sets up the icon theme first, then turns the table's rows into
 * actions from left to right and docks the finished bar at the top of the window. No action is
 * connected to anything here, so its object name is the handle by which other code can find it.
 */
#include "mainwindow/maintoolbar.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QSizePolicy>
#include <QStandardPaths>
#include <QToolBar>

namespace qs {

const QList<ToolbarItem>& toolbaritems() {
    // Built on the first call and shared by later ones, so the returned reference stays valid. Row
    // order is button order.
    static const QList<ToolbarItem> items{
        {"loadfiles", "Load Files", "Load Files", "insert-image"},
        {"loadfolders", "Load Folders", "Load Folders", "folder-open"},
        {"changenow", "Change All Now", "Change All Now", "chronometer"},
        {"changeselnow", "Change Selected Only", "Change Selected Now", "edit-select"},
        {"revertchanges", "Revert Changes", "Revert Changes", "edit-undo"},
        {"clearlist", "Clear List", "Clear List", "edit-clear-list"},
        {"unselectall", "Unselect All", "Unselect All", "edit-select-none"},
        {"fixit", "Date Rescue", "Date Rescue", "tools"},
    };
    return items;
}

namespace {
// An empty widget that grows sideways. One on each side of a button share the free width, which
// centres the button in it.
QWidget* stretch(QWidget* parent) {
    auto* space = new QWidget(parent);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}
} // namespace

void useicontheme() {
    // A platform without a desktop theme searches only the built-in resources; the themes
    // installed in the system's data folders are where a desktop would look.
    QStringList paths = QIcon::themeSearchPaths();
    // Found folders go behind the existing paths, which therefore keep precedence, and the
    // contains check stops repeated calls from growing the list.
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!paths.contains(folder))
            paths.append(folder);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // Without a desktop (offscreen, a bare X server) Qt names no theme or only the base
    // one, which holds no action icons.
    const QString theme = QIcon::themeName();
    // A real desktop theme is kept; breeze then serves only as the fallback set above.
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
}

QToolBar* makemaintoolbar(QMainWindow* window) {
    useicontheme();
    auto* toolbar = new QToolBar(QStringLiteral("Toolbar"), window);
    toolbar->setObjectName(QStringLiteral("my_application_mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // Without this a right click would reach the main window's own menu, which offers to hide
    // toolbars. Disabling the toggle action below closes the same route elsewhere.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->toggleViewAction()->setEnabled(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(26, 26));
    for (const ToolbarItem& item : toolbaritems()) {
        const QString identifier = QString::fromLatin1(item.identifier);
        if (identifier == QLatin1String("fixit"))
            toolbar->addWidget(stretch(toolbar));
        // addAction does not take ownership, so the toolbar is made the parent and deletes the
        // action with itself.
        auto* action = new QAction(QIcon::fromTheme(QString::fromLatin1(item.icon)),
                                   QString::fromLatin1(item.label), toolbar);
        action->setObjectName(identifier);
        action->setToolTip(QString::fromLatin1(item.tooltip));
        action->setIconText(QString::fromLatin1(item.label));
        toolbar->addAction(action);
        if (identifier == QLatin1String("fixit"))
            toolbar->addWidget(stretch(toolbar));
    }
    window->addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

} // namespace qs
