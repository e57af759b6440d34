/*
 * Maps the triple of application name, section and key onto INI files through QSettings. Each call
 * finds the file with fileOf. flat turns slashes into underscores, and storedName then matches the
 * section and key against the stored names in any case. Reads fall back to the default. Writes
 * make the folder, write and sync, then restrict the file to its owner.
 */
#include "platform/runtime/settings.h"

#include "platform/runtime/runtimeerror.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace rt {

namespace {

// "My/App" becomes "My_App.ini", and ".hidden" becomes "_.hidden.ini". The folder is listed on
// every call, so a stored "myapp.ini" answers to "MyApp" and no second file in another case is
// made.
QString fileOf(const QString& appName)
{
    // An application name is a file name here: nothing in it may lead out
    // of the settings folder or hide the file.
    QString name = appName;
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            c = u'_';
    }
    if (name.startsWith(u'.'))
        name.prepend(u'_');
    name += QStringLiteral(".ini");
    // Application names compare in any case, as the registry's keys do.
    const QDir folder(SettingsFolder());
    for (const QString& existing : folder.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(existing);
    }
    return folder.filePath(name);
}

// The name as stored when one matches in any case, else the name as given.
QString storedName(const QStringList& names, const QString& name)
{
    // The first stored name that matches wins. With no match, the caller's spelling is the one a
    // write stores.
    for (const QString& stored : names) {
        if (stored.compare(name, Qt::CaseInsensitive) == 0)
            return stored;
    }
    return name;
}

// QSettings reads "a/b" as a group path; the store's names are flat.
QString flat(const QString& name)
{
    QString n = name;
    // "a/b" and "a_b" therefore name the same entry.
    return n.replace(u'/', u'_').replace(u'\\', u'_');
}

}  // namespace

QString SettingsFolder()
{
    const QString redirected = qEnvironmentVariable("VORLEX_SETTINGS_DIR");
    if (!redirected.isEmpty())
        return redirected;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("vorlex"));
}

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty())
        return defaultValue;
    const QString path = fileOf(appName);
    if (!QFile::exists(path))
        return defaultValue;
    QSettings settings(path, QSettings::IniFormat);
    const QString group = storedName(settings.childGroups(), flat(section));
    settings.beginGroup(group);
    const QString stored = storedName(settings.childKeys(), flat(key));
    const QVariant value = settings.value(stored);
    // A section or key with no stored match leaves the value invalid, because storedName then
    // returns the name as given and nothing is stored under it.
    return value.isValid() ? value.toString() : defaultValue;
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty())
        throw RuntimeError(vbErr::InvalidProcedureCall);
    // The folder must exist before fileOf lists it and before QSettings can write the file.
    if (!QDir().mkpath(SettingsFolder()))
        throw RuntimeError(vbErr::PathFileAccessError);
    const QString path = fileOf(appName);
    {
        QSettings settings(path, QSettings::IniFormat);
        const QString group = storedName(settings.childGroups(), flat(section));
        settings.beginGroup(group);
        settings.setValue(storedName(settings.childKeys(), flat(key)), value);
        settings.endGroup();
        settings.sync();
        // sync writes now rather than at destruction, so a failed write shows in status and
        // becomes error 75 here.
        if (settings.status() != QSettings::NoError)
            throw RuntimeError(vbErr::PathFileAccessError);
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void DeleteSetting(const QString& appName, const QString& section, const QString& key)
{
    if (appName.isEmpty() || section.isEmpty())
        return;
    const QString path = fileOf(appName);
    if (!QFile::exists(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    const QString group = storedName(settings.childGroups(), flat(section));
    if (key.isEmpty()) {
        // An empty key removes the whole matched section. A section with no match removes nothing.
        settings.remove(group);
    } else {
        settings.beginGroup(group);
        settings.remove(storedName(settings.childKeys(), flat(key)));
        settings.endGroup();
    }
    settings.sync();
}

}  // namespace rt
