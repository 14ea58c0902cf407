#pragma once

#include <memory>

#include "FollowSource.h"

// The two kinds of source behind FollowSource: its private part.
struct FollowSource::Private
{
    virtual ~Private() = default;
    virtual Poll poll() = 0;
    virtual QStringList watchedPaths() const = 0;

    QString path;
    Options options;

    qint64 now() const;
};

namespace FollowSourceKinds {

std::unique_ptr<FollowSource::Private> folder(const QString& path, const FollowSource::Options& options);
// False, with the reason, for a file that is no HDF5 file.
std::unique_ptr<FollowSource::Private> hdf5(const QString& path, const FollowSource::Options& options,
                                            QString& error);

}  // namespace FollowSourceKinds
