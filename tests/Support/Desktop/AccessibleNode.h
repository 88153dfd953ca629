#pragma once
// One element of an application's accessibility tree as a screen reader sees
// it: role, name, text, value, states and where it is on the screen.
#include <QList>
#include <QRect>
#include <QString>

struct AccessibleNode {
    // AT-SPI state bits we look at.
    enum State { Enabled = 8,
                 Focused = 12,
                 Sensitive = 24,
                 Showing = 25,
                 Visible = 30 };

    QString service;
    QString path;
    QString role;
    QString name;
    QString description;
    QString text;
    // The current value of an element that has one (a slider, a clock).
    bool hasValue = false;
    double value = 0;
    QRect extents;
    quint64 states = 0;
    int depth = 0;
    // Index of the parent in the snapshot; -1 for a top-level window.
    int parent = -1;
    // Index of the top-level window the node is in.
    int window = -1;

    bool has(State state) const { return (states >> int(state)) & 1u; }
    bool isShowing() const { return has(Showing) && has(Visible); }
    // What a user reads there: the text of an editable or text element, else its name.
    QString shownText() const { return text.isEmpty() ? name : text; }
};
