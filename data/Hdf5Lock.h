#pragma once

#include <mutex>

// Debian's HDF5 is built without thread safety: every call into it, from
// any reader or writer, holds this lock.
std::mutex& hdf5Lock();
