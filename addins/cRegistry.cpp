/*
 * Wraps a registry store in one object whose fields (root, key path, value name, value type,
 * default) the caller sets before each operation; every operation hands those fields to the store
 * and turns a failing status into a RuntimeError through raise. value decodes the stored bytes by
 * their stored type and records that type, so a following setValue writes the same type back.
 * SetClassesValue writes one text under both class trees, and the two association methods drive it
 * by overwriting SectionKey, ValueKey and ValueType themselves. Set ValueType before setValue,
 * because the write is encoded from that field and not from the value's own kind.
 */
#include "addins/cRegistry.h"

#include "core/errorraise.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/text/codepage.h"

#include <QtEndian>

#include <limits>

using namespace rt::registry;

namespace {

// The root handle as the error texts print it: a signed decimal number.
QString rootNumber(qint32 root)
{
    return QString::number(root);
}

QString errorSource()
{
    return ProgramExeName() + QStringLiteral(".cRegistry");
}

// A text with a name between two percent signs is stored for expansion: a
// "%" and a further one at least two characters after it.
bool holdsEnvironmentReference(const QString& text)
{
    // "%A%" gives first 0 and a second "%" at 2, so true; "%%" is false, because the search for
    // the second one starts at index 2.
    const qsizetype first = text.indexOf(u'%');
    return first >= 0 && text.indexOf(u'%', first + 2) >= 0;
}

// A whole number that fits the registry's 32 bits, as the 16- and 32-bit
// integers the value is written from.
bool isDword(const Variant& value)
{
    // 2147483648 is a Long but falls outside qint32, so it is false and setValue then writes
    // nothing.
    if (value.kind() != Variant::Kind::Long)
        return false;
    const qint64 number = value.toLong();
    return number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
}

}  // namespace

cRegistry::cRegistry(rt::RegistryStore store) : m_store(std::move(store)) {}

void cRegistry::raise(qint32 number, const QString& description) const
{
    throw RuntimeError(number, description, errorSource());
}

bool cRegistry::KeyExists() const
{
    // Any status other than success counts as absent, whatever the cause.
    return m_store.OpenKey(m_hClassKey, m_sSectionKey) == ERROR_SUCCESS;
}

bool cRegistry::CreateKey()
{
    if (m_store.CreateKey(m_hClassKey, m_sSectionKey) != ERROR_SUCCESS)
        raise(kRegistryKeyError, QStringLiteral("Failed to create registry Key: '") + m_sSectionKey);
    return true;
}

bool cRegistry::DeleteKey()
{
    if (m_store.DeleteKey(m_hClassKey, m_sSectionKey) != ERROR_SUCCESS)
        raise(kRegistryKeyError, QStringLiteral("Failed to delete registry Key: '") + rootNumber(m_hClassKey) +
                                     QStringLiteral("',Section: '") + m_sSectionKey);
    return true;
}

bool cRegistry::DeleteValue()
{
    // The key is opened first, so a missing key reports the "for delete access" text and not the
    // delete text.
    if (m_store.OpenKey(m_hClassKey, m_sSectionKey) != ERROR_SUCCESS)
        raise(kRegistryKeyError, QStringLiteral("Failed to open key '") + rootNumber(m_hClassKey) +
                                     QStringLiteral("',Section: '") + m_sSectionKey +
                                     QStringLiteral("' for delete access"));
    if (m_store.DeleteValue(m_hClassKey, m_sSectionKey, m_sValueKey) != ERROR_SUCCESS)
        raise(kRegistryKeyError, QStringLiteral("Failed to delete registry Key: '") + rootNumber(m_hClassKey) +
                                     QStringLiteral("',Section: '") + m_sSectionKey + QStringLiteral("',Key: '") +
                                     m_sValueKey);
    return true;
}

Variant cRegistry::value()
{
    qint32 type = REG_NONE;
    QByteArray data;
    // On a failed read the default is returned and ValueType keeps its previous value.
    if (m_store.QueryValue(m_hClassKey, m_sSectionKey, m_sValueKey, &type, &data) != ERROR_SUCCESS)
        return m_vDefault;
    m_eValueType = type;
    switch (type) {
    case REG_SZ:
    case REG_MULTI_SZ:
    case REG_EXPAND_SZ: {
        // The last byte is dropped as the terminating zero: the 3 bytes "ab\0" give "ab". Empty
        // data gives an empty text.
        const QString text = data.isEmpty() ? QString() : text::FromCodePage(data.first(data.size() - 1));
        return type == REG_EXPAND_SZ ? ExpandEnvStr(text) : text;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        // ValueType has already been set to the stored type even when the default is returned
        // here.
        if (data.size() < 4)
            return m_vDefault;
        // The bytes are read little-endian; for the big-endian type, the bytes 00 00 00 01 read as
        // 0x01000000 and are swapped to 1.
        const qint32 stored = qFromLittleEndian<qint32>(data.constData());
        return static_cast<qint64>(type == REG_DWORD ? stored : SwapEndian(stored));
    }
    default:
        // Binary data and every unlisted type come back as the raw bytes.
        return data;
    }
}

QString cRegistry::setValueText(const Variant& vValue) const
{
    // The message carries the value's text as well as the root, key and value name.
    return QStringLiteral("Failed to set registry value Key: '") + rootNumber(m_hClassKey) +
           QStringLiteral("',Section: '") + m_sSectionKey + QStringLiteral("',Key: '") + m_sValueKey +
           QStringLiteral("' to value: '") + vValue.toText() + u'\'';
}

void cRegistry::setValue(const Variant& vValue)
{
    // CreateKey opens an existing key, so a write to a missing key creates it first.
    if (m_store.CreateKey(m_hClassKey, m_sSectionKey) != ERROR_SUCCESS)
        raise(kRegistryKeyError, setValueText(vValue));
    qint32 status = ERROR_SUCCESS;
    switch (m_eValueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        const QString text = vValue.toText();
        QByteArray bytes = text::ToCodePage(text);
        bytes.append('\0');
        // The stored type follows the text and not ValueType: a type-1 "%TEMP%\x" is stored as 2,
        // and a type-2 text with no reference is stored as 1.
        status = m_store.SetValue(m_hClassKey, m_sSectionKey, m_sValueKey,
                                  holdsEnvironmentReference(text) ? REG_EXPAND_SZ : REG_SZ, bytes);
        break;
    }
    case REG_BINARY:
        // The one error of the class with neither text nor source of its own.
        if (!vValue.isBytes())
            throw RuntimeError(kRegistryKeyError);
        status = m_store.SetValue(m_hClassKey, m_sSectionKey, m_sValueKey, REG_BINARY, vValue.toBytes());
        break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        // A non-number or an out-of-range number returns here without writing and without raising.
        if (!isDword(vValue))
            return;
        QByteArray bytes(4, '\0');
        qToLittleEndian<qint32>(static_cast<qint32>(vValue.toLong()), bytes.data());
        // The big-endian type is written in little-endian order under type 4, so a later read
        // reports ValueType 4.
        status = m_store.SetValue(m_hClassKey, m_sSectionKey, m_sValueKey, REG_DWORD, bytes);
        break;
    }
    default:
        // Any other ValueType, including the initial 0, is treated as a refused write and raises
        // the set-value error.
        status = ERROR_ACCESS_DENIED;
        break;
    }
    if (status != ERROR_SUCCESS)
        raise(kRegistrySetValueError, setValueText(vValue));
}

bool cRegistry::EnumerateValues(QStringList& sKeyNames, qint32& iKeyCount) const
{
    // Both outputs are reset first, so a failed listing leaves them empty and zero.
    sKeyNames.clear();
    iKeyCount = 0;
    QStringList names;
    if (m_store.EnumerateValues(m_hClassKey, m_sSectionKey, names) != ERROR_SUCCESS)
        return true;
    for (const QString& name : names) {
        sKeyNames << name;
        ++iKeyCount;
    }
    return true;
}

bool cRegistry::EnumerateSections(QStringList& sSect, qint32& iSectCount)
{
    sSect.clear();
    iSectCount = 0;
    // A key that does not open gives an empty list and true; only a listing that fails after the
    // key opened raises.
    if (m_store.OpenKey(m_hClassKey, m_sSectionKey) != ERROR_SUCCESS)
        return true;
    QStringList names;
    const qint32 status = m_store.EnumerateKeys(m_hClassKey, m_sSectionKey, names);
    if (status != ERROR_SUCCESS)
        raise(kRegistryEnumerateError, QStringLiteral("Failed to list the subkeys (status %1).").arg(status));
    // The name buffer holds 254 code-page bytes and the zero: a longer name
    // ends the list.
    for (const QString& name : names) {
        // One 255-byte name ends the list there, so any shorter names after it are dropped too.
        if (text::CodePageLength(name) >= 255)
            break;
        sSect << name;
        ++iSectCount;
    }
    return true;
}

void cRegistry::SetClassesValue(const QString& sValue)
{
    // The write goes to HKEY_CLASSES_ROOT first; if it throws, the root stays changed and the
    // second tree is not written.
    m_hClassKey = HKEY_CLASSES_ROOT;
    setValue(sValue);
    const QString section = m_sSectionKey;
    m_hClassKey = HKEY_LOCAL_MACHINE;
    m_sSectionKey = QStringLiteral("SOFTWARE\\Classes\\") + section;
    // SectionKey is restored whether or not the second write throws, but ClassKey is left at
    // HKEY_LOCAL_MACHINE.
    try {
        setValue(sValue);
    } catch (...) {
        m_sSectionKey = section;
        throw;
    }
    m_sSectionKey = section;
}

void cRegistry::CreateEXEAssociation(const QString& sExePath, const QString& sClassName,
                                     const QString& sClassDescription, const QString& sAssociation,
                                     const QString& sOpenMenuText, bool bSupportPrint, const QString& sPrintMenuText,
                                     bool bSupportNew, const QString& sNewMenuText, bool bSupportInstall,
                                     const QString& sInstallMenuText, qint32 lDefaultIconIndex)
{
    // The path is trimmed and then quoted at whichever end lacks a quote: C:\p\a.exe becomes
    // "C:\p\a.exe".
    QString program = rt::Trim(sExePath);
    if (!program.startsWith(u'"'))
        program.prepend(u'"');
    if (!program.endsWith(u'"'))
        program.append(u'"');
    // The document placeholder "%1" holds a single percent sign, so the command line is stored as
    // type 1 unless the program path itself adds a second one.
    const QString document = QStringLiteral("\"%1\"");

    // Each text goes to the key's unnamed default value as a plain string.
    m_eValueType = REG_SZ;
    m_sValueKey.clear();
    const auto write = [this](const QString& section, const QString& text) {
        m_sSectionKey = section;
        SetClassesValue(text);
    };
    const auto orDefault = [](const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; };
    write(u'.' + sAssociation, sClassName);
    write(sClassName, sClassDescription);
    write(sClassName + QStringLiteral("\\shell\\open"), orDefault(sOpenMenuText, QStringLiteral("&Open")));
    write(sClassName + QStringLiteral("\\shell\\open\\command"), program + u' ' + document);
    if (bSupportPrint) {
        write(sClassName + QStringLiteral("\\shell\\print"), orDefault(sPrintMenuText, QStringLiteral("&Print")));
        write(sClassName + QStringLiteral("\\shell\\print\\command"), program + QStringLiteral(" /p ") + document);
    }
    if (bSupportInstall) {
        write(sClassName + QStringLiteral("\\shell\\add"),
              orDefault(sInstallMenuText, QStringLiteral("&Install ") + sAssociation));
        write(sClassName + QStringLiteral("\\shell\\add\\command"), program + QStringLiteral(" /a ") + document);
    }
    if (bSupportNew) {
        write(sClassName + QStringLiteral("\\shell\\new"), orDefault(sNewMenuText, QStringLiteral("&New")));
        write(sClassName + QStringLiteral("\\shell\\new\\command"), program + QStringLiteral(" /n ") + document);
    }
    // A negative index writes no icon key; index 0 writes "C:\p\a.exe",0.
    if (lDefaultIconIndex >= 0)
        write(sClassName + QStringLiteral("\\DefaultIcon"), program + u',' + QString::number(lDefaultIconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const QString& sClassName, const std::vector<Variant>& vItems)
{
    // A list of 4 items leaves the error in Err and returns without throwing or writing.
    if (vItems.size() % 3 != 0) {
        Err.Number = kRegistryParameterListError;
        Err.Source = errorSource();
        Err.Description =
            QStringLiteral("Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command");
        return;
    }
    m_sSectionKey = sClassName;
    // The class is looked up under whatever ClassKey holds at the call.
    if (!KeyExists()) {
        Err.Number = kRegistryClassUndefinedError;
        Err.Source = errorSource();
        Err.Description = QStringLiteral("Error - attempt to create additional associations before class defined.");
        return;
    }
    for (size_t i = 0; i < vItems.size(); i += 3) {
        // Each triple is a verb name, its menu text and its command line, written to shell\<name>
        // and shell\<name>\command.
        const QString shell = sClassName + QStringLiteral("\\shell\\") + vItems[i].toText();
        m_eValueType = REG_SZ;
        m_sValueKey.clear();
        // A write that fails is passed over; the next one is tried.
        try {
            m_sSectionKey = shell;
            SetClassesValue(vItems[i + 1].toText());
        } catch (const RuntimeError&) {
        }
        try {
            m_sSectionKey = shell + QStringLiteral("\\command");
            SetClassesValue(vItems[i + 2].toText());
        } catch (const RuntimeError&) {
        }
    }
}

qint32 cRegistry::SwapEndian(qint32 value)
{
    // Byte reversal: 0x01000000 becomes 1.
    return static_cast<qint32>(qbswap(static_cast<quint32>(value)));
}

QString cRegistry::ExpandEnvStr(const QString& text)
{
    // %NAME% from the process's environment; an unknown name stays as written.
    QString expanded;
    qsizetype i = 0;
    while (i < text.size()) {
        // With TEMP set to C:\T, "%TEMP%\a" gives "C:\T\a". In "%X%Y%" with X unset, "%X%" is kept
        // and the scan resumes at "Y%", whose lone "%" has no partner and is copied unchanged.
        const qsizetype open = text.indexOf(u'%', i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        if (close < 0) {
            expanded += text.mid(i);
            break;
        }
        expanded += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        // An empty name, as in "%%", or an unset name keeps both percent signs and the text
        // between them.
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            expanded += qEnvironmentVariable(name.toLocal8Bit().constData());
            i = close + 1;
        } else {
            expanded += text.mid(open, close - open + 1);
            i = close + 1;
        }
    }
    return expanded;
}
