/*
 * Keeps images as key/image pairs in the order they were added. Add, Exists and Image all locate
 * an entry through the linear find, which returns a pointer into the vector or null. Add rejects
 * empty or repeated keys through RaiseControlError.
 */
#include "platform/ui/imagelist.h"

#include "platform/ui/controlerrors.h"

namespace ui {

ImageList::ImageList(QSize imageSize) : m_imageSize(imageSize) {}

void ImageList::Add(const QString& key, const QIcon& image)
{
    if (key.isEmpty())
        RaiseControlError(controlErr::InvalidKey, QStringLiteral("ImageList"));
    // Checking before emplace_back keeps keys unique, so find's first match is the only one.
    if (find(key))
        RaiseControlError(controlErr::KeyNotUnique, QStringLiteral("ImageList"));
    m_images.emplace_back(key, image);
}

bool ImageList::Exists(const QString& key) const
{
    return find(key) != nullptr;
}

QIcon ImageList::Image(const QString& key) const
{
    const QIcon* image = find(key);
    if (!image)
        RaiseControlError(controlErr::ElementNotFound, QStringLiteral("ImageList"));
    return *image;
}

QStringList ImageList::Keys() const
{
    QStringList keys;
    for (const auto& [key, image] : m_images)
        keys << key;
    return keys;
}

// A handful of images per list: a scan is cheaper than a hash to keep in order.
const QIcon* ImageList::find(const QString& key) const
{
    // The returned pointer aims into m_images, so a later Add may invalidate it when the vector
    // reallocates.
    for (const auto& [imageKey, image] : m_images)
        if (imageKey == key)
            return &image;
    return nullptr;
}

}  // namespace ui
