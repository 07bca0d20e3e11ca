#pragma once

#include "medialist/listhost.h"
#include "medialist/mainstate.h"
#include "medialist/medialist.h"
#include "medialist/medialistmodel.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QToolBar;

namespace Ui {
class mainmodule;
}

namespace qs {

class DropAcceptance;
class PreviewHost;
class PreviewPane;

// The page numbers of the tab panel under the list (propertytab).
inline constexpr int kPerFilePage = 1;
inline constexpr int kBackupPage = 2;
inline constexpr int kHowToPage = 3;

inline constexpr const char* kPhotoPropertiesCaption = "This Photo Properties";
inline constexpr const char* kVideoPropertiesCaption = "This Video Properties";
inline constexpr const char* kQuitQuestion = "Did You Want to Exit ?";

// The settings keys of the main window's options.
inline constexpr const char* kLoadPreviewKey = "loadpreviewcheck";
inline constexpr const char* kMultiThreadKey = "domultithread";
inline constexpr const char* kEnableBackupKey = "enablebackup";
inline constexpr const char* kSaveInKey = "savein";

// Asks "Did You Want to Exit ?" with "Yes" (the default) and "No"; true for "Yes".
bool askToQuit(QWidget* parent);

// The main window: the list of loaded photos and videos, the option check boxes, the tab
// pages of the date commands, the per-file panel, the backup options and the how-to text,
// the status row and the toolbar. It holds the state that the list, the per-file panel
// and the batch engine share, and it is the list's host: the loaders reach the window's
// dialogs and controls through it.
class MainModule : public QMainWindow, public ListHost {
    Q_OBJECT

public:
    explicit MainModule(QWidget* parent = nullptr);
    ~MainModule() override;

    Ui::mainmodule& form() { return *ui_; }
    MediaListModel& model() { return model_; }
    MainState& state() { return state_; }
    MediaList& medialist() { return list_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The preview pane on the per-file page.
    PreviewPane* preview() const { return preview_; }

    // A date-change run is in progress / a revert run is writing: the guarded commands do
    // nothing meanwhile.
    bool isrunning = false;
    bool isreverting = false;

    // The support folder and its thumbnail cache.
    QString tf;
    QString fx;

    // The window title: the product name, " v", the version and a closing blank.
    QString appname() const;
    void updateabout();
    // The three option check boxes and the backup folder field into the preferences.
    void savesettings();

    // The toolbar's Load Files.
    void NSToolbarLoadFiles_Action();
    void NSToolbarDateRescue_Action();

    // ListHost.
    void setStatusText(const QString& text) override;
    void setBusyIndicatorVisible(bool visible) override;
    void setCounterText(const QString& text) override;
    void setListEnabled(bool enabled) override;
    QStringList chooseFiles(const QString& prompt, const QString& startFolder,
                            const QList<OpenFilter>& filters) override;
    QString chooseFolder(const QString& prompt, const QString& startFolder) override;
    bool ask(const Question& question) override;
    QString currentPath() const override;
    void setCurrentPath(const QString& path) override;
    bool thumbnailsEnabled() const override;
    void loadpicturefile(const QString& path) override;
    void selectPropertyPage(int page) override;
    void setWorkerStatus(int worker, const QString& text) override;
    void setWorkerProgress(int worker, int value) override;
    void resetPreviewAndPanel() override;
    void resetPerFileTab(bool stopVideo) override;
    void resetDateEntries(const DateValue& moment) override;
    void handleUncaughtError(std::exception_ptr error) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setuplist();
    void setupform();
    void Event_Opening();
    void fitcolumns();
    void allyear_Opening();

    std::unique_ptr<Ui::mainmodule> ui_;
    MediaListModel model_;
    MainState state_;
    MediaList list_;
    std::unique_ptr<DropAcceptance> drops_;
    QToolBar* toolbar_ = nullptr;
    std::unique_ptr<PreviewHost> perfiletab_;
    PreviewPane* preview_ = nullptr;
};

// The main window, made (and opened) when none exists.
MainModule* mainmodule();
// The main window when it exists, else nullptr; never makes one.
MainModule* existingmainmodule();

} // namespace qs
