#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace qs {

// What a file list takes as a drop: folders, and files of the types named in a list of
// registered type names (FileTypes1::All()). Each name is looked up in the file-type
// registry when the acceptance is made, so make it after FileTypes1::Initialize(); names
// that are not registered accept nothing. A file matches a type when its name ends with
// one of the type's extensions, in any letter case ("jxl" counts as ".jxl").
//
// Which accepted items become rows is the drop loader's business: AVI, MPEG, MTS and X3F
// files are accepted here and then passed over.
class DropAcceptance {
public:
    explicit DropAcceptance(const QString& typeNames);

    // A local folder, or a local file of an accepted type (it need not exist yet).
    bool acceptsItem(const QString& localPath) const;
    // At least one item is a local item that acceptsItem() takes. Items that carry no
    // local file are left to the drop loader, which ends its walk at the first of them.
    bool acceptsDrop(const QList<QUrl>& items) const;

    const QStringList& extensions() const { return extensions_; }

private:
    QStringList extensions_;
};

} // namespace qs
