#pragma once

#include <QString>
#include <QStringList>

struct BatchOptions;

// ostra-batch --follow SOURCE [--until N | --idle SECONDS] [--settle SECONDS]
// SESSION: the session's analysis on a scan as it is taken. One line per
// frame taken; the result (and the exports and statistics asked for)
// written again, each file atomically, every time the map changes. Ends
// after N frames, after SECONDS without a new frame, or when the source
// goes away; the exit status is that of a run on the frames taken.
namespace BatchFollow {

// The option at arguments[k], moving k past its value: 1 taken, 0 not one
// of these, -1 bad (error says why).
int parseOption(const QStringList& arguments, int& k, BatchOptions& options, QString& error);
// What --follow allows beside it, once every option is read.
bool check(const BatchOptions& options, int sessions, QString& error);

int run(const BatchOptions& options);

}  // namespace BatchFollow
