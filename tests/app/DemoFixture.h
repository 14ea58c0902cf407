#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QtTest>

// The demo dataset, written by the same tool the set-up script runs: two
// references, a target, eight plain images of size x size pixels and demo.ostra.
inline bool writeDemo(const QString& dir, int size = 32)
{
    QProcess demo;
    demo.start(QStringLiteral(OSTRA_DEMO_EXE), {QStringLiteral("--size"), QString::number(size), dir});
    if (!demo.waitForFinished(60000) || demo.exitStatus() != QProcess::NormalExit || demo.exitCode() != 0) {
        qWarning() << "ostra-demo failed:" << demo.readAllStandardError();
        return false;
    }
    return QFile::exists(dir + QStringLiteral("/demo.ostra"));
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QJsonObject jsonOf(const QString& path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

inline bool writeJson(const QString& path, const QJsonObject& o)
{
    return writeBytes(path, QJsonDocument(o).toJson());
}
