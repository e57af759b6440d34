#pragma once

// One interface theme: a folder holding the descriptor theme.xml and the
// pictures it names. Initialize reads the descriptor's header so that the
// theme can be listed; LoadTheme reads its body, the settings for named
// windows and controls; ApplyTheme carries them out on the windows loaded at
// that moment (hidden ones included), through their members by name
// (platform/ui/namedmembers.h). Windows loaded later keep their own look.
// A theme changes how windows look, never what they do: it sets only the
// members of appearance (colours, fonts, pictures, captions and tips, place
// and size), and its pictures are regular files inside its own folder.
// Nothing here shows a message: a setting that a window, a control or a
// member does not take is skipped, so a theme written for other windows
// applies what it can; a member or a picture the theme may not use is
// refused and written to the daily log. addins/THEMES.md describes the
// descriptor.

#include "shell/addinhooks.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <vector>

// The type word of a property setting, as a code.
enum ThemeParamType : qint32 {
    kThemeTypeNone = 0,  // missing or unknown: the property is not set
    kThemeTypeCBool = 1,
    kThemeTypeInteger = 2,
    kThemeTypeLong = 3,
    kThemeTypeString = 4,
    kThemeTypeDouble = 5,
    kThemeTypePicture = 6,
    kThemeTypeRGBColor = 7,
    kThemeTypeStrColor = 8,
    kThemeTypeLongColor = 9,
};

// The largest picture file a theme may name, in bytes; a picture is read
// whole, and none a window shows comes near this.
inline constexpr qint64 kThemePictureMaxBytes = 32 * 1024 * 1024;

// The code of a type word, in any case; 0 for anything else.
qint32 ThemeTypeCode(const QString& word);
// "r,g,b" as a colour number; 0 when a part is missing or no number.
qint32 ThemeRgbColor(const QString& text);
// The hexadecimal digits after a two-character prefix ("0x0000FF") as a
// colour number; 0 when they cannot be read.
qint32 ThemeStrColor(const QString& text);

// One setting: a property to set or a method to call.
struct ThemeParam {
    qint16 kind = 0;  // 1 property, 2 method
    QString name;
    qint32 type = kThemeTypeNone;
    QStringList values;  // the texts as written; each application converts a copy
};

// The settings for one window or one control of it.
struct ThemeEntry {
    QString formName;
    QString controlName;  // "" for the window itself
    qint32 index = -1;  // control-array index; -1 outside an array and for the window
    std::vector<ThemeParam> beforeParams;
    std::vector<ThemeParam> applyParams;
    std::vector<ThemeParam> afterParams;
};

class cTheme final : public Theme {
public:
    const QString& Name() const { return m_name; }
    QString ID() const override { return m_id; }
    const QString& Description() const { return m_description; }
    const QString& Version() const { return m_version; }
    // Null when the descriptor names none.
    const QPixmap& DemoPic() const { return m_demoPic; }
    const QPixmap& DemoIcon() const { return m_demoIcon; }
    const QString& UpgradeURL() const { return m_upgradeURL; }
    // The descriptor's folder, with its trailing separator.
    const QString& ThemePath() const { return m_themePath; }
    // The descriptor's full path.
    const QString& ConfigFile() const { return m_configFile; }
    bool Selected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }

    // Reads the header of the descriptor at that full path; true when the
    // theme is usable (it has an id, and its demo pictures load). ID,
    // ConfigFile and ThemePath are set even when it is not.
    // A descriptor that is there but does not read goes to the daily log.
    bool Initialize(const QString& strConfigFile);
    // Whether the last Initialize found a descriptor that does not read (not
    // well-formed, past the reader's bounds), rather than one it read and
    // found unusable.
    bool DescriptorRefused() const { return m_descriptorRefused; }
    // Reads the body into the entry list, replacing what an earlier call
    // read. A descriptor that cannot be parsed leaves the list empty and
    // answers true; a control index that is no number ends the reading with
    // false, the entries before it kept.
    bool LoadTheme() override;
    // Carries out every entry on the loaded windows; true.
    bool ApplyTheme() override;

    // What LoadTheme read, for the theme's own checks.
    const std::vector<ThemeEntry>& Entries() const { return m_entries; }

private:
    void applyParam(QObject* target, const ThemeEntry& entry, const ThemeParam& param) const;
    // The demo icon or picture named in the header; false when it does not load.
    bool demoPicture(const QString& written, QPixmap& picture) const;
    // A setting or a picture the theme refused, in the daily log.
    void logRefusal(const QString& what) const;

    QString m_name;
    QString m_id;
    QString m_description;
    QString m_version;
    QPixmap m_demoPic;
    QPixmap m_demoIcon;
    QString m_upgradeURL;
    QString m_themePath;
    QString m_configFile;
    bool m_selected = false;
    bool m_descriptorRefused = false;
    std::vector<ThemeEntry> m_entries;
};
