#pragma once

#include "batch/datecommands.h"
#include "mediadates/datevalue.h"
#include "medialist/medialistmodel.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QTabWidget;

namespace Ui {
class DateCommandPage;
}

namespace qs {

class DateEntry;

// The page "All Photos Properties": the list-wide date commands. Its inner tab panel holds the
// fixed, variable and incremental date changes, each with "Update All on List" and "Update
// Selected on List"; below it, the three "Set All to ..." buttons. The commands rewrite the
// list's target dates, never a file. Main thread only.
class DateCommandPage : public QWidget {
    Q_OBJECT

public:
    // The list's rows, and the selection of the list's view as it stands at a press.
    DateCommandPage(MediaListModel& model, std::function<RowSelection()> selection,
                    QWidget* parent = nullptr);
    ~DateCommandPage() override;

    // The inner tab panel (TabPanel2).
    QTabWidget* TabPanel2() const;

    // What the page's controls hold now.
    DatePageValues datepagevalues() const;
    void updateall_Pressed();
    void updateselected_Pressed();
    void updatealladdsubtract_Pressed();
    void updateselectedaddsubtract_Pressed();
    void updateallinc_Pressed();
    void updateselectedinc_Pressed();
    void selectdatebtn_Pressed();

    // Clearing the list: the fixed page's and the incremental page's date and time entries get
    // the moment, then the six check boxes of the fixed page are unticked.
    void resetentries(const DateValue& moment);

private:
    void connectcommands();
    void fixeddatechanged(DateEntry* entry, QCheckBox* box);
    void allyear_Opening();

    MediaListModel& model_;
    std::function<RowSelection()> selection_;
    std::unique_ptr<Ui::DateCommandPage> ui_;
};

} // namespace qs
