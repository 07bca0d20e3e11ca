#pragma once

#include "medialist/filetypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qs {

// One type filter of an open dialog, made from a supported type: its name, its
// extensions text and its type identifier (empty on the types without one).
struct OpenFilter {
    QString Name;
    QString Extension;
    QString Type;

    bool operator==(const OpenFilter&) const = default;
};

// A Qt dialog offers its filters as alternatives and preselects the first, so each
// dialog's list starts with the union of its types under this name.
inline constexpr const char* kAllSupportedFilesFilter = "All Supported Files";

// The main window's open dialog: the union, then ImageGPR, ImageXPng, ... ImageNRW (25).
// Needs the built table; throws Error when a type's slot is still empty.
QList<OpenFilter> mainwindowopenfilters();
// The Date Rescue window's open dialog: the union, then ImageXPng, Jpeg, ... ImageNRW (24).
QList<OpenFilter> daterescueopenfilters();

// The filter as a Qt name filter, "image/jpeg (*.[jJ][fF][iI][fF] ...)". Each letter of
// an extension is written as a class of its two cases, so the pattern matches the
// extension in any letter case also where the dialog compares case-sensitively.
QString namefilter(const OpenFilter& filter);
QStringList namefilters(const QList<OpenFilter>& filters);

} // namespace qs
