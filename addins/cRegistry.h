#pragma once

// A small object over the registry: the caller sets a root, a key path and a
// value name, then reads or writes the value, creates or deletes the key,
// deletes the value or lists the key's values or subkeys; two operations
// write the keys of a file type and its commands. Failures are raised as
// RuntimeError (number, text, source ProgramExeName() + ".cRegistry"), but
// for the two that CreateAdditionalEXEAssociations leaves in Err.
//
// Every key path, value name and text crosses to the store in the
// workstation's code page; a text is stored with its terminating zero, so
// its size is the code page's byte count plus one. HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes are two separate trees here.

#include "platform/runtime/registrystore.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>

#include <vector>

// The numbers of the errors the class raises or leaves.
inline constexpr qint32 kRegistryKeyError = 26001;
inline constexpr qint32 kRegistrySetValueError = static_cast<qint32>(0x800469A9u);        // -2147194455
inline constexpr qint32 kRegistryEnumerateError = static_cast<qint32>(0x800469AAu);       // -2147194454
inline constexpr qint32 kRegistryParameterListError = static_cast<qint32>(0x800469ACu);   // -2147194452
inline constexpr qint32 kRegistryClassUndefinedError = static_cast<qint32>(0x800469ADu);  // -2147194451

class cRegistry {
public:
    // The store is the user's own unless a test names another file.
    explicit cRegistry(rt::RegistryStore store = rt::RegistryStore());

    // SectionKey opens under ClassKey. Raises nothing.
    bool KeyExists() const;
    // Creates SectionKey (or opens it when it exists); 26001 when it cannot.
    bool CreateKey();
    // Deletes SectionKey; 26001 when it cannot (it has subkeys, or is not there).
    bool DeleteKey();
    // Deletes the value ValueKey of SectionKey; 26001 when the key does not
    // open or the value cannot be deleted.
    bool DeleteValue();

    // The value ValueKey of SectionKey by its stored type (which ValueType
    // then holds): 1 and 7 text, 2 text with %NAME% expanded, 4 a number, 5
    // a number with its bytes reversed, any other a byte array; Default when
    // it cannot be read, with ValueType left as it was.
    Variant value();
    // Writes by ValueType: 1 or 2 text (stored as 2 when it holds %NAME%), 3
    // a byte array, 4 or 5 a whole number (stored as 4; anything else writes
    // nothing). Raises -2147194455 when the write is refused or the type is
    // none of these, 26001 for a type-3 value that is no byte array.
    void setValue(const Variant& vValue);

    // The names of the values (element i at index i - 1) and their count;
    // always true, with none when the key does not open.
    bool EnumerateValues(QStringList& sKeyNames, qint32& iKeyCount) const;
    // The same for the subkeys, in name order; -2147194454 when the listing
    // fails after the key opened.
    bool EnumerateSections(QStringList& sSect, qint32& iSectCount);

    // The keys of the file type sAssociation (".xyz") for the program, under
    // both class trees.
    void CreateEXEAssociation(const QString& sExePath, const QString& sClassName, const QString& sClassDescription,
                              const QString& sAssociation, const QString& sOpenMenuText = {},
                              bool bSupportPrint = false, const QString& sPrintMenuText = {}, bool bSupportNew = false,
                              const QString& sNewMenuText = {}, bool bSupportInstall = false,
                              const QString& sInstallMenuText = {}, qint32 lDefaultIconIndex = -1);
    // Further commands of a defined class: name, menu text, command line,
    // repeated. A list that is no multiple of three, or a class not defined
    // under ClassKey, writes nothing and leaves its error in Err.
    void CreateAdditionalEXEAssociations(const QString& sClassName, const std::vector<Variant>& vItems);

    qint32 ValueType() const { return m_eValueType; }
    void setValueType(qint32 eValueType) { m_eValueType = eValueType; }
    qint32 ClassKey() const { return m_hClassKey; }
    void setClassKey(qint32 eKey) { m_hClassKey = eKey; }
    const QString& SectionKey() const { return m_sSectionKey; }
    void setSectionKey(const QString& sSectionKey) { m_sSectionKey = sSectionKey; }
    const QString& ValueKey() const { return m_sValueKey; }
    void setValueKey(const QString& sValueKey) { m_sValueKey = sValueKey; }
    const Variant& Default() const { return m_vDefault; }
    void setDefault(const Variant& vDefault) { m_vDefault = vDefault; }

private:
    void SetClassesValue(const QString& sValue);
    static qint32 SwapEndian(qint32 value);
    static QString ExpandEnvStr(const QString& text);

    [[noreturn]] void raise(qint32 number, const QString& description) const;
    QString setValueText(const Variant& vValue) const;

    // In the order of the class's fields, with their initial values.
    qint32 m_hClassKey = 0;
    QString m_sSectionKey;
    QString m_sValueKey;
    Variant m_vDefault;
    qint32 m_eValueType = 0;
    rt::RegistryStore m_store;
};
