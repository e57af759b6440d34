#pragma once

// One add-in: a folder under the client's addins folder holding the
// descriptor addin.xml and the libraries and pictures it names. Initialize
// reads the descriptor: the identity always; with bLoad the imports (their
// libraries registered and one object of each class kept), the start-up
// commands, the Option command and the extensions, the places of the main
// window the add-in adds menu items to. addins/ADDINS.md describes the
// descriptor.

#include "addins/cAssembly.h"
#include "addins/keyedcollection.h"
#include "shell/addinhooks.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace text {
class XmlNode;
}

// A command of an add-in: the shortcut text and the class whose object serves
// an "Interface" shortcut.
class cAddinShortCut {
public:
    QString ShortCut;
    QString ClassName;
};

// One item of an extension, keeping every attribute of its element.
class cExtenItem final : public AddinExtenItem {
public:
    // Rows 1 to n: an attribute's local name and its value, in document order;
    // row 0 stays empty.
    using AttributeTable = std::vector<std::array<QString, 2>>;

    QString ItemKey() const override { return m_itemKey; }
    void SetItemKey(const QString& key) { m_itemKey = key; }

    // Replaces the attribute table with a copy of attr.
    void SetAttributeValue(const AttributeTable& attr) { m_attributes = attr; }
    // The value of the first row from row 1 on whose name equals the key in
    // any case; the default when none does.
    QString GetAttributeValue(const QString& key, const QString& DefaultValue = {}) const override;

private:
    QString m_itemKey;
    AttributeTable m_attributes{1};
};

// One extension point: a backslash path naming a place of the main window,
// with the items the add-in puts there.
class cExtension final : public AddinExtension {
public:
    const QString& Path() const { return m_path; }
    // Stores the path and splits it at every "\", empty segments kept.
    void SetPath(const QString& path);
    const QStringList& Segments() const { return m_segments; }

    std::vector<std::shared_ptr<AddinExtenItem>> Items() const override;
    const std::vector<std::shared_ptr<cExtenItem>>& ItemList() const { return m_items; }
    void AddItem(const std::shared_ptr<cExtenItem>& item) { m_items.push_back(item); }

    // True when the path is the given one or lies below it, in any case.
    bool ValidPath(const QString& path) const;
    // The segment after the first segment equal to the key in any case that
    // is not the last one; "" when there is none.
    QString GetChildPathKey(const QString& key) const override;

private:
    QString m_path;
    QStringList m_segments{QString()};
    std::vector<std::shared_ptr<cExtenItem>> m_items;
};

class cAddin {
public:
    // The add-in's status in this run.
    enum : qint32 {
        kInstalled = 0,  // installed in this run: only its identity read, it works from the next start
        kLoaded = 1,     // loaded at start-up with everything it declares
        kMarked = 2,     // marked for removal: removed when the main window closes
    };

    QString ID;
    QString Name;
    QString Version;
    QString Provider;
    QPixmap DemoIcon;  // null: none
    QPixmap DemoPic;   // null: none
    QString UpgradeURL;
    QString Description;
    QString AddinFileName;  // the descriptor's full path
    QString AddinPath;      // its folder, without a trailing separator
    qint32 Status = kInstalled;
    std::shared_ptr<cAddinShortCut> AddinOption;  // none without an Option element
    std::vector<std::shared_ptr<cAddinShortCut>> AddinInitProcess;

    const KeyedCollection<cAssembly>& Assemblys() const { return m_assemblys; }
    const std::vector<std::shared_ptr<cExtension>>& Extensions() const { return m_extensions; }

    // Reads the descriptor at that full path: the identity, and with bLoad
    // everything else. 0, or -1 when the file is no XML document or its
    // identity cannot be read; nothing shown for either. A node inside an
    // Extension element that is no element raises run-time error 91 at that
    // node: what was read before it stays.
    qint16 Initialize(const QString& strFileName, bool bLoad);

    // The assembly of that class in any case, or none.
    std::shared_ptr<cAssembly> GetAssemblyByKey(const QString& sKey) const { return m_assemblys.Find(sKey); }

private:
    void readHeader(const text::XmlNode& root);
    void LoadRuntimeImports(const text::XmlNode& root);
    void ImportAssembly(const QString& folder, const text::XmlNode& import);
    void LoadInitProcesses(const text::XmlNode& root);
    void LoadAddinOption(const text::XmlNode& root);
    void LoadExtensions(const text::XmlNode& root);
    void LoadExtension(const text::XmlNode& element);

    KeyedCollection<cAssembly> m_assemblys;
    std::vector<std::shared_ptr<cExtension>> m_extensions;
};
