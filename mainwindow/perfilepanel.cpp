#include "mainwindow/perfilepanel.h"

#include "controls/dateentries.h"
#include "mainwindow/commandcontrols.h"
#include "mainwindow/windowshell.h"
#include "mediadates/datetexts.h"
#include "preview/previewpane.h"
#include "ui_perfilepanel.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace qs {

PerFilePanel::PerFilePanel(MediaListModel& model, MainState& state, PreviewHost& preview,
                           QWidget* parent)
    : QWidget(parent), model_(model), state_(state), ui_(std::make_unique<Ui::PerFilePanel>()) {
    ui_->setupUi(this);
    preview_ = new PreviewPane(model_, preview, ui_->previewcontainer);
    ui_->previewcontainer->layout()->addWidget(preview_);
    // The path of the file shown, as it is: a name may hold "<" or "&".
    ui_->pFilename->setTextFormat(Qt::PlainText);
    connectentries();
}

PerFilePanel::~PerFilePanel() = default;

void PerFilePanel::connectentries() {
    const auto press = [this](QPushButton* button, void (PerFilePanel::*command)()) {
        connect(button, &QPushButton::clicked, this,
                [this, command] { guarded([&] { (this->*command)(); }); });
    };
    press(ui_->revert1, &PerFilePanel::revert1_Pressed);
    press(ui_->settocreationdate, &PerFilePanel::settocreationdate_Pressed);
    press(ui_->settomodificationdate, &PerFilePanel::settomodificationdate_Pressed);
    press(ui_->settoexifdate, &PerFilePanel::settoexifdate_Pressed);

    // Each entry writes its own kind into the current row.
    const auto date = [this](DateEntry* entry, DateKind kind, bool dirtyAfter) {
        connect(entry, &DateEntry::valueChanged, this, [this, entry, kind, dirtyAfter] {
            guarded([&] { datechanged(kind, entry, dirtyAfter); });
        });
        watchkeys(entry);
    };
    date(ui_->dCreationDate, DateKind::Creation, false);
    date(ui_->dmodificationdate, DateKind::Modification, true);
    date(ui_->dexifdate, DateKind::Exif, false);
    const auto time = [this](TimeEntry* entry, DateKind kind, bool dirtyAfter) {
        connect(entry, &TimeEntry::valueChanged, this,
                [this, kind, dirtyAfter] { guarded([&] { timechanged(kind, dirtyAfter); }); });
        watchkeys(entry);
    };
    time(ui_->dCreationTime, DateKind::Creation, true);
    time(ui_->dmodificationtime, DateKind::Modification, true);
    time(ui_->dexiftime, DateKind::Exif, false);
}

void PerFilePanel::watchkeys(QWidget* entry) {
    entry->installEventFilter(this);
    // The keyboard focus, and with it the keys, go to the entry's line of text.
    if (auto* line = entry->findChild<QLineEdit*>())
        line->installEventFilter(this);
}

bool PerFilePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        QObject* entry = qobject_cast<QLineEdit*>(watched) != nullptr ? watched->parent() : watched;
        if (entry == ui_->dCreationDate || entry == ui_->dCreationTime ||
            entry == ui_->dmodificationdate || entry == ui_->dmodificationtime ||
            entry == ui_->dexifdate || entry == ui_->dexiftime) {
            // A key in an entry lets the entries write into the current row again, whatever
            // rows are selected now. The key goes on to the entry.
            state_.reacttochange = true;
            if (entry == ui_->dmodificationdate)
                state_.isdirty = true;
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool PerFilePanel::showrow(int row) {
    const QString path = model_.cell(row, iFullPath);
    ui_->pFilename->setText(path);
    if (!QFileInfo(path).isFile())
        return false;
    setupdates(row);
    setcurrentrow(row);
    preview_->Dopreviewrow(row);
    return true;
}

void PerFilePanel::clearpanelrow() {
    clearpanel();
    setcurrentrow(-1);
}

void PerFilePanel::clearpanel() {
    preview_->clearpicture();
    ui_->pFilename->clear();
    current_ = QPersistentModelIndex();
}

void PerFilePanel::setentries(const DateValue& moment) {
    const QScopedValueRollback filling(fillingpanel_, true);
    for (DateKind kind : {DateKind::Creation, DateKind::Modification, DateKind::Exif})
        setpanel(kind, moment);
}

int PerFilePanel::currentrow() {
    state_.currentrow = current_.isValid() ? current_.row() : -1;
    return state_.currentrow;
}

void PerFilePanel::setcurrentrow(int row) {
    current_ = row >= 0 ? QPersistentModelIndex(model_.index(row, 0)) : QPersistentModelIndex();
    state_.currentrow = current_.isValid() ? row : -1;
}

void PerFilePanel::setpanel(DateKind kind, const DateValue& moment) {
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

DateValue PerFilePanel::panelvalue(DateKind kind) const {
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

void PerFilePanel::setupdates(int row) {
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

void PerFilePanel::writekindparts(int row, DateKind kind, bool date, bool time) {
    const DateValue entered = panelvalue(kind);
    const DateValue held = sqldatetodate(model_.cell(row, targetCell(kind)));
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
    model_.setCell(row, displayCell(kind), written.displayText());
    model_.setCell(row, targetCell(kind), written.sqlText());
}

void PerFilePanel::updatelistdate(int row, QList<DateKind> kinds) {
    state_.isdirty = false;
    if (row < 0 || row >= model_.rows())
        return;
    for (DateKind kind : kinds)
        writekindparts(row, kind, true, true);
    model_.updatefulldate(row);
}

void PerFilePanel::datechanged(DateKind kind, DateEntry* entry, bool dirtyAfter) {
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

void PerFilePanel::timechanged(DateKind kind, bool dirtyAfter) {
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

void PerFilePanel::revertdate(int row) {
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

void PerFilePanel::revert1_Pressed() {
    const int row = currentrow();
    revertdate(row);
    updatelistdate(row);
}

void PerFilePanel::settocreationdate_Pressed() {
    const DateValue moment = panelvalue(DateKind::Creation);
    setpanel(DateKind::Modification, moment);
    setpanel(DateKind::Exif, moment);
    if (state_.reacttochange)
        updatelistdate(currentrow());
}

void PerFilePanel::settomodificationdate_Pressed() {
    const DateValue moment = panelvalue(DateKind::Modification);
    setpanel(DateKind::Creation, moment);
    setpanel(DateKind::Exif, moment);
    if (state_.reacttochange)
        updatelistdate(currentrow());
}

void PerFilePanel::settoexifdate_Pressed() {
    const DateValue moment = panelvalue(DateKind::Exif);
    setpanel(DateKind::Modification, moment);
    setpanel(DateKind::Creation, moment);
    if (state_.reacttochange)
        updatelistdate(currentrow());
}

} // namespace qs
