/*
 * Builds a folder of media files with ffmpeg and the fixtures' makers, then derives damaged and
 * misnamed files from them. makeGoodMedia comes first, since makeDamagedCopies and
 * makeWrongEndings read the files it wrote; makeMisnamedSongs makes its own sources. For a damaged
 * copy the leading bytes give the family, the family gives the marker offsets, and those offsets
 * tell flipped and hugeSizes where to write. damagedCorpus runs all of this once and keeps the
 * folder and the list of paths in function statics. HangWatch stands apart: a thread of its own
 * shares the step's name and start time with the test under one mutex.
 */
#include "tests/support/damaged.h"

#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace qs::test {

namespace {

const QString kDate = QString::fromLatin1(kCorpusDate);

// ffmpeg picks the container from the ending of the path, which has to come last as the output.
// With -y it overwrites an existing file instead of asking.
QString ffmpegFile(const QString& folder, const QString& name, const QStringList& arguments) {
    const QString path = folder + u'/' + name;
    runTool(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                arguments + QStringList{path});
    return path;
}

// Hands the path back so that a maker's call can be wrapped in place. -alldates is exiftool's
// shortcut for DateTimeOriginal, CreateDate and ModifyDate.
QString tagged(const QString& path) {
    writeTags(path,
              {QStringLiteral("-alldates=") + kDate, QStringLiteral("-XMP-dc:Title=Harbour")});
    return path;
}

// How a format marks the blocks whose lengths and contents the damage goes for.
enum class Family { Jpeg, Png, Tiff, Boxes, Riff, Other };

// Goes by the leading bytes alone, so the file's name has no say. Content that matches no
// signature, such as Matroska, becomes Other and later gets no damage that needs markers.
Family familyOf(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xD8"))
        return Family::Jpeg;
    if (bytes.startsWith("\x89PNG"))
        return Family::Png;
    if (bytes.startsWith("II*") || bytes.startsWith("MM\0*"))
        return Family::Tiff;
    if (bytes.startsWith("RIFF"))
        return Family::Riff;
    // A box starts with its four-byte length, so its type stands at offset 4. For content of four
    // bytes or fewer mid() gives an empty array, which matches none of these.
    if (bytes.mid(4, 4) == "ftyp" || bytes.mid(4, 4) == "jP  " || bytes.mid(4, 4) == "JXL ")
        return Family::Boxes;
    return Family::Other;
}

// Where the metadata and structure blocks of a file start: the offsets of their markers.
QList<qsizetype> markers(const QByteArray& bytes, Family family) {
    // The second byte tells the JPEG segments apart: E1 is APP1 (Exif or XMP), DB the quantization
    // tables, C0 the baseline frame header, DA the start of the scan.
    static const QList<QByteArray> jpeg{QByteArray("\xFF\xE1", 2), QByteArray("\xFF\xDB", 2),
                                        QByteArray("\xFF\xC0", 2), QByteArray("\xFF\xDA", 2)};
    static const QList<QByteArray> png{"IHDR", "eXIf", "iTXt", "zTXt", "tEXt", "IDAT"};
    static const QList<QByteArray> boxes{"moov", "mvhd", "trak", "udta", "meta",
                                         "iloc", "iinf", "iprp", "Exif", "jp2h",
                                         "ihdr", "jxlc", "jxlp", "mdat", "uuid"};
    static const QList<QByteArray> riff{"LIST", "fmt ", "data", "avih", "strh", "idx1"};
    QList<QByteArray> names;
    switch (family) {
    case Family::Jpeg:
        names = jpeg;
        break;
    case Family::Png:
        names = png;
        break;
    case Family::Boxes:
        names = boxes;
        break;
    case Family::Riff:
        names = riff;
        break;
    case Family::Tiff: {
        // The first directory: its offset follows the byte order and the magic number.
        const bool little = bytes.startsWith("II");
        // The offset fills bytes 4 to 7, so the content must hold at least the eight-byte header.
        // Bytes 08 00 00 00 after "II" give a directory at 8.
        const auto* at = reinterpret_cast<const uchar*>(bytes.constData()) + 4;
        const quint32 ifd = little ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at);
        // Needs room for the two-byte entry count at the offset, because hugeSizes writes to both
        // of those bytes unchecked.
        return ifd + 2 < quint32(bytes.size()) ? QList<qsizetype>{qsizetype(ifd)}
                                               : QList<qsizetype>{};
    }
    case Family::Other:
        return {};
    }
    QList<qsizetype> found;
    for (const QByteArray& name : names) {
        // Only the first occurrence of each name counts, and the result follows the order of the
        // names, not of the offsets. The search knows no structure: a name that also turns up
        // inside compressed data may be found there, and the damage then lands in that data.
        const qsizetype at = bytes.indexOf(name);
        if (at >= 0)
            found << at;
    }
    return found;
}

// Every length field next to a marker declares far more than the file holds.
QByteArray hugeSizes(QByteArray bytes, Family family) {
    // The markers are looked up once, before the first write, so an overwritten length can't shift
    // the later ones. bytes is the function's own copy; the caller's content stays whole for the
    // next kind of damage.
    for (const qsizetype at : markers(bytes, family)) {
        switch (family) {
        // The two-byte length follows the two-byte marker: for a marker at 20 it lies at 22 and
        // 23. 0xFFFF is the largest value the field can hold.
        case Family::Jpeg:
            if (at + 4 <= bytes.size())
                qToBigEndian<quint16>(0xFFFF, bytes.data() + at + 2);
            break;
        case Family::Png:
        case Family::Boxes:
            // Here the length stands before the name: "IHDR" at 12 has its length at 8 to 11. A
            // name found in the first four bytes has no room for one and is skipped. The value is
            // 16 below 2^32, so a reader that adds 16 or more to it in 32 bits wraps round to a
            // small number.
            if (at >= 4)
                qToBigEndian<quint32>(0xFFFFFFF0u, bytes.data() + at - 4);
            break;
        case Family::Riff:
            // RIFF puts the size after the name and in little-endian order: "LIST" at 12 has it at
            // 16 to 19.
            if (at + 8 <= bytes.size())
                qToLittleEndian<quint32>(0xFFFFFFF0u, bytes.data() + at + 4);
            break;
        case Family::Tiff:
            // The number of entries of the first directory.
            bytes[at] = char(0xFF);
            // With both bytes at FF the count reads 65535 in either byte order, so the order needs
            // no check here.
            bytes[at + 1] = char(0xFF);
            break;
        case Family::Other:
            break;
        }
    }
    return bytes;
}

// Flips bytes in the blocks that follow the markers (or, with none, the first ones).
QByteArray flipped(QByteArray bytes, const QList<qsizetype>& starts, int span, unsigned seed) {
    // The fixed seed gives the same damage to the same content on every run. The plain remainder
    // is used below because the sequence of mt19937 is laid down by the standard, while the
    // results of its distributions may differ between libraries.
    std::mt19937 random(seed);
    for (const qsizetype start : starts) {
        const qsizetype end = std::min<qsizetype>(bytes.size(), start + span);
        // Six flips for each start, all within span bytes and the end of the content. A start at
        // or past the end gets none, which also keeps the remainder below from dividing by zero.
        for (int i = 0; i < 6 && end > start; ++i) {
            const qsizetype at = start + qsizetype(random() % quint32(end - start));
            // The mask runs from 1 to 255 and is never 0, so each flip changes its byte; only a
            // second hit on the same place can undo one.
            bytes[at] = char(bytes[at] ^ char(1 + random() % 255));
        }
    }
    return bytes;
}

QString sibling(const QString& good, const QString& what) {
    const QFileInfo info(good);
    return info.absolutePath() + u'/' + info.completeBaseName() + u'-' + what + u'.' +
           info.suffix();
}

// A RIFF file with a date chunk ("IDIT") of 300 bytes: exiv2 0.27's video reader copies
// such a chunk into a buffer of 100.
QByteArray riffWithLongDateChunk() {
    // kCorpusDate is 19 characters long, so 281 spaces fill the chunk up to 300. A date of another
    // length needs the 19 changed too.
    QByteArray date = QByteArray(kCorpusDate) + QByteArray(300 - 19, ' ');
    QByteArray chunk = "IDIT" + QByteArray(4, '\0') + date;
    // The chunks are built from the inside out, since each size needs the finished content. A size
    // leaves out the eight bytes of name and size field: the chunk of 308 bytes declares 300, the
    // list of 320 declares 312, the whole file of 332 declares 324.
    qToLittleEndian<quint32>(quint32(date.size()), chunk.data() + 4);
    QByteArray list = "LIST" + QByteArray(4, '\0') + "hdrl" + chunk;
    qToLittleEndian<quint32>(quint32(list.size() - 8), list.data() + 4);
    QByteArray riff = "RIFF" + QByteArray(4, '\0') + "AVI " + list;
    qToLittleEndian<quint32>(quint32(riff.size() - 8), riff.data() + 4);
    return riff;
}

// A picture as a FLAC picture block in base64, the METADATA_BLOCK_PICTURE comment in which Ogg
// files carry their covers: ffmpeg cannot mux a picture stream into Ogg, but writes the comment.
QString pictureComment(const QByteArray& picture, const QByteArray& mime, QSize size) {
    // The block is eight big-endian numbers of four bytes with the MIME type and the picture in
    // between. For "image/jpeg" the picture starts at byte 32 + 10 = 42. Base64 makes it text, as
    // a comment can't hold raw bytes.
    QByteArray block;
    const auto number = [&block](quint32 value) {
        char bytes[4];
        qToBigEndian<quint32>(value, bytes);
        block.append(bytes, 4);
    };
    number(3); // the front cover
    number(quint32(mime.size()));
    block += mime;
    number(0); // no description
    number(quint32(size.width()));
    number(quint32(size.height()));
    number(24); // bits per pixel
    number(0);  // colours of an indexed picture
    number(quint32(picture.size()));
    block += picture;
    return QString::fromLatin1(block.toBase64());
}

} // namespace

// makeWrongEndings looks some of these files up by name, so a renamed file must be renamed there
// as well.
QStringList makeGoodMedia(const QString& folder) {
    QStringList goods;
    goods << tagged(makeImage(folder, QStringLiteral("photo.jpg"), QSize(320, 240)))
          << tagged(makeImage(folder, QStringLiteral("scan.png"), QSize(190, 142)))
          << tagged(makeImage(folder, QStringLiteral("scan.tif"), QSize(190, 142)));
    goods << tagged(makeHeic(folder, QStringLiteral("phone.heic"), true));
    goods << makeStill(folder, QStringLiteral("still.jp2"))
          << makeStill(folder, QStringLiteral("still.jxl"));
    goods << tagged(makeDng(folder, QStringLiteral("raw.dng")));
    // The same digits as kCorpusDate in the form ffmpeg takes, marked as UTC. The two constants
    // have to change together.
    const QString created = QStringLiteral("2019-05-06T07:08:09Z");
    goods << makeVideo(folder, QStringLiteral("clip.mp4"), created)
          << makeVideo(folder, QStringLiteral("clip.mov"), created);
    // One second at five frames a second makes five small frames, which keeps the files and all
    // their copies small.
    const QStringList source{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc=duration=1:size=160x120:rate=5")};
    goods << ffmpegFile(folder, QStringLiteral("clip.avi"),
                        source + QStringList{QStringLiteral("-c:v"), QStringLiteral("mjpeg")})
          << ffmpegFile(folder, QStringLiteral("clip.mkv"), source)
          << ffmpegFile(folder, QStringLiteral("sound.wav"),
                        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=duration=0.05"), QStringLiteral("-ar"),
                         QStringLiteral("8000")});
    return goods;
}

// Makes six copies of any file, and two more when markers were found in it. Each starts again from
// the good bytes, so no damage adds to another.
QStringList makeDamagedCopies(const QString& good) {
    const QByteArray bytes = readAll(good);
    const Family family = familyOf(bytes);
    const qsizetype size = bytes.size();
    QStringList made;
    const auto write = [&](const QString& what, const QByteArray& content) {
        const QString path = sibling(good, what);
        writeAll(path, content);
        made << path;
    };
    write(QStringLiteral("empty"), {});
    // A file of 1000 bytes is cut to 8, 200, 500 and 984 bytes. left() returns the whole content
    // when the length exceeds it, so a good file should be longer than 200 bytes for "cut200" to
    // differ.
    const std::pair<const char*, qsizetype> cuts[] = {
        {"cut8", 8}, {"cut200", 200}, {"cuthalf", size / 2}, {"cutend", size - 16}};
    for (const auto& [what, length] : cuts)
        write(QString::fromLatin1(what), bytes.left(length));
    write(QStringLiteral("header"), flipped(bytes, {0}, 64, 1));
    QList<qsizetype> blocks = markers(bytes, family);
    // Without markers both calls would return the content unchanged, and the copies would pass for
    // damaged ones.
    if (!blocks.isEmpty()) {
        write(QStringLiteral("blocks"), flipped(bytes, blocks, 48, 2));
        write(QStringLiteral("huge"), hugeSizes(bytes, family));
    }
    return made;
}

QStringList makeWrongEndings(const QString& folder, const QStringList& goods) {
    const auto good = [&](const QString& name) {
        for (const QString& path : goods)
            if (QFileInfo(path).fileName() == name)
                return path;
        // ADD_FAILURE marks the test as failed but lets it run on, so the rest of the list is
        // still made.
        ADD_FAILURE() << "no good file " << name.toStdString();
        return QString();
    };
    const std::pair<const char*, const char*> renamed[] = {
        {"photo.jpg", "photo as.mov"},   {"photo.jpg", "photo as.heic"},
        {"clip.mp4", "clip as.jpg"},     {"clip.mov", "clip as.heic"},
        {"clip.mp4", "clip as.dng"},     {"phone.heic", "phone as.jpg"},
        {"phone.heic", "phone as.mp4"},  {"scan.png", "scan as.tif"},
        {"sound.wav", "sound as.heic"},  {"sound.wav", "sound as.jpg"},
        {"clip.avi", "avi as.png"},      {"clip.mkv", "matroska as.heic"},
        {"clip.mkv", "matroska as.jpg"}, {"still.jxl", "still as.jp2"},
    };
    QStringList made;
    // The content is copied byte for byte; the name is all that is wrong with these files.
    for (const auto& [from, to] : renamed) {
        const QString path = folder + u'/' + QString::fromUtf8(to);
        writeAll(path, readAll(good(QString::fromUtf8(from))));
        made << path;
    }
    // The same content under two photo endings and under the one that fits it, so the long chunk
    // is also met where nothing else is amiss.
    for (const char* name : {"dated riff.heic", "dated riff.jpg", "dated riff.avi"}) {
        const QString path = folder + u'/' + QString::fromUtf8(name);
        writeAll(path, riffWithLongDateChunk());
        made << path;
    }
    return made;
}

QStringList makeMisnamedSongs(const QString& folder) {
    const QSize coverSize(kCoverWidth, kCoverHeight);
    // The sources get names with a leading dot, and all of them are removed at the end.
    const QString jpeg = makeImage(folder, QStringLiteral(".cover.jpg"), coverSize);
    const QString png = makeImage(folder, QStringLiteral(".cover.png"), coverSize);
    const QStringList sine{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=duration=3")};
    // Input 0 is the sound and input 1 the picture, and the two maps take both into the output.
    // Copying leaves the picture's compressed data as it is, and the disposition makes it a cover
    // instead of an ordinary video track.
    const QStringList withCover{QStringLiteral("-map"),           QStringLiteral("0"),
                                QStringLiteral("-map"),           QStringLiteral("1"),
                                QStringLiteral("-c:v"),           QStringLiteral("copy"),
                                QStringLiteral("-disposition:v"), QStringLiteral("attached_pic")};
    const QString opus = QStringLiteral("libopus");
    const QString ogg =
        ffmpegFile(folder, QStringLiteral(".song-cover.ogg"),
                   sine + QStringList{QStringLiteral("-c:a"), opus, QStringLiteral("-metadata"),
                                      QStringLiteral("METADATA_BLOCK_PICTURE=") +
                                          pictureComment(readAll(jpeg), "image/jpeg", coverSize)});
    const QString mp3 =
        ffmpegFile(folder, QStringLiteral(".song-cover.mp3"),
                   sine + QStringList{QStringLiteral("-i"), png} + withCover +
                       QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
    const QString m4a = ffmpegFile(folder, QStringLiteral(".song-cover.m4a"),
                                   sine + QStringList{QStringLiteral("-i"), jpeg} + withCover +
                                       QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")});
    const QString bare = ffmpegFile(folder, QStringLiteral(".song.ogg"),
                                    sine + QStringList{QStringLiteral("-c:a"), opus});
    // Each of these endings is in mediaKind's list of videos, so the songs go to the readers as
    // "mov". The word "cover" in a name is what tells tests to expect a picture; keep it in step
    // with the source.
    const std::pair<QString, const char*> renamed[] = {
        {ogg, "song ogg cover as.mp4"}, {ogg, "song ogg cover as.mov"},
        {ogg, "song ogg cover as.m4v"}, {ogg, "song ogg cover as.3gp"},
        {ogg, "song ogg cover as.avi"}, {mp3, "song mp3 cover as.mp4"},
        {mp3, "song mp3 cover as.avi"}, {m4a, "song m4a cover as.mov"},
        {m4a, "song m4a cover as.m4v"}, {bare, "song ogg as.mp4"},
        {bare, "song ogg as.3gp"},
    };
    QStringList made;
    for (const auto& [from, to] : renamed) {
        const QString path = folder + u'/' + QString::fromUtf8(to);
        writeAll(path, readAll(from));
        made << path;
    }
    // Can go only after the loop, which reads the sources anew for each name.
    for (const QString& source : {jpeg, png, ogg, mp3, m4a, bare})
        QFile::remove(source);
    return made;
}

// The folder is set before the list is filled, so the first call must have returned before another
// thread calls. The static QTemporaryDir deletes the files when the program ends.
const QStringList& damagedCorpus() {
    static std::unique_ptr<QTemporaryDir> folder;
    static QStringList corpus;
    if (folder)
        return corpus;
    folder = std::make_unique<QTemporaryDir>();
    const QStringList goods = makeGoodMedia(folder->path());
    // The loop below walks goods while corpus grows; walking corpus itself would change the list
    // under the loop and damage the damaged copies again.
    corpus = goods;
    for (const QString& good : goods)
        corpus << makeDamagedCopies(good);
    corpus << makeWrongEndings(folder->path(), goods);
    corpus << makeMisnamedSongs(folder->path());
    return corpus;
}

// The time counts from here, so the limit also covers work before the first step, though the
// message then has no name to show.
HangWatch::HangWatch(std::chrono::seconds limit)
    : limit_(limit), started_(std::chrono::steady_clock::now()) {
    watcher_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!done_) {
            // Each round computes the deadline anew: with a limit of 300 seconds, a step at 200
            // moves it to 500. A step can still slip in between the time-out and the return of the
            // lock, hence the second look at done_ and the clock.
            if (changed_.wait_until(lock, started_ + limit_) == std::cv_status::timeout && !done_ &&
                std::chrono::steady_clock::now() >= started_ + limit_) {
                std::fprintf(stderr, "Hangs: %s\n", qPrintable(what_));
                // A hanging call can't be interrupted from another thread, so the whole process
                // ends. stderr is written first, as abort() runs no destructors.
                std::abort();
            }
        }
    });
}

HangWatch::~HangWatch() {
    {
        // Setting done_ under the lock keeps the watcher from missing the notification between its
        // test and its wait. The lock must be released before join(), since the watcher needs it
        // to wake up and leave its loop.
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

// Name and start time change under one lock, so the watcher can't pair the old name with the new
// deadline.
void HangWatch::step(const QString& what) {
    {
        const std::lock_guard lock(mutex_);
        what_ = what;
        started_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
}

// Goes by the last ending alone, in any case of letters: "photo as.MOV" gives "mov" though it
// holds a picture. Everything not listed, sound files and names without an ending included, gives
// "pic".
QString mediaKind(const QString& path) {
    static const QStringList videos{QStringLiteral("mov"), QStringLiteral("mp4"),
                                    QStringLiteral("avi"), QStringLiteral("3gp"),
                                    QStringLiteral("m4v"), QStringLiteral("mkv")};
    return videos.contains(QFileInfo(path).suffix().toLower()) ? QStringLiteral("mov")
                                                               : QStringLiteral("pic");
}

} // namespace qs::test
