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
    FollowProblem->hide();
    connect(FollowButtons, &QDialogButtonBox::accepted, this, &FollowDialog::accept);
    connect(FollowButtons, &QDialogButtonBox::rejected, this, &FollowDialog::reject);
    connect(ChooseFolderB, &QPushButton::clicked, this, &FollowDialog::chooseFolder);
    connect(ChooseFileB, &QPushButton::clicked, this, &FollowDialog::chooseFile);
}

void FollowDialog::setSettings(const PanelFollow::Settings& s)
{
    FollowSource->setText(QDir::toNativeSeparators(s.source));
    SettleTime->setText(QString::number(s.settleSeconds, 'g', 6));
}

PanelFollow::Settings FollowDialog::settings() const
{
    PanelFollow::Settings s;
    s.source = QDir::fromNativeSeparators(FollowSource->text().trimmed());
    s.settleSeconds = SettleTime->text().trimmed().toDouble();
    return s;
}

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
    return QString();
}

void FollowDialog::accept()
{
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
