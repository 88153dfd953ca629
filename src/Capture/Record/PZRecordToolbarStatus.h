#pragma once
// What each state of the floating record toolbar sets on its controls. An
// empty text or an unset flag leaves that control as it is.
#include <QString>
#include <optional>

struct PZRecordToolbarStatus {
    enum class Blink { Unchanged,
                       Added,
                       Removed };
    enum Status : unsigned { Waiting = 0,
                             Recording = 1,
                             Paused = 2 };

    std::optional<bool> recordEnabled;
    QString recordImage;
    QString recordToolTip;  // a string table key
    Blink blink = Blink::Unchanged;
    std::optional<bool> stopEnabled;
    QString stopToolTip;  // a string table key
    QString backgroundImage;

    // Nothing for a status the toolbar does not know.
    static std::optional<PZRecordToolbarStatus> forStatus(unsigned status);
};
