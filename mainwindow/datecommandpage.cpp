#include "mainwindow/datecommandpage.h"

#include "controls/dateentries.h"
#include "mainwindow/commandcontrols.h"
#include "mainwindow/windowshell.h"
#include "ui_datecommandpage.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDate>
#include <QMenu>
#include <QPushButton>

namespace qs {

DateCommandPage::DateCommandPage(MediaListModel& model, std::function<RowSelection()> selection,
                                 QWidget* parent)
    : QWidget(parent), model_(model), selection_(std::move(selection)),
      ui_(std::make_unique<Ui::DateCommandPage>()) {
    ui_->setupUi(this);
    allyear_Opening();
    connectcommands();
}

DateCommandPage::~DateCommandPage() = default;

QTabWidget* DateCommandPage::TabPanel2() const {
    return ui_->TabPanel2;
}

void DateCommandPage::connectcommands() {
    const auto press = [this](QPushButton* button, void (DateCommandPage::*command)()) {
        connect(button, &QPushButton::clicked, this,
                [this, command] { guarded([&] { (this->*command)(); }); });
    };
    press(ui_->updateall, &DateCommandPage::updateall_Pressed);
    press(ui_->updateselected, &DateCommandPage::updateselected_Pressed);
    press(ui_->updatealladdsubtract, &DateCommandPage::updatealladdsubtract_Pressed);
    press(ui_->updateselectedaddsubtract, &DateCommandPage::updateselectedaddsubtract_Pressed);
    press(ui_->updateallinc, &DateCommandPage::updateallinc_Pressed);
    press(ui_->updateselectedinc, &DateCommandPage::updateselectedinc_Pressed);
    press(ui_->selectdatebtn, &DateCommandPage::selectdatebtn_Pressed);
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
}

void DateCommandPage::allyear_Opening() {
    QComboBox* years = ui_->allyear;
    years->clear();
    years->addItems(allyearRows(QDate::currentDate().year()));
    years->setCurrentIndex(0);
}

void DateCommandPage::resetentries(const DateValue& moment) {
    for (DateEntry* entry :
         {ui_->dCreationDateall, ui_->dmodificationdateall, ui_->dexifdateall, ui_->incdate})
        entry->setDateValue(moment);
    for (TimeEntry* entry :
         {ui_->dCreationTimeall, ui_->dmodificationtimeall, ui_->dexiftimeall, ui_->inctime})
        entry->setTimeValue(moment);
    for (QCheckBox* box :
         {ui_->changecreationdate, ui_->changecreationtime, ui_->changemodificationdate,
          ui_->changemodificationtime, ui_->changeexifdate, ui_->changeexiftime})
        box->setChecked(false);
}

void DateCommandPage::fixeddatechanged(DateEntry* entry, QCheckBox* box) {
    if (const std::optional<DateValue> limited =
            limitedEntryDate(entry->dateValue(), DateValue::now()))
        entry->setDateValue(*limited);
    box->setChecked(true);
}

DatePageValues DateCommandPage::datepagevalues() const {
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

void DateCommandPage::updateall_Pressed() {
    if (changeFixedDatesAll(model_, datepagevalues().fixed) == FixedDateOutcome::Refused)
        showmessage(window(), QString::fromLatin1(kModificationBeforeCreation));
}

void DateCommandPage::updateselected_Pressed() {
    changeFixedDatesSelected(model_, datepagevalues().fixed, selection_());
}

void DateCommandPage::updatealladdsubtract_Pressed() {
    shiftDatesAll(model_, datepagevalues().variable);
}

void DateCommandPage::updateselectedaddsubtract_Pressed() {
    shiftDatesSelected(model_, datepagevalues().variable, selection_());
}

void DateCommandPage::updateallinc_Pressed() {
    spreadDatesAll(model_, datepagevalues().incremental);
}

void DateCommandPage::updateselectedinc_Pressed() {
    spreadDatesSelected(model_, datepagevalues().incremental, selection_());
}

void DateCommandPage::selectdatebtn_Pressed() {
    if (model_.rows() == 0)
        return;
    // A menu of the main window, where a screen reader finds it while it is open.
    QMenu menu(window());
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

} // namespace qs
