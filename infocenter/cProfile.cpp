/*
 * Gives access to one INI file named by File. ReadFile and Read only test that the path resolves
 * to a regular file. Each value call goes through the profile-string routines anew, so nothing is
 * cached between calls.
 */
#include "infocenter/cProfile.h"

#include "platform/runtime/conversion.h"
#include "platform/text/inifile.h"
#include "platform/text/paths.h"

#include <QFileInfo>

namespace {

bool FileExists(const QString& path)
{
    // An empty path, or one naming a folder, counts as missing.
    return !path.isEmpty() && QFileInfo(text::ResolvePath(path)).isFile();
}

}  // namespace

bool cProfile::ReadFile(const QString& vData)
{
    File = vData;
    return FileExists(File);
}

bool cProfile::Read() const
{
    return FileExists(File);
}

QString cProfile::GetValues(const QString& KeyName, const QString& ValueName, const QString& DefaultValue) const
{
    const QString value = text::GetPrivateProfileString(KeyName, ValueName, QString(), File, kValueBufferBytes);
    // An empty value is treated as absent.
    return value.isEmpty() ? DefaultValue : value;
}

qint16 cProfile::GetValueI(const QString& KeyName, const QString& ValueName, qint16 DefaultValue) const
{
    const QString value = text::GetPrivateProfileString(KeyName, ValueName, QString(), File, kValueBufferBytes);
    if (value.isEmpty())
        return DefaultValue;
    const std::optional<double> number = rt::ParseNumber(value);
    // A non-number such as "abc", or a value outside 16 bits such as 40000, gives 0.
    const std::optional<qint16> whole = number ? rt::RoundToInt16(*number) : std::nullopt;
    return whole.value_or(0);
}

qint16 cProfile::SetValue(const QString& KeyName, const QString& ValueName, const QString& Value, bool /*Create*/)
{
    // The routine's success becomes 1 and its failure 0.
    return text::WritePrivateProfileString(KeyName, ValueName, Value, File) ? 1 : 0;
}
