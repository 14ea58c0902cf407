#pragma once

#include <QObject>
#include <QString>

#include "HistBins.h"

// Where a histogram reads its range and number of bins: the panel binds its
// line edits and "Auto" button through this, so the arithmetic stays testable
// without widgets.
class HistgramFields
{
public:
    virtual ~HistgramFields() = default;
    virtual QString fromText() const = 0;
    virtual QString toText() const = 0;
    virtual QString boxesText() const = 0;
    virtual bool isAuto() const = 0;
};

class Histgram : public QObject, public HistBins
{
    Q_OBJECT
public:
    explicit Histgram(HistgramFields* fields = nullptr, QObject* parent = nullptr);

    // Re-reads the bound fields and empties the counts.
    void reset();

    // Writes the histogram file that belongs to the map file mapPath, on its
    // own; the panel writes it with its result set.
    bool writeFile(const QString& mapPath, const QString& tag) const;
    // The file's text.
    QByteArray fileText() const;
    static QString fileNameFor(const QString& mapPath, const QString& tag);

private:
    HistgramFields* boundFields = nullptr;
};
