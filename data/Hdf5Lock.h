#pragma once

#include <mutex>

class QString;

// Debian's HDF5 is built without thread safety: every call into it, from
// any reader or writer, holds this lock.
std::mutex& hdf5Lock();

// Files a follower opened with the library's file locking off (their
// writer holds the lock). The library shares one open file per process and
// refuses a second open with other locking flags, and a stack window may
// still hold the file after the following stopped: readers of such a file
// open it as the follower did for the rest of the run. Under hdf5Lock().
void setHdf5Unlocked(const QString& path);
bool hdf5Unlocked(const QString& path);
