#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <hdf5.h>

#include <vector>

// An HDF5 file made through the library for a test: groups made as paths
// need them, datasets of any rank and type, text attributes as the writers
// of beamline files store them. The file is complete when the object goes.
class Hdf5Build
{
public:
    explicit Hdf5Build(const QString& path, bool latestFormat = false);
    ~Hdf5Build();
    Hdf5Build(const Hdf5Build&) = delete;
    Hdf5Build& operator=(const Hdf5Build&) = delete;

    bool ok() const { return file >= 0; }

    void group(const QString& path);
    // Values converted to the file type; none given: 0, 1, 2, ... so that
    // every value tells where it was read.
    void dataset(const QString& path, const std::vector<hsize_t>& dims, hid_t type,
                 const std::vector<double>& values = {});
    // A one-dimensional dataset of variable-length strings.
    void strings(const QString& path, const QStringList& texts);
    // A text attribute of the object at `path`: variable-length UTF-8 (as
    // h5py writes a str) or fixed-length NUL-padded (numpy's bytes); one
    // text is a scalar unless `array`.
    void text(const QString& path, const char* name, const QStringList& texts, bool variable = true,
              bool array = false);

private:
    hid_t file = -1;
    hid_t links = -1;
};
