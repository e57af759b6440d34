#pragma once

// An image list: pictures of one size addressed by a text key, from which the
// command bars take their item images.

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace ui {

class ImageList {
public:
    explicit ImageList(QSize imageSize = QSize(16, 16));

    QSize ImageSize() const { return m_imageSize; }

    // An empty key raises 35603, a key already in the list 35602.
    void Add(const QString& key, const QIcon& image);
    bool Exists(const QString& key) const;
    // An unknown key raises 35601.
    QIcon Image(const QString& key) const;
    int Count() const { return static_cast<int>(m_images.size()); }
    // The keys in the order the images were added.
    QStringList Keys() const;

private:
    const QIcon* find(const QString& key) const;

    QSize m_imageSize;
    std::vector<std::pair<QString, QIcon>> m_images;
};

}  // namespace ui
