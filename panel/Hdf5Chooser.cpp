/*
 * Asks the user which datasets of an HDF5 file hold the frames, flat, dark and energies. ask()
 * first tries the known layouts, then collects the datasets on offer and runs the dialog; chosen()
 * reads the picks back. Each box item carries its dataset's path as item data, so the shown text
 * never has to be parsed.
 */
#include "Hdf5Chooser.h"

#include <QFileInfo>

namespace {

void fill(QComboBox* box, const std::vector<Hdf5DatasetInfo>& sets, bool none)
{
    // The entry's empty path is what chosen() returns for a dataset the user leaves out.
    if (none)
        box->addItem(Hdf5Chooser::tr("(none)"), QString());
    for (const Hdf5DatasetInfo& d : sets)
        box->addItem(d.text(), d.path);
}

}  // namespace

Hdf5Chooser::Hdf5Chooser(const QString& path, const std::vector<Hdf5DatasetInfo>& stacks,
                         const std::vector<Hdf5DatasetInfo>& lines, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    FileLabel->setText(tr("%1 is in none of the layouts ostra reads. Choose the datasets to read:")
                           .arg(QFileInfo(path).fileName()));
    // Only the frames box lacks "(none)": frames are required, and ask() opens no dialog on an
    // empty list.
    fill(FramesBox, stacks, false);
    fill(FlatBox, stacks, true);
    fill(DarkBox, stacks, true);
    fill(EnergyBox, lines, true);
}

Hdf5Datasets Hdf5Chooser::chosen() const
{
    Hdf5Datasets d;
    d.frames = FramesBox->currentData().toString();
    d.flat = FlatBox->currentData().toString();
    d.dark = DarkBox->currentData().toString();
    d.energy = EnergyBox->currentData().toString();
    return d;
}

bool Hdf5Chooser::ask(const QString& path, QWidget* parent, Hdf5Datasets& out)
{
    Hdf5Datasets found;
    QString note;
    QString error;
    if (Hdf5Layout::resolve(path, {}, found, note, error))
        return false;
    std::vector<Hdf5DatasetInfo> stacks;
    std::vector<Hdf5DatasetInfo> lines;
    if (!Hdf5Layout::threeDimensional(path, stacks, error) || stacks.empty()
        || !Hdf5Layout::datasetsOfRank(path, 1, lines, error))
        return false;
    Hdf5Chooser dialog(path, stacks, lines, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    out = dialog.chosen();
    return !out.frames.isEmpty();
}
