#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// The user's preferences in the application's own domain: QSettings with the organisation
// and application names that make up the support folder's reverse-domain name. On Linux
// that is an INI file under the user's configuration folder, which reads every value back
// as text; a stored boolean therefore comes back as "true" or "false".
namespace qs::preferences {

inline constexpr const char* kOrganisation = "org.quillstamp";
inline constexpr const char* kApplication = "Quillstamp";

// A boolean setting: a stored boolean, or the text "true" or "false". Anything else (a
// number, another text, no value) is none.
std::optional<bool> readBool(const QString& key);
// A text setting: the stored value when it is text, else none.
std::optional<QString> readText(const QString& key);
// The stored text, or fallback when none is stored (for settings that only the user or
// an administrator writes: the web address, the support mail).
QString textOr(const QString& key, const QString& fallback);

void writeBool(const QString& key, bool value);
void writeText(const QString& key, const QString& value);
void writeValue(const QString& key, const QVariant& value); // tests store odd types with it
// Writes pending changes to disk; the outcome is not reported.
void sync();

} // namespace qs::preferences
