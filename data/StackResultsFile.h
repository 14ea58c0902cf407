#pragma once

#include <QCoreApplication>
#include <QString>

#include <vector>

// The results file of a full-spectrum stack analysis: one HDF5 file that
// h5py and every HDF5 tool read.
//   /maps/KIND        float32 [y, x], y the stack file's row
//   /energies         float64 [n], eV, the frames used
//   /spectra/NAME     float64 [rows, values] (references, components, ...)
//   /values/NAME      float64 [n] (eigenvalues, explained variance, ...)
//   root attributes   texts (the session) and numbers (pixel counts)
struct StackResultsContent
{
    int width = 0;
    int height = 0;
    struct Map
    {
        QString name;
        const float* values = nullptr;  // width x height, row-major
    };
    std::vector<Map> maps;
    std::vector<double> energies;
    struct Table
    {
        QString name;
        std::vector<std::vector<double>> rows;  // all of one length
        QStringList rowNames;                   // an attribute "names" when given
    };
    std::vector<Table> spectra;
    struct Values
    {
        QString name;
        std::vector<double> values;
    };
    std::vector<Values> values;
    std::vector<std::pair<QString, QString>> texts;
    std::vector<std::pair<QString, double>> numbers;
};

class StackResultsFile
{
    Q_DECLARE_TR_FUNCTIONS(StackResultsFile)
public:
    // Written beside its name, flushed to the disk and renamed over it, so
    // that the file is either the old one or the whole new one.
    static bool write(const QString& path, const StackResultsContent& content, QString& error);
};
