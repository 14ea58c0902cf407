#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

// When to look at a followed source again: on the system's notice that a
// watched path changed, at a steady poll for file systems that send none
// (network mounts), and when a file still settling may have become
// complete. Notices in quick succession are folded into one `due`.
class FollowWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPollMs = 1000;

    explicit FollowWatch(QObject* parent = nullptr);

    // notices false: the steady poll alone, as on a file system without
    // notifications.
    void start(const QStringList& paths, bool notices = true, int pollMs = DefaultPollMs);
    void stop();
    bool isActive() const;
    // Another look in ms (a settling file), unless one comes sooner.
    void recheckIn(qint64 ms);

signals:
    void due();

private:
    void notice();

    QFileSystemWatcher* watcher = nullptr;
    QTimer* steady = nullptr;
    QTimer* soon = nullptr;
    QStringList watched;
};
