#pragma once
// The undo history of the recipe being edited: snapshots at the positions
// 1..newest, position 0 holding nothing. The window owns the position and the
// newest position (its status line shows them, view mode resets them); this
// class keeps the snapshots and runs the actions "记录", "撤消" and "恢复".
#include "undo/snapshot.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace kx::undo {

inline constexpr QStringView kRecord = u"记录";
inline constexpr QStringView kUndo = u"撤消";
inline constexpr QStringView kRedo = u"恢复";

struct Buttons {
    bool undo; // Command_chexiao enabled
    bool redo; // Command_huifu enabled
};

class History {
public:
    History() { resize(0); }

    // One action: "记录" records the sheet as a new step when it differs from
    // the snapshot at `position` (dropping any redo tail); "撤消" and "恢复"
    // step back or forth and write that snapshot into the sheet; any other
    // word changes nothing. A record reads the whole sheet before it changes
    // the position, so a failing read leaves the history as it was. A failing
    // write ends the action there, with the position already moved; the
    // failure passes to the caller.
    void act(QStringView word, int &position, int &newest, SheetValues &sheet);

    // The snapshot at a position; positions without a snapshot hold nothing.
    const Snapshot &at(int position) const;
    // Positions the history has room for: 0..newest + 5 after every action.
    int room() const { return static_cast<int>(columns_.size()); }

private:
    void resize(int newest);
    std::vector<Snapshot> columns_;
};

// Undo is enabled above position 1 (snapshot 1 is the state the window
// entered edit mode in), redo below the newest position.
Buttons buttonsFor(int position, int newest);

// "操作: " position - 1 "/" newest - 1.
QString statusText(int position, int newest);

} // namespace kx::undo
