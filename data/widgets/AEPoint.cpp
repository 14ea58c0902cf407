#include "AEPoint.h"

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

void AEPoint::tookPixelsFrom(const QString& path)
{
    imageSource = pixels.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

void AEPoint::loadData(QString path)
{
    // "Clear" names no file: as with a file that cannot be opened, the
    // pixels stay and the row is no longer loaded. Opening the empty name
    // would only make the toolkit complain.
    if (path.isEmpty()) {
        loaded = false;
        return;
    }
    if (TDData0::isTDData0File(path)) {
        load2dProcData(path);
        return;
    }
    // Read into an image of its own beside the window, which meanwhile keeps
    // painting the pixels of before; a file that cannot be opened leaves
    // them in place.
    A2DData fresh;
    TextImageLoad result;
    BusyWork::run(BusyWork::loading(QFileInfo(path).fileName()), [&] {
        result = loadTextImage(path, fresh);
        if (result.opened)
            fresh.fillAbsorbance();
    });
    if (result.opened) {
        static_cast<A2DData&>(*this) = std::move(fresh);
        tookPixelsFrom(path);
    }
    loaded = result.loaded;
    // Every ENERGY line of the header is announced, the last one stays shown.
    for (const QString& energy : result.energyTexts) {
        Energy->setText(energy);
        Energy->setCursorPosition(0);
        inNewEnergy();
    }
    if (loaded)
        emit newData();
}

void AEPoint::load2dProcData(QString path)
{
    A2DData fresh;
    BusyWork::run(BusyWork::loading(QFileInfo(path).fileName()), [&] {
        loadProcessedImage(path, fresh);
        fresh.fillAbsorbance();
    });
    static_cast<A2DData&>(*this) = std::move(fresh);
    tookPixelsFrom(path);
    // A file that fails the read still counts as loaded, with no pixels.
    loaded = true;
    emit newData();
}
