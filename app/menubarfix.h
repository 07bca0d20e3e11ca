#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace qs {

// One item of the menu bar: its name (the key of the handler table and the action's
// objectName), its text with "&" before the access key, its shortcut and its kind.
struct MenuItemSpec {
    const char* menu;
    const char* name;
    const char* text;
    const char* shortcut; // Qt notation; empty for none
};

// The application's menu bar: File, Edit, Window and Help, built once. Every window that
// shows it gets its own bar holding the same four menus, so one action serves all of them.
// Choosing an item runs the handler that the dispatcher finds under the item's name.
class MenuBarFix : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<bool(const QString& item)>;
    explicit MenuBarFix(Dispatch dispatch);
    ~MenuBarFix() override;

    static const QList<MenuItemSpec>& items();
    QList<QMenu*> menus() const { return menus_; }
    QAction* item(const QString& name) const; // nullptr when there is no such item
    // A menu bar of the four menus, set as the window's own.
    QMenuBar* install(QMainWindow* window);

private:
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    QMenu* addmenu(const char* name, const char* title);
    void additems(QMenu* menu, const char* menuName);
    void updateedititems();

    Dispatch dispatch_;
    QList<QMenu*> menus_;
};

// The menu item "Check For Updates", looked up by name in the menu bar.
QAction* CheckforUpdatesItem(const MenuBarFix& menubar);

} // namespace qs
