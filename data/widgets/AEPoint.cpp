#include "AEPoint.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include "BusyWork.h"
#include "GuardedRead.h"
#include "Progress.h"
#include "RegularFile.h"
#include "TDData0.h"
#include "TextImage.h"
#include "TiffStack.h"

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
    const RegularFile::Kind kind = RegularFile::kindOf(path);
    if (kind == RegularFile::Kind::Missing)
        return AEPoint::tr("the file does not exist");
    if (kind != RegularFile::Kind::Regular)
        return RegularFile::reason(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return AEPoint::tr("it cannot be opened (%1)").arg(file.errorString());
    return QString();
}

// Sets the flag for the span of one read, whichever way the read leaves.
class ReadingNow
{
public:
    explicit ReadingNow(bool& readingFlag)
        : flag(readingFlag)
        , before(readingFlag)
    {
        flag = true;
    }
    ~ReadingNow() { flag = before; }

private:
    bool& flag;
    const bool before;
};

// The read on a worker as BusyWork runs it; an exception it throws is the
// reason the file is refused.
bool readFile(const QString& path, const std::function<void()>& read, QString& why,
              Progress* progress = nullptr)
{
    return GuardedRead::run(
        [&] { BusyWork::run(BusyWork::loading(QFileInfo(path).fileName()), read, progress); }, why);
}

}  // namespace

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

void AEPoint::setCounts(bool on)
{
    if (on == counts)
        return;
    counts = on;
    if (!on)
        setAbsorbanceVariance(nullptr);
    else if (loaded && !source.isSet() && !imageSource.isEmpty())
        loadTextImageCounts(imageSource, *this);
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
    // A folder is a sequence of frames, which the panel spreads over its rows.
    if (QFileInfo(path).isDir() && isSignalConnected(QMetaMethod::fromSignal(&AEPoint::detectorFileChosen))) {
        emit detectorFileChosen(path);
        return;
    }
    // Before anything opens it: opening a FIFO waits for a writer.
    if (const QString why = unreadableReason(path); !why.isEmpty()) {
        refuse(path, why);
        return;
    }
    if (const DetectorFile::Kind kind = DetectorFile::kindOf(path); kind != DetectorFile::Kind::None) {
        // The panel reads these, since one stack may fill several rows and
        // it holds the flat and dark fields; a row on its own reads a single
        // frame itself.
        if (isSignalConnected(QMetaMethod::fromSignal(&AEPoint::detectorFileChosen)))
            emit detectorFileChosen(path);
        else
            loadFrame(path, kind);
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
    QString failure;
    Progress progress;
    if (!readFile(
            path, [&] { result = loadTextImage(path, fresh, counts, &progress); }, failure, &progress)) {
        refuse(path, failure);
        return;
    }
    if (result.cancelled) {
        refuse(path, Progress::cancelledText());
        return;
    }
    if (!result.loaded) {
        const QString why = result.opened ? QString() : unreadableReason(path);
        refuse(path, !why.isEmpty() ? why : tr("it holds no image (no width and height, or no pixel lines)"));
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
    QString failure;
    if (!readFile(
            path, [&] { read = loadProcessedImage(path, fresh); }, failure)) {
        refuse(path, failure);
        return;
    }
    if (!read || fresh.width <= 0 || fresh.height <= 0) {
        const QString why = unreadableReason(path);
        refuse(path, !why.isEmpty() ? why : tr("it is a 2dData file whose image cannot be read"));
        return;
    }
    take(fresh, path);
    emit newData();
}

void AEPoint::loadFrame(const QString& path, DetectorFile::Kind kind)
{
    if (kind != DetectorFile::Kind::Tiff) {
        refuse(path, tr("an HDF5 stack is read by the analysis panel, which gives each row its frame"));
        return;
    }
    const QString file = QFileInfo(path).absoluteFilePath();
    DetectorFrame frame;
    QString error;
    int frames = 0;
    bool read = false;
    QString failure;
    Progress progress;
    if (!readFile(
            path,
            [&] {
                TiffStack stack;
                stack.setProgress(&progress);
                if (!stack.open(file, error))
                    return;
                frames = stack.frameCount();
                read = frames == 1 && stack.readFrame(0, frame, error);
            },
            failure, &progress)) {
        refuse(path, failure);
        return;
    }
    if (frames > 1) {
        refuse(path, tr("it is a stack of %1 frames; a row on its own takes a single frame").arg(frames));
        return;
    }
    if (!read) {
        refuse(path, error);
        return;
    }
    // Without flat and dark fields only floating-point frames give
    // absorbance, as they do in the panel; the refusal is the panel's too.
    if (frame.isCounts()) {
        const QString name = QCoreApplication::translate("FrameImage", "frame %1 of %2").arg(0).arg(file);
        refuse(path, QCoreApplication::translate("FrameAbsorbance",
                                                 "%1 holds counts and needs a flat field to give absorbance")
                         .arg(name));
        return;
    }
    A2DData fresh;
    if (!GuardedRead::run([&] { fresh.setAbsorbancePlane(frame.width, frame.height, frame.samples.data()); },
                          failure)) {
        refuse(path, failure);
        return;
    }
    if (fresh.width <= 0 || fresh.height <= 0) {
        refuse(path, tr("its frame of %1 x %2 pixels is larger than an image can be")
                         .arg(frame.width)
                         .arg(frame.height));
        return;
    }
    FrameSource from;
    from.file = file;
    takeFrame(fresh, from);
}
