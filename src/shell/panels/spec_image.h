#pragma once
// The picture of the aggregate-grade panel: the table of aggregate grades
// for asphalt mixtures, drawn from the grade table of the program folder.
#include "analysis/aggregate_grades.h"

#include <QImage>

#include <optional>
#include <string>

namespace kx {

constexpr int kSpecImageWidth = 1013;
constexpr int kSpecImageHeight = 549;

// The table on white; without a table, the reason in its place.
QImage drawAggregateTable(const std::optional<AggregateTable> &table, const std::string &error);

} // namespace kx
