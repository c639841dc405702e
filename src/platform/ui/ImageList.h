#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

namespace ui {

// The image list control: pictures numbered from 1. An index outside 1..count() raises
// vb::Error 35600 ("Index out of bounds").
class ImageList {
public:
    static constexpr int errIndexOutOfBounds = 35600;

    // Appends a picture; returns its index.
    int add(const QPixmap &picture);
    // Appends the pictures of these files (resource paths allowed), in order; a file that cannot
    // be read raises vb::Error 481 ("Invalid picture").
    void addFiles(const QStringList &paths);
    QPixmap picture(int index) const;
    int count() const { return int(pictures_.size()); }
    void clear() { pictures_.clear(); }

private:
    QList<QPixmap> pictures_;
};

}  // namespace ui
