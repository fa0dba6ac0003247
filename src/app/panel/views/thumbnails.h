#pragma once
// The style thumbnails "style-" + id + ".jpg" in the resources' thumbs/ folder, loaded
// once and kept until released; a missing or unreadable file is looked up again next time.

#include <QImage>
#include <QString>

namespace glimfen {

class Thumbnails {
public:
    static QImage find(const QString& styleId);
    // Forgets the loaded pictures (the panel's view was released); find() loads them again.
    static void release();
    // Where the thumbnails are looked for (tests point it elsewhere).
    static void setFolder(const QString& folder);
    static QString folder();
};

} // namespace glimfen
