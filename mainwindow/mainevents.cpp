// The main window's events: the toolbar's commands, the run start, the list's selection
// and context menu, the per-file panel and the date command page.
#include "mainwindow/mainmodule.h"

#include "batch/runengine.h"
#include "controls/opendialogs.h"
#include "mainwindow/commandcontrols.h"
#include "mainwindow/windowshell.h"
#include "mediadates/datetexts.h"
#include "medialist/extensionlists.h"
#include "ui_mainmodule.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>

namespace qs {

namespace {

constexpr int kAllPhotosPage = 0;

// The cells of a kind: display date and target date.
int displaycell(DateKind kind) {
    switch (kind) {
    case DateKind::Creation:
        return iCreationDate;
    case DateKind::Modification:
        return iModificationDate;
    case DateKind::Exif:
        break;
    }
    return iExifDate;
}

int targetcell(DateKind kind) {
    return displaycell(kind) + (sCreationDate - iCreationDate);
}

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

    const auto press = [this](QPushButton* button, void (MainModule::*command)()) {
        connect(button, &QPushButton::clicked, this,
                [this, command] { guarded([&] { (this->*command)(); }); });
    };
    press(ui_->updateall, &MainModule::updateall_Pressed);
    press(ui_->updateselected, &MainModule::updateselected_Pressed);
    press(ui_->updatealladdsubtract, &MainModule::updatealladdsubtract_Pressed);
    press(ui_->updateselectedaddsubtract, &MainModule::updateselectedaddsubtract_Pressed);
    press(ui_->updateallinc, &MainModule::updateallinc_Pressed);
    press(ui_->updateselectedinc, &MainModule::updateselectedinc_Pressed);
    press(ui_->selectdatebtn, &MainModule::selectdatebtn_Pressed);
    press(ui_->backupselector, &MainModule::backupselector_Pressed);
    press(ui_->revert1, &MainModule::revert1_Pressed);
    press(ui_->settocreationdate, &MainModule::settocreationdate_Pressed);
    press(ui_->settomodificationdate, &MainModule::settomodificationdate_Pressed);
    press(ui_->settoexifdate, &MainModule::settoexifdate_Pressed);
    for (const auto& [button, kind] : {std::pair{ui_->settocreationdateall, "creationdate"},
                                       std::pair{ui_->settomodificationdateall, "modificationdate"},
                                       std::pair{ui_->settoexifdateall, "exifdate"}}) {
        const QString name = QString::fromLatin1(kind);
        connect(button, &QPushButton::clicked, this,
                [this, name] { guarded([&] { setalltodate(model_, name); }); });
    }

    // The fixed page's entries: the date limit, then the box of the line is ticked.
    const auto fixeddate = [this](DateEntry* entry, QCheckBox* box) {
        connect(entry, &DateEntry::valueChanged, this,
                [this, entry, box] { guarded([&] { fixeddatechanged(entry, box); }); });
    };
    fixeddate(ui_->dCreationDateall, ui_->changecreationdate);
    fixeddate(ui_->dmodificationdateall, ui_->changemodificationdate);
    fixeddate(ui_->dexifdateall, ui_->changeexifdate);
    for (const auto& [entry, box] :
         {std::pair{ui_->dCreationTimeall, ui_->changecreationtime},
          std::pair{ui_->dmodificationtimeall, ui_->changemodificationtime},
          std::pair{ui_->dexiftimeall, ui_->changeexiftime}})
        connect(entry, &TimeEntry::valueChanged, box, [box] { box->setChecked(true); });

    // The per-file panel's entries write their own kind into the current row.
    const auto perfiledate = [this](DateEntry* entry, DateKind kind, bool dirtyAfter) {
        connect(entry, &DateEntry::valueChanged, this, [this, entry, kind, dirtyAfter] {
            guarded([&] { datechanged(kind, entry, dirtyAfter); });
        });
        watchkeys(entry);
    };
    perfiledate(ui_->dCreationDate, DateKind::Creation, false);
    perfiledate(ui_->dmodificationdate, DateKind::Modification, true);
    perfiledate(ui_->dexifdate, DateKind::Exif, false);
    const auto perfiletime = [this](TimeEntry* entry, DateKind kind, bool dirtyAfter) {
        connect(entry, &TimeEntry::valueChanged, this,
                [this, kind, dirtyAfter] { guarded([&] { timechanged(kind, dirtyAfter); }); });
        watchkeys(entry);
    };
    perfiletime(ui_->dCreationTime, DateKind::Creation, true);
    perfiletime(ui_->dmodificationtime, DateKind::Modification, true);
    perfiletime(ui_->dexiftime, DateKind::Exif, false);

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
    if (state_.isdirty && currentrow() >= 0)
        confirmdoupdate(currentrow());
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
        updatelistdate(row);
    state_.isdirty = false;
}

void MainModule::NSToolbarrevertchange_Action() {
    if (isbusy())
        return;
    engine_.revertChanges();
    // The list holds its load-time dates again: the per-file panel shows them too, or it
    // would show dates that no file has any more and write them back on its next change.
    const int row = currentrow();
    if (row >= 0 && row < model_.rows() && !state_.multiselect) {
        const bool react = state_.reacttochange;
        setupdates(row);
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
    const bool selected = ui_->filelisting->selectionModel()->hasSelection();
    const auto add = [&](const char* text, auto command) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(text));
        action->setEnabled(selected);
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
    const int row = currentrow();
    if (row < 0 || row >= model_.rows())
        return;
    model_.removeMediaRow(row);
    clearpanelrow();
    selectPropertyPage(kAllPhotosPage);
    list_.updatecounter();
    const DateValue now = DateValue::now();
    const QScopedValueRollback filling(fillingpanel_, true);
    for (DateKind kind : {DateKind::Creation, DateKind::Modification, DateKind::Exif})
        setpanel(kind, now);
}

void MainModule::clearpanelrow() {
    preview_->clearpicture();
    ui_->pFilename->clear();
    setcurrentrow(-1);
}

int MainModule::currentrow() {
    state_.currentrow = current_.isValid() ? current_.row() : -1;
    return state_.currentrow;
}

void MainModule::setcurrentrow(int row) {
    current_ = row >= 0 ? QPersistentModelIndex(model_.index(row, 0)) : QPersistentModelIndex();
    state_.currentrow = current_.isValid() ? row : -1;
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
    const QString path = model_.cell(row, iFullPath);
    ui_->pFilename->setText(path);
    if (!QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("This File does not exists"));
        selectPropertyPage(kAllPhotosPage);
        return;
    }
    setupdates(row);
    setcurrentrow(row);
    preview_->Dopreviewrow(row);
    state_.isdirty = false;
}

// The per-file panel.

void MainModule::setpanel(DateKind kind, const DateValue& moment) {
    switch (kind) {
    case DateKind::Creation:
        ui_->dCreationDate->setDateValue(moment);
        ui_->dCreationTime->setTimeValue(moment);
        break;
    case DateKind::Modification:
        ui_->dmodificationdate->setDateValue(moment);
        ui_->dmodificationtime->setTimeValue(moment);
        break;
    case DateKind::Exif:
        ui_->dexifdate->setDateValue(moment);
        ui_->dexiftime->setTimeValue(moment);
        break;
    }
}

DateValue MainModule::panelvalue(DateKind kind) const {
    const auto combine = [](const DateEntry* date, const TimeEntry* time) {
        return DateValue::fromDateTime(date->date(), time->time());
    };
    switch (kind) {
    case DateKind::Creation:
        return combine(ui_->dCreationDate, ui_->dCreationTime);
    case DateKind::Modification:
        return combine(ui_->dmodificationdate, ui_->dmodificationtime);
    case DateKind::Exif:
        break;
    }
    return combine(ui_->dexifdate, ui_->dexiftime);
}

void MainModule::setupdates(int row) {
    const QScopedValueRollback filling(fillingpanel_, true);
    state_.reacttochange = false;
    const DateValue creation = sqldatetodate(model_.cell(row, sCreationDate));
    const DateValue modification = sqldatetodate(model_.cell(row, sModificationDate));
    const DateValue exif = sqldatetodate(model_.cell(row, sExifDate));
    setpanel(DateKind::Creation, creation);
    setpanel(DateKind::Modification, modification);
    setpanel(DateKind::Exif, exif);
    state_.bcreationdate = creation;
    state_.bmodificationdate = modification;
    state_.bexifdate = exif;
    state_.reacttochange = true;
}

void MainModule::writekindparts(int row, DateKind kind, bool date, bool time) {
    const DateValue entered = panelvalue(kind);
    const DateValue held = sqldatetodate(model_.cell(row, targetcell(kind)));
    const DateValue asked = DateValue::fromDateTime(date ? entered.date() : held.date(),
                                                    time ? entered.time() : held.time());
    // A time that the local clock skips becomes the first moment after the gap, as the
    // commands write it, so that the list, the file dates and the embedded date name one
    // moment; the entries show what the row holds.
    const DateValue written = asked.onLocalClock();
    if (written != asked) {
        const QScopedValueRollback filling(fillingpanel_, true);
        setpanel(kind, written);
    }
    model_.setCell(row, displaycell(kind), written.displayText());
    model_.setCell(row, targetcell(kind), written.sqlText());
}

void MainModule::updatelistdate(int row, QList<DateKind> kinds) {
    state_.isdirty = false;
    if (row < 0 || row >= model_.rows())
        return;
    for (DateKind kind : kinds)
        writekindparts(row, kind, true, true);
    model_.updatefulldate(row);
}

void MainModule::datechanged(DateKind kind, DateEntry* entry, bool dirtyAfter) {
    // Kept between 1904 and now; setting the entry comes back here once more.
    if (const std::optional<DateValue> limited =
            limitedEntryDate(entry->dateValue(), DateValue::now())) {
        entry->setDateValue(*limited);
        return;
    }
    if (fillingpanel_)
        return;
    if (!dirtyAfter)
        state_.isdirty = true;
    const int row = currentrow();
    if (state_.reacttochange && row >= 0 && row < model_.rows()) {
        // Only the date that changed: the row keeps the time it holds.
        writekindparts(row, kind, true, false);
        model_.updatefulldate(row);
        state_.isdirty = false;
    }
    if (dirtyAfter || !state_.reacttochange)
        state_.isdirty = true;
}

void MainModule::timechanged(DateKind kind, bool dirtyAfter) {
    if (fillingpanel_)
        return;
    if (!dirtyAfter)
        state_.isdirty = true;
    const int row = currentrow();
    if (state_.reacttochange && row >= 0 && row < model_.rows()) {
        writekindparts(row, kind, false, true);
        model_.updatefulldate(row);
        state_.isdirty = false;
    }
    if (dirtyAfter || !state_.reacttochange)
        state_.isdirty = true;
}

void MainModule::revertdate(int row) {
    if (row < 0)
        return;
    const bool react = state_.reacttochange;
    state_.reacttochange = false;
    setpanel(DateKind::Creation, state_.bcreationdate);
    setpanel(DateKind::Modification, state_.bmodificationdate);
    setpanel(DateKind::Exif, state_.bexifdate);
    state_.reacttochange = react;
    updatelistdate(row);
}

void MainModule::revert1_Pressed() {
    const int row = currentrow();
    revertdate(row);
    updatelistdate(row);
}

void MainModule::settocreationdate_Pressed() {
    const DateValue moment = panelvalue(DateKind::Creation);
    setpanel(DateKind::Modification, moment);
    setpanel(DateKind::Exif, moment);
    if (state_.reacttochange)
        updatelistdate(currentrow());
}

void MainModule::settomodificationdate_Pressed() {
    const DateValue moment = panelvalue(DateKind::Modification);
    setpanel(DateKind::Creation, moment);
    setpanel(DateKind::Exif, moment);
    if (state_.reacttochange)
        updatelistdate(currentrow());
}

void MainModule::settoexifdate_Pressed() {
    const DateValue moment = panelvalue(DateKind::Exif);
    setpanel(DateKind::Modification, moment);
    setpanel(DateKind::Creation, moment);
    if (state_.reacttochange)
        updatelistdate(currentrow());
}

// The date command page.

void MainModule::fixeddatechanged(DateEntry* entry, QCheckBox* box) {
    if (const std::optional<DateValue> limited =
            limitedEntryDate(entry->dateValue(), DateValue::now()))
        entry->setDateValue(*limited);
    box->setChecked(true);
}

DatePageValues MainModule::datepagevalues() const {
    DatePageValues values;
    const auto line = [](const DateEntry* date, const TimeEntry* time, const QCheckBox* dateBox,
                         const QCheckBox* timeBox) {
        return FixedDateLine{date->dateValue(), time->timeValue(), dateBox->isChecked(),
                             timeBox->isChecked()};
    };
    values.fixed.creation = line(ui_->dCreationDateall, ui_->dCreationTimeall,
                                 ui_->changecreationdate, ui_->changecreationtime);
    values.fixed.modification = line(ui_->dmodificationdateall, ui_->dmodificationtimeall,
                                     ui_->changemodificationdate, ui_->changemodificationtime);
    values.fixed.exif =
        line(ui_->dexifdateall, ui_->dexiftimeall, ui_->changeexifdate, ui_->changeexiftime);
    VariableDateValues& variable = values.variable;
    variable.direction = shiftDirectionFromIndex(ui_->allbatchaddsubtract->currentIndex());
    variable.interval = DateInterval{
        popupNumber(ui_->allyear->currentText()),    popupNumber(ui_->allmonth->currentText()),
        popupNumber(ui_->allday->currentText()),     popupNumber(ui_->allhour->currentText()),
        popupNumber(ui_->allminutes->currentText()), popupNumber(ui_->allseconds->currentText())};
    variable.creation = ui_->allcreationtime->isChecked();
    variable.modification = ui_->allmodificationtime->isChecked();
    variable.exif = ui_->allexiftime->isChecked();
    IncrementalDateValues& incremental = values.incremental;
    incremental.startDate = ui_->incdate->dateValue();
    incremental.startTime = ui_->inctime->timeValue();
    incremental.step = popupNumber(ui_->incvalue->currentText());
    incremental.unit = stepUnitFromText(ui_->inctype->currentText());
    incremental.creation = ui_->inccreationdate->isChecked();
    incremental.modification = ui_->incmodificationdate->isChecked();
    incremental.exif = ui_->incexifdate->isChecked();
    return values;
}

void MainModule::updateall_Pressed() {
    if (changeFixedDatesAll(model_, datepagevalues().fixed) == FixedDateOutcome::Refused)
        showMessage(QString::fromLatin1(kModificationBeforeCreation));
}

void MainModule::updateselected_Pressed() {
    changeFixedDatesSelected(model_, datepagevalues().fixed, selection());
}

void MainModule::updatealladdsubtract_Pressed() {
    shiftDatesAll(model_, datepagevalues().variable);
}

void MainModule::updateselectedaddsubtract_Pressed() {
    shiftDatesSelected(model_, datepagevalues().variable, selection());
}

void MainModule::updateallinc_Pressed() {
    spreadDatesAll(model_, datepagevalues().incremental);
}

void MainModule::updateselectedinc_Pressed() {
    spreadDatesSelected(model_, datepagevalues().incremental, selection());
}

void MainModule::selectdatebtn_Pressed() {
    if (model_.rows() == 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("startdatemenu"));
    for (const QString& item : startDateMenuItems())
        menu.addAction(item);
    QAction* picked = menu.exec(QCursor::pos());
    if (picked == nullptr)
        return;
    if (const std::optional<DateValue> start = startDateFromFirstRow(model_, picked->text())) {
        ui_->incdate->setDateValue(*start);
        ui_->inctime->setTimeValue(*start);
    }
}

void MainModule::backupselector_Pressed() {
    selectBackupFolder(backupchoice_, hosts_.backup);
}

// Messages.

void MainModule::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillstamp"), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("message"));
    showplaintext(box);
    box.exec();
}

} // namespace qs
