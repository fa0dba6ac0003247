/*
 * Loads style pictures from disk on demand and keeps them in one process-wide map. find() answers
 * from the map first and reads a file only on a miss, while folder() settles the location on first
 * use.
 */
#include "app/panel/views/thumbnails.h"

#include <map>

#include "base/resource_path.h"

namespace glimfen {

namespace {

QString& thumbFolder()
{
    static QString folder;
    return folder;
}

std::map<QString, QImage>& thumbCache()
{
    static std::map<QString, QImage> cache;
    return cache;
}

} // namespace

void Thumbnails::setFolder(const QString& folder)
{
    thumbFolder() = folder;
    // The map's key is the id alone, so pictures from the former folder would still be returned.
    thumbCache().clear();
}

void Thumbnails::release()
{
    thumbCache().clear();
}

QString Thumbnails::folder()
{
    // The resources' folder, found relative to the program (base/resource_path.h).
    if (thumbFolder().isEmpty())
        thumbFolder() = QString::fromStdString(base::findResource("thumbs"));
    return thumbFolder();
}

QImage Thumbnails::find(const QString& styleId)
{
    auto& cache = thumbCache();
    if (const auto it = cache.find(styleId); it != cache.end())
        return it->second;
    const QString dir = folder();
    // A slash would turn the id into a path through another folder.
    if (dir.isEmpty() || styleId.contains(QLatin1Char('/')))
        return QImage();
    QImage image(dir + QStringLiteral("/style-") + styleId + QStringLiteral(".jpg"));
    if (!image.isNull())
        cache.emplace(styleId, image);
    return image;
}

} // namespace glimfen
