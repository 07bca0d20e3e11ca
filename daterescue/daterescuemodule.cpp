#include "daterescue/daterescuemodule.h"

#include "controls/dateentries.h"
#include "daterescue/rescueextensions.h"
#include "mediadates/filesystemwriters.h"
#include "medialist/filetypes.h"
#include "medialist/medialist.h"
#include "medialist/openfilters.h"
#include "platform/errors.h"
#include "platform/names.h"
#include "platform/pause.h"
#include "platform/places.h"
#include "ui_daterescuemodule.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <sys/stat.h>

namespace qs {

namespace {

// How often a running fix lets the event loop run.
constexpr qint64 kRescueEventIntervalMs = 20;

// The column is wider than any path, so long paths are scrolled sideways, not cut.
constexpr int kPathColumnWidth = 3000;
// The help text is set smaller than the window's other texts.
constexpr double kHelpTextScale = 11.0 / 13.0;

struct ToolbarItem {
    const char* identifier;
    const char* label;
    const char* icon; // a freedesktop icon name
    void (daterescuemodule::*command)();
};

// Hides the busy indicator when a command ends, also by an error.
class WheelHider {
public:
    explicit WheelHider(QProgressBar* wheel) : wheel_(wheel) {}
    ~WheelHider() {
        if (wheel_)
            wheel_->setVisible(false);
    }
    WheelHider(const WheelHider&) = delete;
    WheelHider& operator=(const WheelHider&) = delete;

private:
    QPointer<QProgressBar> wheel_;
};

} // namespace

// Holds the application's busy state for one command of the window. A close that was asked
// for meanwhile happens once the command has ended.
class daterescuemodule::CommandClaim {
public:
    explicit CommandClaim(daterescuemodule& window)
        : window_(window), claim_(window.busy_, Busy::Rescuing) {}
    ~CommandClaim() {
        if (!claim_)
            return;
        claim_.release();
        if (window_.closepending_) {
            window_.closepending_ = false;
            QTimer::singleShot(0, &window_, [window = &window_] { window->close(); });
        }
    }
    CommandClaim(const CommandClaim&) = delete;
    CommandClaim& operator=(const CommandClaim&) = delete;

    // Another command holds the application.
    bool refused() const { return !claim_; }

private:
    daterescuemodule& window_;
    BusyClaim claim_;
};

daterescuemodule::daterescuemodule(BusyState& busy, RescueShell& shell,
                                   std::shared_ptr<RescueDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), busy_(busy), shell_(shell), dialogs_(std::move(dialogs)),
      ui_(std::make_unique<Ui::DateRescueForm>()), pause_(&pauseSeconds) {
    // The open dialog's filters and the list's drops come from the type table.
    FileTypes1::Initialize();
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    RescueListView* list = filelisting();
    list->setModel(&rows_);
    list->verticalHeader()->hide();
    // Pixel steps: by whole columns a single column would never scroll sideways.
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = list->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(0, kPathColumnWidth);
    QFont bold = list->font();
    bold.setBold(true);
    list->setFont(bold);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 8);
    connect(list, &RescueListView::itemsDropped, this, [this](const QList<QUrl>& items) {
        // Later, so that the program that started the drag is not held for the whole load.
        QTimer::singleShot(0, this, [this, items] { rundeferreddrop(items); });
    });

    // Only the group's caption is bold; the controls in it keep the window's font.
    QFont caption = GroupBox1()->font();
    caption.setBold(true);
    GroupBox1()->setFont(caption);
    QFont plain = font();
    plain.setBold(false);
    for (QWidget* child : GroupBox1()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(plain);
    QFont small = Label3()->font();
    small.setPointSizeF(small.pointSizeF() * kHelpTextScale);
    Label3()->setFont(small);

    // The preset date and time start at the moment of opening; they are not limited.
    const DateValue now = DateValue::now();
    DateControl1()->setDateValue(now);
    TimeControl1()->setTimeValue(now);
    ProgressWheel1()->setVisible(false);

    buildtoolbar();
    shell_.installMenuBar(this);
}

daterescuemodule::~daterescuemodule() = default;

RescueListView* daterescuemodule::filelisting() const {
    return ui_->filelisting;
}
QGroupBox* daterescuemodule::GroupBox1() const {
    return ui_->GroupBox1;
}
TimeEntry* daterescuemodule::TimeControl1() const {
    return ui_->TimeControl1;
}
DateEntry* daterescuemodule::DateControl1() const {
    return ui_->DateControl1;
}
QLabel* daterescuemodule::Label2() const {
    return ui_->Label2;
}
QComboBox* daterescuemodule::datetype() const {
    return ui_->datetype;
}
QLabel* daterescuemodule::Label1() const {
    return ui_->Label1;
}
QProgressBar* daterescuemodule::ProgressWheel1() const {
    return ui_->ProgressWheel1;
}
QLabel* daterescuemodule::Label3() const {
    return ui_->Label3;
}

void daterescuemodule::setPause(Pause pause) {
    pause_ = pause ? std::move(pause) : Pause(&pauseSeconds);
}

void daterescuemodule::buildtoolbar() {
    static const ToolbarItem items[] = {
        {"loadfiles", "Load Files", "image-x-generic", &daterescuemodule::loadfiles},
        {"loadfolders", "Load Folders", "folder-pictures", &daterescuemodule::loadfolders},
        {nullptr, nullptr, nullptr, nullptr},
        {"changenow", "Change Now", "document-open-recent", &daterescuemodule::changenow},
        {nullptr, nullptr, nullptr, nullptr},
        {"clearlist", "Clear List", "text-x-generic", &daterescuemodule::clearlist},
    };
    maintoolbar_ = new QToolBar(QStringLiteral("Date Rescue"), this);
    maintoolbar_->setObjectName(QStringLiteral("my_application_mainToolbar"));
    // Not customisable: it cannot be moved, floated or hidden.
    maintoolbar_->setMovable(false);
    maintoolbar_->setFloatable(false);
    maintoolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    maintoolbar_->toggleViewAction()->setVisible(false);
    maintoolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, maintoolbar_);

    for (const ToolbarItem& item : items) {
        if (item.identifier == nullptr) {
            auto* space = new QWidget(maintoolbar_);
            space->setObjectName(QStringLiteral("flexiblespace"));
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            maintoolbar_->addWidget(space);
            continue;
        }
        const QString label = QString::fromLatin1(item.label);
        auto* action = new QAction(QIcon::fromTheme(QString::fromLatin1(item.icon)), label, this);
        action->setObjectName(QString::fromLatin1(item.identifier));
        action->setIconText(label);
        action->setToolTip(label);
        const auto command = item.command;
        connect(action, &QAction::triggered, this,
                [this, command] { guarded([&] { (this->*command)(); }); });
        maintoolbar_->addAction(action);
        QWidget* button = maintoolbar_->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(item.identifier) + QStringLiteral("button"));
        button->setAccessibleName(label);
        if (action->objectName() == QStringLiteral("changenow")) {
            // Change Now shows no tooltip.
            changenowbutton_ = button;
            button->installEventFilter(this);
        }
    }
}

bool daterescuemodule::eventFilter(QObject* watched, QEvent* event) {
    if (watched == changenowbutton_ && event->type() == QEvent::ToolTip)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void daterescuemodule::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (...) {
        shell_.handleUncaughtError(std::current_exception());
    }
}

void daterescuemodule::closeEvent(QCloseEvent* event) {
    if (isbusy()) {
        closepending_ = true;
        event->ignore();
        return;
    }
    // From now on the accessor makes a new window; this one is deleted.
    closed_ = true;
    QMainWindow::closeEvent(event);
}

QString daterescuemodule::startfolder() const {
    const QString current = shell_.currentPath();
    return current.trimmed().isEmpty() ? places::picturesFolder() : current;
}

DateValue daterescuemodule::presetdate() const {
    return DateValue::fromDateTime(DateControl1()->date(), TimeControl1()->time());
}

void daterescuemodule::loadfiles() {
    CommandClaim claim(*this);
    if (claim.refused())
        return;
    const QStringList chosen = dialogs_->chooseFiles(this, QString::fromLatin1(kLoadFilesPrompt),
                                                     startfolder(), daterescueopenfilters());
    pause_(kLoadPauseSeconds);
    for (const QString& path : chosen)
        rows_.append(path);
}

void daterescuemodule::loadfolders() {
    CommandClaim claim(*this);
    if (claim.refused())
        return;
    WheelHider hider(ProgressWheel1());
    const QString folder =
        dialogs_->chooseFolder(this, QString::fromLatin1(kLoadFolderPrompt), startfolder());
    if (folder.isEmpty())
        return;
    const bool subfolders = dialogs_->ask(this, subfolderquestion());
    ProgressWheel1()->setVisible(true);
    pause_(kLoadPauseSeconds);
    shell_.setCurrentPath(folder);
    loadrecursive(folder, subfolders);
}

void daterescuemodule::loadrecursive(const QString& folder, bool subfolders) {
    Entered entered;
    scanfolder(folder, subfolders, entered);
}

void daterescuemodule::scanfolder(const QString& folder, bool subfolders, Entered& entered) {
    // An application is one item to the user, never a folder of photos.
    if (QFileInfo(folder).fileName().endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
        return;
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !entered.insert({info.st_dev, info.st_ino}).second)
        return;
    // The names as the folder lists them, taken before any sub-folder is entered, so a deep
    // tree holds no open folder per level.
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    qint64 counter = 0;
    for (const QString& name : names) {
        if (busy_.stopRequested())
            return;
        ++counter;
        QFileInfo item(QDir(folder).filePath(name));
        if (item.isSymLink()) {
            // A link counts as the item it leads to; a dangling one as nothing.
            const QString target = item.canonicalFilePath();
            item = target.isEmpty() ? QFileInfo() : QFileInfo(target);
        }
        if (item.isDir()) {
            if (subfolders)
                scanfolder(item.filePath(), true, entered);
        } else if (item.isFile() && endsWithAny(item.fileName(), rescuescanextensions())) {
            rows_.append(item.filePath());
        }
        if (counter >= kRescueScanPauseEvery && counter % kRescueScanPauseEvery == 0)
            pause_(kRescueScanPauseSeconds);
    }
}

void daterescuemodule::filelisting_DropObject(const QList<QUrl>& items) {
    CommandClaim claim(*this);
    if (claim.refused())
        return;
    pause_(kDropStartPauseSeconds);
    for (const QUrl& url : items) {
        if (!url.isLocalFile() || busy_.stopRequested())
            break;
        const QString path = QDir::cleanPath(url.toLocalFile());
        const QFileInfo item(path);
        shell_.setCurrentPath(path);
        if (item.isDir() &&
            !item.fileName().endsWith(QStringLiteral(".APP"), Qt::CaseInsensitive)) {
            loadrecursive(path, true);
            continue;
        }
        if (endsWithAny(item.fileName(), rescuedropextensions()))
            rows_.append(path);
    }
}

void daterescuemodule::rundeferreddrop(const QList<QUrl>& items) {
    if (busy_.stopRequested())
        return;
    // A drop waits while any command holds the application.
    if (!busy_.isIdle()) {
        QTimer::singleShot(kRescueDropRetryMilliseconds, this,
                           [this, items] { rundeferreddrop(items); });
        return;
    }
    guarded([&] { filelisting_DropObject(items); });
}

void daterescuemodule::clearlist() {
    // Clearing takes no pause; only this window's own loaders and fix read the list.
    if (isbusy())
        return;
    rows_.removeAllRows();
}

void daterescuemodule::changenow() {
    CommandClaim claim(*this);
    if (claim.refused())
        return;
    WheelHider hider(ProgressWheel1());
    ProgressWheel1()->setVisible(true);
    const ToolSetter tool = [this](const QString& path, const QString& creation,
                                   const QString& modification) {
        return updatefiledatenew(path, creation, modification);
    };
    RescueSummary summary;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The row count is read at every row: nothing may shorten the list meanwhile, and a row
    // that is gone is never read.
    for (int row = 0; row < rows_.rows(); ++row) {
        // A quit confirmed while events went through ends the fix before the next file.
        if (busy_.stopRequested())
            return;
        const QString path = rows_.path(row);
        const auto source =
            rescuedatesource(datetype()->currentText()).value_or(RescueDateSource::Preset);
        summary.add(path, rescuefile(path, source, DateValue::now(), presetdate(), tool));
        // The window stays responsive: events are let through between files, as often as a
        // user can notice, not after every file of a fast run.
        if (sinceEvents.hasExpired(kRescueEventIntervalMs)) {
            QCoreApplication::processEvents();
            sinceEvents.start();
        }
    }
    if (busy_.stopRequested())
        return;
    dialogs_->tell(this, summary.message());
}

WriteResult daterescuemodule::updatefiledatenew(const QString& path, const QString& creation,
                                                const QString& modification) {
    return qs::updatefiledatenew(path, creation, modification, 0);
}

DateRescue::DateRescue(BusyState& busy, RescueShell& shell) : busy_(busy), shell_(shell) {}

DateRescue::~DateRescue() {
    delete window_.data();
}

qs::daterescuemodule* DateRescue::window() {
    if (qs::daterescuemodule* open = existing())
        return open;
    auto* window = new qs::daterescuemodule(
        busy_, shell_, dialogs_ ? dialogs_ : std::make_shared<WidgetDialogs>());
    window_ = window;
    if (QWidget* over = QApplication::activeWindow(); over != nullptr && over != window)
        window->move(over->frameGeometry().center() - window->rect().center());
    window->show();
    return window;
}

qs::daterescuemodule* DateRescue::existing() const {
    return window_ && !window_->isclosed() ? window_.data() : nullptr;
}

void DateRescue::show() {
    qs::daterescuemodule* open = window();
    open->show();
    open->raise();
    open->activateWindow();
}

void DateRescue::close() {
    if (qs::daterescuemodule* open = existing())
        open->close();
}

void DateRescue::setDialogs(std::shared_ptr<RescueDialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

} // namespace qs
