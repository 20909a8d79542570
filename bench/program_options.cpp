/*
 * Turns the benchmark's command line into an Options, and names sizes and positions for the
 * tables. Arguments are taken in pairs, an option's name and then its value, and each pair
 * overwrites one field, so options left out keep their defaults and a repeated one takes its last
 * value. Lists are split at commas and each item is then checked by itself. Sizes, positions and
 * unknown option names that cannot be read stop the parsing, while plain counts, times and rates
 * are raised to a least value instead.
 */
#include "bench/program_options.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// Reads a size such as "100K", which gives 100 * 1024 = 102400; `bytes` is set only on success.
bool parseSize(const std::string& text, std::size_t& bytes) {
    char* end = nullptr;
    unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    // Whatever follows the digits is the unit, so "10MB", "10m" and "1.5M" are refused.
    std::string unit = end;
    if (unit == "K") {
        number <<= 10;
    } else if (unit == "M") {
        // Without a unit the number counts bytes and must be at least 2. Text with no digits, an
        // empty item included, ends here as well.
        number <<= 20;
    } else if (!unit.empty() || number < 2) {
        return false;
    }
    bytes = static_cast<std::size_t>(number);
    return true;
}

// An empty text gives no items, but an empty part between or after commas is kept as an item:
// "1M," gives "1M" and "".
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) {
        return items;
    }
    std::size_t start = 0;
    // The end of the text is still a valid start, which yields the empty item after a last comma.
    // After the last item `start` is one past the end, and the loop stops.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

// The given list replaces the defaults rather than adding to them, and an empty value leaves no
// sizes at all. After a failure `sizes` holds the items before the bad one.
bool parseSizes(const std::string& text, std::vector<std::size_t>& sizes) {
    sizes.clear();
    for (const std::string& item : splitList(text)) {
        std::size_t bytes = 0;
        if (!parseSize(item, bytes)) {
            return false;
        }
        sizes.push_back(bytes);
    }
    return true;
}

// The positions that can be chosen by name: one missing here is refused even if positionName knows
// it.
constexpr Position ALL_POSITIONS[] = {Position::End, Position::Middle, Position::Start,
                                      Position::Backspace, Position::Left};

bool parsePositions(const std::string& text, std::vector<Position>& positions) {
    positions.clear();
    for (const std::string& item : splitList(text)) {
        // Comparing with positionName keeps the accepted words the same as those in the tables.
        const Position* found =
            std::find_if(std::begin(ALL_POSITIONS), std::end(ALL_POSITIONS),
                         [&](Position position) { return item == positionName(position); });
        if (found == std::end(ALL_POSITIONS)) {
            return false;
        }
        positions.push_back(*found);
    }
    return true;
}

// Text that does not start with a number reads as 0 and so becomes `least`: "abc" for --keys gives
// 2.
std::size_t parseCount(const std::string& text, std::size_t least) {
    return std::max<std::size_t>(least, std::strtoul(text.c_str(), nullptr, 10));
}

}  // namespace

// The path is fixed when the benchmark is compiled; --nupo replaces it for a run.
std::string defaultNupoPath() {
    return NUPO_DEFAULT_PATH;
}

// On false, `options` may already hold the values of the pairs before the bad one.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int at = 1; at + 1 < argc; at += 2) {
        std::string name = argv[at];
        std::string value = argv[at + 1];
        if (name == "--nupo") {
            options.nupo = value;
        } else if (name == "--nano") {
            options.nano = value;
        } else if (name == "--rounds") {
            options.rounds = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--keys") {
            options.keys = parseCount(value, 2);
        } else if (name == "--paste") {
            options.paste = parseCount(value, 0);
        } else if (name == "--paste-largest") {
            if (!parseSize(value, options.pasteLargest)) {
                return false;
            }
        } else if (name == "--slow-keys") {
            options.slowKeys = parseCount(value, 0);
        } else if (name == "--link-rate") {
            // At least 1, because ScreenReader takes a rate of 0 as no limit.
            options.linkRate = parseCount(value, 1);
        } else if (name == "--burst-keys") {
            options.burstKeys = parseCount(value, 0);
        } else if (name == "--burst-gap-ms") {
            options.burstGapMs = std::max(0.1, std::atof(value.c_str()));
        } else if (name == "--long-quiet-ms") {
            options.longQuietMs = std::max(0.0, std::atof(value.c_str()));
        } else if (name == "--quiet-ms") {
            options.quietMs = std::max(0.0, std::atof(value.c_str()));
        } else if (name == "--positions") {
            // Left is a valid name for parsePositions but belongs only to --copy-positions, so it
            // is refused here after the list has been read.
            if (!parsePositions(value, options.positions) ||
                std::count(options.positions.begin(), options.positions.end(), Position::Left) !=
                    0) {
                return false;
            }
        } else if (name == "--no-break-sizes") {
            if (!parseSizes(value, options.noBreakSizes)) {
                return false;
            }
        } else if (name == "--programs") {
            // The names are not checked here, so an unknown program does not make the parsing
            // fail.
            options.programs = splitList(value);
        } else if (name == "--sizes") {
            if (!parseSizes(value, options.sizes)) {
                return false;
            }
        } else if (name == "--row-sizes") {
            if (!parseSizes(value, options.rowSizes)) {
                return false;
            }
        } else if (name == "--row-keys") {
            options.rowKeys = parseCount(value, 2);
        } else if (name == "--copy-sizes") {
            if (!parseSizes(value, options.copySizes)) {
                return false;
            }
        } else if (name == "--copy-positions") {
            if (!parsePositions(value, options.copyPositions)) {
                return false;
            }
        } else if (name == "--copy-cycles") {
            options.copyCycles = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--disk-sizes") {
            if (!parseSizes(value, options.diskSizes)) {
                return false;
            }
        } else if (name == "--typing-rate") {
            options.typingRate = std::max(0.1, std::atof(value.c_str()));
        } else if (name == "--disk-copies") {
            options.diskCopies = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--disk-pauses") {
            options.diskPauses = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--copy-directory") {
            options.copyDirectory = value;
        } else if (name == "--open-sizes") {
            if (!parseSizes(value, options.openSizes)) {
                return false;
            }
        } else {
            return false;
        }
    }
    // `argc` counts the program's own name, so it is odd when every option has a value. With
    // "--keys" alone it is 2: the loop never runs and the result is false.
    return argc % 2 == 1;
}

// Written by hand apart from parseOptions, so a new option has to be added in both.
const char* optionsUsage() {
    return "[--nupo PATH] [--nano PATH] [--rounds N] [--sizes 100K,1M,10M,64M] "
           "[--positions end,middle,start,backspace] [--open-sizes SIZES] [--keys N] "
           "[--paste N] [--paste-largest 10M] [--slow-keys N] [--link-rate BYTES_PER_SECOND] "
           "[--burst-keys N] [--burst-gap-ms MS] [--quiet-ms MS] [--long-quiet-ms MS] [--programs "
           "floor,nupo,nano,nupo-sync] "
           "[--no-break-sizes 512M] [--row-sizes 64M] [--row-keys N] [--copy-sizes 64M] "
           "[--copy-positions end,middle,start,left] [--copy-cycles N] [--disk-sizes 1M,64M] "
           "[--typing-rate KEYS_PER_SECOND] [--disk-copies N] [--disk-pauses N] "
           "[--copy-directory DIR]";
}

// Whole mebibytes are named as such and all else in kibibytes, rounded down: 1536K gives "1536
// KiB", 1500 bytes give "1 KiB".
std::string sizeLabel(std::size_t bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    return std::to_string(bytes >> 10) + " KiB";
}

// parsePositions matches against these words, so changing one changes the command line too.
const char* positionName(Position position) {
    switch (position) {
        case Position::End:
            return "end";
        case Position::Middle:
            return "middle";
        case Position::Start:
            return "start";
        case Position::Backspace:
            return "backspace";
        case Position::Left:
            return "left";
    }
    return "?";
}
