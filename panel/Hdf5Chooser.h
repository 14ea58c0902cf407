#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "Hdf5Layout.h"
#include "ui_Hdf5Chooser.h"

// Where an HDF5 file in none of the known layouts keeps its frames: the
// user picks the frames among its three-dimensional datasets, and the
// flat, dark and energy datasets if it has them. What is picked is kept as
// the row keys dataset, flatDataset, darkDataset and energyDataset.
class Hdf5Chooser : public QDialog, private Ui::Hdf5Chooser
{
    Q_OBJECT
public:
    Hdf5Chooser(const QString& path, const std::vector<Hdf5DatasetInfo>& stacks,
                const std::vector<Hdf5DatasetInfo>& lines, QWidget* parent = nullptr);

    Hdf5Datasets chosen() const;

    // Asks when the file's frames cannot be found by themselves: false
    // when the file is in a layout (nothing to ask), has no
    // three-dimensional dataset, or the user cancels.
    static bool ask(const QString& path, QWidget* parent, Hdf5Datasets& out);
};
