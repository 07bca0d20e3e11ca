#include "mainwindow/mainmodule.h"

#include "batch/runengine.h"
#include "controls/opendialogs.h"
#include "mainwindow/accessiblewindow.h"
#include "mainwindow/backuppage.h"
#include "mainwindow/datecommandpage.h"
#include "mainwindow/howtopage.h"
#include "mainwindow/listdelegate.h"
#include "mainwindow/maintoolbar.h"
#include "mainwindow/perfilepanel.h"
#include "mainwindow/progresswindow.h"
#include "mainwindow/windowshell.h"
#include "medialist/dropacceptance.h"
#include "medialist/filetypes.h"
#include "medialist/openfilters.h"
#include "platform/places.h"
#include "platform/preferences.h"
#include "preview/thumbnailcache.h"
#include "ui_mainmodule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMimeData>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

namespace qs {

namespace {

// These are column numbers of the model, and they hold for the view as well, because the proxy
// between them keeps rows and columns as they are.
constexpr int kThumbnailColumn = 13;
constexpr int kNameColumn = 14;
constexpr int kDatesColumn = 15;
constexpr int kThumbnailColumnWidth = 80;
constexpr int kRowHeight = 64;
constexpr double kDatesColumnShare = 0.45;

// The captions of the pages under the list, in their order.
constexpr const char* kAllPhotosPropertiesCaption = "All Photos Properties";
constexpr const char* kBackupPropertiesCaption = "Backup Properties";
constexpr const char* kBasicHowToCaption = "Basic How To";

// The list's headers: " Filename " over the file name, "Dates" over the summary, one
// blank over the other columns up to the thumbnail and nothing over the last.
class ListHeaders : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Replaces just the horizontal display text; vertical headers and other roles such as font or
    // alignment still come from the source model. The two named columns are tested first, so the
    // comparison with the thumbnail column settles the remaining ones: section 5 gives a blank,
    // section 16 an empty text.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QIdentityProxyModel::headerData(section, orientation, role);
        if (section == kNameColumn)
            return QStringLiteral(" Filename ");
        if (section == kDatesColumn)
            return QStringLiteral("Dates");
        if (section <= kThumbnailColumn)
            return QStringLiteral(" ");
        return QString();
    }
};

} // namespace

bool askToQuit(QWidget* parent) {
    return askyesno(parent, QString::fromLatin1(kQuitQuestion), QStringLiteral("quitquestion"));
}

MainModule::MainModule(const MainParts& parts, QWidget* parent)
    : QMainWindow(parent), model_(parts.model), state_(parts.state), list_(parts.list),
      engine_(parts.engine), progress_(parts.progress), hosts_(parts.hosts), shell_(parts.shell),
      ui_(std::make_unique<Ui::mainmodule>()) {
    installaccessiblemenus();
    ui_->setupUi(this);
    hosts_.attach(this);
    // Above this window, hidden until a run (a new parent hides it); the list's first clearing
    // below writes into it.
    progress_.setParent(this, progress_.windowFlags());
    progress_.follow(engine_);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    setuplist();
    setuppages();
    setupform();
    addpages();
    toolbar_ = makemaintoolbar(this);
    connectcommands();
    shell_.installMenuBar(this);
    Event_Opening();
}

MainModule::~MainModule() {
    hosts_.attach(nullptr);
    // The owner's, which goes after this window: not a child to be deleted with it (and
    // hidden by its new parent).
    progress_.setParent(nullptr, progress_.windowFlags());
    // The engine outlives the window: nothing of it may be called any more.
    disconnect(&engine_, nullptr, this, nullptr);
}

void MainModule::setuppages() {
    // Made inside the tab panel, so that they take its font and setupform() gives their controls
    // theirs before any of them is measured; they become its pages after that (addpages()).
    QTabWidget* pages = ui_->propertytab;
    datepage_ = new DateCommandPage(
        model_, [this] { return selection(); }, pages);
    perfile_ = new PerFilePanel(model_, state_, hosts_.preview, pages);
    backup_ = new BackupPage(hosts_.backup, pages);
    howto_ = new HowToPage(pages);
}

void MainModule::addpages() {
    QTabWidget* pages = ui_->propertytab;
    pages->addTab(datepage_, QString::fromLatin1(kAllPhotosPropertiesCaption));
    pages->addTab(perfile_, QString::fromLatin1(kPhotoPropertiesCaption));
    pages->addTab(backup_, QString::fromLatin1(kBackupPropertiesCaption));
    pages->addTab(howto_, QString::fromLatin1(kBasicHowToCaption));
    pages->setCurrentIndex(0);
}

PreviewPane& MainModule::preview() {
    return perfile_->preview();
}

void MainModule::setuplist() {
    auto* headers = new ListHeaders(this);
    headers->setSourceModel(&model_);
    QTableView* view = ui_->filelisting;
    view->setModel(headers);
    // The delegate works on model_ directly and not on the proxy. It gets functions instead of
    // values, so the check box and the loading state are read at the time of each call.
    view->setItemDelegate(new ListDelegate(model_,
                                           {[this] { return ui_->loadpreviewcheck->isChecked(); },
                                            [this] { return state_.isloadinglist(); }},
                                           view));
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lets fitcolumns() shrink the name column down to nothing in a narrow window; the style's own
    // minimum width would otherwise hold it open.
    header->setMinimumSectionSize(0);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setMinimumSectionSize(kRowHeight);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    for (int column = 0; column < model_.columnCount(); ++column)
        view->setColumnHidden(column, column != kThumbnailColumn && column != kNameColumn &&
                                          column != kDatesColumn);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    // Resize and drag events of a scrolling view arrive at its viewport, so the filter has to sit
    // there and not on the view.
    view->viewport()->installEventFilter(this);
    // Thumbnails are built beside the loads, and each shows as soon as it is there.
    list_.setThumbnailBuilder(&qs::loadpicturefile);
    // The viewport is the context object, so the connection ends with it. update() only schedules
    // a repaint, so many thumbnails arriving together are merged into few repaints.
    connect(&list_, &MediaList::thumbnailReady, view->viewport(),
            [view] { view->viewport()->update(); });
    // The types that the list takes as drops; the table must be built first.
    FileTypes1::Initialize();
    drops_ = std::make_unique<DropAcceptance>(FileTypes1::All());
    state_.isdirty = false;
    fitcolumns();
}

void MainModule::setupform() {
    // The tab captions and the list's header are drawn in the fixed-width face at 14 pixels
    // (the form's measures are screen points of 1/72 inch, which are pixels here); the
    // pages' own controls use the system font, bold where the form says so.
    QFont captions(QStringLiteral("Melo"));
    captions.setPixelSize(14);
    captions.setBold(true);
    // Every attribute set explicitly, so that a plain control does not inherit the bold of
    // its parent.
    QFont plain = QApplication::font();
    plain.setFamily(plain.family());
    plain.setPointSizeF(plain.pointSizeF());
    plain.setBold(false);
    QFont bold = plain;
    bold.setBold(true);
    const auto apply = [&](QWidget* root) {
        for (QWidget* widget : root->findChildren<QWidget*>())
            widget->setFont(widget->font().bold() ? bold : plain);
    };
    apply(ui_->centralwidget);
    for (QTabWidget* tabs : {ui_->propertytab, datepage_->TabPanel2()})
        tabs->tabBar()->setFont(captions);
    ui_->filelisting->horizontalHeader()->setFont(captions);
    ui_->ProgressWheel1->setVisible(false);
}

void MainModule::Event_Opening() {
    perfile_->clearpanel();
    state_.gotprog = false;
    tf = places::supportFolder();
    QDir(tf).mkpath(QStringLiteral("temppic"));
    // Only the RAW conversions of the last session go; the cache and the bookmark stay.
    const QString rawPreview = QDir(tf).filePath(QStringLiteral("raw_preview"));
    if (QFileInfo(rawPreview).isDir() && QDir::cleanPath(rawPreview).startsWith(tf + u'/') &&
        !QFileInfo(rawPreview).isSymLink())
        QDir(rawPreview).removeRecursively();
    QDir(tf).mkpath(QStringLiteral("raw_preview"));
    backup_->setFolderText(restoredBackupFolder(
        preferences::readText(QString::fromLatin1(kSaveInKey)).value_or(QString())));
    list_.clearlist();
    progress_.hide();
    list_.updatecounter();
    updateabout();
    shell_.closeAbout();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QString MainModule::appname() const {
    return shell_.justappname() + QStringLiteral(" v%1.%2.%3 ")
                                      .arg(shell_.majorVersion())
                                      .arg(shell_.minorVersion())
                                      .arg(shell_.bugVersion());
}

void MainModule::updateabout() {
    setWindowTitle(appname());
}

void MainModule::savesettings() {
    preferences::writeBool(QString::fromLatin1(kLoadPreviewKey),
                           ui_->loadpreviewcheck->isChecked());
    preferences::writeBool(QString::fromLatin1(kEnableBackupKey), backup_->backupEnabled());
    preferences::writeText(QString::fromLatin1(kSaveInKey), backup_->folderText());
    preferences::writeBool(QString::fromLatin1(kMultiThreadKey), ui_->domultithread->isChecked());
    preferences::sync();
}

// The thumbnail column is fixed, the dates take their share and the name gets the rest. A viewport
// 800 wide gives 80, 360 and 360. At 100 wide the dates get 45 and the name would get -25, so it
// is held at 0. Runs once at set-up and again on each resize of the viewport.
void MainModule::fitcolumns() {
    QTableView* view = ui_->filelisting;
    const int width = view->viewport()->width();
    const int dates = int(width * kDatesColumnShare);
    view->setColumnWidth(kThumbnailColumn, kThumbnailColumnWidth);
    view->setColumnWidth(kDatesColumn, dates);
    view->setColumnWidth(kNameColumn, std::max(0, width - kThumbnailColumnWidth - dates));
}

bool MainModule::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui_->filelisting->viewport())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        fitcolumns();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasUrls() && drops_->acceptsDrop(drag->mimeData()->urls()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> items = drop->mimeData()->urls();
        guarded([&] {
            if (list_.filelisting_DropObject(items))
                drop->acceptProposedAction();
        });
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainModule::changeEvent(QEvent* event) {
    // The event comes both when the window gains and when it loses activation, so the active state
    // is checked to react to the gain alone.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        state_.isstart = false;
    QMainWindow::changeEvent(event);
}

void MainModule::closeEvent(QCloseEvent* event) {
    WindowShell& shell = shell_;
    if (shell.bigquit()) {
        event->accept();
        return;
    }
    try {
        shell.closeAbout();
        savesettings();
        shell.closeDateRescue();
        if (!askToQuit(this)) {
            event->ignore();
            return;
        }
        event->accept();
        shell.quitApplication();
    } catch (...) {
        event->ignore();
        qs::handleUncaughtError(std::current_exception());
    }
}

void MainModule::setStatusText(const QString& text) {
    ui_->processinfo->setText(labeltext(text));
}

void MainModule::selectPropertyPage(int page) {
    ui_->propertytab->setCurrentIndex(page);
}

void MainModule::setPerFileTabLabel(const QString& label) {
    ui_->propertytab->setTabText(kPerFilePage, label);
}

void MainModule::resetPreviewAndPanel() {
    perfile_->clearpanel();
}

void MainModule::resetPerFileTab(bool stopVideo) {
    ui_->propertytab->setTabText(kPerFilePage, QString::fromLatin1(kPhotoPropertiesCaption));
    if (stopVideo)
        preview().stopvideo();
}

void MainModule::resetDateEntries(const DateValue& moment) {
    datepage_->resetentries(moment);
    perfile_->setentries(moment);
}

} // namespace qs
