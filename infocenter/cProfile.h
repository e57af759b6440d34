#pragma once

// The message centre's INI accessor: one file, named by File, read and
// written with the private-profile semantics (text::IniFile), in the code
// page. Every call reads the file anew.

#include <QString>

class cProfile {
public:
    // The full path of the INI file; empty until set.
    QString File;

    // Sets File to vData; true when that file exists.
    bool ReadFile(const QString& vData);
    // True when the file named by File exists.
    bool Read() const;

    // The value of ValueName in section KeyName, read through a buffer of
    // kValueBufferBytes (so at most 254 bytes of the code page), or
    // DefaultValue when the key is absent, its value empty or the file missing.
    QString GetValues(const QString& KeyName, const QString& ValueName, const QString& DefaultValue) const;
    // The value as a 16-bit whole number: DefaultValue when absent or empty,
    // 0 when it is not a number that fits.
    qint16 GetValueI(const QString& KeyName, const QString& ValueName, qint16 DefaultValue) const;
    // Writes the value (adding the section, the key or the file where they
    // are missing); non-zero on success. Create is accepted and ignored.
    qint16 SetValue(const QString& KeyName, const QString& ValueName, const QString& Value, bool Create);

    static constexpr int kValueBufferBytes = 255;
};
