#pragma once

#include <QComboBox>
#include <QStringList>

// The drive list: "/" and the mounted volumes. Drive is the root path of the shown volume.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);

    QString Drive() const;
    // Shows the volume that holds `path` (the longest matching root) and raises Change when the
    // shown drive changes.
    void setDrive(const QString &path);
    // The volumes offered, "/" first; Refresh() reads them from the system again.
    void setVolumes(const QStringList &roots);
    QStringList volumes() const { return roots_; }
    void Refresh();

    // The volume root that holds `path`.
    QString volumeOf(const QString &path) const;
    static QStringList mountedVolumes();

signals:
    void Change();

private:
    QStringList roots_;
    int shown_ = -1;
};
