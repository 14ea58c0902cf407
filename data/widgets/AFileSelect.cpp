#include "AFileSelect.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The directory as the dialog should see it. A name to be written need not
// exist yet, so the directory is made canonical rather than the file; a
// directory that does not exist either keeps its absolute form.
QString canonicalDirOf(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.absoluteDir().canonicalPath();
    return canonical.isEmpty() ? info.absolutePath() : canonical;
}

}  // namespace

AFileSelect::AFileSelect(QWidget* parent, int initialMode)
    : QFrame(parent)
    , mode(initialMode)
{
    setupUi(this);
    dEBase->hide();
    setAcceptDrops(true);

    setMode(mode);

    // Window-modal: with one dialog per field, several open at once let a
    // choice land in another field than the one meant.
    connect(SelectB, &QPushButton::clicked, this, [this] { fileDialog()->open(); });
    connect(ClearB, &QPushButton::clicked, this, &AFileSelect::clearFileName);
    connect(dE, &QLineEdit::editingFinished, this, &AFileSelect::newDE);
}

QFileDialog* AFileSelect::fileDialog()
{
    if (dialog)
        return dialog;
    // A dialog with a parent is a window of its own; the Qt dialog rather than
    // the platform's keeps currentChanged alike everywhere.
    dialog = new QFileDialog(this);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowModality(Qt::WindowModal);
    applyModeToDialog();
    if (!dir.isEmpty())
        dialog->setDirectory(dir);
    connect(dialog, &QFileDialog::fileSelected, this, &AFileSelect::newFile);
    connect(dialog, &QFileDialog::currentChanged, this, &AFileSelect::selectingFile);
    connect(dialog, &QFileDialog::filesSelected, this, &AFileSelect::newFiles);
    return dialog;
}

void AFileSelect::setPurpose(const QString& title)
{
    purposeText = title;
    applyModeToDialog();
}

void AFileSelect::applyModeToDialog()
{
    if (!dialog)
        return;
    dialog->setWindowTitle(!purposeText.isEmpty() ? purposeText
                           : mode == Save         ? tr("Name the file to write")
                                                  : tr("Choose a file"));
    // The first filter is the one a dialog opens with: it shows every kind of
    // file the program reads (spectra in .txt or .xdi, images in .txt, 2dData, TIFF and HDF5),
    // so that none of them is hidden until "All files" is chosen.
    const QString all = tr("All files (*)");
    if (mode == Open) {
        dialog->setNameFilters({tr("Data files (*.dat *.txt *.xdi *.2dd *.tif *.tiff *.h5 *.hdf5)"), all});
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    } else if (mode == Save) {
        dialog->setNameFilters({tr("Data files (*.dat)"), all});
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    }
}

void AFileSelect::setMode(int m)
{
    mode = m;
    applyModeToDialog();
    if (m == Open) {
        FileName->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 220);"));
        FileName->setReadOnly(true);
    } else if (m == Save) {
        FileName->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
        FileName->setReadOnly(false);
    }
}

QString AFileSelect::fileNameText() const
{
    return FileName->text();
}

void AFileSelect::showFileName(const QString& text)
{
    FileName->setText(text);
    FileName->setCursorPosition(0);
}

QString AFileSelect::dEText() const
{
    return dE->text();
}

void AFileSelect::newFiles(QStringList paths)
{
    QString shown;
    for (const QString& path : paths) {
        shown += QFileInfo(path).fileName() + QLatin1Char(' ');
        dir = canonicalDirOf(path);
    }
    FileName->setText(shown);
    emit newDir(dir);
    emit newFilePaths(paths);
    emit selectedFile();
}

void AFileSelect::clearFileName()
{
    FileName->clear();
    emit newFilePath(QString());
    emit selectedFile();
}

void AFileSelect::selectingFile(QString path)
{
    if (!dialog || !dialog->isVisible())
        return;
    const QFileInfo info(path);
    if (info.exists() && info.isFile() && info.isReadable())
        newFile(path);
}

void AFileSelect::newFile(QString path)
{
    QString shown = path;
    if (mode == Save && !suffix.isEmpty() && QFileInfo(path).suffix() != suffix)
        shown += QLatin1Char('.') + suffix;
    FileName->setText(shown);
    dir = canonicalDirOf(path);
    fileName = QFileInfo(path).fileName();
    emit newDir(dir);
    emit newFilePath(shown);
    emit selectedFile();
}

void AFileSelect::setDir(QString newDir)
{
    if (newDir == dir)
        return;
    dir = newDir;
    if (dialog)
        dialog->setDirectory(newDir);
}

void AFileSelect::showDE(bool f)
{
    dEBase->setVisible(f);
}

void AFileSelect::dragEnterEvent(QDragEnterEvent* e)
{
    e->acceptProposedAction();
}

void AFileSelect::dropEvent(QDropEvent* e)
{
    const QString scheme = QStringLiteral("file://");
    // file://host/share/x.dat names a network share.
    const auto pathOf = [&scheme](const QString& url) {
        QString path = url.mid(scheme.size()).simplified();
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QStringLiteral("//"));
        return path;
    };
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().toString().startsWith(scheme))
        return;
    e->acceptProposedAction();
    // A selector that picks several files in its dialog takes several by
    // drop too, as if they had been chosen there together.
    if (mode == 0 && multi) {
        QStringList paths;
        for (const QUrl& url : urls) {
            const QString text = url.toString();
            if (text.startsWith(scheme))
                paths << pathOf(text);
        }
        newFiles(paths);
        return;
    }
    newFile(pathOf(urls.first().toString()));
}
