/*
 * Reads and writes settings through one store that is built on first use. The readers check the
 * stored type before they convert, so a value of another kind counts as absent.
 */
#include "platform/preferences.h"

#include <QSettings>

namespace qs::preferences {

namespace {
QSettings& store() {
    // One object per thread is what QSettings asks for; preferences are main-thread only.
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                              QString::fromLatin1(kOrganisation),
                              QString::fromLatin1(kApplication));
    return settings;
}
} // namespace

std::optional<bool> readBool(const QString& key) {
    const QVariant value = store().value(key);
    // A value set in this run can still be a bool, while one loaded from the file is text. A bare
    // toBool() would turn text such as "yes" into true.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // The match is exact, so "True" or "1" gives none.
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QString> readText(const QString& key) {
    const QVariant value = store().value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

QString textOr(const QString& key, const QString& fallback) {
    const std::optional<QString> text = readText(key);
    // Trimming serves the test only: "  " gives the fallback, but " a " is returned with its
    // blanks.
    return text && !text->trimmed().isEmpty() ? *text : fallback;
}

void writeBool(const QString& key, bool value) {
    store().setValue(key, value);
}

void writeText(const QString& key, const QString& value) {
    store().setValue(key, value);
}

void writeValue(const QString& key, const QVariant& value) {
    store().setValue(key, value);
}

void sync() {
    store().sync();
}

} // namespace qs::preferences
