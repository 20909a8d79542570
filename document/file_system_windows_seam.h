// Where the Windows save calls ReplaceFileW, so that a test can make it fail as Windows documents
// it may (the old file moved to the backup name and left there, a sharing violation for a while)
// without a file system that does so. The program itself never sets it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

using ReplaceFileCall = BOOL (*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                                 LPVOID exclude, LPVOID reserved);

// The call the save makes in ReplaceFileW's place from now on; ReplaceFileW itself again for null.
void replaceFileCallForTests(ReplaceFileCall call);
