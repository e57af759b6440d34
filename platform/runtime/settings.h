#pragma once

// The per-user settings store the system keeps its switches in, addressed by
// application name, section and key, as the classic runtime's GetSetting and
// SaveSetting address the user's registry. Each application name is an INI
// file of its own in the settings folder; the file is readable by its owner
// only. Names compare in any case, as registry names do; values keep the text
// the caller wrote ("True", "1").
//
// The settings folder is $VORLEX_SETTINGS_DIR when set (the tests point it at
// a temporary folder), else the user's configuration folder's "vorlex".

#include <QString>

namespace rt {

// The folder the settings files live in.
QString SettingsFolder();

// The stored text, or the default when the key (or its section, or the whole
// application) has none.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());

// Stores the text. Throws RuntimeError 5 when an argument is empty and 75
// (path/file access error) when the file cannot be written.
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

// Removes one key, or the whole section when the key is empty. Nothing
// happens for what is not there.
void DeleteSetting(const QString& appName, const QString& section, const QString& key = QString());

}  // namespace rt
