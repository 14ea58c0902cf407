/*
 * Merges file system notices, a steady timer and a one-shot timer into the single signal due. The
 * steady timer also marks the watch as active: the one-shot is not started without it, so nothing
 * fires after stop().
 */
#include "FollowWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

FollowWatch::FollowWatch(QObject* parent)
    : QObject(parent)
    , watcher(new QFileSystemWatcher(this))
    , steady(new QTimer(this))
    , soon(new QTimer(this))
{
    soon->setSingleShot(true);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &FollowWatch::notice);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &FollowWatch::notice);
    connect(steady, &QTimer::timeout, this, &FollowWatch::due);
    connect(soon, &QTimer::timeout, this, &FollowWatch::due);
}

void FollowWatch::start(const QStringList& paths, bool notices, int pollMs)
{
    // Clears the paths and timers of an earlier start.
    stop();
    if (notices) {
        for (const QString& p : paths) {
            if (QFileInfo::exists(p))
                watched << p;
        }
        if (!watched.isEmpty())
            watcher->addPaths(watched);
    }
    // At least 1 ms, since a QTimer of 0 fires on every pass of the event loop.
    steady->start(std::max(1, pollMs));
}

void FollowWatch::stop()
{
    if (!watched.isEmpty())
        watcher->removePaths(watched);
    watched.clear();
    steady->stop();
    soon->stop();
}

bool FollowWatch::isActive() const
{
    return steady->isActive();
}

void FollowWatch::recheckIn(qint64 ms)
{
    if (!steady->isActive())
        return;
    // The limit of one day, 86,400,000 ms, fits an int.
    const int wait = int(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000));
    // Only a sooner look replaces a pending one: with 10 ms left, a request for 500 changes
    // nothing.
    if (!soon->isActive() || soon->remainingTime() > wait)
        soon->start(wait);
}

// A writer's several steps (create, write, rename) come as several notices:
// one look shortly after the first serves them all.
void FollowWatch::notice()
{
    // A watched file replaced by a rename drops out of the watcher.
    for (const QString& p : qAsConst(watched)) {
        if (!watcher->files().contains(p) && !watcher->directories().contains(p) && QFileInfo::exists(p))
            watcher->addPath(p);
    }
    recheckIn(10);
}
