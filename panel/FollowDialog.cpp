/*
 * Lets the user enter what to follow, and checks the fields before the dialog can close as
 * accepted. Paths are shown with native separators and handed back with forward slashes.
 * setSettings fills the fields, accept runs problem over them, and settings reads them without any
 * check of its own, so its result is meaningful once the dialog has been accepted.
 */
#include "FollowDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include <cmath>

#include "FrameSource.h"

FollowDialog::FollowDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    FollowButtons->button(QDialogButtonBox::Ok)->setText(tr("&Follow"));
    // Stays hidden until accept has a reason to show.
    FollowProblem->hide();
    connect(FollowButtons, &QDialogButtonBox::accepted, this, &FollowDialog::accept);
    connect(FollowButtons, &QDialogButtonBox::rejected, this, &FollowDialog::reject);
    connect(ChooseFolderB, &QPushButton::clicked, this, &FollowDialog::chooseFolder);
    connect(ChooseFileB, &QPushButton::clicked, this, &FollowDialog::chooseFile);
    connect(ChooseEnergyListB, &QPushButton::clicked, this, &FollowDialog::chooseEnergyList);
}

void FollowDialog::setSettings(const PanelFollow::Settings& s)
{
    FollowSource->setText(QDir::toNativeSeparators(s.source));
    SettleTime->setText(QString::number(s.settleSeconds, 'g', 6));
    EnergyListFile->setText(QDir::toNativeSeparators(s.energyList));
}

PanelFollow::Settings FollowDialog::settings() const
{
    PanelFollow::Settings s;
    s.source = QDir::fromNativeSeparators(FollowSource->text().trimmed());
    // Text that is no number reads as 0 here; problem is what refuses it.
    s.settleSeconds = SettleTime->text().trimmed().toDouble();
    const QString list = QDir::fromNativeSeparators(EnergyListFile->text().trimmed());
    // An empty field stays empty, meaning no list. A relative path is resolved against the current
    // folder now, so a later change of that folder does not affect it.
    if (!list.isEmpty())
        s.energyList = QFileInfo(list).absoluteFilePath();
    return s;
}

// The checks run in order and the first failure is the one reported. The later ones rely on a
// source that exists.
QString FollowDialog::problem() const
{
    const QString source = FollowSource->text().trimmed();
    if (source.isEmpty())
        return tr("Name the folder or the HDF5 file the scan is written to.");
    const QFileInfo info(source);
    if (!info.exists())
        return tr("%1 does not exist (yet): start following once the scan has created it.").arg(source);
    if (!info.isDir() && DetectorFile::kindOf(source) != DetectorFile::Kind::Hdf5)
        return tr("%1 is neither a folder nor an HDF5 file.").arg(source);
    bool number = false;
    const double settle = SettleTime->text().trimmed().toDouble(&number);
    if (!number || !std::isfinite(settle) || settle < 0 || settle > PanelFollow::MaxSettleSeconds)
        return tr("The settling time is a number of seconds from 0 to %1.")
            .arg(PanelFollow::MaxSettleSeconds);
    // The list may be written only once the scan has begun.
    const QString list = EnergyListFile->text().trimmed();
    if (!list.isEmpty() && !info.isDir())
        return tr("An energy list serves a folder of frames; an HDF5 file holds its own energies.");
    // Only a folder is refused; a path that does not exist yet passes.
    if (!list.isEmpty() && QFileInfo(list).isDir())
        return tr("%1 is a folder, not an energy list.").arg(list);
    return QString();
}

void FollowDialog::accept()
{
    // Runs on each attempt, so a corrected field clears the old reason. On a problem the base
    // class is not called and the dialog stays open.
    const QString why = problem();
    FollowProblem->setText(why);
    FollowProblem->setVisible(!why.isEmpty());
    if (why.isEmpty())
        QDialog::accept();
}

void FollowDialog::chooseFolder()
{
    const QString dir = QFileDialog::getExistingDirectory(
        this, tr("Follow: choose the folder the frames land in"), FollowSource->text());
    // A cancelled choice returns an empty string and must not wipe the field.
    if (!dir.isEmpty())
        FollowSource->setText(QDir::toNativeSeparators(dir));
}

void FollowDialog::chooseFile()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Follow: choose the HDF5 file being written"),
                                                      FollowSource->text(),
                                                      tr("HDF5 files (*.h5 *.hdf5 *.nxs);;All files (*)"));
    if (!file.isEmpty())
        FollowSource->setText(QDir::toNativeSeparators(file));
}

void FollowDialog::chooseEnergyList()
{
    // Without a list so far, browsing starts at the source.
    const QString from = EnergyListFile->text().isEmpty() ? FollowSource->text() : EnergyListFile->text();
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Follow: choose the list of the frames' energies"), from,
                                     tr("Text files (*.txt *.dat);;All files (*)"));
    if (!file.isEmpty())
        EnergyListFile->setText(QDir::toNativeSeparators(file));
}
