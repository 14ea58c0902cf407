#pragma once

#include "RowIndex.h"

#include <QString>
#include <QVector>

// The number fields of the panel that a calculation reads, for the refusals
// that name one whose text is not a finite number. The panel marks the
// fields a refusal names, so each kind maps to one widget per index.
enum class CalcFieldKind {
    RowEnergy,      // Energy of energy-point row `index`
    RefValence,     // Valence of reference row `index`
    RefDE,          // dE[eV] of reference row `index`
    TargetDE,       // dE[eV] of the target
    Edge,           // EdgeE
    PreEdgeEnd,     // PreEEndDE
    PostEdgeStart,  // PostEStartDE
    ValenceFrom,    // HgAFrom
    ValenceTo,      // HgATo
    ValenceBoxes,   // HgABoxes
    DMutFrom,       // HgTFrom
    DMutTo,         // HgTTo
    DMutBoxes,      // HgTBoxes
};

struct CalcField
{
    CalcFieldKind kind = CalcFieldKind::RowEnergy;
    int index = kNoRow;  // row of a row's field; kNoRow for the panel's own fields
    QString text;        // what the field held

    bool operator==(const CalcField& o) const { return kind == o.kind && index == o.index; }
    // How messages name the field, translated: "Energy of row 3".
    QString label() const;
    // The refusal that names it: "Energy of row 3 is not a number ("7l17"):
    // type a number there."
    QString refusal() const;
};

using CalcFields = QVector<CalcField>;
