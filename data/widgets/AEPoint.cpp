#include "AEPoint.h"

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

void AEPoint::loadData(QString path)
{
    if (TDData0::isTDData0File(path)) {
        load2dProcData(path);
        return;
    }
    const TextImageLoad result = loadTextImage(path, *this);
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
    loadProcessedImage(path, *this);
    // A file that fails the read still counts as loaded, with no pixels.
    loaded = true;
    emit newData();
}
