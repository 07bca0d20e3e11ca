/*
 * Puts the window's open menus into its accessible tree. Qt asks the registered factory for an
 * interface, and it answers for main module widgets alone; a null answer leaves the object to Qt's
 * own handling. Counting, lookup by index and lookup by child must all keep one numbering, with
 * the widget's own children first and the menus after them.
 */
#include "mainwindow/accessiblewindow.h"

#include "mainwindow/mainmodule.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

namespace qs {

namespace {

// The main window's accessible interface: Qt's own for a widget, and after its children the
// menus of the window that are open now.
class AccessibleMainWindow : public QAccessibleWidget {
public:
    explicit AccessibleMainWindow(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + int(openmenus().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        // With 4 own children and one open menu, index 4 gives the menu and index 5 gives null.
        const QList<QMenu*> menus = openmenus();
        return index - own < menus.size()
                   ? QAccessible::queryAccessibleInterface(menus[index - own])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int own = QAccessibleWidget::indexOfChild(child);
        if (own >= 0 || child == nullptr)
            return own;
        // A child that is no menu casts to null, which the list never holds, so the answer is -1.
        const qsizetype menu = openmenus().indexOf(qobject_cast<QMenu*>(child->object()));
        return menu >= 0 ? QAccessibleWidget::childCount() + int(menu) : -1;
    }

private:
    // Gathered anew on each call, because menus open and close between calls.
    QList<QMenu*> openmenus() const {
        QList<QMenu*> menus;
        for (QMenu* menu : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            if (menu->isVisible())
                menus.append(menu);
        return menus;
    }
};

QAccessibleInterface* mainwindowinterface(const QString& className, QObject* object) {
    if (className == QLatin1String(MainModule::staticMetaObject.className()) &&
        object->isWidgetType())
        return new AccessibleMainWindow(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installaccessiblemenus() {
    static const bool installed = [] {
        QAccessible::installFactory(&mainwindowinterface);
        return true;
    }();
    (void)installed;
}

} // namespace qs
