#pragma once

#include "mediadates/datereader.h"

#include <QString>
#include <array>

namespace qs {

// The cells of a MediaRow. The loaders fill a new row by position, 0 to 16; everything
// else addresses the cells through these numbers, so they never change. Cells 12 and 13
// (empty; the list draws the thumbnail in 13) and 14 (the visible name) have no name.
inline constexpr int iFilename = 0;
inline constexpr int iCreationDate = 1; // display texts of the target dates
inline constexpr int iModificationDate = 2;
inline constexpr int iExifDate = 3;
inline constexpr int iFullPath = 4;
inline constexpr int sCreationDate = 5; // SQL texts of the target dates
inline constexpr int sModificationDate = 6;
inline constexpr int sExifDate = 7;
inline constexpr int oCreationDate = 8; // SQL texts of the dates read at load
inline constexpr int oModificationDate = 9;
inline constexpr int oExifDate = 10;
inline constexpr int oexifgood = 11; // "good" or "bad"
inline constexpr int fulldate = 15;  // the Dates summary of cells 1 to 3
inline constexpr int ithumb = 16;    // "false", "true" or empty

inline constexpr int kMediaRowCells = 17;

using MediaRow = std::array<QString, kMediaRowCells>;

// Which cells a loader writes: the file loader and drops write all 17 (cell 16 "false"),
// the folder scan only 0 to 15, so its rows have an empty thumbnail flag.
enum class RowCells { All, WithoutThumbFlag };

// The Dates summary: three labelled lines, with the platform's line end between them.
QString datessummary(const QString& creation, const QString& modification, const QString& exif);

// The row of one file from the dates that the date reader has just read for it.
MediaRow makemediarow(const QString& name, const QString& path, const filedates& dates,
                      RowCells cells);

// The counter under the list: "0 Photos", "1 Photo", "2 Photos", ... (videos count as
// photos too).
QString countertext(qint64 rows);
// The counter text that the loaders write while they load: like countertext() except
// that no row at all reads "0 Photo". Each load ends with countertext().
QString loadingcountertext(qint64 rows);

} // namespace qs
