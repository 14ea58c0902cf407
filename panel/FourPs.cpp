#include "FourPs.h"

#include <QButtonGroup>

FourPs::FourPs(QWidget* parent)
    : QFrame(parent)
{
    setupUi(this);
    setUpFileSelectors();
    setUpButtonGroups();
    setUpConditions();
}

void FourPs::setUpFileSelectors()
{
    // A selector only takes `multi` into its dialog when its mode is applied.
    DispFSelect->multi = true;
    DispFSelect->setMode(0);
    SaveFSelect->setMode(1);
}

void FourPs::setUpButtonGroups()
{
    mapKindGroup = new QButtonGroup(this);
    mapKindGroup->setObjectName(QStringLiteral("mapKindGroup"));
    mapKindGroup->setExclusive(true);
    const QList<QAbstractButton*> mapKindButtons = {
        MapRatio1, MapRatio2, MapRatio3, MapRatio4,
        MapDMut1, MapDMut2, MapDMut3, MapDMut4,
        MapMut0, MapC1, MapC2, MapValence, MapAmount,
    };
    for (int kind = 0; kind < mapKindButtons.size(); ++kind)
        mapKindGroup->addButton(mapKindButtons[kind], kind);

    normGroup = new QButtonGroup(this);
    normGroup->setObjectName(QStringLiteral("normGroup"));
    normGroup->setExclusive(true);
    normGroup->addButton(NNone, 0);
    normGroup->addButton(NBySubPre, 1);
    normGroup->addButton(NByEJ, 3);
    normGroup->addButton(NBy2Vics, 4);
}

void FourPs::setUpConditions()
{
    dispCalcConditions(DispCondsB->isChecked());
    connect(DispCondsB, &QCheckBox::toggled, this, &FourPs::dispCalcConditions);
    // The four-points options are shown for reference but are not the user's
    // to change.
    CConds3->setEnabled(false);
}

void FourPs::dispCalcConditions(bool f)
{
    CConds->setVisible(f);
}

// ---- to be filled: construction and wiring, small slots and queries ----

FourPs::~FourPs() = default;

void FourPs::showMessage(const QString&) {}
int FourPs::selectedMapKind() const { return 0; }
bool FourPs::isRecorded(int) const { return false; }
QString FourPs::mapKindName(int) { return QStringLiteral("UnKnown"); }
int FourPs::allMutNormMode() const { return 5; }
bool FourPs::ratioSeriesShown(int) const { return false; }
bool FourPs::dMutSeriesShown(int) const { return false; }
void FourPs::refValenceRange(double& min, double& max, double& width) const { min = 10.0; max = 0.0; width = -10.0; }
int FourPs::shownEnergyPoint() const { return 0; }
void FourPs::noticedNewEdge(double) {}
void FourPs::setEdge() {}
void FourPs::changedSubBGTypeForRef(bool) {}
void FourPs::changedSubBGTypeForTarget(bool) {}
void FourPs::removeAFile() {}
void FourPs::receiveNewDir(QString) {}
void FourPs::receiveNewFile(QString) {}
void FourPs::receiveNewRef1(QString) {}
void FourPs::receiveNewRef2(QString) {}
void FourPs::receiveNewRef3(QString) {}
void FourPs::receiveNewRef4(QString) {}
void FourPs::receiveNewDispFiles(QStringList) {}
