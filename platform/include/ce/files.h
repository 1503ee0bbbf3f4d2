// The device's file system. Paths are phone paths ("\windows\nv.need",
// "\My Documents\gprs.log"), mapped beneath the device folder; a path that
// would leave it is refused like a missing folder (ERROR_PATH_NOT_FOUND).
#pragma once

// The C library's stdio and wchar declarations come first: they name its own
// fclose in attributes, which must be parsed before the stream overloads
// below exist.
#include <cstdio>
#include <cwchar>

#include "ce/types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_NORMAL 0x80

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x1
#define MOVEFILE_WRITE_THROUGH 0x8

#define REPLACEFILE_WRITE_THROUGH 0x1

// A file opened for writing must have no other name (a hard link may be a
// file outside the device folder) and may not be a file of the registry
// folder (reached through a symlink): such a file is refused, untouched,
// with ERROR_ACCESS_DENIED, as a symlink that leads out is.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead, void* lpOverlapped);
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               void* lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
// Cuts the file (or extends it with zeros) to end at the current position.
BOOL SetEndOfFile(HANDLE hFile);
// Makes what was written durable (fsync). FALSE when the device could not.
BOOL FlushFileBuffers(HANDLE hFile);
BOOL CloseHandle(HANDLE hObject);
BOOL DeleteFileW(LPCWSTR lpFileName);
// With MOVEFILE_REPLACE_EXISTING the target is replaced atomically; with
// MOVEFILE_WRITE_THROUGH the rename is made durable (folder fsync) first.
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// Gives the replaced file's name to the replacement (a file of the same
// folder) in one atomic step. With lpBackupFileName null the replaced file
// is gone, as after MoveFileExW with MOVEFILE_REPLACE_EXISTING. With
// lpBackupFileName the replacement's own name, the two files trade names
// (one exchange): the replaced file is kept under the replacement's name,
// as a spare for the next save to write over. Where there is no replaced
// file yet, or the file system cannot exchange names, the replacement is
// renamed (no spare kept). With REPLACEFILE_WRITE_THROUGH the folder is
// made durable (fsync) before it returns. Any other backup name is
// ERROR_INVALID_PARAMETER; the last two arguments are unused.
BOOL ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName, LPCWSTR lpBackupFileName,
                  DWORD dwReplaceFlags, void* lpExclude, void* lpReserved);
BOOL CreateDirectoryW(LPCWSTR lpPathName, void* lpSecurityAttributes);

// Text streams over the same files: a small wide-character stdio.
struct CEFILE;
// Modes "r", "w", "a", each optionally with "t" (text) or "b"; null on failure.
CEFILE* _wfopen(LPCWSTR path, LPCWSTR mode);
// Formatted output with the semantics of _snwprintf (ce/format.h). Returns
// the characters written, or a negative number on failure.
int fwprintf(CEFILE* stream, LPCWSTR format, ...);
// Formatted input: whitespace, literal characters, %d (into int32_t*) and
// %ld; returns the number of fields assigned, or -1 (EOF) when input ended
// before the first conversion.
int fwscanf(CEFILE* stream, LPCWSTR format, ...);
int fflush(CEFILE* stream);   // 0, or -1 when the data could not be written
int fclose(CEFILE* stream);   // 0, or -1 when the final flush failed
