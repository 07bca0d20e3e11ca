/*
 * Opens the file and folder choosers with a start folder that is missing and checks which existing
 * folder they show instead. The chooser call blocks in the dialog's own event loop, so shownBy
 * starts a timer first; its ticks run inside that loop, copy what the dialog shows and reject it,
 * which lets the call return.
 */
#include "controls/opendialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace qs {
namespace {

// What the open dialog shows when it has come up: its folder and the text of its name field.
struct Shown {
    QString folder;
    QString name;
};

template <typename Open> Shown shownBy(Open open) {
    Shown shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null both while no modal widget is up and for one of another class, so
        // polling goes on until a QFileDialog is active.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll.stop();
        shown.folder = dialog->directory().absolutePath();
        if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            shown.name = field->text();
        dialog->reject();
    });
    poll.start(10);
    open();
    return shown;
}

TEST(OpenDialogs, AStartFolderThatIsNotThereStartsInTheNearestOneThatIs) {
    QTemporaryDir home;
    // Neither Pictures nor Pictures/2019 exists yet, so the choosers have to climb two levels to
    // reach home.
    const QString missing = home.path() + QStringLiteral("/Pictures/2019");
    const Shown files = shownBy([&] { chooseFilesDialog(nullptr, "Add", missing, {}); });
    EXPECT_EQ(files.folder, QDir(home.path()).absolutePath());
    EXPECT_EQ(files.name, QString()) << "nothing stands in the name field for Open to miss";
    const Shown folder = shownBy([&] { chooseFolderDialog(nullptr, "Folder", missing, "f"); });
    EXPECT_EQ(folder.folder, QDir(home.path()).absolutePath());
    EXPECT_EQ(folder.name, QString());

    QDir(home.path()).mkpath(QStringLiteral("Pictures/2019"));
    EXPECT_EQ(shownBy([&] { chooseFilesDialog(nullptr, "Add", missing, {}); }).folder, missing);
}

} // namespace
} // namespace qs
