#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>

// One file a session reads, with the place it is read for ("Ref 1",
// "Target", "Row 3"), which the refusal names.
struct SessionInput
{
    QString path;
    QString role;
};

// Keeps every write from replacing a file the same run reads: a result
// named like a measured image would otherwise destroy it.
class WriteGuard
{
    Q_DECLARE_TR_FUNCTIONS(WriteGuard)

public:
    // True when a and b are one file: the same path once links are
    // resolved, or the same device and inode (a hard link). A file that is
    // not there is nobody's input.
    static bool sameFile(const QString& a, const QString& b);

    // The index of the input that target is, or -1.
    static int inputAt(const QString& target, const QVector<SessionInput>& inputs);

    // "Nothing is written: FILE is an input of this session (ROLE)", or
    // empty when target is none of the inputs.
    static QString refusal(const QString& target, const QVector<SessionInput>& inputs);
};
