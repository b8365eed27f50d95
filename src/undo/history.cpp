/*
 * Keeps the undo snapshots in a vector indexed by position and sized to newest + 6. act records,
 * undoes or redoes through the position and newest that the caller owns and passes by reference,
 * while buttonsFor and statusText work from those two numbers alone.
 */
#include "undo/history.h"

#include <algorithm>

namespace kx::undo {

void History::resize(int newest)
{
    // A negative newest counts as 0, so at least 6 positions exist.
    const std::size_t wanted = static_cast<std::size_t>(std::max(newest, 0)) + 6;
    if (columns_.size() == wanted)
        return;
    // When a record after undos lowers newest, this drops the redo tail's snapshots.
    columns_.resize(wanted);
    // Storage above a dropped redo tail goes back as well.
    if (columns_.capacity() > 2 * wanted + 16)
        columns_.shrink_to_fit();
}

const Snapshot &History::at(int position) const
{
    static const Snapshot nothing;
    if (position <= 0 || position >= room())
        return nothing;
    return columns_[static_cast<std::size_t>(position)];
}

void History::act(QStringView word, int &position, int &newest, SheetValues &sheet)
{
    resize(newest);
    if (word == kRecord) {
        if (!differs(sheet, at(position)))
            return;
        Snapshot taken = take(sheet, at(position));
        // A position at or below 0 records at 1. For example, position 3 with newest 5 records at
        // 4, newest becomes 4, and the second resize drops position 5.
        position = std::max(position, 0) + 1;
        newest = position;
        resize(newest);
        columns_[static_cast<std::size_t>(position)] = std::move(taken);
    } else if (word == kUndo) {
        if (position > 1) {
            --position;
            writeBack(sheet, at(position));
        }
    } else if (word == kRedo) {
        if (position < newest) {
            ++position;
            writeBack(sheet, at(position));
        }
    }
}

Buttons buttonsFor(int position, int newest) { return {position > 1, position < newest}; }

QString statusText(int position, int newest)
{
    // Position 1 with newest 1, just after entering edit mode, shows "操作: 0/0".
    return QStringLiteral("操作: %1/%2").arg(position - 1).arg(newest - 1);
}

} // namespace kx::undo
