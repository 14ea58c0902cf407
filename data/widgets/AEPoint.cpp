#include "AEPoint.h"

#include <QFile>
#include <QFileInfo>

#include "BusyWork.h"
#include "TDData0.h"
#include "TextImage.h"

AEPoint::AEPoint(QWidget* parent)
    : QFrame(parent)
{
    setupUi(this);
    VPointCB->setChecked(false);
    mutEdits = {Mut1, Mut2, Mut3, Mut4};

    connect(FileSelect, &AFileSelect::newDir, this, &AEPoint::newDir);
    connect(FileSelect, &AFileSelect::newFilePath, this, &AEPoint::loadData);
    connect(Energy, &QLineEdit::editingFinished, this, &AEPoint::inNewEnergy);
    connect(UseCB, &QCheckBox::clicked, this, &AEPoint::changedCB);
    connect(LCFCB, &QCheckBox::clicked, this, &AEPoint::changedCB);
    connect(VPointCB, &QCheckBox::clicked, this, &AEPoint::changedCB);
}

void AEPoint::inNewEnergy()
{
    emit newEnergy(Energy->text().toDouble());
}

namespace {

// Why a file that gave no image gave none, for the log.
QString unreadableReason(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return AEPoint::tr("the file does not exist");
    if (info.isDir())
        return AEPoint::tr("it is a folder");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return AEPoint::tr("it cannot be opened (%1)").arg(file.errorString());
    return QString();
}

// Sets the flag for the span of one read, whichever way the read leaves.
class ReadingNow
{
public:
    explicit ReadingNow(bool& readingFlag) : flag(readingFlag), before(readingFlag) { flag = true; }
    ~ReadingNow() { flag = before; }

private:
    bool& flag;
    const bool before;
};

} // namespace

void AEPoint::take(A2DData& image, const QString& path)
{
    static_cast<A2DData&>(*this) = std::move(image);
    imageSource = QFileInfo(path).absoluteFilePath();
    shownSource = path;
    source = FrameSource();
    loaded = true;
}

void AEPoint::takeFrame(A2DData& image, const FrameSource& from)
{
    static_cast<A2DData&>(*this) = std::move(image);
    imageSource = from.file;
    shownSource = from.file;
    source = from;
    loaded = true;
    FileSelect->showFileName(from.file);
    emit newData();
}

void AEPoint::keepShownFile()
{
    FileSelect->showFileName(shownSource);
}

void AEPoint::refuse(const QString& path, const QString& reason)
{
    // The selector shows what was chosen; the row shows what it holds.
    FileSelect->showFileName(shownSource);
    emit imageRefused(path, reason);
}

void AEPoint::dropImage()
{
    static_cast<A2DData&>(*this) = A2DData();
    imageSource.clear();
    shownSource.clear();
    source = FrameSource();
    loaded = false;
    emit newData();
}

void AEPoint::loadData(QString path)
{
    const ReadingNow now(reading);
    // "Clear" names no file: the row lets go of its image, so that what it
    // shows, what it computes with and what a session saves stay one file.
    if (path.isEmpty()) {
        dropImage();
        return;
    }
    if (DetectorFile::kindOf(path) != DetectorFile::Kind::None) {
        emit detectorFileChosen(path);
        return;
    }
    if (TDData0::isTDData0File(path)) {
        load2dProcData(path);
        return;
    }
    // Read into an image of its own beside the window, which meanwhile keeps
    // painting the pixels of before; a file that gives no image leaves them
    // in place.
    A2DData fresh;
    TextImageLoad result;
    BusyWork::run(BusyWork::loading(QFileInfo(path).fileName()), [&] {
        result = loadTextImage(path, fresh);
    });
    if (!result.loaded) {
        const QString why = result.opened ? QString() : unreadableReason(path);
        refuse(path, !why.isEmpty() ? why
                                    : tr("it holds no image (no width and height, or no pixel lines)"));
        return;
    }
    take(fresh, path);
    // Every ENERGY line of the header is announced, the last one stays shown.
    for (const QString& energy : result.energyTexts) {
        Energy->setText(energy);
        Energy->setCursorPosition(0);
        inNewEnergy();
    }
    emit newData();
}

void AEPoint::load2dProcData(QString path)
{
    const ReadingNow now(reading);
    A2DData fresh;
    bool read = false;
    BusyWork::run(BusyWork::loading(QFileInfo(path).fileName()), [&] {
        read = loadProcessedImage(path, fresh);
    });
    if (!read || fresh.width <= 0 || fresh.height <= 0) {
        const QString why = unreadableReason(path);
        refuse(path, !why.isEmpty() ? why : tr("it is a 2dData file whose image cannot be read"));
        return;
    }
    take(fresh, path);
    emit newData();
}
