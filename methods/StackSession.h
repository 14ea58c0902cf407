#pragma once

#include <QString>

#include "SessionFile.h"
#include "StackAnalysis.h"
#include "StackResultsFile.h"
#include "StackSettings.h"
#include "StackSource.h"

// What a session's "stack" object and the panel's fields ask of a stack
// analysis, the same for the batch and the stack window: the window reads
// the panel through a captured session, so that both run one analysis.
namespace StackSession {

// The settings: the windows and options of the stack object, the panel's
// edge fields, and the used reference rows with a spectrum, each read from
// its file on its own corrected energies. False, naming the reference,
// when one cannot be read.
bool settingsOf(const SessionFile& session, StackSettings& out, QString& error);

// Where the frames come from. A TIFF stack without fields of its own takes
// the session's, as the rows do.
StackInput inputOf(const SessionFile& session);

// The results file's content of an analysis: its maps (which it points
// into, so r must outlive it), spectra, counts, the session as JSON text
// and the program that wrote it.
StackResultsContent resultsContent(const StackResult& r, const QString& sessionJson, const QString& program);

}  // namespace StackSession
