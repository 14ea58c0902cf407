#pragma once

#include <QLoggingCategory>

// The readers' diagnostics ("can't open", "size", ...) are for whoever
// debugs a file, not for the user, whom the message log tells. They stay
// silent unless Qt's own rules ask for them:
//   QT_LOGGING_RULES="ostra.readers.debug=true"
Q_DECLARE_LOGGING_CATEGORY(readerLog)
