#pragma once

#include <cstdint>
#include <utility>

// An identifier the HDF5 library handed out, closed with the function that
// belongs to its kind (H5Dclose, H5Sclose, ...) when the handle goes, on
// every way out of a function. The types are spelled out so that headers
// need not include the library's: hid_t is int64_t and herr_t int.
class Hdf5Handle
{
public:
    using Closer = int (*)(int64_t);
    // What the library returns where it could not open or create.
    static constexpr int64_t None = -1;

    Hdf5Handle() = default;
    Hdf5Handle(int64_t id, Closer closer)
        : value(id)
        , close(closer)
    {
    }
    ~Hdf5Handle() { reset(); }
    Hdf5Handle(const Hdf5Handle&) = delete;
    Hdf5Handle& operator=(const Hdf5Handle&) = delete;
    Hdf5Handle(Hdf5Handle&& other) noexcept
        : value(std::exchange(other.value, None))
        , close(other.close)
    {
    }
    Hdf5Handle& operator=(Hdf5Handle&& other) noexcept
    {
        if (this != &other) {
            reset();
            value = std::exchange(other.value, None);
            close = other.close;
        }
        return *this;
    }

    operator int64_t() const { return value; }
    bool valid() const { return value >= 0; }
    void reset()
    {
        if (value >= 0 && close)
            close(value);
        value = None;
    }

private:
    int64_t value = None;
    Closer close = nullptr;
};
