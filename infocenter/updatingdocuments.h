#pragma once

// The release-notes documents of a client folder (Update/借阅转办): XML files
// that each carry one issue time, one module tag and any number of items. A
// reader takes only the documents whose tag equals its own; the tag is a plain
// label that tells the modules' notes apart, not a signature anyone checks.
//
// The viewer window holds this list as its own (it derives from it), so the
// loader's names are the window's.

#include <QString>

#include <vector>

namespace text {
class XmlNode;
}

struct UpdatingRecord {
    QString IssueTime;  // the document's "发布时间"
    QString FilePath;   // the document's full path
    QString Catalog;
    QString Date;
    QString Subject;
    QString Descript;
    QString Level;

    bool operator==(const UpdatingRecord&) const = default;
};

class UpdatingDocuments {
public:
    // The tag a document must carry.
    QString m_Signature;
    // The items in loading order, from index 1; index 0 holds no item.
    std::vector<UpdatingRecord> m_Updatings{1};

    // The number of items (index 0 left out).
    int UpdatingCount() const { return static_cast<int>(m_Updatings.size()) - 1; }
    // Back to no item at all.
    void ResetUpdatings() { m_Updatings.assign(1, UpdatingRecord{}); }

    // Stores the tag, then reads every file standing directly in the folder,
    // in name order, and appends the items of the documents it accepts. False,
    // silently, when the folder cannot be listed (an empty path, a missing or
    // unreadable folder, a file); the items read before stay.
    bool LoadUpdatings(const QString& strPath, const QString& strSignature);

    // One file: skipped silently when it cannot be read, is no XML, lacks a
    // properties block, carries another tag or no issue time.
    void LoadUpdatingFile(const QString& path);

    // Whether the properties block accepts the document: a property "数字签名"
    // with another tag ends the walk at once, one with the reader's tag
    // accepts; "发布时间" sets issueTime, a later one replacing an earlier.
    bool CheckUpdatingProps(const text::XmlNode& properties, const QString& signature, QString& issueTime) const;

    // The value of the node's first attribute of that local name under the
    // comparison given; empty when there is none or no node.
    static QString GetUpdatingAttr(const text::XmlNode* node, const QString& attributeName,
                                   Qt::CaseSensitivity compareMode);

    // Appends the item element as one record; where two attributes differ
    // only in letter case the later counts.
    void AddUpdatingItem(const text::XmlNode* itemNode, const QString& issueTime, const QString& path);
};
