#pragma once
// The table of aggregate grades for asphalt mixtures that the aggregate-grade
// picture panel draws: coarse grades S1..S14 and fine grades S15, S16 with their
// nominal size ranges and passing-percentage ranges per sieve. The values live
// in the text file "集料规格.txt" of the program folder:
//   # comment
//   sieves 106 75 ... 0.075
//   coarse S1 40~75 100 90~100 - ...     (one cell per sieve, "-" for none)
//   fine S15 0~5 ...
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx {

struct AggregateGrade {
    bool fine = false;
    std::string name;                  // "S1"
    std::string nominal;               // "40~75", mm
    std::vector<std::string> passing;  // one per sieve: "90~100", "100" or "" for none
};

struct AggregateTable {
    std::vector<std::string> sieves;   // mm, largest first
    std::vector<AggregateGrade> grades;
};

const char *aggregateTableFileName();

// Parses the lines of the file. Every cell is "-", a percentage or a range
// "a~b" of percentages 0..100 with a <= b. On a fault: std::nullopt and, in
// `error`, the line number and what is wrong.
std::optional<AggregateTable> parseAggregateTable(const std::vector<std::string> &lines, std::string *error = nullptr);

// A larger file is refused unread: a real table is a few kilobytes.
constexpr std::uintmax_t kAggregateTableMaxBytes = 1024 * 1024;

// Reads and parses the file; std::nullopt when it is missing, larger than
// kAggregateTableMaxBytes or faulty.
std::optional<AggregateTable> readAggregateTable(const std::string &path, std::string *error = nullptr);

} // namespace kx
