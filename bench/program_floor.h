// The floor: the least that a program of this design can do, run in the terminal in place of the
// program under test.
//
// It reads the plain text file at `path` into a new array and writes one frame: the clearing
// sequence, the header, the banner and the text with the cursor mark after it, in one write. Then,
// for each key, it copies the whole text once (the copy every key costs by design) and adds the
// key to the text; once no more keys are waiting it writes the frame again, so a paste costs one
// copy per key and one frame in all.
#pragma once

// Returns the exit status; it ends when the terminal closes.
int runFloor(const char* path);
