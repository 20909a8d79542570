#include "bench/program_copy.h"

#include <dirent.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "bench/program_figures.h"
#include "bench/program_run.h"
#include "bench/program_table.h"
#include "bench/program_texts.h"
#include "harness/document_writer.h"

namespace {

// The names that a copy's temporary begins with, beside the document, where it is not made
// without a name.
constexpr std::string_view TEMPORARY_PREFIXES[] = {".nupo-save-", ".nupo-tmp-"};
// Keys without a copy at the start of each cycle, each once the one before is answered, and the
// most keys sent while one copy is written.
constexpr int KEYS_WITHOUT = 4;
constexpr int KEYS_DURING_MOST = 20;
// After a copy is written, before the keys without: the page cache and the memory that the copy
// held are left to settle, well inside the pause that would bring the next copy.
constexpr auto AFTER_COPY = std::chrono::milliseconds(100);
// How long a pause may last before its copy begins: the pause of the rule and a wide margin.
constexpr auto COPY_BEGINS_WITHIN = std::chrono::seconds(10);
// How long a copy may take to be written, 64 MiB on a slow disk.
constexpr auto COPY_ENDS_WITHIN = std::chrono::seconds(60);
// A copy has ended once the program has not been seen writing it, nor its write_bytes grown, for
// this long; its end is the last time that it was.
constexpr auto COPY_STILL = std::chrono::milliseconds(300);
// How often the directory and write_bytes are looked at while the program is left alone.
constexpr auto LOOK_AGAIN = std::chrono::microseconds(100);
// Steady typing ends once that many copies have ended, or after this long without the next one
// (three times the longest that the rule allows between two).
constexpr auto NEXT_COPY_WITHIN = std::chrono::seconds(90);

const std::string EDITOR = "nupo";

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isTemporary(const char* name) {
    for (const std::string_view prefix : TEMPORARY_PREFIXES) {
        if (std::strncmp(name, prefix.data(), prefix.size()) == 0) {
            return true;
        }
    }
    return false;
}

// Whether a hidden temporary stands in `directory`.
bool temporaryStands(const std::string& directory) {
    DIR* entries = opendir(directory.c_str());
    if (entries == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(entries)) {
        if (isTemporary(entry->d_name)) {
            found = true;
            break;
        }
    }
    closedir(entries);
    return found;
}

// Whether the program holds a file open in `directory` other than `document`: the temporary of a
// copy, unnamed (O_TMPFILE, which /proc shows as "#NUMBER (deleted)") or hidden, or the recovery
// file that it has just become.
bool holdsFileIn(pid_t pid, const std::string& directory, const std::string& document) {
    const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
    DIR* entries = opendir(descriptors.c_str());
    if (entries == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(entries)) {
        char target[4096];
        const ssize_t length = readlinkat(dirfd(entries), entry->d_name, target, sizeof target);
        if (length <= 0) {
            continue;
        }
        const std::string_view path(target, static_cast<std::size_t>(length));
        if (path.size() > directory.size() && path.substr(0, directory.size()) == directory &&
            path[directory.size()] == '/' && path != document) {
            found = true;
            break;
        }
    }
    closedir(entries);
    return found;
}

// A document of the editor's, and whether the editor is writing a copy of it: while it holds a
// file beside the document open, or a temporary stands there.
struct CopyPlace {
    CopyPlace(pid_t program, const std::string& document)
        : pid(program), path(canonicalPath(document)), directory(directoryOf(path)) {}

    bool beingWritten() const {
        return holdsFileIn(pid, directory, path) || temporaryStands(directory);
    }

    static std::string canonicalPath(const std::string& name) {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::canonical(name, error);
        return error ? name : canonical.string();
    }

    pid_t pid;
    std::string path;
    std::string directory;
};

// The bytes that the program has sent to files on a disk so far, every thread's (write_bytes).
std::uint64_t bytesWrittenToDisk(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string field;
    while (io >> field) {
        if (field == "write_bytes:") {
            std::uint64_t bytes = 0;
            io >> bytes;
            return bytes;
        }
    }
    return 0;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The copies that a program writes, as the benchmark sees them: a copy is active while the
// program is seen writing it (CopyPlace) or its write_bytes grows; one begins when it is active
// after a quiet time, since within one copy the program opens and closes several files, and ends
// once it has been quiet that long, at the last time that it was active.
class CopyWatch {
  public:
    explicit CopyWatch(const CopyPlace& document)
        : place(document), written(bytesWrittenToDisk(document.pid)), start(written) {}

    struct End {
        Clock::time_point at;
        std::uint64_t written;
    };

    void look() {
        const Clock::time_point now = Clock::now();
        const std::uint64_t bytes = bytesWrittenToDisk(place.pid);
        seenWriting = place.beingWritten();
        if (seenWriting || bytes != written) {
            if (!active) {
                ++begun;
                active = true;
            }
            written = bytes;
            activeAt = now;
        } else if (active && now - activeAt >= COPY_STILL) {
            ends.push_back(End{activeAt, written});
            active = false;
        }
    }
    int copiesBegun() const { return begun; }
    // Whether a copy has begun and not yet been seen ending.
    bool writing() const { return active; }
    std::uint64_t bytesAtStart() const { return start; }
    const std::vector<End>& copyEnds() const { return ends; }

  private:
    const CopyPlace& place;
    std::uint64_t written;
    std::uint64_t start;
    Clock::time_point activeAt{};
    bool active = false;
    bool seenWriting = false;
    int begun = 0;
    std::vector<End> ends;
};

// Drains the terminal and looks at the copies until `done` holds or `deadline`; false then.
template <typename Done>
bool watchUntil(Run& run, CopyWatch& copies, Clock::time_point deadline, Done done) {
    for (;;) {
        copies.look();
        if (done()) {
            return true;
        }
        if (Clock::now() >= deadline || !run.reader->readUntil(Clock::now() + LOOK_AGAIN)) {
            return false;
        }
    }
}

// The editor opened on `document`, its cursor at `place`; false when it did not open.
bool openEditor(Run& run, const Options& options, std::size_t place) {
    writeDocument(run.document.editorFile, run.document.text, place);
    // What is written goes to the disk first, so that no copy's flush pays for it.
    sync();
    return openSession(run, options, place, 0) >= 0;
}

// The next key of a session: the next of `keys`, or, with `left`, Left, which moves the mark one
// cell further from the keys' place.
bool typeNext(Run& run, bool left, const std::string& keys, std::size_t& next,
              Clock::time_point& sent, Clock::time_point& answered) {
    double bytes = 0;
    if (!left) {
        return typeKey(run, keys[next++ % keys.size()], sent, answered, bytes);
    }
    run.text.placeMarkBack(run.text.markPlacedBack() + 1);
    return sendKey(run, "\x1b[D", sent, answered, bytes);
}

// One cycle: keys without a copy, the pause, keys while the copy that it brought is written, and
// the wait until it is. False when the session cannot go on.
bool copyCycle(Run& run, bool left, const std::string& keys, std::size_t& next,
               CopyKeyFigures& figures) {
    const CopyPlace place(run.session.pid, run.document.editorFile);
    Clock::time_point sent;
    Clock::time_point answered;
    for (int key = 0; key < KEYS_WITHOUT; ++key) {
        const bool before = place.beingWritten();
        if (!typeNext(run, left, keys, next, sent, answered)) {
            return false;
        }
        if (before || place.beingWritten()) {
            ++figures.leftOut;
        } else {
            figures.withoutMs.push_back(millisecondsBetween(sent, answered));
        }
    }
    CopyWatch copies(place);
    if (!watchUntil(run, copies, Clock::now() + COPY_BEGINS_WITHIN,
                    [&] { return place.beingWritten(); })) {
        ++figures.pausesWithoutCopy;
        return true;
    }
    const Clock::time_point seen = Clock::now();
    for (int key = 0; key < KEYS_DURING_MOST && place.beingWritten(); ++key) {
        if (!typeNext(run, left, keys, next, sent, answered)) {
            return false;
        }
        if (place.beingWritten()) {
            figures.duringMs.push_back(millisecondsBetween(sent, answered));
            if (key == 0) {
                figures.firstDuringMs.push_back(figures.duringMs.back());
            }
        } else {
            ++figures.leftOut;
        }
    }
    if (!watchUntil(run, copies, Clock::now() + COPY_ENDS_WITHIN,
                    [&] { return !copies.copyEnds().empty(); })) {
        std::fprintf(stderr, "  %s: a copy was not written within %lld s\n",
                     run.document.label.c_str(), static_cast<long long>(COPY_ENDS_WITHIN.count()));
        return false;
    }
    figures.copyMs.push_back(millisecondsBetween(seen, copies.copyEnds().front().at));
    return run.reader->readUntil(Clock::now() + AFTER_COPY);
}

void runCopySession(const Options& options, const Document& document, Position position,
                    CopyKeyFigures& figures) {
    const std::size_t place = placeOf(document, position);
    Run run{EDITOR, document, {}, nullptr, EditedText(document.text, place)};
    run.directory = directoryOf(document.editorFile);
    if (!openEditor(run, options, place)) {
        return;
    }
    const std::string keys = makeKeys(
        static_cast<std::size_t>(options.copyCycles) * (KEYS_WITHOUT + KEYS_DURING_MOST), 13);
    std::size_t next = 0;
    for (int cycle = 0; cycle < options.copyCycles; ++cycle) {
        if (!copyCycle(run, position == Position::Left, keys, next, figures)) {
            break;
        }
    }
}

// The span from the end of the first copy to the end of the last.
void takeSpan(const CopyWatch& copies, Clock::time_point firstKey, DiskFigures& figures) {
    const std::vector<CopyWatch::End>& ends = copies.copyEnds();
    if (ends.empty()) {
        return;
    }
    figures.firstCopySeconds = secondsBetween(firstKey, ends.front().at);
    figures.firstCopyBytes = static_cast<double>(ends.front().written - copies.bytesAtStart());
    if (ends.size() < 2) {
        return;
    }
    figures.copies = static_cast<int>(ends.size() - 1);
    figures.seconds = secondsBetween(ends.front().at, ends.back().at);
    figures.bytes = static_cast<double>(ends.back().written - ends.front().written);
}

// Keys at `rate` a second at the end of the text, each sent when due whether or not the one before
// is answered, until the copies after the first are as many as asked for.
DiskFigures typeSteadily(Run& run, const Options& options, const std::string& keys) {
    DiskFigures figures;
    figures.keysPerSecond = options.typingRate;
    const CopyPlace place(run.session.pid, run.document.editorFile);
    CopyWatch copies(place);
    const auto gap = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1 / options.typingRate));
    const Clock::time_point start = Clock::now();
    const auto wanted = static_cast<std::size_t>(options.diskCopies) + 1;
    Clock::time_point lastEnd = start;
    std::size_t endsSeen = 0;
    for (std::size_t at = 0; copies.copyEnds().size() < wanted; ++at) {
        const Clock::time_point due = start + gap * static_cast<Clock::rep>(at);
        if (!watchUntil(run, copies, due, [] { return false; }) && Clock::now() < due) {
            break;
        }
        if (copies.copyEnds().size() != endsSeen) {
            endsSeen = copies.copyEnds().size();
            lastEnd = Clock::now();
        }
        if (Clock::now() - lastEnd > NEXT_COPY_WITHIN) {
            std::fprintf(stderr, "  %s: no copy for %.0f s of steady typing\n",
                         run.document.label.c_str(), secondsBetween(lastEnd, Clock::now()));
            break;
        }
        const char key = keys[at % keys.size()];
        run.text.apply(key);
        sendKeys(run.session, std::string_view(&key, 1));
        ++figures.keys;
    }
    takeSpan(copies, start, figures);
    return figures;
}

// The worst case of the rule: a key, and the next as soon as the copy that the pause after it
// brought has begun, each key waited for until it is answered.
DiskFigures typeWithPauses(Run& run, const Options& options, const std::string& keys) {
    DiskFigures figures;
    const CopyPlace place(run.session.pid, run.document.editorFile);
    CopyWatch copies(place);
    const Clock::time_point start = Clock::now();
    Clock::time_point sent;
    Clock::time_point answered;
    double bytes = 0;
    for (int key = 0; key <= options.diskPauses; ++key) {
        const int begunBefore = copies.copiesBegun();
        if (!typeKey(run, keys[static_cast<std::size_t>(key) % keys.size()], sent, answered,
                     bytes)) {
            break;
        }
        ++figures.keys;
        if (!watchUntil(run, copies, Clock::now() + COPY_BEGINS_WITHIN,
                        [&] { return copies.copiesBegun() > begunBefore; })) {
            std::fprintf(stderr, "  %s: no copy began after a pause\n", run.document.label.c_str());
            break;
        }
    }
    const std::size_t ends = static_cast<std::size_t>(figures.keys);
    watchUntil(run, copies, Clock::now() + COPY_ENDS_WITHIN,
               [&] { return copies.copyEnds().size() >= ends && !copies.writing(); });
    if (copies.copyEnds().size() != ends || copies.copiesBegun() != figures.keys) {
        std::fprintf(stderr, "  %s: %d keys, %d copies seen beginning, %zu ending\n",
                     run.document.label.c_str(), figures.keys, copies.copiesBegun(),
                     copies.copyEnds().size());
    }
    takeSpan(copies, start, figures);
    return figures;
}

DiskFigures runDiskSession(const Options& options, const Document& document, bool steady) {
    const std::size_t place = document.text.size();
    Run run{EDITOR, document, {}, nullptr, EditedText(document.text, place)};
    run.directory = directoryOf(document.editorFile);
    if (!openEditor(run, options, place)) {
        return {};
    }
    const std::string keys = makeKeys(4096, 17);
    const DiskFigures figures =
        steady ? typeSteadily(run, options, keys) : typeWithPauses(run, options, keys);
    std::fprintf(stderr,
                 "%s %s: %d keys, first copy after %.1f s (%.1f MiB), then %d copies in %.1f s, "
                 "%.1f MiB\n",
                 document.label.c_str(), steady ? "steady typing" : "key, pause", figures.keys,
                 figures.firstCopySeconds, figures.firstCopyBytes / (1 << 20), figures.copies,
                 figures.seconds, figures.bytes / (1 << 20));
    return figures;
}

void append(std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void addCopyKeys(CopyKeyFigures& to, const CopyKeyFigures& from) {
    append(to.withoutMs, from.withoutMs);
    append(to.duringMs, from.duringMs);
    append(to.firstDuringMs, from.firstDuringMs);
    append(to.copyMs, from.copyMs);
    to.pausesWithoutCopy += from.pausesWithoutCopy;
    to.leftOut += from.leftOut;
}

}  // namespace

void runCopyKeys(const Options& options, const std::string& directory, int round,
                 CopyResults& results) {
    for (const std::size_t size : options.copySizes) {
        const Document document = makeDocument(directory, size);
        for (const Position position : options.copyPositions) {
            CopyKeyFigures session;
            runCopySession(options, document, position, session);
            addCopyKeys(results.keys[size][position], session);
            std::fprintf(stderr,
                         "%s %-6s round %d, keys and copies: without %s (%zu), during %s (%zu), "
                         "copy %s (%zu)\n",
                         document.label.c_str(), positionName(position), round + 1,
                         formatTime(median(session.withoutMs)).c_str(), session.withoutMs.size(),
                         formatTime(median(session.duringMs)).c_str(), session.duringMs.size(),
                         formatTime(median(session.copyMs)).c_str(), session.copyMs.size());
        }
        removeCopies(document.editorFile);
        unlink(document.editorFile.c_str());
        unlink(document.plainFile.c_str());
    }
}

void runDiskWrites(const Options& options, const std::string& directory, CopyResults& results) {
    for (const std::size_t size : options.diskSizes) {
        const Document document = makeDocument(directory, size);
        results.steady[size] = runDiskSession(options, document, true);
        results.pausing[size] = runDiskSession(options, document, false);
        removeCopies(document.editorFile);
        unlink(document.editorFile.c_str());
        unlink(document.plainFile.c_str());
    }
}

void removeCopies(const std::string& path) {
    const std::string directory = directoryOf(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string recovery = name + ".save";
    DIR* entries = opendir(directory.c_str());
    if (entries == nullptr) {
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = readdir(entries)) {
        const std::string_view entryName = entry->d_name;
        if (isTemporary(entry->d_name) || entryName == recovery ||
            entryName.substr(0, recovery.size() + 1) == recovery + ".") {
            found.push_back(directory + "/" + entry->d_name);
        }
    }
    closedir(entries);
    for (const std::string& file : found) {
        unlink(file.c_str());
    }
}

std::string fileSystemOf(const std::string& directory) {
    struct statfs status {};
    if (statfs(directory.c_str(), &status) != 0) {
        return "unknown";
    }
    switch (static_cast<unsigned long>(status.f_type)) {
        case 0xEF53:
            return "ext2/3/4";
        case 0x01021994:
            return "tmpfs";
        case 0x58465342:
            return "xfs";
        case 0x9123683E:
            return "btrfs";
        case 0x794C7630:
            return "overlayfs";
        default:
            break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "type 0x%lX", static_cast<unsigned long>(status.f_type));
    return text;
}
