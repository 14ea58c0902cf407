#pragma once

#include <QColor>
#include <QObject>
#include <QVector>

// Distinct curve colours: a cycle of 15, repeated three times.
class CColors : public QObject
{
    Q_OBJECT
public:
    explicit CColors(QObject* parent = nullptr);

    QVector<QColor> colors;
};
