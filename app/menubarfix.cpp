/*
 * Builds the four menus once from a table and lets several windows show them. The constructor
 * makes them through addmenu and additems; install then puts the same menus into a new bar for
 * each window. A chosen item goes one of two ways by its name: one that starts with "Edit" acts
 * here on the focused line edit, any other goes to the dispatcher. updateedititems enables or
 * greys the editing items when the focus moves or the Edit menu opens.
 */
#include "app/menubarfix.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qs {

namespace {

// The line edit of the focused text-entry control, or nullptr.
QLineEdit* focusedlineedit() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return line;
    // A spin box holds the focus itself on behalf of its inner line edit, so that edit has to be
    // looked up as a child. With no focus at all both casts yield null and so does the function.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        return spin->findChild<QLineEdit*>();
    return nullptr;
}

// The standard editing commands, carried out by the focused text entry.
bool edit(const QString& item) {
    // False means only that no line edit has the focus. For EditClear, del() removes the
    // selection, or the character right of the cursor when nothing is selected, though the menu
    // enables the item only with a selection.
    QLineEdit* line = focusedlineedit();
    if (line == nullptr)
        return false;
    if (item == QLatin1String("EditUndo"))
        line->undo();
    else if (item == QLatin1String("EditCut"))
        line->cut();
    else if (item == QLatin1String("EditCopy"))
        line->copy();
    else if (item == QLatin1String("EditPaste"))
        line->paste();
    else if (item == QLatin1String("EditClear"))
        line->del();
    else if (item == QLatin1String("EditSelectAll"))
        line->selectAll();
    return true;
}

} // namespace

// The order of rows is the order within each menu, and the text "-" makes a separator. A new row
// also needs a handler registered under its name, unless the name starts with "Edit". Names must
// stay unique, because item() returns the first match.
const QList<MenuItemSpec>& MenuBarFix::items() {
    static const QList<MenuItemSpec> table{
        {"FileMenu", "fLoadFilesItem", "Load Files", ""},
        {"FileMenu", "fLoadFoldersItem", "Load Folders", ""},
        {"FileMenu", "UntitledSeparator", "-", ""},
        {"FileMenu", "fClearListItem", "Clear List", ""},
        {"FileMenu", "QuitMenu", "Quit", ""},
        {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z"},
        {"EditMenu", "EditSeparator1", "-", ""},
        {"EditMenu", "EditCut", "Cu&t", "Ctrl+X"},
        {"EditMenu", "EditCopy", "&Copy", "Ctrl+C"},
        {"EditMenu", "EditPaste", "&Paste", "Ctrl+V"},
        {"EditMenu", "EditClear", "&Delete", ""},
        {"EditMenu", "EditSeparator2", "-", ""},
        {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A"},
        {"HelpMenu", "AboutItem", "About Quillstamp", ""},
        {"HelpMenu", "HelpMenuItem", "Help Manual", ""},
        {"HelpMenu", "ContactSupportItem", "Contact Support", ""},
        {"HelpMenu", "UntitledSeparator0", "-", ""},
        {"HelpMenu", "CheckforUpdatesItem", "Check For Updates", ""},
    };
    return table;
}

// The order of these calls is the order of the menus in every bar, since install goes through
// menus_ from front to back.
MenuBarFix::MenuBarFix(Dispatch dispatch) : dispatch_(std::move(dispatch)) {
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

MenuBarFix::~MenuBarFix() {
    // The menus have no parent, and QMenuBar::addMenu does not take ownership, so they are deleted
    // here.
    qDeleteAll(menus_);
}

QMenu* MenuBarFix::addmenu(const char* name, const char* title) {
    auto* menu = new QMenu(QString::fromLatin1(title));
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    menus_.append(menu);
    return menu;
}

void MenuBarFix::additems(QMenu* menu, const char* menuName) {
    for (const MenuItemSpec& spec : items()) {
        if (qstrcmp(spec.menu, menuName) != 0)
            continue;
        const QString name = QString::fromLatin1(spec.name);
        QAction* action = qstrcmp(spec.text, "-") == 0
                              ? menu->addSeparator()
                              : menu->addAction(QString::fromLatin1(spec.text));
        action->setObjectName(name);
        action->setVisible(true);
        // A separator gets its name, so item() can find it, but needs no shortcut, role or
        // handler.
        if (action->isSeparator())
            continue;
        if (*spec.shortcut != '\0')
            action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut)));
        // The roles matter on macOS, where Qt moves the Quit and About items into the application
        // menu. NoRole keeps Qt from guessing a role from the text of the others. Quit has no
        // shortcut in the table because it takes the platform's standard one here.
        if (name == QLatin1String("QuitMenu")) {
            action->setMenuRole(QAction::QuitRole);
            action->setShortcut(QKeySequence::Quit);
        } else if (name == QLatin1String("AboutItem")) {
            action->setMenuRole(QAction::AboutRole);
        } else {
            action->setMenuRole(QAction::NoRole);
        }
        // The name is captured by value, as the lambda outlives this loop. The dispatcher's result
        // is dropped, so an item without a handler does nothing when chosen.
        connect(action, &QAction::triggered, this, [this, name] {
            if (name.startsWith(QLatin1String("Edit")))
                edit(name);
            else
                dispatch_(name);
        });
    }
}

// File.
void MenuBarFix::Untitled0() {
    additems(addmenu("FileMenu", "&File"), "FileMenu");
}

// Edit: enabled only while a text entry has the focus.
void MenuBarFix::Untitled1() {
    QMenu* menu = addmenu("EditMenu", "&Edit");
    additems(menu, "EditMenu");
    // Moving the focus is not enough as a trigger: selecting or typing within one field changes
    // what is possible without a focus change. Opening the menu therefore works the states out
    // again, and the direct call below sets the first ones.
    connect(menu, &QMenu::aboutToShow, this, &MenuBarFix::updateedititems);
    connect(qApp, &QApplication::focusChanged, this, &MenuBarFix::updateedititems);
    updateedititems();
}

// Window: no items of the application's own.
void MenuBarFix::Untitled2() {
    addmenu("WindowMenu", "Window");
}

// Help.
void MenuBarFix::Untitled3() {
    additems(addmenu("HelpMenu", "Help"), "HelpMenu");
}

void MenuBarFix::updateedititems() {
    QLineEdit* line = focusedlineedit();
    // Copying needs only a selection, while changing the text also needs a writable field. In a
    // read-only field with selected text, Copy and Select All are enabled but Cut, Delete and
    // Paste are not; without a line edit all of them are greyed.
    const bool editable = line != nullptr && !line->isReadOnly();
    const bool selected = line != nullptr && line->hasSelectedText();
    for (QMenu* menu : menus_) {
        if (menu->objectName() != QLatin1String("EditMenu"))
            continue;
        for (QAction* action : menu->actions()) {
            const QString name = action->objectName();
            if (name == QLatin1String("EditUndo"))
                action->setEnabled(editable && line->isUndoAvailable());
            else if (name == QLatin1String("EditCut") || name == QLatin1String("EditClear"))
                action->setEnabled(editable && selected);
            else if (name == QLatin1String("EditCopy"))
                action->setEnabled(selected);
            else if (name == QLatin1String("EditPaste"))
                action->setEnabled(editable);
            else if (name == QLatin1String("EditSelectAll"))
                action->setEnabled(line != nullptr && !line->text().isEmpty());
        }
    }
}

// A menu's own name is matched first and gives the action that stands for the whole menu, so
// "FileMenu" works here as well as "QuitMenu".
QAction* MenuBarFix::item(const QString& name) const {
    for (QMenu* menu : menus_) {
        if (menu->objectName() == name)
            return menu->menuAction();
        for (QAction* action : menu->actions())
            if (action->objectName() == name)
                return action;
    }
    return nullptr;
}

QMenuBar* MenuBarFix::install(QMainWindow* window) {
    // The bar belongs to the window and goes with it, while the menus live on in this object,
    // which must therefore outlast every window that shows them.
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MenuBarFix"));
    for (QMenu* menu : menus_)
        bar->addMenu(menu);
    window->setMenuBar(bar);
    return bar;
}

QAction* CheckforUpdatesItem(const MenuBarFix& menubar) {
    return menubar.item(QStringLiteral("CheckforUpdatesItem"));
}

} // namespace qs
