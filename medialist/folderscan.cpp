// The folder scan of the main window's list.
//
// It runs as a loop over a stack of open folders instead of a nested call per folder
// level, so a deep tree costs heap, not stack. The order of its effects is that of the
// nested form: a sub-folder is scanned completely before the next child of its parent,
// each folder counts its own children, and the counter refresh that falls on a folder
// child comes after that folder's whole scan.
#include "medialist/folderitems.h"
#include "medialist/medialist.h"
#include "platform/imagedestination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qs {

namespace {

struct Child {
    enum Kind { Skip, Folder, File };
    Kind kind = Skip;
    QString path;
    QString name;
    // The name (or, for a link, the path that it leads to) is not valid UTF-8: its text would
    // name another file or none, so the child is left out.
    bool faithful = true;
};

QString childpath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The native names in the folder, in the order in which the folder lists them. A folder that
// cannot be read lists nothing.
std::vector<QByteArray> listfolder(const QString& folder) {
    std::vector<QByteArray> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()),
                                            &::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.emplace_back(name);
    }
    return names;
}

// What a child is when the scan reaches it: a link stands for the item that it points to;
// an item that has gone, a dangling link, a folder that cannot be read, an application, a
// bundle and anything that is neither a file nor a folder are passed over. The folder's own
// path is faithful (the scan enters no other).
Child examine(const QString& folder, const QByteArray& name) {
    Child child{Child::Skip, childpath(folder, QFile::decodeName(name)), QFile::decodeName(name)};
    QByteArray native = QFile::encodeName(folder);
    native += folder.endsWith(u'/') ? name : '/' + name;
    child.faithful = isfaithfulname(name);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0)
        return child;
    if (S_ISLNK(info.st_mode)) {
        std::unique_ptr<char, void (*)(void*)> resolved(::realpath(native.constData(), nullptr),
                                                        &std::free);
        if (!resolved)
            return child;
        native = QByteArray(resolved.get());
        child.faithful = isfaithfulname(native);
        child.path = QFile::decodeName(native);
        child.name = QFileInfo(child.path).fileName();
        if (::stat(native.constData(), &info) != 0)
            return child;
    }
    if (S_ISDIR(info.st_mode)) {
        // A temporary folder of a write holds a copy of a photo, never a photo of the user's.
        if (isapplication(child.path) || isbundle(child.path) ||
            imagedestination::isTemporaryFolder(child.path) ||
            ::access(native.constData(), R_OK | X_OK) != 0)
            return child;
        child.kind = Child::Folder;
    } else if (S_ISREG(info.st_mode)) {
        child.kind = Child::File;
    }
    return child;
}

struct Frame {
    QString folder;
    std::vector<QByteArray> children;
    qsizetype next = 0;
    qint64 counter = 0; // children visited, skipped ones included
};

} // namespace

void MediaList::loadrecursive(const QString& folder, bool recurse, const QString& root) {
    (void)root;
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<Frame> open;

    const auto admitted = [&](const Child& child) {
        return state_.p.contains(u'.' + QFileInfo(child.name).suffix(), Qt::CaseInsensitive);
    };
    // The start of the scan of one folder; true when it has children to go through.
    const auto enter = [&](const QString& path) {
        host_.setListEnabled(true);
        const QString cleaned = QDir::cleanPath(path);
        if (QFileInfo(cleaned).fileName().endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
            return false;
        struct stat info;
        std::vector<QByteArray> children;
        if (::stat(QFile::encodeName(cleaned).constData(), &info) == 0 &&
            entered.insert({info.st_dev, info.st_ino}).second)
            children = listfolder(cleaned);
        if (children.empty()) {
            host_.setListEnabled(true);
            return false;
        }
        // The readers take the folder's files while the scan goes through its children.
        QStringList files;
        for (const QByteArray& name : children) {
            const Child child = examine(cleaned, name);
            if (child.kind == Child::File && child.faithful && admitted(child))
                files << child.path;
        }
        expectfiles(files, folderscanlists());
        open.push_back(Frame{cleaned, std::move(children)});
        return true;
    };
    const auto refresh = [&](const Frame& frame) {
        if (frame.counter % 10 != 0)
            return;
        host_.setCounterText(loadingcountertext(model_.rows()));
        pause_(kScanRefreshPauseSeconds);
    };

    enter(folder);
    // A confirmed quit ends the scan between two items.
    while (!open.empty() && !state_.busy.stopRequested()) {
        const size_t top = open.size() - 1;
        if (size_t(open[top].next) >= open[top].children.size()) {
            host_.setListEnabled(true);
            open.pop_back();
            if (!open.empty())
                refresh(open.back());
            continue;
        }
        const QByteArray name = open[top].children[size_t(open[top].next++)];
        ++open[top].counter;
        const Child child = examine(open[top].folder, name);
        if (child.kind == Child::Skip)
            continue;
        if (!child.faithful) {
            // Counted as the scan would have taken it: a folder that it would enter, a file
            // that the filter admits.
            if (child.kind == Child::Folder ? recurse : admitted(child))
                ++leftout_;
        } else if (child.kind == Child::Folder) {
            // Once entered, the refresh for this child waits until its scan is done.
            if (recurse && enter(child.path))
                continue;
        } else if (admitted(child)) {
            addmediarow(child.path, child.name, folderscanlists(), RowCells::WithoutThumbFlag);
        }
        refresh(open[top]);
    }
}

} // namespace qs
