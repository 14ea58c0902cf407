#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class FourPs;

// The summary table of a batch run: a header line and one line per session
// or member, in the order run. Every line has every column, so the tables of
// separate runs join by putting their lines one after the other; a column
// that does not apply to a line is empty.
namespace SeriesSummary {

// The header; "fractionK" is the K-th fitted reference row's fraction.
const QStringList& header();

// The line of a session that ran: the panel after its recalculation. status
// is "ok", "refused" or "failed"; message says why when it is not ok.
QStringList line(const QString& name, const QString& status, const QString& message, const FourPs& panel);
// The line of one that did not get as far as a panel.
QStringList line(const QString& name, const QString& status, const QString& message);

// The column of the mean of a stack kind over its analysed pixels; its
// median follows.
int stackColumn(int kind);

// How numbers are written: 10 significant digits, 'g' format.
QString number(double v);

// Atomic, so that a run that fails half-way leaves no half table, and under
// the lock of its folder, so that runs sharing a summary queue and lose no
// line: a summary already there keeps its lines, except those of sessions
// or members of the same name, which the new lines replace where they
// stand; the others follow. A file there with other columns is kept and
// nothing is written.
bool write(const QString& path, const QVector<QStringList>& lines, QString& error);
// One header, then the lines of each part in the order given; parts with
// another header are refused, so columns are never mixed up. The exit
// status: 0 joined, 1 out could not be written, 2 a part that cannot be read
// or does not fit.
int merge(const QString& out, const QStringList& parts, QString& error);

}  // namespace SeriesSummary
