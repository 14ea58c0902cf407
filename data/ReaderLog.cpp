/*
 * Defines the readers' logging category; by default only warnings and worse appear.
 */
#include "ReaderLog.h"

Q_LOGGING_CATEGORY(readerLog, "ostra.readers", QtWarningMsg)
