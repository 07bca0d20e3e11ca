/*
 * Turns type names separated by semicolons into one list of extensions when built, then judges
 * each dropped item by that list.
 */
#include "medialist/dropacceptance.h"

#include "medialist/filetypes.h"

#include <QFileInfo>

namespace qs {

DropAcceptance::DropAcceptance(const QString& typeNames) {
    for (const QString& name : typeNames.split(u';', Qt::SkipEmptyParts)) {
        const RegisteredFileType* type = registeredfiletype(name);
        if (type == nullptr)
            continue;
        for (const QString& extension : dottedextensions(type->extensions)) {
            // Types may share an extension; the first spelling is kept.
            if (!extensions_.contains(extension, Qt::CaseInsensitive))
                extensions_.append(extension);
        }
    }
}

bool DropAcceptance::acceptsItem(const QString& localPath) const {
    const QFileInfo item(localPath);
    if (item.isDir())
        return true;
    const QString name = item.fileName();
    for (const QString& extension : extensions_) {
        // The dot is part of the comparison: "a.JXL" matches ".jxl", "ajxl" does not. A path that
        // does not exist also gets here, as isDir() is false for it.
        if (name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool DropAcceptance::acceptsDrop(const QList<QUrl>& items) const {
    for (const QUrl& item : items) {
        if (item.isLocalFile() && acceptsItem(item.toLocalFile()))
            return true;
    }
    return false;
}

} // namespace qs
