// The main window's events: the toolbar's commands, the run start, the list's selection
// and context menu.
#include "mainwindow/mainmodule.h"

#include "batch/runengine.h"
#include "controls/opendialogs.h"
#include "mainwindow/perfilepanel.h"
#include "mainwindow/windowshell.h"
#include "medialist/extensionlists.h"
#include "ui_mainmodule.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>

namespace qs {

namespace {

constexpr int kAllPhotosPage = 0;

} // namespace

bool MainModule::isbusy() const {
    return !state_.busy.isIdle();
}

void MainModule::connectcommands() {
    const auto on = [this](const char* action, void (MainModule::*command)()) {
        connect(toolbar_->findChild<QAction*>(QString::fromLatin1(action)), &QAction::triggered,
                this, [this, command] { guarded([&] { (this->*command)(); }); });
    };
    on("loadfiles", &MainModule::NSToolbarLoadFiles_Action);
    on("loadfolders", &MainModule::NSToolbarLoadFolders_Action);
    on("changenow", &MainModule::NSToolbarChangeNow_Action);
    on("changeselnow", &MainModule::NSToolbarChangeSelNow_Action);
    on("revertchanges", &MainModule::NSToolbarrevertchange_Action);
    on("clearlist", &MainModule::NSToolbarClearList_Action);
    on("unselectall", &MainModule::NSToolbarUnSelectAll_Action);
    on("fixit", &MainModule::NSToolbarDateRescue_Action);

    QTableView* view = ui_->filelisting;
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { filelisting_SelectionChanged(); }); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = filelisting_ConstructContextualMenu();
        menu->popup(ui_->filelisting->viewport()->mapToGlobal(at));
    });
    connect(&engine_, &RunEngine::runCompleted, this,
            [this] { ui_->ProgressWheel1->setVisible(false); });
}

// The toolbar.

void MainModule::NSToolbarLoadFiles_Action() {
    if (isbusy())
        return;
    list_.loadfiles();
}

QStringList MainModule::typefiltermenuitems() {
    QStringList items;
    // The separator positions count from 1: a position of 2 puts the "-" after texts[1], the
    // second entry.
    const QStringList& texts = typefiltermenutexts();
    for (int i = 0; i < texts.size(); ++i) {
        items << texts[i];
        for (int after : kTypeFilterSeparatorsAfter)
            if (i + 1 == after)
                items << QStringLiteral("-");
    }
    return items;
}

void MainModule::NSToolbarLoadFolders_Action() {
    // Held while the type menu is open: its event loop must not start another command.
    BusyClaim claim(state_.busy, Busy::Loading);
    if (!claim)
        return;
    state_.loadfoldertype = QString::fromLatin1(kIncludeAllSupportedFileTypes);
    const QStringList items = typefiltermenuitems();
    QString chosen;
    if (choosetypefilter) {
        chosen = choosetypefilter(items);
    } else {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("typefiltermenu"));
        for (const QString& item : items) {
            if (item == QLatin1String("-"))
                menu.addSeparator();
            else
                menu.addAction(item);
        }
        if (QAction* picked = menu.exec(QCursor::pos()))
            chosen = picked->text();
    }
    if (!chosen.isEmpty())
        state_.loadfoldertype = chosen;
    // The loader claims the state again at once; no event comes in between.
    claim.release();
    list_.loadfolders();
}

void MainModule::NSToolbarChangeNow_Action() {
    runstart(true);
}

void MainModule::NSToolbarChangeSelNow_Action() {
    runstart(false);
}

void MainModule::runstart(bool selectedall) {
    // Held from here on: the confirmation is a modal question, and a command started in its
    // event loop would run before this one.
    BusyClaim claim(state_.busy, Busy::Running);
    if (!claim)
        return;
    if (state_.isdirty && perfile_->currentrow() >= 0)
        confirmdoupdate(perfile_->currentrow());
    state_.isdirty = false;
    // The engine keeps the claim until the run has ended; it shows the busy indicator and the
    // progress window, or says "Nothing to Process" for an empty list.
    engine_.startRun(selectedall, std::move(claim));
    // A run that found nothing to do is over already.
    if (!engine_.state().isrunning())
        ui_->ProgressWheel1->setVisible(false);
}

void MainModule::confirmdoupdate(int row) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Update The Dates for this Photo"),
                    QStringLiteral("Do You Want to Update the Date of this Photo on the List ?"),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("confirmdoupdate"));
    QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    if (box.clickedButton() == yes)
        perfile_->updatelistdate(row);
    state_.isdirty = false;
}

void MainModule::NSToolbarrevertchange_Action() {
    if (isbusy())
        return;
    engine_.revertChanges();
    // The list holds its load-time dates again: the per-file panel shows them too, or it
    // would show dates that no file has any more and write them back on its next change.
    const int row = perfile_->currentrow();
    if (row >= 0 && row < model_.rows() && !state_.multiselect) {
        const bool react = state_.reacttochange;
        perfile_->setupdates(row);
        state_.reacttochange = react;
        // The panel shows the row as it is now: it holds no edit any more.
        state_.isdirty = false;
    }
}

void MainModule::NSToolbarClearList_Action() {
    if (isbusy())
        return;
    state_.isdirty = false;
    engine_.clearworkarray();
    list_.clearlist();
}

void MainModule::NSToolbarUnSelectAll_Action() {
    if (model_.rows() > 0)
        ui_->filelisting->clearSelection();
}

void MainModule::NSToolbarDateRescue_Action() {
    shell_.showDateRescue();
}

// The list.

QMenu* MainModule::filelisting_ConstructContextualMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("filelistingmenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Taken once, when the menu is built, and applied to each of its actions.
    const bool selected = ui_->filelisting->selectionModel()->hasSelection();
    const auto add = [&](const char* text, auto command) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(text));
        action->setEnabled(selected);
        // The command is copied into the connection, because add() has long returned by the time
        // an action is picked.
        connect(action, &QAction::triggered, this, [this, command] { guarded(command); });
    };
    add("Remove from List", [this] { removeFromList(); });
    menu->addSeparator();
    add("Select All", [this] { ui_->filelisting->selectAll(); });
    add("DeSelect All", [this] { ui_->filelisting->clearSelection(); });
    menu->addSeparator();
    add("Change Selected Only", [this] { runstart(false); });
    return menu;
}

void MainModule::removeFromList() {
    const int row = perfile_->currentrow();
    if (row < 0 || row >= model_.rows())
        return;
    model_.removeMediaRow(row);
    perfile_->clearpanelrow();
    selectPropertyPage(kAllPhotosPage);
    list_.updatecounter();
    perfile_->setentries(DateValue::now());
}

RowSelection MainModule::selection() const {
    return selectionSnapshot(*ui_->filelisting->selectionModel(), model_.rows());
}

void MainModule::filelisting_SelectionChanged() {
    if (state_.isloadinglist())
        return;
    state_.isdirty = false;
    state_.reacttochange = false;
    const QModelIndexList rows = ui_->filelisting->selectionModel()->selectedRows();
    state_.multiselect = rows.size() > 1;
    if (rows.isEmpty())
        return;
    if (rows.size() > 1) {
        selectPropertyPage(kAllPhotosPage);
        return;
    }
    const int row = rows.first().row();
    selectPropertyPage(kPerFilePage);
    if (!perfile_->showrow(row)) {
        showMessage(QStringLiteral("This File does not exists"));
        selectPropertyPage(kAllPhotosPage);
        return;
    }
    state_.isdirty = false;
}

// Messages.

void MainModule::showMessage(const QString& text) {
    showmessage(this, text);
}

} // namespace qs
