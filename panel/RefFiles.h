#pragma once

#include <QObject>
#include <QVector>

class ARefFile;

// The reference rows, and one place to hear any of them change.
class RefFiles : public QObject
{
    Q_OBJECT
public:
    explicit RefFiles(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    QVector<ARefFile*> refs;  // owned by the panel

signals:
    void changedUse();
    void selectedFile();
};
