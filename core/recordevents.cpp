/*
 * Provides the single shared RecordEvents object, and reports whether any receiver is connected to
 * its recordsWritten signal.
 */
#include "core/recordevents.h"

#include <QMetaMethod>

RecordEvents& RecordEvents::instance()
{
    static RecordEvents events;
    return events;
}

bool RecordEvents::heard() const { return isSignalConnected(QMetaMethod::fromSignal(&RecordEvents::recordsWritten)); }
