/*
 * Turns decoded keys into the key codes and answer lines that the program reads. What one call
 * leaves over waits in PendingInput for the next: queued codes, bytes of words and the end of
 * input. An answer line is edited in a local string and reaches the pending bytes only when Enter
 * or Ctrl-D finishes it.
 */
#include "console/typed_keys.h"

#include <utility>

#include "console/console_constants.h"
#include "console/text_characters.h"

namespace {

bool isControlInAnswer(int code) {
    return code == KEY_CTRL_C || code == KEY_CTRL_BACKSLASH || code == KEY_CTRL_Z;
}

void takeLine(PendingInput& pending, const TypedKeys& keys, const std::string& line, bool cut) {
    pending.wordBytes.append(line);
    pending.lineCut = cut;
    keys.putScreen();
}

}  // namespace

bool givesKey(const KeyCodes& key) {
    return key.count > 0 || (!key.text.empty() && !actsAsKey(key.text, TypedInto::KEYS));
}

int keyFromKeyboard(PendingInput& pending, const TypedKeys& keys) {
    keys.showCursor(false);
    for (;;) {
        KeyCodes key;
        if (!keys.nextKey(key)) {
            pending.ended = true;
            return INPUT_ENDED;
        }
        if (key.count > 0) {
            // One call returns one code, so the second waits in the queue, which readConsoleKey
            // empties before it reads another key.
            if (key.count == 2) {
                pending.queuedCodes.push_back(static_cast<char>(key.codes[1]));
            }
            return key.codes[0];
        }
        if (givesKey(key)) {
            queueText(pending, key.text);
            return takeQueuedCode(pending);
        }
        // A character that the text cannot keep, or whose byte would act as a key here.
        if (key.refused || !key.text.empty()) {
            keys.ringBell();
        }
    }
}

bool answerLineFromKeyboard(PendingInput& pending, const TypedKeys& keys) {
    std::string line;
    bool cut = false;
    for (;;) {
        KeyCodes key;
        // The line typed so far is local and is lost here; no part of it becomes a word.
        if (!keys.nextKey(key)) {
            pending.ended = true;
            return false;
        }
        if (key.refused || actsAsKey(key.text, TypedInto::ANSWER)) {
            keys.ringBell();
            continue;
        }
        if (!key.text.empty()) {
            // After a cut, text is swallowed without an echo or a bell until Backspace lifts the
            // cut.
            if (!cut) {
                line.append(key.text);
                keys.echo(key.text);
            }
            continue;
        }
        if (key.count != 1) {
            continue;
        }
        const int code = key.codes[0];
        if (code == KEY_ENTER || code == '\n') {
            keys.echo("\n");
            // A cut line is handed on without its newline.
            takeLine(pending, keys, cut ? line : line + '\n', cut);
            return true;
        }
        const AnswerControl control =
            isControlInAnswer(code) ? keys.controlInAnswer(code) : AnswerControl::TYPED;
        if (control == AnswerControl::ENDS_INPUT) {
            pending.ended = true;
            return false;
        }
        if (control == AnswerControl::CUTS_AT_ENTER && !cut) {
            cut = true;
            keys.echo(keys.cutShown);
        }
        if (control != AnswerControl::TYPED) {
            continue;
        }
        if (code == KEY_BACKSPACE) {
            // The first Backspace after a cut only takes the mark off, one erase for each of its
            // bytes, and leaves the line as it was.
            if (cut) {
                cut = false;
                for (std::size_t shown = 0; shown < keys.cutShown.size(); ++shown) {
                    keys.eraseEchoed();
                }
            } else if (!line.empty()) {
                // Goes byte by byte: a character that became "EUR" needs three Backspaces.
                line.pop_back();
                keys.eraseEchoed();
            }
        } else if (cut) {
            continue;
        } else if (code == KEY_CTRL_D) {
            // Ctrl-D hands the line on at once, without a newline and marked as cut, even when it
            // is empty.
            takeLine(pending, keys, line, true);
            return true;
        } else {
            line.push_back(static_cast<char>(code));
            keys.echo(line.substr(line.size() - 1));
        }
    }
}

int readConsoleKey(PendingInput& pending, bool ended, const TypedKeys& keys, bool fromKeyboard,
                   ReadStandardInput read) {
    // Comes before the test for the end, so that codes queued earlier are still given after the
    // input ended.
    if (!pending.queuedCodes.empty()) {
        return takeQueuedCode(pending);
    }
    if (ended) {
        return INPUT_ENDED;
    }
    return fromKeyboard ? keyFromKeyboard(pending, keys) : keyFromStandardInput(pending, read);
}

bool readConsoleWord(PendingInput& pending, bool ended, const TypedKeys& keys,
                     bool keysFromKeyboard, ReadAnswerLine readLine, ReadStandardInput read,
                     std::string& word) {
    if (ended) {
        return false;
    }
    keys.showCursor(true);
    std::string taken;
    const bool found = readLine != nullptr ? wordFromAnswerLines(pending, readLine, taken)
                                           : wordFromStandardInput(pending, read, taken);
    // On failure the caller's word keeps its old value.
    if (found) {
        word = std::move(taken);
    }
    pending.afterWord = found && !keysFromKeyboard;
    return found;
}
