#include "ARefFile.h"

ARefFile::ARefFile(QWidget* parent)
    : QFrame(parent)
{
    setupUi(this);
    connect(UseCB, &QRadioButton::toggled, this, &ARefFile::changedUse);
    connect(XafsFS, &AXafsFileSelect::selectedFile, this, &ARefFile::selectedFile);
    connect(XafsFS, &AXafsFileSelect::foundNewEdge, this, &ARefFile::foundNewEdge);
}

void ARefFile::setUse(bool f)
{
    // UseCB's toggled already reaches changedUse; emitting here as well would
    // announce every change twice.
    UseCB->setChecked(f);
}
