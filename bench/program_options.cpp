#include "bench/program_options.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool parseSize(const std::string& text, std::size_t& bytes) {
    char* end = nullptr;
    unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    std::string unit = end;
    if (unit == "K") {
        number <<= 10;
    } else if (unit == "M") {
        number <<= 20;
    } else if (!unit.empty() || number < 2) {
        return false;
    }
    bytes = static_cast<std::size_t>(number);
    return true;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) {
        return items;
    }
    std::size_t start = 0;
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

}  // namespace

std::string defaultNupoPath() {
    return NUPO_DEFAULT_PATH;
}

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
            options.keys = std::max<std::size_t>(2, std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--paste") {
            options.paste = std::max<std::size_t>(2, std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--slow-keys") {
            options.slowKeys = std::strtoul(value.c_str(), nullptr, 10);
        } else if (name == "--link-rate") {
            options.linkRate = std::max<std::size_t>(1, std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--no-break-sizes") {
            if (!parseSizes(value, options.noBreakSizes)) {
                return false;
            }
        } else if (name == "--programs") {
            options.programs = splitList(value);
        } else if (name == "--sizes") {
            if (!parseSizes(value, options.sizes)) {
                return false;
            }
        } else if (name == "--open-sizes") {
            if (!parseSizes(value, options.openSizes)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

std::string sizeLabel(std::size_t bytes) {
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    return std::to_string(bytes >> 10) + " KiB";
}
