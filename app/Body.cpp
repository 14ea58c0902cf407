#include "Body.h"

#include "FourPs.h"

Body::Body(QWidget* parent)
    : QMainWindow(parent)
{
    setupUi(this);
    // The form's title is only a placeholder; the program's name is not translated.
    setWindowTitle(QStringLiteral("ostra"));
    fourPs = new FourPs;
    bodyLayout->addWidget(fourPs);
}
