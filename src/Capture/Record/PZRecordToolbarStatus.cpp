/*
 * Turns a numeric status into the changes the toolbar has to make: a lookup that starts from a
 * value with nothing set and fills in what that status touches.
 */
#include "Capture/Record/PZRecordToolbarStatus.h"

std::optional<PZRecordToolbarStatus> PZRecordToolbarStatus::forStatus(unsigned status)
{
    PZRecordToolbarStatus result;
    switch (status) {
    case Waiting:
        result.recordEnabled = false;
        result.stopEnabled = false;
        return result;
    case Recording:
        result.recordEnabled = true;
        result.recordImage = QStringLiteral("pause");
        result.recordToolTip = QStringLiteral("Pause");
        result.blink = Blink::Removed;
        result.stopEnabled = true;
        result.stopToolTip = QStringLiteral("Stop");
        result.backgroundImage = QStringLiteral("record_control_bar");
        return result;
    // Both enabled flags stay unset here: a pause after Recording leaves the buttons clickable,
    // one straight after Waiting leaves them disabled.
    case Paused:
        result.recordImage = QStringLiteral("restart");
        result.recordToolTip = QStringLiteral("Restart");
        result.blink = Blink::Added;
        result.backgroundImage = QStringLiteral("black_bar");
        return result;
    default:
        return std::nullopt;
    }
}
